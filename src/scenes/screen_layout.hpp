#pragma once
// Small builders for screen elements, in fractions of a portrait window.
#include <array>
#include <functional>
#include <string>

#include "engine/elements.hpp"
#include "engine/world.hpp"

namespace kest::scenes {

engine::Text& screenText(engine::World& world, const std::string& name, const std::string& text, engine::UiRect rect,
                         float fontSize = 0.03f, engine::SceneObject* parent = nullptr);
engine::Button& screenButton(engine::World& world, const std::string& name, const std::string& label, engine::UiRect rect,
                             std::function<void()> onClick, engine::SceneObject* parent = nullptr);
// A hidden fireworks effect at a place of the board plane, shown by the screen's controller.
engine::Ref<engine::SceneObject> fireworks(engine::World& world, const char* name, engine::Vec3 place, engine::Color colour);
// "OutboxNotice": says how many results wait to be uploaded; empty while none do.
engine::Text& outboxNotice(engine::World& world, engine::UiRect rect);
// A full-window picture behind everything else.
engine::Image& background(engine::World& world, const std::string& name, engine::Color color);

// "Panel0" … "Panel5": the hidden badges of member levels 0 to 5 in the top right corner,
// handed to the scene controller that shows the member's own.
void levelBadges(engine::World& world, std::array<engine::Ref<engine::SceneObject>*, 6> panels);

}  // namespace kest::scenes
