#include "render/board_painter.hpp"

#include <cfloat>
#include <cmath>

#include <algorithm>

#include "engine/physics.hpp"
#include "engine/scene_object.hpp"
#include "render/contrast.hpp"
#include "render/element_painter.hpp"
#include "render/text_block.hpp"

namespace kest::render {
namespace {

using engine::Vec3;

const Vec3 kLight = Vec3{0.35f, 1, -0.45f}.normalized();  // from above, over the viewer's shoulder
constexpr float kAmbient = 0.5f;
// World elements sit on their tile's top face; this keeps them in front of it.
constexpr float kElementDepthBias = 0.05f;
// The share of the text scale's growth that texts lying on tiles take.
constexpr float kWorldTextGrowth = 0.5f;
// How many parents up a world text looks for the plate or tile it lies on.
constexpr int kBackdropDepth = 3;

// Pointer hits on a part count for the object that carries the collider (the tile), else
// for the part's own object.
engine::SceneObject& hitTarget(engine::SceneObject& object) {
    for (engine::SceneObject* o = &object; o; o = o->parent())
        if (auto* c = o->get<engine::Collider>(); c && c->enabled) return *o;
    return object;
}

// The nearest parent with a solid part: the tile a world element lies on.
const engine::SceneObject* shapeUnder(const engine::SceneObject& object) {
    const engine::SceneObject* o = object.parent();
    for (int depth = 0; o && depth < kBackdropDepth; ++depth, o = o->parent())
        if (auto* shape = o->get<engine::Drawable>(); shape && shape->enabled) return o;
    return nullptr;
}

// What a world text lies on, as the viewer sees it at rest: the plates (world images) and the
// tile top (lit from above) among its parents, laid over what the view shows behind the board.
engine::Color backdropOf(const engine::SceneObject& object, const engine::Color& behindBoard) {
    std::vector<engine::Color> layers;  // nearest first
    const engine::SceneObject* o = object.parent();
    for (int depth = 0; o && depth < kBackdropDepth; ++depth, o = o->parent()) {
        if (auto* plate = o->get<engine::Image>(); plate && plate->enabled && plate->space == engine::Space::World) layers.push_back(plate->color);
        if (auto* shape = o->get<engine::Drawable>(); shape && shape->enabled) {
            const float light = kAmbient + (1 - kAmbient) * std::max(0.f, kLight.y);
            const engine::Color& c = shape->color;
            layers.push_back({c.r * light, c.g * light, c.b * light, c.a});
            break;  // a solid part: nothing behind it shows
        }
    }
    engine::Color seen = behindBoard;
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) seen = over(*layer, seen);
    return seen;
}

}  // namespace

void BoardPainter::paint(PaintContext& ctx, const Camera& camera, const std::vector<const engine::Drawable*>& drawables,
                         const std::vector<engine::Element*>& worldElements) {
    corners_.clear();
    parts_.clear();
    items_.clear();
    for (const engine::Drawable* d : drawables) {
        engine::SceneObject& object = d->object();
        engine::SceneObject& target = hitTarget(object);
        for (const ConvexPart& part : shapeParts(d->shape)) {
            const std::size_t first = corners_.size();
            Vec3 centre;
            for (const Vec3& c : part.corners) {
                corners_.push_back(object.transformPoint({c.x * d->size.x, c.y * d->size.y, c.z * d->size.z}));
                centre += corners_.back();
            }
            auto p = camera.project(centre * (1.f / float(part.corners.size())));
            if (!p) continue;
            items_.push_back({p->depth, true, parts_.size()});
            parts_.push_back({d, &part, first, &target});
        }
    }
    for (std::size_t i = 0; i < worldElements.size(); ++i)
        if (auto p = camera.project(worldElements[i]->object().position())) {
            // Drawn after the tile it lies on, however large the tile is scaled: else the
            // tile's translucent top would veil it.
            float depth = p->depth - kElementDepthBias;
            if (const engine::SceneObject* tile = shapeUnder(worldElements[i]->object()))
                if (auto under = camera.project(tile->position())) depth = std::min(depth, under->depth - kElementDepthBias);
            items_.push_back({depth, false, i});
        }
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });

    // Faces are drawn untextured (null texture), which the software renderer fills faster.
    bool untextured = false;
    for (const Item& item : items_) {
        if (item.isPart != untextured) {
            if (item.isPart) ctx.list.PushTextureID(nullptr);
            else ctx.list.PopTextureID();
            untextured = item.isPart;
        }
        if (item.isPart) paintPart(ctx, camera, parts_[item.index]);
        else paintWorldElement(ctx, camera, *worldElements[item.index]);
    }
    if (untextured) ctx.list.PopTextureID();
}

void BoardPainter::paintPart(PaintContext& ctx, const Camera& camera, const PartItem& item) {
    const ConvexPart& part = *item.part;
    const Vec3* corners = &corners_[item.firstCorner];
    const std::size_t n = part.corners.size();
    screen_.clear();
    Vec3 centre;
    for (std::size_t i = 0; i < n; ++i) {
        auto p = camera.project(corners[i]);
        if (!p) return;  // reaching behind the camera: not drawn
        screen_.push_back({p->x, p->y});
        centre += corners[i];
    }
    centre = centre * (1.f / float(n));
    const engine::Color base = item.drawable->color;
    const engine::Color tint{base.r + (1 - base.r) * part.brighten, base.g + (1 - base.g) * part.brighten,
                             base.b + (1 - base.b) * part.brighten, base.a};
    Vec3 outline[8];
    for (const auto& face : part.faces) {
        const std::size_t m = face.size();
        const Vec3 &a = corners[face[0]], &b = corners[face[1]], &c = corners[face[2]];
        Vec3 normal = cross(b - a, c - a).normalized();
        Vec3 faceCentre;
        for (std::uint8_t k : face) faceCentre += corners[k];
        faceCentre = faceCentre * (1.f / float(m));
        if (dot(normal, faceCentre - centre) < 0) normal = -normal;  // outward, whatever the winding
        if (dot(normal, faceCentre - camera.eye()) >= 0) continue;  // facing away
        const float light = kAmbient + (1 - kAmbient) * std::max(0.f, dot(normal, kLight));
        const ImU32 colour = toImColour({tint.r * light, tint.g * light, tint.b * light, tint.a});
        ctx.list.PrimReserve(int(m - 2) * 3, int(m));
        const auto first = static_cast<ImDrawIdx>(ctx.list._VtxCurrentIdx);
        for (std::size_t k = 0; k < m; ++k) ctx.list.PrimWriteVtx(screen_[face[k]], ImVec2(0, 0), colour);
        for (std::size_t k = 1; k + 1 < m; ++k) {
            ctx.list.PrimWriteIdx(first);
            ctx.list.PrimWriteIdx(static_cast<ImDrawIdx>(first + k));
            ctx.list.PrimWriteIdx(static_cast<ImDrawIdx>(first + k + 1));
        }
        for (std::size_t k = 0; k < m && k < 8; ++k) outline[k] = corners[face[k]];
        ctx.hits.addPolygon(*item.target, outline, std::min<std::size_t>(m, 8));
    }
}

void BoardPainter::paintWorldElement(PaintContext& ctx, const Camera& camera, engine::Element& element) {
    auto p = camera.project(element.object().position());
    if (!p) return;
    // World elements grow with their objects, as the big tile of the mission panel does.
    float scale = 1;
    for (const engine::SceneObject* o = &element.object(); o; o = o->parent()) scale *= std::abs(o->localScale.x);
    const float pixelsPerUnit = scale * camera.pixelsPerUnit(p->depth);
    const float height = element.worldSize * pixelsPerUnit;
    float fontPixels = height;
    float width = height;
    const bool proportioned = element.rect.w > 0 && element.rect.h > 0;
    if (auto* text = dynamic_cast<engine::Text*>(&element)) {
        // A tile's face has fixed room for its texts, stacked close: they grow half as much.
        fontPixels = text->fontSize * height * (1 + (ctx.textScale - 1) * kWorldTextGrowth);
        if (text->worldWidth > 0 && !text->text.empty()) {
            // Measured as it will be drawn: cut, so a server's megabyte costs nothing per frame.
            const std::string_view shown = screenCut(text->text);
            const float wide = ctx.font.CalcTextSizeA(fontPixels, FLT_MAX, 0, shown.data(), shown.data() + shown.size()).x;
            const float room = text->worldWidth * pixelsPerUnit;
            if (wide > room) fontPixels *= room / wide;
        }
        fontPixels = legible(fontPixels);
        // Without proportions world texts do not wrap: they sit about their point. With them
        // they wrap inside their box, as a question on a board does.
        width = proportioned ? height * element.rect.w / element.rect.h : 0;
    } else if (proportioned) {
        width = height * element.rect.w / element.rect.h;
    }
    const float left = width > 0 ? p->x - width / 2 : p->x;
    const Box box{left, p->y - height / 2, width, height};
    // A tile's colour comes from the server and its state: the ink of its texts follows it.
    if (dynamic_cast<engine::Text*>(&element)) ctx.worldTextBackdrop = backdropOf(element.object(), ctx.backdrop.at(p->x, p->y));
    paintElement(ctx, element, box, fontPixels);
    ctx.worldTextBackdrop.reset();
    // A button on a board in the scene is pressed like one on the screen.
    if (dynamic_cast<engine::Button*>(&element)) ctx.hits.addBox(hitTarget(element.object()), box, 0);
}

}  // namespace kest::render
