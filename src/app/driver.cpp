#include "app/driver.hpp"

#include <charconv>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "app/board_steps.hpp"
#include "backends/camera/picture_camera.hpp"
#include "engine/awaitables.hpp"
#include "engine/elements.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"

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

const char* stageName(flow::KestState s) {
    static const char* names[] = {"Main", "Activity", "MissionNotBegin", "Mission", "Trigger",
                                  "Keeper", "Reward", "Redeem", "Error"};
    return names[static_cast<int>(s)];
}

// Tiles the controller made, in creation order; tiles placed by hand are not counted.
std::vector<engine::SceneObject*> boardTiles(engine::World& world) {
    std::vector<engine::SceneObject*> out;
    for (auto* o : world.findWithTag("hex"))
        if (o->name == "hex") out.push_back(o);
    return out;
}

// The text of the object's Text element, or empty.
// Blanks and line breaks of the shown text count as one space, as a script line can hold no
// line break.
std::string shownText(engine::World& world, const std::string& name) {
    engine::SceneObject* o = world.find(name);
    engine::Text* text = o ? o->get<engine::Text>() : nullptr;
    std::string words;
    for (char c : text ? text->text : std::string()) {
        bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!blank) words += c;
        else if (!words.empty() && words.back() != ' ') words += ' ';
    }
    if (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}

// The words after the object name, joined by single spaces.
std::string textArgument(const DriverStep& s) {
    std::string text;
    for (std::size_t i = 1; i < s.args.size(); ++i) text += (i > 1 ? " " : "") + s.args[i];
    return text;
}

class Driver : public engine::BehaviourOf<Driver> {
public:
    std::vector<DriverStep> steps;
    std::shared_ptr<DriverStatus> status;

    void Start() override { object().start(run()); }

private:
    engine::Task<> tap(engine::SceneObject& target) {
        auto& input = world().input();
        input.setHoverOverride(target.self());
        input.pointerDown({});
        co_await engine::nextFrame();
        input.pointerUp({});
        co_await engine::nextFrame();
        input.clearHoverOverride();
    }

    // Through the window's own hit test, as a mouse would.
    engine::Task<> click(engine::Vec2 at) {
        auto& input = world().input();
        input.pointerMove(at);
        input.pointerDown(at);
        co_await engine::nextFrame();
        input.pointerUp(at);
        co_await engine::nextFrame();
    }

    engine::Task<bool> waitFor(std::function<bool()> done, double limit) {
        double until = world().time() + limit;
        while (!done()) {
            if (world().time() > until) co_return false;
            co_await engine::nextFrame();
        }
        co_return true;
    }

    engine::Task<> run() {
        for (const DriverStep& s : steps) {
            logLine("driver: " + s.verb + (s.args.empty() ? "" : " " + s.args[0]));
            std::string failure;
            if (s.verb == "wait") {
                co_await engine::seconds(number(s, 0, 0));
            } else if (s.verb == "wait-scene") {
                std::string scene = s.args.at(0);
                std::function<bool()> loaded = [this, scene] { return world().sceneName() == scene; };
                if (!co_await waitFor(loaded, number(s, 1, 10))) failure = "scene " + scene + " not loaded, still " + world().sceneName();
            } else if (s.verb == "wait-tiles") {
                auto n = static_cast<std::size_t>(number(s, 0, 1));
                std::function<bool()> enough = [this, n] { return boardTiles(world()).size() >= n; };
                if (!co_await waitFor(enough, number(s, 1, 10))) failure = "fewer than " + s.args[0] + " tiles";
                else co_await engine::seconds(2);  // let them land
            } else if (s.verb == "tap") {
                if (engine::SceneObject* target = world().find(s.args.at(0))) co_await tap(*target);
                else failure = "no object named " + s.args[0];
            } else if (s.verb == "tap-tile") {
                auto tiles = boardTiles(world());
                auto index = static_cast<std::size_t>(number(s, 0, 0));
                if (index < tiles.size()) co_await tap(*tiles[index]);
                else failure = "no tile " + s.args[0] + " of " + std::to_string(tiles.size());
            } else if (s.verb == "click") {
                engine::Vec2 at{static_cast<float>(number(s, 0, 0)), static_cast<float>(number(s, 1, 0))};
                co_await click(at);
            } else if (s.verb == "screenshot") {
                world().view().screenshotPath = s.args.at(0);
                co_await engine::nextFrame();
                co_await engine::nextFrame();
                if (!world().view().screenshotPath.empty()) failure = "no window took the screenshot";
            } else if (s.verb == "camera") {
                auto* pictures = dynamic_cast<backends::PictureCamera*>(world().services().camera);
                std::error_code missing;
                if (!pictures) failure = "the camera is no picture camera (run with --camera)";
                else if (!std::filesystem::exists(s.args.at(0), missing)) failure = "no picture at " + s.args[0];
                else pictures->setSource(s.args[0]);
            } else if (isBoardVerb(s.verb)) {
                std::function<bool()> ready = [this] { return boardReady(world()); };
                co_await waitFor(ready, 10);
                auto outcome = boardStep(world(), s);
                failure = outcome.failure;
                if (outcome.press) co_await tap(*outcome.press);
            } else if (s.verb == "expect-text") {
                std::string name = s.args.at(0), wanted = textArgument(s);
                std::function<bool()> shows = [this, name, wanted] { return shownText(world(), name) == wanted; };
                if (!co_await waitFor(shows, 10))
                    failure = name + " shows \"" + shownText(world(), name) + "\", not \"" + wanted + "\"";
            } else if (s.verb == "expect-stage") {
                auto* gm = flow::GameManager::Existing(world());
                std::string actual = gm ? stageName(gm->state) : "none";
                if (actual != s.args.at(0)) failure = "stage is " + actual + ", not " + s.args[0];
            }
            if (!failure.empty()) {
                logError("driver: FAILED at line " + std::to_string(s.line) + ": " + failure);
                *status = DriverStatus::Failed;
                co_return;
            }
        }
        logLine("driver: all steps passed");
        *status = DriverStatus::Passed;
    }
};

}  // namespace

std::vector<DriverStep> parseDriverScript(const std::string& text) {
    static const std::pair<const char*, std::size_t> verbs[] = {{"wait", 1},     {"wait-scene", 1}, {"wait-tiles", 1},
                                                                {"tap", 1},      {"tap-tile", 1},   {"expect-stage", 1},
                                                                {"click", 2},    {"screenshot", 1}, {"camera", 1},
                                                                {"choose", 1},   {"choose2", 1},    {"submit", 0},
                                                                {"expect-text", 2}};
    std::vector<DriverStep> steps;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (auto typed = typeStep(line, number)) {
            steps.push_back(std::move(*typed));
            continue;
        }
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        DriverStep step;
        step.line = number;
        if (!(words >> step.verb)) continue;
        for (std::string w; words >> w;) step.args.push_back(w);
        bool known = false;
        for (auto [verb, minArgs] : verbs)
            if (step.verb == verb) known = step.args.size() >= minArgs;
        if (!known) throw std::invalid_argument("driver line " + std::to_string(number) + ": cannot read \"" + line + "\"");
        bool timed = step.verb == "wait-scene" || step.verb == "wait-tiles";
        bool counted = step.verb == "wait" || step.verb == "wait-tiles" || step.verb == "tap-tile" || step.verb == "click" ||
                       step.verb == "choose" || step.verb == "choose2";
        if (counted) app::number(step, 0, 0);
        if (step.verb == "click") app::number(step, 1, 0);
        if (timed) app::number(step, 1, 0);
        steps.push_back(std::move(step));
    }
    return steps;
}

std::shared_ptr<DriverStatus> startDriver(engine::World& world, std::vector<DriverStep> steps) {
    auto status = std::make_shared<DriverStatus>(DriverStatus::Running);
    auto& holder = world.create("Driver");
    holder.surviveLoads = true;
    auto& driver = holder.add<Driver>();
    driver.steps = std::move(steps);
    driver.status = status;
    return status;
}

}  // namespace kest::app
