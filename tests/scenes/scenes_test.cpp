// Every scene builds, holds the objects its controllers look up by name, and leads on.
#include <gtest/gtest.h>

#include "flow/game_manager.hpp"
#include "scenes/scenes.hpp"
#include "support/fake_platform.hpp"
#include "support/log_capture.hpp"

using namespace kest;

namespace {

// Registers the game's scenes over fake services, then lets each test load them by name and step
// frames until their objects are in place. hexMain is loaded first in each, because it brings the
// GameManager that later scenes and the tests use. Where a test needs a certain state or mission,
// it is set on that controller before the next scene loads, since what is built or comes next
// depends on it.
class ScenesTest : public ::testing::Test, protected kest::testing::FakePlatform {
protected:
    // Declared before the world, so it also captures what building the world logs.
    kest::testing::LogCapture log;
    engine::World world{services(), settings()};

    ScenesTest() {
        system.shipped = KEST_SOURCE_DIR "/data";
        prefs.values["COOKIE"] = "laravel_session=abc";
        scenes::registerScenes(world);
    }
};

struct SceneCase {
    const char* scene;
    std::vector<const char*> objects;
};
// gtest finds this by argument-dependent lookup, so it must stay in SceneCase's namespace; without
// it a failure prints the raw bytes of the struct.
void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.scene; }

// WithParamInterface rather than TestWithParam, which would bring in a second ::testing::Test
// base.
class EachScene : public ScenesTest, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(EachScene, BuildsWithTheObjectsItsControllersFind) {
    world.loadSceneNow("hexMain");  // the first scene brings the controller
    world.step(1.f / 60);
    world.loadSceneNow(GetParam().scene);
    // Errors logged in these frames count too, not just those of building the scene.
    world.stepFrames(3);
    for (const char* name : GetParam().objects) EXPECT_NE(world.find(name), nullptr) << name;
    EXPECT_TRUE(log.errors().empty()) << log.all();
}

// The scene name becomes the test's name suffix, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(
    All, EachScene,
    ::testing::Values(SceneCase{"hexMain", {"GameManager", "MainPanel", "UserMenu", "KestLogo", "UpdateButton"}},
                      SceneCase{"Mission", {"MissionPanel", "MissionManager", "Panel0", "Panel5"}},
                      SceneCase{"login", {"KestLogo", "FbLogo", "MsgText"}},
                      SceneCase{"ActivityMice", {"Battle_Ctrl"}}, SceneCase{"Trigger", {"ContinueButton"}},
                      SceneCase{"trigger_qr_api", {"TgrQRHandler", "Background", "MsgText", "BackButton"}},
                      SceneCase{"TableGame", {"TableGameManager", "GameView", "GameText", "QRText", "NewGame", "JoinGame", "BackButton"}},
                      SceneCase{"Reward", {"ScreenChange", "againButton", "GotoURL", "moreInfo", "BackToActivity", "level1", "level5",
                                          "star1", "star3", "firework", "finalFirework", "levelText", "SumPoint", "Content"}},
                      SceneCase{"keeper_photo", {"MsgText", "btnTakePhoto", "btnPickPhoto", "btnReturn", "CameraCapture"}}),
    [](const auto& info) { return std::string(info.param.scene); });

TEST_F(ScenesTest, OnlyActivityBoardsHaveABackTileAndItComesBackAfterTheMenu) {
    world.loadSceneNow("hexMain");
    world.step(1.f / 60);
    EXPECT_EQ(world.find("BackTile"), nullptr) << "the home board has nowhere to go back to";

    auto& gm = flow::GameManager::Instance(world);
    gm.state = flow::KestState::Activity;
    world.loadSceneNow("hexMain");
    world.step(1.f / 60);
    engine::SceneObject* back = world.find("BackTile");
    ASSERT_NE(back, nullptr);
    // A copy, as the tile moves from here on.
    const engine::Vec3 place = back->position();

    gm.ToggleUserMenu();  // open: the tiles fly off the board
    world.stepSeconds(2);
    ASSERT_EQ(world.find("BackTile"), back);
    EXPECT_GT((back->position() - place).magnitude(), 3.f);

    gm.ToggleUserMenu();  // closed again
    world.stepSeconds(2);
    EXPECT_LT((back->position() - place).magnitude(), 1e-4f);
}

TEST_F(ScenesTest, TheTriggerScreenGoesOnToTheKeeper) {
    world.loadSceneNow("hexMain");
    world.step(1.f / 60);
    auto& gm = flow::GameManager::Instance(world);
    gm.msnInfo = net::mission{};
    // Both keepers are of type question, so keeper_question is expected whichever is shown.
    gm.msnInfo->keeper.push_back({.kpr_type = "question"});
    gm.msnInfo->keeper.push_back({.kpr_type = "question", .kpr_content = {.type = "blank"}});
    world.loadSceneNow("Trigger");
    world.step(1.f / 60);
    // With the button set as hovered, the empty pointer positions below do not matter: press and
    // release count as a click on it.
    world.input().setHoverOverride(world.find("ContinueButton")->self());
    world.input().pointerDown({});
    world.input().pointerUp({});
    world.stepFrames(3);
    EXPECT_EQ(gm.state, flow::KestState::Keeper);
    EXPECT_EQ(world.sceneName(), "keeper_question");
}

TEST_F(ScenesTest, TheUserMenuLeadsToTheTableGameAndItsBackButtonHome) {
    world.loadSceneNow("hexMain");
    world.step(1.f / 60);
    // Calls the handler directly; the menu itself is not opened first.
    world.find("TableGameButton")->get<engine::Button>()->onClick();
    world.stepFrames(2);
    EXPECT_EQ(world.sceneName(), "TableGame");
    world.find("BackButton")->get<engine::Button>()->onClick();
    world.stepFrames(3);
    EXPECT_EQ(world.sceneName(), "hexMain");
}

}  // namespace
