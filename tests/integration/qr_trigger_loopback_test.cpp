// The QR trigger over real HTTP and real decoding: the demo server's tag server looks member
// tags up, the matching mission takes only its own code, and the trigger's own member query
// carries the session like the other member queries, so that an expired one opens the login.
#include <gtest/gtest.h>

#include "backends/zxing/zxing_qr.hpp"
#include "loopback_world.hpp"
#include "support/fake_devices.hpp"
#include "support/log_capture.hpp"

namespace kest::testing {
namespace {

class QrTriggerLoopback : public SignedInLoopback {
protected:
    backends::ZxingQr qr;
    FakeCamera camera;
    LogCapture log;
    flow::GameManager* gm = nullptr;

    void SetUp() override {
        ASSERT_TRUE(signIn("10003"));
        camera.deviceList = {{"webcam", true}};
        startClient({.camera = &camera, .qr = &qr});
        // Also the member's record in the activity, stored in "mbrInfo" (empty for a new member).
        ASSERT_TRUE(openActivity(1, [&] { return gameManager().firstMsnId == 1 && gameManager().svrMbrInfo; }));
        gm = &gameManager();
    }
    void openTrigger(int missionId, const char* scene) {
        gm->SelectMission(missionId);
        ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Mission" && gm->msnInfo && gm->msnInfo->msn_id == missionId; }));
        if (std::string(scene) == "trigger_qr_api") gm->SelectTriggerQrAPI();
        else gm->SelectTriggerQrMatch();
        ASSERT_TRUE(runUntil([&] { return world->sceneName() == scene; }));
    }
    // A camera frame of a grey scene holding the code of `text`.
    void show(const std::string& text) {
        auto code = qr.encode(text, 240);
        platform::CameraFrame f{.width = 640, .height = 480, .rgba = std::vector<std::uint8_t>(640 * 480 * 4, 128)};
        for (int y = 0; y < 240; ++y) std::copy_n(&code.rgba[std::size_t(y) * 240 * 4], 240 * 4, &f.rgba[(std::size_t(y + 120) * 640 + 200) * 4]);
        camera.frames.push_back(std::move(f));
    }
};

TEST_F(QrTriggerLoopback, TheTagServerRefusesAnUnknownTagAndWelcomesAKnownOne) {
    openTrigger(4, "trigger_qr_api");
    show("NOBODY");
    ASSERT_TRUE(runUntil([&] { return log.has("TGR: get mbrInfo fail"); }));
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Mission"; }));

    gm->SelectTriggerQrAPI();
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "trigger_qr_api"; }));
    show("VIP-陳");
    ASSERT_TRUE(runUntil([&] { return world->find("MsgText") && world->find("MsgText")->get<engine::Text>()->enabled; }));
    EXPECT_EQ(world->find("MsgText")->get<engine::Text>()->text, "歡迎您 貴賓\n陳大文");
    EXPECT_EQ(prefs.values["mbrInfo"],
              R"({"actId":1,"msnId":4,"isSuccess":true,"msg":"ok","data":{"username":"陳大文","cellphone":"0912-000-003","group":"貴賓"}})");
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "keeper_photo"; }));
}

TEST_F(QrTriggerLoopback, TheMatchingMissionTakesItsOwnCodeAndTheStoredMember) {
    prefs.values["mbrInfo"] = R"({"actId":1,"msnId":4,"isSuccess":true,"msg":"ok","data":{"username":"王小華","group":"藍隊"}})";
    openTrigger(3, "trigger_qr_match");
    show("kest-demo-0003");
    ASSERT_TRUE(runUntil([&] { return log.has("Decoder TEXT FROM QR: kest-demo-0003 Not Matching!"); }));
    camera.frames.clear();
    show("KEST-DEMO-0003");
    ASSERT_TRUE(runUntil([&] { return log.has("Decoder TEXT FROM QR: KEST-DEMO-0003"); }));
    EXPECT_EQ(world->find("MsgText")->get<engine::Text>()->text, "歡迎您 藍隊\n王小華");
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "keeper_survey"; }));
}

TEST_F(QrTriggerLoopback, TheTriggersMemberQueryCarriesTheSessionAndWelcomesTheServersRecord) {
    const std::string record = R"({"actId":1,"msnId":3,"isSuccess":true,"msg":"","data":{"username":"林小雨","group":"綠隊"}})";
    const httplib::Headers session{{"COOKIE", prefs.values["COOKIE"]}};
    auto saved = client().Post("/api/app/v1/addMemberInfoInActivity", session,
                             httplib::Params{{"act_id", "1"}, {"mbrInfo", record}});
    ASSERT_TRUE(saved && saved->status == 200);
    prefs.values.erase("mbrInfo");
    openTrigger(3, "trigger_qr_match");
    show("KEST-DEMO-0003");
    ASSERT_TRUE(runUntil([&] { return log.has("Can't find local memberInfo, try to query from server"); }));
    ASSERT_TRUE(runUntil([&] { return prefs.values.count("mbrInfo") > 0; }));
    EXPECT_EQ(prefs.values["mbrInfo"], record);
    EXPECT_EQ(world->find("MsgText")->get<engine::Text>()->text, "歡迎您 綠隊\n林小雨");
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "keeper_survey"; }));
}

TEST_F(QrTriggerLoopback, AnExpiredSessionStopsTheTriggersMemberQueryAndOpensTheLogin) {
    prefs.values.erase("mbrInfo");
    openTrigger(3, "trigger_qr_match");
    prefs.values["COOKIE"] = "laravel_session=expired";
    show("KEST-DEMO-0003");
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "login"; }));
    const double opened = world->time();
    ASSERT_TRUE(runUntil([&] { return world->time() > opened + 3; }));
    int queries = 0;
    for (const auto& line : log.lines()) queries += line == server.base() + "api/app/v1/getMemActInfo?act_id=1";
    EXPECT_EQ(queries, 2) << "the activity's query, then the trigger's once";
    EXPECT_EQ(log.count("GM: api/app/v1/getMemActInfo?act_id= answered 401 Unauthorized: the session has expired; "
                        "requests stop and the login screen opens"),
              1);
    EXPECT_EQ(prefs.values["COOKIE"], "laravel_session=expired");
}

}  // namespace
}  // namespace kest::testing
