#pragma once
// The driver's steps that answer the current question board as a person would:
//   choose INDEX    select entry INDEX (from 0) of the board's first list
//   choose2 INDEX   the same for the second list; both fire the list's change handler
//   type TEXT       put TEXT (everything after the one space that follows the verb, verbatim,
//                   "#" and leading spaces included) into the board's text field
//   submit          press the board's submit control
#include <optional>
#include <string>
#include <string_view>

#include "app/driver.hpp"
#include "engine/world.hpp"

namespace kest::app {

// The step for a raw script line when it is a `type` line (which keeps its "#"), else none.
std::optional<DriverStep> typeStep(const std::string& line, int lineNumber);

// True once a board is there to answer.
bool boardReady(engine::World& world);

struct BoardStepOutcome {
    std::string failure;                      // empty on success
    engine::SceneObject* press = nullptr;     // for submit: the control the driver presses
};
// Carries out choose, choose2 and type at once; for submit names the control to press.
BoardStepOutcome boardStep(engine::World& world, const DriverStep& step);

}  // namespace kest::app
