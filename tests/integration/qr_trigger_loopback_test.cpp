// The QR trigger over real HTTP and real decoding: the demo server's tag server looks member
// tags up, the matching mission takes only its own code, and the trigger's own member query
// carries the session like the other member queries, so that an expired one opens the login.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "backends/camera/thread_frame_worker.hpp"
#include "backends/zxing/zxing_qr.hpp"
#include "loopback_world.hpp"
#include "support/fake_devices.hpp"
#include "support/log_capture.hpp"
#include "support/loopback_server.hpp"

namespace kest::testing {
namespace {

// Each test holds a drawn code before a fake camera and follows the scan by what it leaves behind:
// scene changes, log lines, the message text and the "mbrInfo" preference. SetUp signs the member
// in and opens activity 1; openTrigger or openTriggerAskingAt then goes through the mission to a
// trigger scene, and show queues the frame to be decoded. Decoding and HTTP run beside the frames,
// so results are awaited with runUntil before they are checked. The base's TearDown drops the
// world before the camera, reader and worker it points to are destroyed.
class QrTriggerLoopback : public SignedInLoopback {
protected:
    backends::ZxingQr qr;
    backends::ThreadFrameWorker decodes;  // after the reader, so that it stops first
    FakeCamera camera;
    LogCapture log;
    flow::GameManager* gm = nullptr;

    void SetUp() override {
        ASSERT_TRUE(signIn("10003"));
        camera.deviceList = {{"webcam", true}};
        startClient({.camera = &camera, .qr = &qr, .frameWorker = &decodes});
        // Also the member's record in the activity, stored in "mbrInfo" (empty for a new member).
        ASSERT_TRUE(openActivity(1, [&] { return gameManager().firstMsnId == 1 && gameManager().svrMbrInfo; }));
        gm = &gameManager();
    }
    void openTrigger(int missionId, const char* scene) {
        gm->SelectMission(missionId);
        // Both are awaited: the scene alone does not prove that this mission's record is in, and
        // msnInfo may still hold another mission's.
        ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Mission" && gm->msnInfo && gm->msnInfo->msn_id == missionId; }));
        // Any name but "trigger_qr_api" selects the matching trigger, so a misspelt scene fails at
        // the wait below.
        if (std::string(scene) == "trigger_qr_api") gm->SelectTriggerQrAPI();
        else gm->SelectTriggerQrMatch();
        ASSERT_TRUE(runUntil([&] { return world->sceneName() == scene; }));
    }
        // The trigger of `missionId`'s mission, its tag server moved to `tagServer`.
    void openTriggerAskingAt(int missionId, const std::string& tagServer) {
        gm->msnInfo.reset();  // so that the patch goes on this visit's record, not the last one's
        gm->SelectMission(missionId);
        ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Mission" && gm->msnInfo && gm->msnInfo->msn_id == missionId; }));
        // Changed after the record has arrived, which would otherwise overwrite it, and before the
        // trigger is opened. at() throws if the mission has no trigger.
        gm->msnInfo->trigger.at(0).and_triggers.at(0).tgr_content.content = tagServer;
        gm->SelectTriggerQrAPI();
        ASSERT_TRUE(runUntil([&] { return world->sceneName() == "trigger_qr_api"; }));
    }
    // Empty while the scene has no MsgText; whether the text is enabled is not considered.
    std::string message() {
        auto* text = world->find("MsgText");
        return text ? text->get<engine::Text>()->text : std::string();
    }
    // A camera frame of a grey scene holding the code of `text`.
    void show(const std::string& text) {
        auto code = qr.encode(text, 240);
        platform::CameraFrame f{.width = 640, .height = 480, .rgba = std::vector<std::uint8_t>(640 * 480 * 4, 128)};
        // Copies the 240 rows of the code to the middle of the frame: columns 200 to 439, rows 120
        // to 359. Row 0 starts at byte (120 * 640 + 200) * 4 = 308000. The grey around it serves
        // as the scene, and the code's picture must be 240 pixels square.
        for (int y = 0; y < 240; ++y) std::copy_n(&code.rgba[std::size_t(y) * 240 * 4], 240 * 4, &f.rgba[(std::size_t(y + 120) * 640 + 200) * 4]);
        camera.frames.push_back(std::move(f));
    }
};

TEST_F(QrTriggerLoopback, TheTagServerRefusesAnUnknownTagAndWelcomesAKnownOne) {
    openTrigger(4, "trigger_qr_api");
    show("NOBODY");
    ASSERT_TRUE(runUntil([&] { return log.has("TGR: get mbrInfo fail"); }));
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Mission"; }));

    // The mission is still selected after the refusal, so only its trigger is opened again.
    gm->SelectTriggerQrAPI();
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "trigger_qr_api"; }));
    show("VIP-陳");
    ASSERT_TRUE(runUntil([&] { return world->find("MsgText") && world->find("MsgText")->get<engine::Text>()->enabled; }));
    EXPECT_EQ(world->find("MsgText")->get<engine::Text>()->text, "歡迎您 貴賓\n陳大文");
    // Compared as text, so the order of the keys counts too.
    EXPECT_EQ(prefs.values["mbrInfo"],
              R"({"actId":1,"msnId":4,"isSuccess":true,"msg":"ok","data":{"username":"陳大文","cellphone":"0912-000-003","group":"貴賓"}})");
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "keeper_photo"; }));
}

// A tag server that answers no member, over real HTTP: what it said is on screen, scanning goes
// on, and only an answer the server may mend is asked again.
TEST_F(QrTriggerLoopback, ATagServersBadAnswersAreSaidAndOnlyItsOwnFailuresAreAskedAgain) {
    // The path is both the route and the key of the request count; askedAgain expects more than
    // one request by the end of the watch below.
    struct Case {
        const char* path;
        int status;
        const char* body;
        const char* screen;
        bool askedAgain;
    };
    // The first two answer 200 with a body that is no valid JSON: a page, and a string holding a
    // raw control byte, which JSON forbids.
    const Case cases[] = {
        {"/html", 200, "<html><body>Bad Gateway</body></html>", "無法取得資料，請重新掃描", false},
        {"/control", 200, "{\"isSuccess\":true,\"data\":{\"username\":\"A\x01\"}}", "無法取得資料，請重新掃描", false},
        {"/401", 401, "unauthorized", "標籤伺服器拒絕查詢，請重新掃描或呼叫技術支援", false},
        {"/404", 404, "not found", "無法取得資料，請重新掃描", false},
        {"/500", 500, "oops", "標籤伺服器沒有回應，稍後自動重試", true},
    };
    // Guards the counts, which the server's handlers raise while the test's own thread reads them.
    std::mutex mutex;
    std::map<std::string, int> asked;
    // Declared after the mutex and the counts its handlers use, so that it is destroyed before
    // them.
    LoopbackServer tags;
    for (const Case& c : cases)
        tags.routes().Get(std::string(c.path) + "/", [&, c](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                ++asked[c.path];
            }
            res.status = c.status;
            // Of these cases only /control is sent as JSON; the others go out as text/html,
            // whatever their status.
            res.set_content(c.body, c.status == 200 && c.body[0] == '{' ? "application/json" : "text/html");
        });
    tags.start();
    const auto timesAsked = [&](const char* path) {
        std::lock_guard lock(mutex);
        return asked[path];
    };
    // Kept to show that no bad answer replaces the stored member.
    const std::string member = prefs.values["mbrInfo"];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        openTriggerAskingAt(4, tags.address(c.path));
        show("A001");
        ASSERT_TRUE(runUntil([&] { return message() == c.screen; })) << message();
        // Time for a retry to happen: after another 1.5 s on the world's clock, /500 must have
        // been asked at least twice and the others no more than once.
        const double shown = world->time();
        ASSERT_TRUE(runUntil([&] { return world->time() > shown + 1.5; }));
        EXPECT_EQ(timesAsked(c.path) > 1, c.askedAgain) << timesAsked(c.path);
        EXPECT_EQ(world->sceneName(), "trigger_qr_api");
        EXPECT_EQ(prefs.values["mbrInfo"], member);
        world->find("BackButton")->get<engine::Button>()->onClick();
        ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Mission"; }));
        // Otherwise this case's frame could still be there when the next trigger opens.
        camera.frames.clear();
    }
    EXPECT_FALSE(log.has("the login screen opens")) << "the tag server's 401 is not the activity server's";
}

TEST_F(QrTriggerLoopback, TheMatchingMissionTakesItsOwnCodeAndTheStoredMember) {
    // Set before the trigger opens, so that the welcome can come from the stored record: group
    // first, then the name on its own line.
    prefs.values["mbrInfo"] = R"({"actId":1,"msnId":4,"isSuccess":true,"msg":"ok","data":{"username":"王小華","group":"藍隊"}})";
    openTrigger(3, "trigger_qr_match");
    // Differs from the right code only in case, which is enough to be refused.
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
    // Saved through a client of the test's own, which has to send the session cookie itself.
    // Params encodes the record for the form, so its quotes and braces arrive intact.
    auto saved = client().Post("/api/app/v1/addMemberInfoInActivity", session,
                             httplib::Params{{"act_id", "1"}, {"mbrInfo", record}});
    ASSERT_TRUE(saved && saved->status == 200);
    // Opening the activity has already stored an entry, even if an empty one; without it the
    // trigger has to ask the server.
    prefs.values.erase("mbrInfo");
    openTrigger(3, "trigger_qr_match");
    show("KEST-DEMO-0003");
    ASSERT_TRUE(runUntil([&] { return log.has("Can't find local memberInfo, try to query from server"); }));
    // count() looks without adding the key, as operator[] would, so only the client can end this
    // wait.
    ASSERT_TRUE(runUntil([&] { return prefs.values.count("mbrInfo") > 0; }));
    EXPECT_EQ(prefs.values["mbrInfo"], record);
    EXPECT_EQ(world->find("MsgText")->get<engine::Text>()->text, "歡迎您 綠隊\n林小雨");
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "keeper_survey"; }));
}

TEST_F(QrTriggerLoopback, AnExpiredSessionStopsTheTriggersMemberQueryAndOpensTheLogin) {
    prefs.values.erase("mbrInfo");
    openTrigger(3, "trigger_qr_match");
    // Expired only now, because opening the mission still needs a valid session.
    prefs.values["COOKIE"] = "laravel_session=expired";
    show("KEST-DEMO-0003");
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "login"; }));
    const double opened = world->time();
    // Three more seconds, so that a repeated query or a second login notice would show up in the
    // counts below.
    ASSERT_TRUE(runUntil([&] { return world->time() > opened + 3; }));
    int queries = 0;
    // Each log line that is exactly this address adds one.
    for (const auto& line : log.lines()) queries += line == server.base() + "api/app/v1/getMemActInfo?act_id=1";
    EXPECT_EQ(queries, 2) << "the activity's query, then the trigger's once";
    EXPECT_EQ(log.count("GM: api/app/v1/getMemActInfo?act_id= answered 401 Unauthorized: the session has expired; "
                        "requests stop and the login screen opens"),
              1);
    // The refused cookie stays stored; opening the login does not erase it.
    EXPECT_EQ(prefs.values["COOKIE"], "laravel_session=expired");
}

}  // namespace
}  // namespace kest::testing
