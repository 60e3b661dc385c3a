/*
 * Creates screen elements with shared defaults so that scenes stack alike: backgrounds at order
 * -100, texts at 10 and buttons at 20, with higher orders on top. The element builders return the
 * element itself, so callers can adjust its colour or order afterwards. Badges and fireworks start
 * inactive and are handed out as references for a controller to activate.
 */
#include "scenes/screen_layout.hpp"

#include "helpers/outbox_notice.hpp"

namespace kest::scenes {

namespace {

struct LevelBadge {
    const char* title;
    engine::Color color;
};

// Indexed by member level, so the order of the rows matters: row 0 is level 0, and the size has to
// match the loop and the array in levelBadges.
constexpr LevelBadge kBadges[6] = {
    {"新手任務員", {0.8f, 0.8f, 0.8f, 1}}, {"銅牌任務員", {0.8f, 0.5f, 0.3f, 1}},
    {"銀牌任務員", {0.85f, 0.87f, 0.9f, 1}}, {"金牌任務員", {1, 0.84f, 0.3f, 1}},
    {"白金任務員", {0.75f, 0.95f, 1, 1}},    {"鑽石任務員", {0.6f, 0.85f, 1, 1}},
};

}  // namespace

engine::Text& screenText(engine::World& world, const std::string& name, const std::string& text, engine::UiRect rect,
                         float fontSize, engine::SceneObject* parent) {
    auto& t = world.create(name, parent).add<engine::Text>();
    t.text = text;
    t.rect = rect;
    t.fontSize = fontSize;
    t.order = 10;
    return t;
}

engine::Button& screenButton(engine::World& world, const std::string& name, const std::string& label, engine::UiRect rect,
                             std::function<void()> onClick, engine::SceneObject* parent) {
    auto& b = world.create(name, parent).add<engine::Button>();
    b.label = label;
    b.rect = rect;
    b.order = 20;
    // May be empty: the Facebook button passes nullptr because its release is handled by another
    // behaviour.
    b.onClick = std::move(onClick);
    return b;
}

engine::Image& background(engine::World& world, const std::string& name, engine::Color color) {
    auto& image = world.create(name).add<engine::Image>();
    image.rect = {0, 0, 1, 1};
    image.color = color;
    image.order = -100;
    return image;
}

// Each entry points at a reference owned by the caller and is written through unchecked, so none
// may be null.
void levelBadges(engine::World& world, std::array<engine::Ref<engine::SceneObject>*, 6> panels) {
    for (int level = 0; level < 6; ++level) {
        // All six badges share one place, so showing two at once would print one over the other.
        auto& badge = screenText(world, "Panel" + std::to_string(level), kBadges[level].title, {0.55f, 0.04f, 0.4f, 0.05f}, 0.032f);
        badge.color = kBadges[level].color;
        badge.align = engine::Align::Right;
        badge.object().setActive(false);
        *panels[std::size_t(level)] = badge.object().self();
    }
}

engine::Ref<engine::SceneObject> fireworks(engine::World& world, const char* name, engine::Vec3 place, engine::Color colour) {
    auto& effect = world.create(name);
    effect.localPosition = place;
    auto& emitter = effect.add<engine::ParticleEmitter>();
    emitter.style = engine::ParticleStyle::Fireworks;
    emitter.maxParticles = 160;
    emitter.color = colour;
    effect.setActive(false);
    return effect.self();
}

engine::Text& outboxNotice(engine::World& world, engine::UiRect rect) {
    auto& notice = screenText(world, "OutboxNotice", "", rect, 0.026f);
    notice.color = {1, 0.75f, 0.4f, 1};
    notice.object().add<helpers::OutboxNotice>();
    return notice;
}

}  // namespace kest::scenes
