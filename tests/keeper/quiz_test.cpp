// The quiz in the real "keeper_question" scene: what the boards show, how answers are judged
// and how the boards move.
#include "keeper/keeper_question_manager.hpp"
#include "keeper/mark_shake.hpp"
#include "keeper_fixture.hpp"
#include "support/keys.hpp"

namespace kest::testing {
namespace {

using engine::Vec3;

// The tests play a list of questions in the scene, answer through choose, type and submit, and
// then read the log, the error line and the boards. board() means the board now open, so after an
// accepted answer it can be the next question; a test that still needs the answered board takes a
// reference before it submits. Scene changes show only after some frames, hence the stepFrames
// calls before rewardLoads is read.
class QuizTest : public KeeperTest {};

TEST_F(QuizTest, ListOptionsAreTrimmedAndTheSecondOneAnswersTwo) {
    play("keeper_question", {question("list", "  哪一個？ ", {" A ", "B"}, "2")});
    EXPECT_EQ(firstList(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(board().txtQeustion->text, "哪一個？");
    EXPECT_TRUE(board().dropdown->activeSelf());
    EXPECT_FALSE(board().inputField->activeSelf());
    auto& first = board();
    // choose counts entries from 0 and the answer counts from 1, so entry 1 is judged as "2".
    choose(1);
    submit();
    EXPECT_TRUE(log.has("answer 2"));
    EXPECT_TRUE(log.has("expected ans 2"));
    EXPECT_EQ(errorLine(first), "答對了");
    EXPECT_TRUE(first.leaving());
    EXPECT_TRUE(log.hasPrefix("KPR_CONTENT: {"));
    EXPECT_TRUE(log.has("question 哪一個？"));
}

TEST_F(QuizTest, TheKeyboardAloneAnswersAndEscapeLeavesForTheBoardWithoutEndingTheMission) {
    play("keeper_question", {question("list", "哪一個？", {"A", "B", "C"}, "2"), question("list", "再一題", {"X", "Y"}, "1")});
    world.stepSeconds(1);
    auto& first = board();
    pressKeys(world, {{engine::Key::Tab}});
    EXPECT_EQ(focusedName(world), "Dropdown");
    // Down moves the list from its first entry to the second, and Enter then submits the board
    // without the button being focused, which gives answer 2.
    pressKeys(world, {{engine::Key::Down}, {engine::Key::Enter}});
    EXPECT_TRUE(log.has("answer 2"));
    EXPECT_EQ(errorLine(first), "答對了");
    // Long enough for the answered board to fly out and be destroyed. From here on only the
    // address of first is used, for the comparison.
    world.stepSeconds(2);
    ASSERT_NE(&board(), &first);
    // The new board starts without the old focus: one Tab reaches its list and the second its
    // submit button.
    pressKeys(world, {{engine::Key::Tab}, {engine::Key::Tab}});
    EXPECT_EQ(focusedName(world), "SubmitButton");
    pressKeys(world, {{engine::Key::Escape}});
    world.stepFrames(2);
    EXPECT_EQ(world.sceneName(), "hexMain");
    EXPECT_EQ(gm.state, flow::KestState::Activity);
    EXPECT_EQ(rewardLoads, 0);
    EXPECT_FALSE(log.has("Success!")) << "the mission is not ended";
}

// The text before the first slash goes into the first list and the remaining parts into the
// second. Choosing South refills the second list and sets it back to entry 0, so the submitted
// answer joins "South" and "Kaohsiung" without a second choice.
TEST_F(QuizTest, NestedOptionsFillTheSecondListFromTheFirstChoice) {
    play("keeper_question", {question("nested", "哪裡？", {"North/Taipei/Keelung", "South/Kaohsiung"}, "South/Kaohsiung")});
    EXPECT_EQ(firstList(), (std::vector<std::string>{"North", "South"}));
    EXPECT_EQ(secondList(), (std::vector<std::string>{"Taipei", "Keelung"}));
    EXPECT_TRUE(board().dropdown2->activeSelf());
    choose(1);
    EXPECT_EQ(secondList(), (std::vector<std::string>{"Kaohsiung"}));
    EXPECT_EQ(list(board().dropdown2).value, 0);
    submit();
    EXPECT_TRUE(log.has("answer South/Kaohsiung"));
    // The reward scene does not load inside submit; it takes the frames below before the count
    // rises.
    EXPECT_EQ(rewardLoads, 0);
    world.stepFrames(2);
    EXPECT_EQ(rewardLoads, 1);
}

// The slash is part of the answer even when the second list has no entry: "East" and an empty
// second part give "East/", which the expected text has to match.
TEST_F(QuizTest, NestedOptionWithoutSubPartGivesAnEmptySecondList) {
    play("keeper_question", {question("nested", "哪裡？", {"East", "West/"}, "East/")});
    EXPECT_TRUE(secondList().empty());
    submit();
    EXPECT_TRUE(log.has("answer East/"));
    EXPECT_TRUE(log.has("Success!"));
}

struct Judgement {
    const char* name;
    const char* type;
    const char* expected;
    // "false" refuses an empty answer before it is compared, even against AllPass. With "true", or
    // with an empty text here, the empty answer goes on to the comparison.
    const char* skip;
    const char* typed;  // for "blank"; list questions keep the first entry ("1")
    const char* shown;
};

// Blanks are treated differently in the two checks: "  " counts as empty and is refused, yet " 2"
// is compared as typed and fails against "2".
TEST_F(QuizTest, AnswersAreJudgedExactlyWithAllPassAndTheEmptyRule) {
    const Judgement cases[] = {
        {"AllPass takes any text", "blank", "AllPass", "false", "隨便", "答對了"},
        {"AllPass takes the empty answer when it may be empty", "blank", "AllPass", "true", "", "答對了"},
        {"the empty answer is refused when it may not be", "blank", "AllPass", "false", "  ", "必須輸入答案“"},
        {"an allowed empty answer is judged like any other", "blank", "2", "true", "", "再想想"},
        {"...and matches an empty expected answer", "blank", "", "", "", "答對了"},
        {"no trimming before the comparison", "blank", "2", "false", " 2", "再想想"},
        {"case counts", "blank", "abc", "false", "ABC", "再想想"},
        {"a list answer is the 1-based position", "single", "1", "false", "", "答對了"},
        {"an unknown type answers the empty text", "slider", "", "true", "", "答對了"},
        {"...which the empty rule may refuse", "slider", "x", "false", "", "必須輸入答案“"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        play("keeper_question", {question(c.type, "Q", {"甲", "乙"}, c.expected, c.skip)});
        // Fetched after play, since each case loads the scene again and gets a new board.
        auto& b = board();
        if (std::string(c.type) == "blank") type(c.typed);
        submit();
        EXPECT_EQ(errorLine(b), c.shown);
        EXPECT_EQ(b.leaving(), std::string(c.shown) == "答對了");
        world.stepFrames(3);  // an accepted last answer leads to the reward scene
    }
}

// The list starts on its first entry, so the first two submits both answer "1" where "2" is
// expected. plays has to go from 1 to 2, because the state name alone would stay "MarkNo" and hide
// a mark that was not restarted.
TEST_F(QuizTest, AWrongAnswerPlaysMarkNoAndTheSameBoardTakesTheRightOne) {
    play("keeper_question", {question("list", "Q", {"甲", "乙"}, "2")});
    auto& b = board();
    auto* anim = world.find("YesNoModel")->get<engine::Animator>();
    auto* shake = world.find("YesNoModel")->get<keeper::MarkShake>();
    submit();
    EXPECT_EQ(errorLine(b), "再想想");
    EXPECT_EQ(anim->state, "MarkNo");
    EXPECT_EQ(anim->plays, 1);
    // The shake and the mark's visibility are read only after a frame has run, unlike the
    // animator's state, which is set within submit.
    world.step(1.f / 60);
    EXPECT_TRUE(shake->shaking());
    EXPECT_TRUE(world.find("MarkNo")->activeSelf());
    submit();  // the same wrong answer again restarts the mark
    EXPECT_EQ(anim->plays, 2);
    world.stepSeconds(1);
    EXPECT_FALSE(world.find("MarkNo")->activeSelf());
    choose(1);
    submit();
    EXPECT_EQ(errorLine(b), "答對了");
    EXPECT_TRUE(b.leaving());
}

TEST_F(QuizTest, TwoQuestionsEndInOneSuccessAndOneReward) {
    play("keeper_question", {question("blank", "一", {}, "1"), question("list", "二", {"x", "y"}, "1")});
    auto& first = board();
    type("1");
    submit();
    auto& second = board();
    ASSERT_NE(&first, &second);
    EXPECT_EQ(second.txtQeustion->text, "二");
    EXPECT_EQ(world.findBehaviours<keeper::QuestionBoard>().size(), 2u);  // one leaves, one comes
    submit();
    // The second answer was accepted by the submit above, so this press must change nothing. A
    // repeated judgement would show as a second "Success!" or a second reward below.
    press(second);  // a leaving board answers no more
    world.stepFrames(3);
    EXPECT_EQ(log.count("Success!"), 1);
    EXPECT_EQ(log.count("GM: select reward"), 1);
    EXPECT_EQ(rewardLoads, 1);
}

// Flying in covers 3 units at 5 units per second, so it takes 0.6 s. After 0.5 s and the frame
// already run, x is -3 + 5 * 0.517, about -0.42. The tolerance of 0.02 is smaller than one frame's
// travel of 0.083, so starting a single frame late fails.
TEST_F(QuizTest, BoardsFlyInThreeUnitsInSixTenthsAndAwayUntilPastTheEnd) {
    play("keeper_question", {question("blank", "一", {}, "AllPass"), question("blank", "二", {}, "AllPass")});
    auto& b = board();
    EXPECT_TRUE(log.has("centerDirec (-3.00, 0.00, 0.00)"));
    // The log shows the vector at full length and the field keeps only its direction. The board
    // flies in against it, from x = -3 towards 0.
    EXPECT_TRUE(b.centerDirec.approxEquals({-1, 0, 0}));
    world.stepSeconds(0.5);
    EXPECT_NEAR(b.object().position().x, -3 + 5 * (0.5f + 1.f / 60), 0.02f);  // moving since the first frame
    world.stepSeconds(0.1);
    // By now about 0.617 s have passed, more than the flight needs, so the comparison is exact:
    // the board has to stop on its place and not overshoot it.
    EXPECT_TRUE(b.object().position().exactlyEquals({0, 0, 0.6f}));
    world.stepSeconds(1);
    EXPECT_TRUE(b.object().position().exactlyEquals({0, 0, 0.6f}));  // rests while open

    type("好");
    submit();
    // The board is destroyed during this test, so its id is kept and alive searches the world's
    // objects for it without touching b.
    const std::uint64_t id = b.object().id();
    auto alive = [&] {
        for (auto& o : world.objects())
            if (o->id() == id) return true;
        return false;
    };
    world.stepSeconds(0.25);
    EXPECT_TRUE(alive());
    // Leaving is faster than coming: at 5 units per second the board would be only 1.25 units out
    // after a quarter of a second.
    EXPECT_GT(b.object().position().x, 2.f);
    world.stepSeconds(0.1);
    EXPECT_FALSE(alive());
    EXPECT_EQ(world.findBehaviours<keeper::QuestionBoard>().size(), 1u);
}

TEST_F(QuizTest, SceneStartShowsMissionPictureAndLevelPanel) {
    gm.msnBgImage = std::make_shared<engine::Picture>();
    gm.svrMbrInfo.emplace().data.level.level = 3;
    play("keeper_question", {question("blank", "Q", {})});
    EXPECT_EQ(world.find("MissionPanel")->get<engine::Image>()->picture, gm.msnBgImage);
    for (int level = 0; level < 6; ++level)
        EXPECT_EQ(world.find("Panel" + std::to_string(level))->activeSelf(), level == 3) << level;
}

// With nothing to ask, no board is made and the mission still goes to its reward, so an empty
// question list does not leave the player stuck.
TEST_F(QuizTest, AMissionWithoutQuestionsGoesOnToTheReward) {
    play("keeper_question", {});
    world.stepFrames(2);
    EXPECT_EQ(rewardLoads, 1);
    EXPECT_EQ(keeper::currentBoard(world), nullptr);
}

// The options "", "/" and "a/b" give the first parts "", "" and "a". The first entry has no second
// part, so its answer is just the slash, which matches the expected "/" and leads on to the empty
// blank question.
TEST_F(QuizTest, OddContentGivesADefinedBoard) {
    std::vector<std::string> many;
    for (int i = 0; i < 500; ++i) many.push_back(" option " + std::to_string(i));
    auto huge = question("list", std::string(10000, 'Q'), many, "500");
    play("keeper_question", {huge, question("nested", "", {"", "/", "a/b"}, "/"), question("blank", "", {})});
    EXPECT_EQ(firstList().size(), 500u);
    EXPECT_EQ(firstList().back(), "option 499");
    // Entry 499 is position 500, the expected answer, so the 500-option list has to be accepted
    // before the nested board can appear.
    choose(499);
    submit();
    EXPECT_EQ(firstList(), (std::vector<std::string>{"", "", "a"}));
    EXPECT_TRUE(secondList().empty());
    submit();
    EXPECT_TRUE(log.has("answer /"));
    EXPECT_EQ(board().txtQeustion->text, "");
    EXPECT_TRUE(log.errors().empty()) << log.all();
}

}  // namespace
}  // namespace kest::testing
