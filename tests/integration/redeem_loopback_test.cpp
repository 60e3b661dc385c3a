// The member and redeem screens end to end over loopback: the demo server, the local chain,
// the picture camera showing a store's gift code and the real QR reader. A member who has
// done the activity's check-in opens the member screen, goes on to redeem, confirms, and the
// store's balance on the chain grows by the price.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "backends/camera/picture_camera.hpp"
#include "backends/curl/curl_http.hpp"
#include "backends/eth/bytes.hpp"
#include "backends/eth/eth_client.hpp"
#include "backends/zxing/zxing_qr.hpp"
#include "child_process.hpp"
#include "demo_server.hpp"
#include "loopback_world.hpp"
#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "reward/wallet.hpp"
#include "scenes/scenes.hpp"
#include "support/fake_prefs.hpp"
#include "support/fake_system.hpp"
#include "support/local_chain.hpp"

namespace kest::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTeaStall = "0x965e85A0cAe40a3DC3A22661680b281Eab5de57C";  // of tools/demo/qr/gift-tea.png

std::string weiOf(const std::string& chain, const std::string& address) {
    auto quantity = chainCall(chain, "eth_getBalance", {address, "latest"}).get<std::string>();
    return backends::eth::toDecimal(*backends::eth::u256FromQuantity(quantity));
}

// a - b for decimal texts of wei with a ≥ b, both below 2^128.
std::string difference(const std::string& a, const std::string& b) {
    auto parse = [](const std::string& text) {
        unsigned __int128 v = 0;
        for (char c : text) v = v * 10 + unsigned(c - '0');
        return v;
    };
    unsigned __int128 d = parse(a) - parse(b);
    std::string out;
    do out.insert(out.begin(), char('0' + int(d % 10))); while ((d /= 10) != 0);
    return out;
}

class RedeemLoopback : public ::testing::Test {
protected:
    ScratchDir dir;
    DemoServer server{dir};
    backends::CurlHttp http;
    backends::CurlHttp chainHttp{{.connectTimeout = 5s, .stallTimeout = 20s}};
    backends::EthClient ethereum{chainHttp};
    backends::PictureCamera camera{{.source = KEST_SOURCE_DIR "/tools/demo/qr/gift-tea.png", .framesPerSecond = 10}};
    backends::ZxingQr qr;
    FakePrefs prefs;
    FakeSystem system;
    std::unique_ptr<engine::World> world;

    void SetUp() override {
        ASSERT_TRUE(server.ready());
        system.shipped = KEST_SOURCE_DIR "/data";
        const std::string fbId = std::to_string(std::random_device{}());  // a new member: a new wallet
        prefs.values["fbid"] = fbId;
        prefs.values["COOKIE"] = signInAt(server, fbId);
        ASSERT_FALSE(prefs.values["COOKIE"].empty());
        world = std::make_unique<engine::World>(
            engine::Services{.http = &http, .prefs = &prefs, .system = &system, .camera = &camera, .qr = &qr, .ethereum = &ethereum},
            engine::Settings{.server = server.base(), .version = "1.0"});
        scenes::registerScenes(*world);
    }
    void TearDown() override { world.reset(); }

    httplib::Client client() const { return httplib::Client(server.base().substr(0, server.base().size() - 1)); }
    void finishCheckIn() {
        auto done = client().Post("/api/app/v1/endMsn", {{"COOKIE", prefs.values["COOKIE"]}}, "msn_id=1&completed=true&data=",
                                  "application/x-www-form-urlencoded");
        ASSERT_TRUE(done && done->status == 200);
    }
    bool runUntil(const std::function<bool()>& done, double limitSeconds = 30) {
        return runInRealTime(*world, done, limitSeconds);
    }
    std::string text(const char* object) {
        auto* o = world->find(object);
        auto* t = o ? o->get<engine::Text>() : nullptr;
        return t ? t->text : std::string();
    }
    void tap(const char* object) { world->find(object)->get<engine::Button>()->onClick(); }
};

TEST_F(RedeemLoopback, MemberScreenThenAGiftCodeRedeemedPaysTheStoreOnTheChain) {
    finishCheckIn();
    const std::string wallet = reward::walletAddress(*world);  // a new member has no stored record
    fundOnChain(server.chain(), wallet, "0x56bc75e2d63100000");  // 100 tokens

    world->loadSceneNow("hexMain");
    world->step(1.f / 60);
    auto& gm = flow::GameManager::Instance(*world);
    gm.SelectActivity(1);
    ASSERT_TRUE(runUntil([&] { return gm.firstMsnId == 1 && gm.firstMsnDone >= 1; }));
    gm.SelectMission(1);
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "UserInfo"; }));
    ASSERT_TRUE(runUntil([&] { return text("gotPoint") == "您目前有 100 ZEL"; })) << text("gotPoint");
    EXPECT_EQ(text("userAddress"), "錢包地址\n" + wallet);

    tap("Redeem");
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Redeem"; }));
    ASSERT_TRUE(runUntil([&] { return text("msgText") == "您確認要用 2.5 ZEL兌換\n珍珠奶茶 ?"; })) << text("msgText");
    const std::string before = weiOf(server.chain(), kTeaStall);
    tap("confirmBtn");
    ASSERT_TRUE(runUntil([&] { return text("msgText") == "兌換成功，您可領取\n珍珠奶茶"; })) << text("msgText");
    EXPECT_FALSE(world->find("confirmBtn")->activeSelf());
    EXPECT_EQ(difference(weiOf(server.chain(), kTeaStall), before), "2500000000000000000");
}

}  // namespace
}  // namespace kest::testing
