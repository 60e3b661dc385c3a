/*
 * Carries out the steps of a driver script against the running world by looking up objects,
 * sending pointer input and polling for an expected state once a frame. The verbs are coroutines
 * with one signature that resolve to a failure text, empty on success, and findVerb reaches them
 * through the table at the end. The parser has already checked argument counts and number forms
 * against that table, so the verbs read their required arguments directly. Time limits are
 * measured in world time and so follow the virtual clock when the run uses it.
 */
#include "app/driver_verbs.hpp"

#include <array>
#include <filesystem>

#include "app/board_steps.hpp"
#include "backends/camera/picture_camera.hpp"
#include "engine/awaitables.hpp"
#include "engine/elements.hpp"
#include "flow/game_manager.hpp"

namespace kest::app {

using engine::Task;

// The override names the object under the pointer, so no window position is needed. Press and
// release fall in different frames, and the override stays for one frame after the release so that
// this frame still sees the target. The reference is not used after the first suspension.
engine::Task<> DriverHands::tap(engine::SceneObject& target) {
    auto& input = world.input();
    input.setHoverOverride(target.self());
    input.pointerDown({});
    co_await engine::nextFrame();
    input.pointerUp({});
    co_await engine::nextFrame();
    input.clearHoverOverride();
}

// Sets no override, so the pointer has to be moved to the pixel before it is pressed there.
engine::Task<> DriverHands::click(engine::Vec2 at) {
    auto& input = world.input();
    input.pointerMove(at);
    input.pointerDown(at);
    co_await engine::nextFrame();
    input.pointerUp(at);
    co_await engine::nextFrame();
}

// The condition is tested before the time, so one that already holds returns without waiting a
// frame. Called at world time 5 with a limit of 10, it gives up on the first frame later than 15
// where the condition still fails.
engine::Task<bool> DriverHands::waitFor(std::function<bool()> done, double limit) {
    double until = world.time() + limit;
    while (!done()) {
        if (world.time() > until) co_return false;
        co_await engine::nextFrame();
    }
    co_return true;
}

namespace {

// The value of KestState is the index into this list, so the order must follow the enum. The
// assertion below compares only the count and cannot notice two names swapped.
constexpr std::array kStageNames{"Main", "Activity", "MissionNotBegin", "Mission", "Trigger",
                                 "Keeper", "Reward", "Redeem", "Error"};
static_assert(kStageNames.size() == std::size_t(flow::KestState::Error) + 1, "one name per KestState");

const char* stageName(flow::KestState s) { return kStageNames[static_cast<std::size_t>(s)]; }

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
    // A missing object and an object without a Text element both read as empty text.
    engine::SceneObject* o = world.find(name);
    engine::Text* text = o ? o->get<engine::Text>() : nullptr;
    std::string words;
    for (char c : text ? text->text : std::string()) {
        bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        // A run of blanks adds one space, and none at the start: " Hello \n world " becomes "Hello
        // world" once the trailing space is dropped.
        if (!blank) words += c;
        else if (!words.empty() && words.back() != ' ') words += ' ';
    }
    if (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}

// The words after the object name, joined by single spaces.
std::string textArgument(const DriverStep& s) {
    // Starts at 1 because argument 0 is the object's name. Joined this way, the words compare
    // equal to what shownText returns.
    std::string text;
    for (std::size_t i = 1; i < s.args.size(); ++i) text += (i > 1 ? " " : "") + s.args[i];
    return text;
}

Task<std::string> wait(DriverHands&, const DriverStep& s) {
    co_await engine::seconds(number(s, 0, 0));
    co_return std::string();
}

Task<std::string> waitScene(DriverHands& hands, const DriverStep& s) {
    engine::World& world = hands.world;
    std::string scene = s.args.at(0);
    std::function<bool()> loaded = [&world, scene] { return world.sceneName() == scene; };
    if (co_await hands.waitFor(loaded, number(s, 1, 10))) co_return std::string();
    co_return "scene " + scene + " not loaded, still " + world.sceneName();
}

// boardTiles counts tiles that exist, whether or not they have come to rest, which is why a fixed
// pause follows the wait.
Task<std::string> waitTiles(DriverHands& hands, const DriverStep& s) {
    engine::World& world = hands.world;
    // The cast drops any fraction, so "2.7" waits for 2 tiles.
    auto n = static_cast<std::size_t>(number(s, 0, 1));
    std::function<bool()> enough = [&world, n] { return boardTiles(world).size() >= n; };
    if (!co_await hands.waitFor(enough, number(s, 1, 10))) co_return "fewer than " + s.args[0] + " tiles";
    co_await engine::seconds(2);  // let them land
    co_return std::string();
}

// Looks the object up once without waiting, so a script has to wait for the scene that holds it
// first.
Task<std::string> tap(DriverHands& hands, const DriverStep& s) {
    engine::SceneObject* target = hands.world.find(s.args.at(0));
    if (!target) co_return "no object named " + s.args[0];
    co_await hands.tap(*target);
    co_return std::string();
}

Task<std::string> tapTile(DriverHands& hands, const DriverStep& s) {
    auto tiles = boardTiles(hands.world);
    // Counted from 0, so with three tiles the last index is 2. An empty board refuses every index.
    auto index = static_cast<std::size_t>(number(s, 0, 0));
    if (index >= tiles.size()) co_return "no tile " + s.args[0] + " of " + std::to_string(tiles.size());
    co_await hands.tap(*tiles[index]);
    co_return std::string();
}

Task<std::string> click(DriverHands& hands, const DriverStep& s) {
    engine::Vec2 at{static_cast<float>(number(s, 0, 0)), static_cast<float>(number(s, 1, 0))};
    co_await hands.click(at);
    co_return std::string();
}

// The path in the view serves as the request, and finding it empty again is taken as the sign that
// a window has handled it. If nothing clears it within two frames the step fails.
Task<std::string> screenshot(DriverHands& hands, const DriverStep& s) {
    auto& view = hands.world.view();
    view.screenshotPath = s.args.at(0);
    co_await engine::nextFrame();
    co_await engine::nextFrame();
    co_return view.screenshotPath.empty() ? std::string() : "no window took the screenshot";
}

Task<std::string> camera(DriverHands& hands, const DriverStep& s) {
    // Gives null both when there is no camera and when the camera is of another kind.
    auto* pictures = dynamic_cast<backends::PictureCamera*>(hands.world.services().camera);
    std::error_code missing;
    if (!pictures) co_return "the camera is no picture camera (run with --camera)";
    // With the error code passed in, a path that cannot be examined counts as absent instead of
    // throwing, and the step fails with its message.
    if (!std::filesystem::exists(s.args.at(0), missing)) co_return "no picture at " + s.args[0];
    pictures->setSource(s.args[0]);
    co_return std::string();
}

// Serves choose, choose2, type and submit; boardStep tells them apart by the step. The result of
// the wait is not used: after 10 seconds the step is tried anyway and its own outcome decides.
Task<std::string> boardVerb(DriverHands& hands, const DriverStep& s) {
    engine::World& world = hands.world;
    std::function<bool()> ready = [&world] { return boardReady(world); };
    co_await hands.waitFor(ready, 10);
    auto outcome = boardStep(world, s);
    if (outcome.press) co_await hands.tap(*outcome.press);
    co_return outcome.failure;
}

// Polls because the text may change some frames after the action that causes it. On failure the
// text is read again, so the message shows what stood there at the end.
Task<std::string> expectText(DriverHands& hands, const DriverStep& s) {
    engine::World& world = hands.world;
    std::string name = s.args.at(0), wanted = textArgument(s);
    std::function<bool()> shows = [&world, name, wanted] { return shownText(world, name) == wanted; };
    if (co_await hands.waitFor(shows, 10)) co_return std::string();
    co_return name + " shows \"" + shownText(world, name) + "\", not \"" + wanted + "\"";
}

// Compares once, without waiting, so a script must let the stage settle first. With no game
// manager in the world the stage reads as "none".
Task<std::string> expectStage(DriverHands& hands, const DriverStep& s) {
    auto* gm = flow::GameManager::Existing(hands.world);
    std::string actual = gm ? stageName(gm->state) : "none";
    if (actual != s.args.at(0)) co_return "stage is " + actual + ", not " + s.args[0];
    co_return std::string();
}

// Bit i stands for argument i, so kFirst | kSecond is 3 and marks arguments 0 and 1.
constexpr unsigned kFirst = 1, kSecond = 2;  // bits of DriverVerb::numbers

// "type" keeps its text verbatim, so the parser reads it apart (see board_steps.hpp).
constexpr DriverVerb kVerbs[] = {
    {"wait", 1, kFirst, wait},
    {"wait-scene", 1, kSecond, waitScene},
    {"wait-tiles", 1, kFirst | kSecond, waitTiles},
    {"tap", 1, 0, tap},
    {"tap-tile", 1, kFirst, tapTile},
    {"click", 2, kFirst | kSecond, click},
    {"screenshot", 1, 0, screenshot},
    {"camera", 1, 0, camera},
    {"choose", 1, kFirst, boardVerb},
    {"choose2", 1, kFirst, boardVerb},
    {"type", 1, 0, boardVerb},
    {"submit", 0, 0, boardVerb},
    {"expect-text", 2, 0, expectText},
    {"expect-stage", 1, 0, expectStage},
};

}  // namespace

// The match is exact, including case. The returned pointer leads into a constant table and stays
// valid for the whole run.
const DriverVerb* findVerb(std::string_view verb) {
    for (const DriverVerb& v : kVerbs)
        if (v.name == verb) return &v;
    return nullptr;
}

}  // namespace kest::app
