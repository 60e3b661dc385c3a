#pragma once
// A scripted user for demos and end-to-end tests: taps objects by name or tiles by index and
// checks where the client is. One step a line:
//   wait SECONDS            let the client run
//   wait-scene NAME [S]     wait until scene NAME is loaded (at most S seconds, default 10)
//   wait-tiles N [S]        wait until at least N tiles rest on the board
//   tap NAME                press and release the pointer over the object named NAME
//   tap-tile INDEX          the same over the INDEXth tile of the board (creation order)
//   click X Y               press and release at window pixel X, Y (the window's hit test)
//   screenshot FILE         the window writes a PNG of what it shows (fails when headless)
//   expect-stage NAME       the navigation stage must be NAME (Main, Activity, Mission, …)
//   camera FILE             puts a picture (or a folder of them) before the picture camera
//   choose INDEX, choose2 INDEX, type TEXT, submit
//                           answer the current question board (see board_steps.hpp)
//   expect-text NAME TEXT…  within 10 seconds the Text of NAME must read TEXT (words joined by
//                           single spaces; the text's own blanks and line breaks count as one)
// '#' starts a comment. A failed step logs "driver: FAILED …" and ends the run with exit 1.
#include <memory>
#include <string>
#include <vector>

#include "engine/world.hpp"

namespace kest::app {

struct DriverStep {
    std::string verb;
    std::vector<std::string> args;
    int line = 0;
};

// Argument `i` of a step as a number of seconds or a count (`fallback` when absent); throws
// std::invalid_argument naming the line when it is not one.
double number(const DriverStep& step, std::size_t i, double fallback);

// Throws std::invalid_argument naming the line for an unknown verb or a bad argument.
std::vector<DriverStep> parseDriverScript(const std::string& text);

enum class DriverStatus { Running, Passed, Failed };

// Attaches the driver to a surviving object of the world; `status` tells when it has ended.
std::shared_ptr<DriverStatus> startDriver(engine::World& world, std::vector<DriverStep> steps);

}  // namespace kest::app
