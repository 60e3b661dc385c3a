#pragma once
// Paints the 3-D board: the drawables' convex parts and the world-space elements, sorted
// back to front (painter's algorithm) with back faces dropped, shaded by one fixed light.
// Visible faces go into the hit map for the pointer.
#include <vector>

#include "engine/elements.hpp"
#include "render/camera.hpp"
#include "render/paint_context.hpp"
#include "render/shapes.hpp"

namespace kest::render {

class BoardPainter {
public:
    void paint(PaintContext& ctx, const Camera& camera, const std::vector<const engine::Drawable*>& drawables,
               const std::vector<engine::Element*>& worldElements);

private:
    struct PartItem {
        const engine::Drawable* drawable;
        const ConvexPart* part;
        std::size_t firstCorner;
        engine::SceneObject* target;
    };
    struct Item {
        float depth;
        bool isPart;
        std::size_t index;  // into parts_ or the world elements
    };
    void paintPart(PaintContext& ctx, const Camera& camera, const PartItem& item);
    void paintWorldElement(PaintContext& ctx, const Camera& camera, engine::Element& element);

    std::vector<engine::Vec3> corners_;
    std::vector<ImVec2> screen_;
    std::vector<PartItem> parts_;
    std::vector<Item> items_;
};

}  // namespace kest::render
