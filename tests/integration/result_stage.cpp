// kest-result-stage: the result screen of one mission on the client's real backends (curl, the
// SQLite preferences and outbox), in real time, for the kill campaign of the outbox.
//
//   kest-result-stage DATA_DIR SERVER_BASE MISSION_ID            the result stage
//   kest-result-stage DATA_DIR SERVER_BASE MISSION_ID --recover  a restart: the pump only
//
// The cookie, "fbid" and "mbrInfo" are read from DATA_DIR/prefs.db. The stage opens "Reward"
// for mission and activity MISSION_ID with a point, a medal and a save reward, and prints
// "stage" as it opens, "recorded N" after the screen's first frame (N writes in the outbox)
// and "settled" once none waits to be sent. A restart prints "recovered" once none waits.
// Log lines go to stderr. Exit status 0 when done, 1 on a wrong call, 2 past the time limit.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "backends/curl/curl_http.hpp"
#include "backends/eth/eth_client.hpp"
#include "backends/sqlite/sqlite_outbox.hpp"
#include "backends/sqlite/sqlite_prefs.hpp"
#include "backends/system/desktop_system.hpp"
#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "net/pref_keys.hpp"
#include "net/requests.hpp"
#include "scenes/scenes.hpp"

namespace {

using namespace kest;
using Clock = std::chrono::steady_clock;

constexpr auto kLimit = std::chrono::seconds(60);

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Whether a write of the outbox may still go: queued, or on its way.
bool anyWaiting(net::Requests& requests) {
    for (const auto& e : requests.entries())
        if (e.state != platform::WriteState::Unknown) return true;
    return false;
}

// Frames in real time until `done`; false at the limit.
bool runUntil(engine::World& world, const std::function<bool()>& done) {
    const auto until = Clock::now() + kLimit;
    auto last = Clock::now();
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto now = Clock::now();
        world.step(std::chrono::duration<float>(now - last).count());
        last = now;
    }
    return true;
}

struct Stores {
    std::unique_ptr<backends::CurlHttp> http;
    std::unique_ptr<backends::EthClient> ethereum;  // the wallet's address only: it sends nothing
    std::unique_ptr<backends::SqlitePrefs> prefs;
    std::unique_ptr<backends::SqliteOutbox> outbox;
    std::unique_ptr<backends::DesktopSystem> system;
    std::unique_ptr<engine::World> world;

    Stores(const std::filesystem::path& data, const std::string& server) {
        http = std::make_unique<backends::CurlHttp>();
        ethereum = std::make_unique<backends::EthClient>(*http);
        prefs = std::make_unique<backends::SqlitePrefs>(data / "prefs.db");
        outbox = std::make_unique<backends::SqliteOutbox>(data / "outbox.db");
        system = std::make_unique<backends::DesktopSystem>(
            backends::DesktopSystem::Paths{KEST_SOURCE_DIR "/data", data / "data"}, "1.0");
        world = std::make_unique<engine::World>(
            engine::Services{.http = http.get(), .prefs = prefs.get(), .system = system.get(), .ethereum = ethereum.get(),
                             .outbox = outbox.get()},
            engine::Settings{.server = server, .version = "1.0"});
    }
    ~Stores() {
        world.reset();  // its tasks hold requests of the services
        http.reset();   // stops answering before the Ethereum client goes
    }
};

int stage(Stores& s, int missionId) {
    // Without a session the controller hands over to the sign-in and ends.
    if (s.prefs->get(net::prefkey::cookie).empty()) {
        std::fputs("kest-result-stage: no session cookie in the preferences\n", stderr);
        return 1;
    }
    engine::World& world = *s.world;
    scenes::registerScenes(world);
    auto& gm = flow::GameManager::Instance(world);
    world.step(1.f / 60);
    gm.selectActId = missionId;
    gm.selectMsnId = missionId;
    gm.firstMsnId = missionId + 1;
    gm.msnAnswer = "答案 " + std::to_string(missionId);
    gm.svrMbrInfo.emplace().data.level.level = 1;
    auto& mission = gm.msnInfo.emplace();
    mission.msn_id = missionId;
    mission.reward = {{"point", {.point = "10"}}, {"medal", {.name = "gold"}}, {"save", {}}};

    say("stage");
    world.loadSceneNow("Reward");
    world.step(1.f / 60);
    auto& requests = net::Requests::Instance(world);
    say("recorded " + std::to_string(requests.entries().size()));
    if (!runUntil(world, [&] { return !anyWaiting(requests); })) return 2;
    say("settled");
    return 0;
}

int recover(Stores& s) {
    auto& requests = net::Requests::Instance(*s.world);
    s.world->step(1.f / 60);
    if (!runUntil(*s.world, [&] { return !anyWaiting(requests); })) return 2;
    say("recovered");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool recovering = argc == 5 && std::strcmp(argv[4], "--recover") == 0;
    if (argc != 4 && !recovering) {
        std::fputs("usage: kest-result-stage DATA_DIR SERVER_BASE MISSION_ID [--recover]\n", stderr);
        return 1;
    }
    try {
        Stores stores(argv[1], argv[2]);
        return recovering ? recover(stores) : stage(stores, std::stoi(argv[3]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kest-result-stage: %s\n", e.what());
        return 1;
    }
}
