// The survey's own code over real HTTP: answered on its boards and uploaded to the demo server,
// refused by it, and sent again once a server that refused the connection comes up.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <thread>

#include "keeper/keeper_survey_manager.hpp"
#include "keeper/question_board.hpp"
#include "loopback_world.hpp"
#include "support/closed_port.hpp"

namespace kest::testing {
namespace {

// Every test starts on the panel of mission 9, already signed in and with activity 2 open. A fatal
// failure in SetUp keeps the test body from running, so the bodies may use gm without checking it.
class SurveyLoopback : public SignedInLoopback {
protected:
    flow::GameManager* gm = nullptr;

    void SetUp() override {
        ASSERT_TRUE(signIn("10002"));
        startClient();
        ASSERT_TRUE(openActivity(2, [&] { return gameManager().firstMsnId == 9; }));
        gm = &gameManager();
        gm->SelectMission(9);  // the food survey: a nested list, a list and a text
        ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Mission"; }));
    }

    // Looks the board up on each call and runs the world until there is one. A reference kept
    // across SendAnswer could belong to the question already answered.
    keeper::QuestionBoard& board() {
        EXPECT_TRUE(runUntil([&] { return keeper::currentBoard(*world) != nullptr; }, 5));
        return *keeper::currentBoard(*world);
    }
    // Setting value alone runs no handler, so onChanged is called by hand, if one is set, as a
    // person's pick would.
    void pick(const engine::Ref<engine::SceneObject>& holder, int index) {
        auto* list = holder->get<engine::Dropdown>();
        list->value = index;
        if (list->onChanged) list->onChanged(index);
    }
    // South / Kaohsiung, the third snack, and a typed text with a quote.
    void answerTheSurvey() {
        pick(board().dropdown, 1);
        pick(board().dropdown2, 1);
        board().SendAnswer();
        pick(board().dropdown, 2);
        board().SendAnswer();
        board().inputField->get<engine::InputField>()->text = "他說 \"好吃\"";
        board().SendAnswer();
    }
};

TEST_F(SurveyLoopback, TheDemoServerTakesTheAnswersAndTheRewardFollows) {
    gm->SelectKeeper();
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "keeper_survey"; }));
    answerTheSurvey();
    // A nested list answers with both entries joined by a slash, a plain list with the position
    // counted from 1 (index 2 gives "3"). No frame runs after the last SendAnswer, so that call
    // itself has written the text.
    EXPECT_EQ(gm->msnAnswer, R"(["南部/高雄", "3", "他說 \"好吃\""])");
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Reward"; }));
    EXPECT_EQ(prefs.values["COOKIE"].rfind("laravel_session=", 0), 0u);  // captured from the reply
}

TEST_F(SurveyLoopback, ARefusalBringsBackTheFirstQuestionWithTheServersMessage) {
    // Changed before the keeper scene loads, so that the upload names a sheet the server does not
    // know.
    gm->msnInfo->keeper[0].kpr_content.return_url = "no-such-sheet";
    gm->SelectKeeper();
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "keeper_survey"; }));
    answerTheSurvey();
    ASSERT_TRUE(runUntil([&] {
        // There may be no board while the upload is under way, hence the null check.
        auto* b = keeper::currentBoard(*world);
        return b && b->txtError->activeSelf();
    }));
    auto& b = board();
    EXPECT_EQ(b.txtQeustion->text, "你從哪裡來？");
    EXPECT_EQ(b.txtError->get<engine::Text>()->text, "查無此問卷");
    EXPECT_EQ(world->sceneName(), "keeper_survey");
}

TEST_F(SurveyLoopback, AnUploadRefusedAtTheDoorIsSentAgainOnceTheServerListens) {
    // A loopback port nobody listens on yet.
    const int port = closedLoopbackPort();
    ASSERT_GT(port, 0);
    gm->SelectKeeper();
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "keeper_survey"; }));
    // Changed only now, so that sign-in and mission came from the demo server and the upload alone
    // meets the closed port.
    gm->domain = "http://127.0.0.1:" + std::to_string(port) + "/";
    answerTheSurvey();
    auto* status = world->find("UploadStatus");
    ASSERT_TRUE(runUntil([&] { return world->time() > 3; }));
    EXPECT_TRUE(status->activeSelf());
    EXPECT_EQ(status->get<engine::Text>()->text, keeper::KeeperSurveyManager::uploadingText);

    httplib::Server late;
    std::string received;
    // The domain ends in a slash and the client's path begins with one, so the request arrives
    // with two.
    late.Post("//api/app/v1/survey", [&](const httplib::Request& req, httplib::Response& res) {
        received = req.get_param_value("answers");
        res.set_content(R"({"isSuccess":true,"msg":"ok"})", "application/json");
    });
    // Binding before the thread starts lets a taken port end the test with no thread to join.
    ASSERT_TRUE(late.bind_to_port("127.0.0.1", port));
    std::thread serving([&] { late.listen_after_bind(); });
    while (!late.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The outcome is kept and asserted after the join: returning here with a joinable thread would
    // terminate the program.
    const bool arrived = runUntil([&] { return world->sceneName() == "Reward"; }, 40);
    late.stop();
    // The handler writes received on the serving thread; the join makes reading it below free of a
    // race.
    serving.join();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(received, R"(["南部/高雄", "3", "他說 \"好吃\""])");
}

}  // namespace
}  // namespace kest::testing
