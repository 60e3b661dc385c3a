// What the screens say when a peer fails for real over loopback: an activity server that is
// not running (the board and the sign-in), a Graph stand-in that answers only errors (the
// Facebook sign-in), and a chain that is not running behind the demo server (the payout).
#include <gtest/gtest.h>

#include "backends/eth/eth_client.hpp"
#include "backends/facebook/graph_facebook.hpp"
#include "flow/login_handler.hpp"
#include "helpers/connection_banner.hpp"
#include "loopback_world.hpp"
#include "support/closed_port.hpp"
#include "support/fake_facebook.hpp"
#include "support/fake_http.hpp"
#include "support/log_capture.hpp"
#include "support/run_frames.hpp"
#include "support/loopback_server.hpp"

namespace kest::testing {
namespace {

// Puts the client in front of peers that refuse connections or answer only errors, and checks the
// texts on screen and the lines in the log. FailingPeers builds its own world on real HTTP with
// fake preferences and system; StoppedChainLoopback signs in to a demo server whose chain address
// is closed. Tests prepare the fakes, start the client, load a scene or open an activity, and then
// run frames until the failure shows.
std::string closedAddress() { return "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/"; }

// The client on real HTTP against addresses of the test's choosing, with no demo server.
class FailingPeers : public ::testing::Test {
protected:
    ScratchDir dir;
    backends::CurlHttp http;
    FakePrefs prefs;
    FakeSystem system;
    FakeFacebook facebook;
    LogCapture log;
    std::unique_ptr<backends::SqliteOutbox> outbox;
    // Stays empty unless a test replaces the fake sign-in with the Graph one.
    std::unique_ptr<backends::GraphFacebook> graph;
    std::unique_ptr<engine::World> world;

    void startClient(const std::string& server, platform::Facebook* signIn) {
        // Made before the world, which receives only a plain pointer to it.
        outbox = std::make_unique<backends::SqliteOutbox>(dir.path() / "outbox.db");
        engine::Settings settings;
        settings.server = server;
        settings.version = "1.0";
        world = std::make_unique<engine::World>(
            engine::Services{.http = &http, .prefs = &prefs, .system = &system, .facebook = signIn, .outbox = outbox.get()},
            std::move(settings));
        scenes::registerScenes(*world);
    }
    void TearDown() override {
        // The world goes first because its services point to the graph and the outbox.
        world.reset();
        graph.reset();
        outbox.reset();
    }
    bool runUntil(const std::function<bool()>& done, double limitSeconds = 30) {
        return testing::runFramesUntil(*world, done, limitSeconds);
    }
    // Gives an empty string for a missing object and for disabled text, so a hidden banner does
    // not count as shown.
    std::string text(const char* object) {
        auto* o = world->find(object);
        auto* t = o ? o->get<engine::Text>() : nullptr;
        return t && t->enabled ? t->text : std::string();
    }
    bool bannerShown() { return text("ConnectionBanner") == helpers::ConnectionBanner::kText; }
    int linesStartingWith(const std::string& prefix) {
        int n = 0;
        // starts_with yields a bool, which adds 1 for each matching line.
        for (const auto& line : log.lines()) n += line.starts_with(prefix);
        return n;
    }
};

TEST_F(FailingPeers, AStoppedServerLeavesTheBoardEmptyAndTheBannerSaysWhy) {
    prefs.values["COOKIE"] = "laravel_session=abc";
    startClient(closedAddress(), &facebook);
    world->loadSceneNow("hexMain");
    // Three such lines show that the request was repeated after failing, not merely tried once.
    ASSERT_TRUE(runUntil([&] { return linesStartingWith("GM: www error Couldn't connect to server") >= 3; }));
    EXPECT_TRUE(bannerShown());
    EXPECT_TRUE(world->findWithTag("hex").size() <= 1u) << "no activity tiles, at most the scene's own";
}

TEST_F(FailingPeers, ASignInToAStoppedServerIsSentAgainAndTheGreetingSaysSo) {
    // With the fake already initialised and logged in, the test needs no tap to get the sign-in
    // sent.
    facebook.initialized = facebook.loggedIn = true;
    prefs.values["name"] = "陳小明";
    startClient(closedAddress(), &facebook);
    world->loadSceneNow("login");
    ASSERT_TRUE(runUntil([&] { return linesStartingWith("www error Couldn't connect to server") >= 3; }));
    EXPECT_EQ(text("MsgText"), "陳小明, 歡迎您\n無法連上伺服器，自動重試登入中…");
    EXPECT_TRUE(bannerShown());
    EXPECT_EQ(world->sceneName(), "login");
}

TEST_F(FailingPeers, AGraphThatAnswersOnlyErrorsIsSaidInChineseAndTheEnglishGoesToTheLog) {
    LoopbackServer refusing;
    // Returning Handled here ends every request before routes are matched, so any Graph path gets
    // the same error.
    refusing.routes().set_pre_routing_handler([](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content(R"({"error":{"message":"An unexpected error has occurred.","code":2}})", "application/json");
        return httplib::Server::HandlerResponse::Handled;
    });
    refusing.start();
    // Starts without a sign-in service, because GraphFacebook needs the world's poster and so can
    // be built only after the world. It is put into the services before the login scene loads.
    startClient(closedAddress(), nullptr);
    graph = std::make_unique<backends::GraphFacebook>(http, backends::GraphFacebook::Options{refusing.address(), "app-1", ""},
                                                      prefs, world->poster());
    world->services().facebook = graph.get();
    world->loadSceneNow("login");
    // Waits for the handler and its prompt, so that the sign-in is not begun on a half-loaded
    // scene.
    ASSERT_TRUE(runUntil([&] { return world->findBehaviour<flow::LoginHandler>() && text("MsgText") == "請使用Facebook帳號登入"; }));
    world->findBehaviour<flow::LoginHandler>()->FbLogin();
    ASSERT_TRUE(runUntil([&] { return log.hasPrefix("login: Facebook sign-in failed: "); }));
    // The log line and the message need not come in the same frame, so the text has its own wait.
    ASSERT_TRUE(runUntil([&] { return !text("MsgText").empty(); }));
    EXPECT_EQ(text("MsgText"), "Facebook登入錯誤\n無法連上 Facebook，請稍後再按一次登入");
}

// The demo server pays on a chain where nothing listens.
class StoppedChainLoopback : public SignedInLoopback {
protected:
    // The StoppedChain type selects a demo server with an unfunded payout account, since funding
    // it would itself need the chain.
    StoppedChainLoopback() : SignedInLoopback(StoppedChain{closedAddress()}) {}
    // Declared before ethereum, which is built from it; members are constructed in the order of
    // declaration.
    FakeHttp noChain;  // the wallet's address only: the client itself calls no chain here
    backends::EthClient ethereum{noChain};
};

TEST_F(StoppedChainLoopback, APayoutTheChainCannotMakeIsShownAsUnknownOnTheResultScreen) {
    ASSERT_TRUE(signIn(newMember()));
    startClient({.ethereum = &ethereum});
    ASSERT_TRUE(openActivity(1, [&] { return gameManager().svrMbrInfo && gameManager().firstMsnId == 1; }));
    gameManager().SelectMission(2);
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Mission"; }));
    gameManager().SelectReward();
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Reward"; }));
    // Both the empty text and the "sending" text are passed over, so the checks below see the
    // final result.
    ASSERT_TRUE(runUntil([&] { return text("SumPoint") != "發送 10ZEL 中..." && !text("SumPoint").empty(); }))
        << text("SumPoint");
    EXPECT_EQ(text("SumPoint"), "發送 10ZEL 的結果不明");
    EXPECT_NE(text("SendStatus").find("部分結果不明"), std::string::npos) << text("SendStatus");
}

}  // namespace
}  // namespace kest::testing
