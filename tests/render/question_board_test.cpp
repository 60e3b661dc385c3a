// The quiz in the window: a question answered with the keyboard (a wrong entry first, which
// shows the red cross), the next one typed into its field and sent with a click.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>

#include "board_fixture.hpp"
#include "keeper/question_board.hpp"
#include "png_probe.hpp"
#include "support/fake_platform.hpp"
#include "support/keeper_mission.hpp"
#include "support/log_capture.hpp"

namespace kest::testing {
namespace {

class QuestionBoardWindow : public ::testing::Test, protected FakePlatform {
protected:
    LogCapture log;
    engine::World world{services(), settings()};
    std::unique_ptr<render::SceneWindow> window;

    void SetUp() override {
        chooseVideo(false);
        system.shipped = KEST_SOURCE_DIR "/data";
        auto& msn = keeperMission(world, prefs);
        msn.keeper.push_back({.kpr_type = "question",
                              .kpr_content = {.type = "list", .question = "台北 101 有幾層樓？", .options = {"88 層", "101 層", "120 層"},
                                              .answer = "2", .skip = "false", .correct_text = "答對了！", .incorrect_text = "再想想看"}});
        msn.keeper.push_back({.kpr_type = "question",
                              .kpr_content = {.type = "blank", .question = "「QQ」是形容什麼？", .answer = "口感", .skip = "false",
                                              .correct_text = "沒錯", .incorrect_text = "不對"}});
        world.loadSceneNow("keeper_question");
        window = render::SceneWindow::open(world, {});
        ASSERT_TRUE(window);
        frames(45);  // the board flies in and the font learns its texts
    }

    void frames(int n) { runFrames(world, *window, n); }
    keeper::QuestionBoard& board() { return *keeper::currentBoard(world); }

    void press(SDL_Scancode code) {
        SDL_Event down{}, up{};
        down.type = SDL_KEYDOWN;
        down.key.state = SDL_PRESSED;
        down.key.keysym.scancode = code;
        down.key.keysym.sym = SDL_GetKeyFromScancode(code);
        up = down;
        up.type = SDL_KEYUP;
        up.key.state = SDL_RELEASED;
        SDL_PushEvent(&down);
        frames(1);
        SDL_PushEvent(&up);
        frames(1);
    }
    void typeText(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        SDL_PushEvent(&e);
        frames(2);
    }
    void click(render::ScreenPoint at) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            pushMouseButton(type, at);
            frames(1);
        }
    }
};

TEST_F(QuestionBoardWindow, KeysChooseAndSubmitTextIsTypedAndAClickSends) {
    auto& first = board();
    auto& list = *first.dropdown->get<engine::Dropdown>();
    press(SDL_SCANCODE_RETURN);  // the first entry: wrong
    EXPECT_TRUE(log.has("answer 1"));
    EXPECT_EQ(first.txtError->get<engine::Text>()->text, "再想想看");
    frames(3);

    const auto shot = (std::filesystem::path(::testing::TempDir()) / "kest-question-board.png").string();
    ASSERT_TRUE(window->saveScreenshot(shot));
    auto png = PngProbe::read(shot);
    ASSERT_TRUE(png);
    // The cross shakes about the middle of the upper screen; some of its red is there.
    int red = 0;
    for (int y = 350; y < 540; y += 2)
        for (int x = 160; x < 380; x += 2) {
            Rgb c = png->meanAround(x, y, 0);
            red += c.r > 150 && c.g < 90 && c.b < 90;
        }
    EXPECT_GT(red, 30) << "no red cross drawn";
    // The panel of the board: its dark blue plate at the centre's left.
    Rgb plate = png->meanAround(70, 330, 3);
    EXPECT_TRUE(plate.b > plate.r && plate.b > 40) << plate.r << " " << plate.g << " " << plate.b;

    press(SDL_SCANCODE_DOWN);
    EXPECT_EQ(list.value, 1);
    press(SDL_SCANCODE_RETURN);
    EXPECT_TRUE(log.has("answer 2"));
    EXPECT_TRUE(first.leaving());
    frames(45);

    auto& second = board();
    ASSERT_NE(&second, &first);
    press(SDL_SCANCODE_TAB);  // into the text field
    typeText("口感");
    EXPECT_EQ(second.inputField->get<engine::InputField>()->text, "口感");
    auto submit = render::Camera(kViewWidth, kViewHeight).project(second.submitControl->position());
    ASSERT_TRUE(submit);
    click(*submit);
    EXPECT_TRUE(log.has("answer 口感")) << log.all();
    EXPECT_TRUE(log.has("Success!"));
}

}  // namespace
}  // namespace kest::testing
