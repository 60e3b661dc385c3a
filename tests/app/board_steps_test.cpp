// The driver answers question boards as a person would: choose, choose2, type and submit.
#include <gtest/gtest.h>

#include "app/driver.hpp"
#include "support/fake_platform.hpp"
#include "support/keeper_mission.hpp"
#include "support/log_capture.hpp"

namespace kest::app {
namespace {

TEST(BoardSteps, TypeKeepsItsTextVerbatimAndTheOtherStepsReadAsSteps) {
    // One space ends the verb and the rest of the line is the text, so three spaces after type
    // leave two in the argument. A bare type gives an empty text, as does one followed by a space
    // and a carriage return.
    auto steps = parseDriverScript("choose 2\nchoose2 0\ntype   #1 answer # not a comment\ntype\ntype \r\nsubmit\n  type x\n");
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_EQ(steps[0].verb, "choose");
    EXPECT_EQ(steps[1].verb, "choose2");
    EXPECT_EQ(steps[2].args, (std::vector<std::string>{"  #1 answer # not a comment"}));
    EXPECT_EQ(steps[3].args, (std::vector<std::string>{""}));
    EXPECT_EQ(steps[4].args, (std::vector<std::string>{""}));
    EXPECT_EQ(steps[5].verb, "submit");
    EXPECT_EQ(steps[6].args, (std::vector<std::string>{"x"}));
    // These fail while parsing, before there is a world: a missing number, a word in place of one,
    // and a verb that merely begins with type.
    EXPECT_THROW(parseDriverScript("choose"), std::invalid_argument);
    EXPECT_THROW(parseDriverScript("choose2 first"), std::invalid_argument);
    EXPECT_THROW(parseDriverScript("typewriter 3"), std::invalid_argument);
}

class DrivenBoard : public ::testing::Test, protected testing::FakePlatform {
protected:
    testing::LogCapture log;
    // The FakePlatform base is built before this member, so services() and settings() can be
    // called here.
    engine::World world{services(), settings()};

    DrivenBoard() {
        auto& msn = testing::keeperMission(world, prefs);
        auto add = [&](std::string type, std::vector<std::string> options, std::string answer) {
            msn.keeper.push_back({.kpr_type = "question",
                                  .kpr_content = {.type = type, .question = "Q", .options = options, .answer = answer, .skip = "false"}});
        };
        // The first part of an option is its entry in the first list and the rest fill the second.
        // Counting from 0, choose 1 takes South and choose2 1 takes Tainan.
        add("nested", {"North/Taipei/Keelung", "South/Kaohsiung/Tainan"}, "South/Tainan");
        add("blank", {}, " #1");
    }

    DriverStatus drive(const std::string& script) {
        world.loadSceneNow("keeper_question");
        auto status = startDriver(world, parseDriverScript(script));
        // At most 600 steps, ten seconds of world time; a script still unfinished then returns
        // Running, which fails either expectation instead of hanging the test.
        for (int i = 0; i < 600 && *status == DriverStatus::Running; ++i) world.step(1.f / 60);
        return *status;
    }
};

TEST_F(DrivenBoard, AnswersTwoBoardsThroughTheirControls) {
    EXPECT_EQ(drive("choose 1\nchoose2 1\nsubmit\ntype  #1\nsubmit\nwait-scene Reward 2\n"), DriverStatus::Passed) << log.all();
    EXPECT_TRUE(log.has("answer South/Tainan"));
    EXPECT_TRUE(log.has("answer  #1"));
}

TEST_F(DrivenBoard, AStepTheBoardCannotTakeFails) {
    // Both cases meet the nested board first: its two entries are 0 and 1, so 2 is just past the
    // end.
    const std::pair<const char*, const char*> cases[] = {
        {"choose 2", "no entry 2 in a list of 2"},
        {"type hello", "the board shows no text field"},
    };
    for (auto [script, failure] : cases) {
        SCOPED_TRACE(script);
        EXPECT_EQ(drive(script), DriverStatus::Failed);
        EXPECT_NE(log.all().find(failure), std::string::npos) << log.all();
    }
}

}  // namespace
}  // namespace kest::app
