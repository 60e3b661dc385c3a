#pragma once
// What the in-process loopback tests share: a member signed in at a demo server of the test's
// own, and the client's world on real HTTP with the outbox on disk, whose frames run in real
// time while real services answer. A test's fixture signs its member in and starts the
// client with the services of its own.
#include <gtest/gtest.h>

#include <httplib.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "backends/curl/curl_http.hpp"
#include "backends/sqlite/sqlite_outbox.hpp"
#include "child_process.hpp"
#include "demo_server.hpp"
#include "engine/elements.hpp"
#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "scenes/scenes.hpp"
#include "support/fake_prefs.hpp"
#include "support/fake_system.hpp"
#include "support/run_frames.hpp"

namespace kest::testing {

// A new member for each run, so a new wallet: balances live on the chain, which outlasts a test.
inline std::string newMember() { return std::to_string(std::random_device{}()); }

class SignedInLoopback : public ::testing::Test {
protected:
    SignedInLoopback() : server(dir) {}
    // A demo server whose payouts go to a chain where nothing answers.
    explicit SignedInLoopback(StoppedChain chain) : server(dir, std::move(chain)) {}

    ScratchDir dir;
    DemoServer server;
    backends::CurlHttp http;
    FakePrefs prefs;
    FakeSystem system;
    std::unique_ptr<backends::SqliteOutbox> outbox;
    std::unique_ptr<engine::World> world;

    // The server is up and `fbId` signed in at it, with the session cookie stored as the
    // client stores it ("laravel_session=…").
    ::testing::AssertionResult signIn(const std::string& fbId) {
        if (!server.ready()) return ::testing::AssertionFailure() << "the demo server did not start";
        system.shipped = KEST_SOURCE_DIR "/data";
        prefs.values["fbid"] = fbId;
        auto answer = client().Post("/api/app/v1/fbLogin", "fb_id=" + fbId + "&os_id=test&name=x&email=&photo=",
                                    "application/x-www-form-urlencoded");
        const std::string cookie = answer ? answer->get_header_value("Set-Cookie") : std::string();
        if (cookie.empty()) return ::testing::AssertionFailure() << "the demo server signed " << fbId << " in without a session";
        prefs.values["COOKIE"] = cookie.substr(0, cookie.find(';'));
        return ::testing::AssertionSuccess();
    }
    // A client run: the outbox opened from its file and a new world with the client's scenes,
    // on `services` (the fixture's HTTP, preferences, system and outbox filled in) and
    // `settings` (the server and the version filled in).
    void startClient(engine::Services services = {}, engine::Settings settings = {}) {
        own_ = {services, settings};
        outbox = std::make_unique<backends::SqliteOutbox>(dir.path() / "outbox.db");
        services.http = &http;
        services.prefs = &prefs;
        services.system = &system;
        services.outbox = outbox.get();
        settings.server = server.base();
        settings.version = "1.0";
        world = std::make_unique<engine::World>(services, std::move(settings));
        scenes::registerScenes(*world);
    }
    // Before the fixture's own services go.
    void stopClient() {
        world.reset();
        outbox.reset();
    }
    // The client stopped and started again on what it was started with, the outbox kept on disk.
    void restartClient() {
        stopClient();
        startClient(own_.services, own_.settings);
    }
    void TearDown() override { stopClient(); }

    flow::GameManager& gameManager() { return flow::GameManager::Instance(*world); }
    // From the home board into activity `actId`, until `ready` says its answers are in.
    bool openActivity(int actId, const std::function<bool()>& ready) {
        world->loadSceneNow("hexMain");
        world->step(1.f / 60);
        gameManager().SelectActivity(actId);
        return runUntil(ready);
    }

    // Frames of 1/60 s until `done` or the limit; false at the limit.
    bool runUntil(const std::function<bool()>& done, double limitSeconds = 30) {
        return testing::runFramesUntil(*world, done, limitSeconds);
    }
    std::string text(const char* object) {
        auto* o = world->find(object);
        auto* t = o ? o->get<engine::Text>() : nullptr;
        return t ? t->text : std::string();
    }
    void tap(const char* object) { world->find(object)->get<engine::Button>()->onClick(); }
    httplib::Client client() const { return httplib::Client(server.base().substr(0, server.base().size() - 1)); }

private:
    struct Started {
        engine::Services services;
        engine::Settings settings;
    } own_;
};

}  // namespace kest::testing
