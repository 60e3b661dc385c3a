#pragma once
// The real "Reward" scene in a world with fake services and a started navigation controller
// that holds the selected mission and the member's record as the scenes before left them.
#include <gtest/gtest.h>

#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "net/record_writer.hpp"
#include "reward/screen_change.hpp"
#include "reward/wallet.hpp"
#include "scenes/reward_scene.hpp"
#include "support/fake_devices.hpp"
#include "support/fake_platform.hpp"
#include "support/log_capture.hpp"

namespace kest::testing {

class RewardTest : public ::testing::Test, protected FakePlatform {
protected:
    LogCapture log;
    engine::World world{services(), settings()};
    flow::GameManager& gm = startController();

    // The wallet of the preferences as the screen opens.
    std::string address() { return reward::walletAddress(world); }

    // Signed in; the controller's own version check stays unanswered.
    flow::GameManager& startController() {
        prefs.values["COOKIE"] = "laravel_session=abc";
        prefs.values["fbid"] = "10001";
        prefs.values["mbrInfo"] = R"({"actId":1,"msnId":2,"isSuccess":true,"msg":"","data":{"username":"小明","cellphone":"","group":"A"}})";
        system.shipped = KEST_SOURCE_DIR "/data";
        world.registerScene("Reward", scenes::buildRewardScene);
        world.registerScene("Empty", [](engine::World&) {});
        world.registerScene("hexMain", [](engine::World&) {});
        auto& g = flow::GameManager::Instance(world);
        world.step(1.f / 60);
        g.selectActId = 1;
        g.selectMsnId = 2;
        g.firstMsnId = 1;
        g.msnAnswer = "答案 A&B";
        g.svrMbrInfo.emplace().data.level.level = 1;
        g.msnInfo.emplace().msn_id = 2;
        return g;
    }

    void reward(const char* type, net::rewardKeeperContent content = {}) {
        gm.msnInfo->reward.push_back({type, std::move(content)});
    }
    void playedBefore(int times, const char* exeTimes) {
        gm.msnInfo->mem_complete_times = times;
        gm.msnInfo->msn_exe_times = exeTimes;
    }

    // Loads the scene and runs its first frame, in which every reward of the visit leaves.
    reward::ScreenChange& open() {
        world.loadSceneNow("Reward");
        auto& screen = *world.find("ScreenChange")->get<reward::ScreenChange>();
        world.step(1.f / 60);
        return screen;
    }

    std::string text(const char* object) { return world.find(object)->get<engine::Text>()->text; }
    bool shown(const std::string& object) {
        auto* o = world.find(object);
        return o && o->activeSelf();
    }

    // The requests sent to the activity server since the scene opened, as "path?query body".
    std::vector<std::string> sentSince(std::size_t first) {
        std::vector<std::string> out;
        for (std::size_t i = first; i < http.sent.size(); ++i) {
            const auto& r = http.sent[i].request;
            out.push_back(r.url.substr(std::string("http://s/api/app/v1/").size()) + (r.body.empty() ? "" : " " + r.body));
        }
        return out;
    }
    std::size_t sentBeforeOpening() { return http.sent.size(); }

    // Answers every write as it leaves until the outbox is empty, so that the next visit starts
    // with nothing unconfirmed.
    void settleWrites() {
        for (int frames = 0; !outbox.stored.empty() && frames < 600; ++frames) {
            for (auto& s : http.sent)
                if (!s.answered && !s.cancelled && s.request.method == "POST") http.answer(s.id, FakeHttp::ok("{}"));
            world.step(1.f / 60);
        }
        ASSERT_TRUE(outbox.stored.empty());
    }

    // Answers the first waiting request whose address contains `part`, then runs a frame.
    void answer(const std::string& part, platform::HttpResponse response) {
        auto* sent = http.pending(part);
        ASSERT_NE(sent, nullptr) << "no request waiting for " << part;
        http.answer(sent->id, std::move(response));
        world.step(1.f / 60);
    }

    static std::string memberAnswer(int level, int gold, const std::string& name = "城市行者",
                                    const std::string& mbrInfo = R"({"actId":1,"msnId":2,"isSuccess":true})") {
        net::SvrMemberInfo record;
        record.data.level.level = level;
        record.data.level.name = name;
        record.data.tags.gold = gold;
        record.data.mbrInfo = mbrInfo;
        return net::writeRecord(record);
    }
};

}  // namespace kest::testing
