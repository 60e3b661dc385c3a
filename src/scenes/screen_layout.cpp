#include "scenes/screen_layout.hpp"

namespace kest::scenes {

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

}  // namespace kest::scenes
