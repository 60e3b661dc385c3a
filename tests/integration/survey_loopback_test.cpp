// The survey's own code over real HTTP: answered on its boards and uploaded to the demo server,
// refused by it, and sent again once a server that refused the connection comes up.
#include <gtest/gtest.h>

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "backends/curl/curl_http.hpp"
#include "child_process.hpp"
#include "demo_server.hpp"
#include "loopback_world.hpp"
#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "keeper/keeper_survey_manager.hpp"
#include "keeper/question_board.hpp"
#include "scenes/scenes.hpp"
#include "backends/sqlite/sqlite_outbox.hpp"
#include "support/fake_prefs.hpp"
#include "support/fake_system.hpp"

namespace kest::testing {
namespace {

// A loopback port that was free a moment ago and on which nothing listens.
int closedLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

class SurveyLoopback : public ::testing::Test {
protected:
    ScratchDir dir;
    DemoServer server{dir};
    backends::CurlHttp http;
    FakePrefs prefs;
    backends::SqliteOutbox outbox{dir.path() / "client" / "outbox.db"};
    FakeSystem system;
    std::unique_ptr<engine::World> world;
    flow::GameManager* gm = nullptr;

    void SetUp() override {
        ASSERT_TRUE(server.ready());
        system.shipped = KEST_SOURCE_DIR "/data";
        prefs.values["fbid"] = "10002";
        prefs.values["COOKIE"] = signInAt(server, "10002");
        world = std::make_unique<engine::World>(engine::Services{.http = &http, .prefs = &prefs, .system = &system, .outbox = &outbox},
                                                engine::Settings{.server = server.base(), .version = "1.0"});
        scenes::registerScenes(*world);
        world->loadSceneNow("hexMain");
        world->step(1.f / 60);
        gm = &flow::GameManager::Instance(*world);
        gm->SelectActivity(2);
        ASSERT_TRUE(runUntil([&] { return gm->firstMsnId == 9; }));
        gm->SelectMission(9);  // the food survey: a nested list, a list and a text
        ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Mission"; }));
    }

    bool runUntil(const std::function<bool()>& done, double limitSeconds = 20) {
        return runInRealTime(*world, done, limitSeconds);
    }

    keeper::QuestionBoard& board() {
        EXPECT_TRUE(runUntil([&] { return keeper::currentBoard(*world) != nullptr; }, 5));
        return *keeper::currentBoard(*world);
    }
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
    EXPECT_EQ(gm->msnAnswer, R"(["南部/高雄", "3", "他說 \"好吃\""])");
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Reward"; }));
    EXPECT_EQ(prefs.values["COOKIE"].rfind("laravel_session=", 0), 0u);  // captured from the reply
}

TEST_F(SurveyLoopback, ARefusalBringsBackTheFirstQuestionWithTheServersMessage) {
    gm->msnInfo->keeper[0].kpr_content.return_url = "no-such-sheet";
    gm->SelectKeeper();
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "keeper_survey"; }));
    answerTheSurvey();
    ASSERT_TRUE(runUntil([&] {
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
    gm->domain = "http://127.0.0.1:" + std::to_string(port) + "/";
    answerTheSurvey();
    auto* status = world->find("UploadStatus");
    ASSERT_TRUE(runUntil([&] { return world->time() > 3; }));
    EXPECT_TRUE(status->activeSelf());
    EXPECT_EQ(status->get<engine::Text>()->text, keeper::KeeperSurveyManager::uploadingText);

    httplib::Server late;
    std::string received;
    late.Post("//api/app/v1/survey", [&](const httplib::Request& req, httplib::Response& res) {
        received = req.get_param_value("answers");
        res.set_content(R"({"isSuccess":true,"msg":"ok"})", "application/json");
    });
    ASSERT_TRUE(late.bind_to_port("127.0.0.1", port));
    std::thread serving([&] { late.listen_after_bind(); });
    while (!late.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool arrived = runUntil([&] { return world->sceneName() == "Reward"; }, 40);
    late.stop();
    serving.join();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(received, R"(["南部/高雄", "3", "他說 \"好吃\""])");
}

}  // namespace
}  // namespace kest::testing
