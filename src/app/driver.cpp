/*
 * Reads a driver script into steps and plays them one after another as a task inside the world.
 * Each line is checked against the verb table while parsing, so a misspelt verb or a bad number
 * stops the program before the client starts. The outcome travels through a DriverStatus shared
 * with the caller, whose frame loop ends once it is no longer Running.
 */
#include "app/driver.hpp"

#include <charconv>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "app/board_steps.hpp"
#include "app/driver_verbs.hpp"
#include "engine/log.hpp"

namespace kest::app {

double number(const DriverStep& s, std::size_t i, double fallback) {
    if (i >= s.args.size()) return fallback;
    double v = 0;
    const std::string& t = s.args[i];
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size() || v < 0)
        throw std::invalid_argument("driver line " + std::to_string(s.line) + ": \"" + t + "\" is not a number");
    return v;
}

namespace {

class Driver : public engine::BehaviourOf<Driver> {
public:
    std::vector<DriverStep> steps;
    std::shared_ptr<DriverStatus> status;

    // The task reads steps and status from this behaviour, and startDriver fills both in right
    // after adding it.
    void Start() override { object().start(run()); }

private:
    engine::Task<> run() {
        // Lives in the coroutine's frame, so the reference given to each verb stays valid while
        // that verb is suspended.
        DriverHands hands(world());
        for (const DriverStep& s : steps) {
            logLine("driver: " + s.verb + (s.args.empty() ? "" : " " + s.args[0]));
            const DriverVerb* verb = findVerb(s.verb);
            std::string failure = "unknown verb " + s.verb;
            // Waits for the verb to finish before the next step begins; an empty string means it
            // passed.
            if (verb) failure = co_await verb->run(hands, s);
            if (!failure.empty()) {
                // The first failure ends the script, so later steps never act on a state they did
                // not expect.
                logError("driver: FAILED at line " + std::to_string(s.line) + ": " + failure);
                *status = DriverStatus::Failed;
                co_return;
            }
        }
        logLine("driver: all steps passed");
        *status = DriverStatus::Passed;
    }
};

// One script line as a step; none for a blank or comment line.
std::optional<DriverStep> parseLine(std::string line, int number) {
    // Must come before the comment is cut off, as typed text is kept verbatim and may hold a '#'.
    if (auto typed = typeStep(line, number)) return typed;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    DriverStep step;
    step.line = number;
    if (!(words >> step.verb)) return std::nullopt;
    for (std::string w; words >> w;) step.args.push_back(w);
    const DriverVerb* verb = findVerb(step.verb);
    // Only too few arguments are refused here; extra ones stay in the step.
    if (!verb || step.args.size() < verb->minArgs)
        throw std::invalid_argument("driver line " + std::to_string(number) + ": cannot read \"" + line + "\"");
    // Walks the bits from argument 0 up: a mask of 3 checks arguments 0 and 1. The call is made
    // for its throw alone, and an absent optional argument passes through the fallback. The app::
    // prefix is needed because the parameter hides the function's name.
    for (unsigned bits = verb->numbers, i = 0; bits; bits >>= 1, ++i)
        if (bits & 1) app::number(step, i, 0);
    return step;
}

}  // namespace

// Blank and comment lines yield no step but still count, so the numbers in messages match the
// script file.
std::vector<DriverStep> parseDriverScript(const std::string& text) {
    std::vector<DriverStep> steps;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
        if (auto step = parseLine(line, number)) steps.push_back(std::move(*step));
    return steps;
}

std::shared_ptr<DriverStatus> startDriver(engine::World& world, std::vector<DriverStep> steps) {
    auto status = std::make_shared<DriverStatus>(DriverStatus::Running);
    auto& holder = world.create("Driver");
    // Keeps the script running across scene changes, including the first scene, which runClient
    // loads after starting the driver.
    holder.surviveLoads = true;
    auto& driver = holder.add<Driver>();
    driver.steps = std::move(steps);
    driver.status = status;
    return status;
}

}  // namespace kest::app
