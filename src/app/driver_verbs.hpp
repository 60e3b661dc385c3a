#pragma once
// The driver's verbs, one row each: how many arguments a script line needs, which of them are
// numbers and the step that carries the line out. The script parser and the driver's run both
// read this one table.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "app/driver.hpp"
#include "engine/task.hpp"
#include "engine/world.hpp"

namespace kest::app {

// What the steps do with the client as a person would; the driver's task runs them.
class DriverHands {
public:
    explicit DriverHands(engine::World& world) : world(world) {}
    engine::World& world;

    // Presses and releases the pointer over `target`.
    engine::Task<> tap(engine::SceneObject& target);
    // Presses and releases at a window pixel, through the window's own hit test as a mouse would.
    engine::Task<> click(engine::Vec2 at);
    // True once `done` holds; false when `limit` seconds have passed first.
    engine::Task<bool> waitFor(std::function<bool()> done, double limit);
};

struct DriverVerb {
    std::string_view name;
    std::size_t minArgs;
    unsigned numbers;  // bit i set: argument i, when given, is a number
    // Carries the step out and resolves to why it failed; empty when it passed.
    engine::Task<std::string> (*run)(DriverHands& hands, const DriverStep& step);
};

// The row of `verb`; null for a verb the driver does not know.
const DriverVerb* findVerb(std::string_view verb);

}  // namespace kest::app
