#pragma once
// What lies behind a point of the view as painted so far this frame: the clear colour and the
// pictures and plates laid over it. Texts choose their ink against it, so that a text reads
// over a tile of any colour, a gradient or the camera's preview.
#include <span>
#include <vector>

#include "engine/math.hpp"
#include "engine/picture.hpp"
#include "render/hit_map.hpp"

namespace kest::render {

class Backdrop {
public:
    void reset(const engine::Color& clear);
    // A rectangle of `tint` (times `picture`'s pixels when there is one) now lies on top.
    void add(const Box& box, const engine::Color& tint, engine::PicturePtr picture = nullptr);
    engine::Color at(float x, float y) const;
    // The colours behind the corners, the middle and the middles of the edges of `box`.
    std::vector<engine::Color> across(const Box& box) const;

private:
    struct Layer {
        Box box;
        engine::Color tint;
        engine::PicturePtr picture;
    };
    engine::Color clear_;
    std::vector<Layer> layers_;
};

// The ink a text is drawn in and whether it needs a plate of its own behind it: the authored
// ink when it reads over every colour `behind`, else black or white, whichever reads better
// over the worst of them; a plate when neither reaches `needed` (a busy picture).
struct InkChoice {
    engine::Color ink;
    bool plate = false;
};
InkChoice chooseInk(const engine::Color& authored, std::span<const engine::Color> behind, float needed);
// The plate behind a text in `ink` that makes it read over anything.
engine::Color plateFor(const engine::Color& ink);

}  // namespace kest::render
