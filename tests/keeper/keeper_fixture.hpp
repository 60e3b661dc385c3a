/*
 * Puts a keeper scene on screen with questions a test has made up and answers them as a person
 * would. Entries made by question() go to play(), which adds them to a fresh mission, loads the
 * scene and runs its first frame. After that choose(), type() and submit() act on whichever board
 * is current, and firstList(), secondList() and errorLine() read back what it shows. All of them
 * share one world and its controller, so play() has to come before anything that needs a board.
 */
#pragma once
// The real keeper scenes in a world with fake services and a started navigation controller;
// the reward scene is a stand-in that counts its loads.
#include <gtest/gtest.h>

#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "keeper/question_board.hpp"
#include "scenes/keeper_scenes.hpp"
#include "support/fake_platform.hpp"
#include "support/keeper_mission.hpp"
#include "support/log_capture.hpp"

namespace kest::testing {

// The defaults suit a question whose answer is not under test; skip is text, not a bool. The two
// feedback texts are fixed so that tests can compare the error line with them.
inline net::missionKeeper question(std::string type, std::string text, std::vector<std::string> options,
                                   std::string answer = "AllPass", std::string skip = "false") {
    net::missionKeeper k;
    k.kpr_type = "question";
    k.kpr_content.type = std::move(type);
    k.kpr_content.question = std::move(text);
    k.kpr_content.options = std::move(options);
    k.kpr_content.answer = std::move(answer);
    k.kpr_content.skip = std::move(skip);
    k.kpr_content.correct_text = "答對了";
    k.kpr_content.incorrect_text = "再想想";
    return k;
}

class KeeperTest : public ::testing::Test, protected FakePlatform {
protected:
    LogCapture log;
    engine::World world{services(), settings()};
    // Members are initialised in the order they are declared, and startController uses world, so
    // gm must stay below it.
    flow::GameManager& gm = startController();
    int rewardLoads = 0;

    flow::GameManager& startController() {
        system.shipped = KEST_SOURCE_DIR "/data";
        prefs.values["fbid"] = "1000123";
        // An empty scene is enough for the controller to have a home board to load.
        world.registerScene("hexMain", [](engine::World&) {});
        keeperMission(world, prefs);
        return flow::GameManager::Instance(world);
    }

    // Loads `scene` for a mission whose keeper entries 1 … n−1 are `questions`.
    void play(const char* scene, std::vector<net::missionKeeper> questions) {
        // Sets the mission up again, now with the counter for the reward scene; the questions go
        // in behind the entry it already holds.
        auto& msn = keeperMission(world, prefs, &rewardLoads);
        for (auto& q : questions) msn.keeper.push_back(q);
        world.loadSceneNow(scene);
        world.step(1.f / 60);
    }

    keeper::QuestionBoard& board() {
        auto* b = keeper::currentBoard(world);
        // The exception fails the test with a message where a null board would crash it.
        if (!b) throw std::runtime_error("no board on screen");
        return *b;
    }
    engine::Dropdown& list(const engine::Ref<engine::SceneObject>& holder) { return *holder->get<engine::Dropdown>(); }
    std::vector<std::string> firstList() { return list(board().dropdown).options; }
    std::vector<std::string> secondList() { return list(board().dropdown2).options; }
    std::string errorLine(keeper::QuestionBoard& b) {
        // Tells a hidden line from one that is shown but empty.
        return b.txtError->activeSelf() ? b.txtError->get<engine::Text>()->text : std::string("(hidden)");
    }

    // As a person does: picks an entry (firing the change handler), types, presses submit.
    void choose(int index, bool second = false) {
        auto& d = list(second ? board().dropdown2 : board().dropdown);
        // Picking the entry that is already selected fires no change handler.
        if (d.value != index) {
            d.value = index;
            if (d.onChanged) d.onChanged(index);
        }
    }
    void type(const std::string& text) { board().inputField->get<engine::InputField>()->text = text; }
    void submit() { press(board()); }
    // The override puts the pointer on the button without screen coordinates. Press and release
    // fall in separate frames, and the override is cleared so that it does not steer later input.
    // Taking the board as an argument lets a test press one it has kept.
    void press(keeper::QuestionBoard& b) {
        world.input().setHoverOverride(b.submitControl->self());
        world.input().pointerDown({});
        world.step(1.f / 60);
        world.input().pointerUp({});
        world.step(1.f / 60);
        world.input().clearHoverOverride();
    }
};

}  // namespace kest::testing
