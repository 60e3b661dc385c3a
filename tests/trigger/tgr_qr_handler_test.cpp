// The QR trigger screen with a fake camera, a fake reader and a fake HTTP service.
#include <gtest/gtest.h>

#include <algorithm>

#include "flow/game_manager.hpp"
#include "net/requests.hpp"
#include "scenes/trigger_qr_scene.hpp"
#include "support/fake_devices.hpp"
#include "support/fake_platform.hpp"
#include "support/log_capture.hpp"
#include "trigger/tgr_qr_handler.hpp"

namespace kest::trigger {
namespace {

// `text` as a JSON string (it holds no backslashes).
std::string quoted(const std::string& text) {
    // Quotes are the only characters escaped, so a"b becomes "a\"b". A control character would
    // pass through raw and make the result invalid JSON.
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

// Takes the trigger screen from a scanned code to its outcome. A text goes from show() through the
// fake reader to the handler, which sends it to a tag server in "api" mode or compares it with the
// mission's content in "matching" mode. The result is a message, followed by the keeper's scene or
// the mission panel. The scenes around the screen are stubs that write their names into `loaded`,
// so a test sees where the flow went without building them.
class TgrQRTest : public ::testing::Test, protected testing::FakePlatform {
protected:
    testing::LogCapture log;
    engine::World world{services(), settings()};
    std::vector<std::string> loaded;
    // Declared last because its initialiser uses the world and registers lambdas that write to
    // `loaded`.
    flow::GameManager& gm = startController();

    // The camera and the session cookie are set before the controller is created, so it starts as
    // if signed in. The ids 7 and 42 chosen here come back as act_id and msn_id in the requests
    // and in the stored member record.
    flow::GameManager& startController() {
        camera.deviceList = {{"back", false}};
        prefs.values["COOKIE"] = "laravel_session=abc";
        // Each lambda copies the name pointer, which stays valid because it points to a string
        // literal. Capturing the loop variable by reference would leave it dangling.
        for (const char* name : {"keeper_question", "Reward", "Mission", "hexMain", "login"})
            world.registerScene(name, [this, name](engine::World&) { loaded.push_back(name); });
        world.registerScene("trigger_qr_api", scenes::buildTriggerQrScene);
        auto& g = flow::GameManager::Instance(world);
        world.step(1.f / 60);
        g.selectActId = 7;
        g.selectMsnId = 42;
        return g;
    }

    // Opens the screen for a mission whose first trigger has this content, with a keeper.
    TgrQRHandler& open(std::string type, std::string content) {
        // emplace() discards the mission of an earlier call, so a test can call open() in a loop
        // and still have exactly one trigger and one keeper. The meaning of `content` depends on
        // the type: a base URL for "api", the expected text for "matching".
        auto& msn = gm.msnInfo.emplace();
        msn.trigger.push_back({.and_triggers = {{.tgr_type = "qrcode", .tgr_content = {.content = content, .type = type}}}});
        msn.keeper.push_back({.kpr_type = "question"});
        world.loadSceneNow("trigger_qr_api");
        world.step(1.f / 60);
        // The handler belongs to the scene just loaded, so a test that opens the screen again has
        // to take the new reference.
        return *world.findBehaviour<TgrQRHandler>();
    }
    // Shows the camera a frame in which the reader finds `text` (an empty text, no code), and
    // steps the frame in which its decode comes back.
    void show(const std::string& text) {
        // Key 0 is left without an entry and so stands for a picture without a code. Other texts
        // get the next key: showing "X" twice stores it under 1 and then 2, and both frames read
        // as "X". The key is one byte, which leaves room for 255 texts in a test.
        std::uint8_t key = text.empty() ? 0 : std::uint8_t(qr.codes.size() + 1);
        if (!text.empty()) qr.codes[key] = text;
        platform::CameraFrame f{.width = 2, .height = 2, .rgba = std::vector<std::uint8_t>(16, 0)};
        f.rgba[0] = key;
        camera.frames.push_back(f);
        world.stepFrames(2);
    }
    engine::Text& message() { return *world.find("MsgText")->get<engine::Text>(); }
    int loginsOpened() const { return int(std::count(loaded.begin(), loaded.end(), "login")); }
    // A failed ASSERT_TRUE leaves this helper but not the calling test, whose later checks still
    // run. The step afterwards lets the screen handle the answer before the test looks.
    void answerTag(const std::string& body) {
        auto* sent = http.pending("/?tag=");
        ASSERT_TRUE(sent);
        http.answer(sent->id, testing::FakeHttp::ok(body));
        world.step(1.f / 60);
    }
};

TEST_F(TgrQRTest, ApiModeAsksTheTagServerStoresTheMemberAndOpensTheKeeperAfterTheWelcome) {
    auto& h = open("api", "http://tags.example/tag");
    show("A 1&#/台");
    EXPECT_FALSE(h.flag);
    EXPECT_FALSE(camera.playing);
    EXPECT_TRUE(log.has("Decoder TEXT FROM QR: A 1&#/台"));
    auto* sent = http.pending("/?tag=");
    ASSERT_TRUE(sent);
    // Every reserved character is percent-encoded, and 台 as its three UTF-8 bytes e5 8f b0. A raw
    // & or # would end the tag early, and the server would look up "A 1".
    EXPECT_EQ(sent->request.url, "http://tags.example/tag/?tag=A%201%26%23%2f%e5%8f%b0");
    EXPECT_TRUE(sent->request.headers.empty()) << "no cookie and no other header";

    // The server sends 0 for both ids, and the stored record carries the selected 7 and 42
    // instead. The comparison is on text, so it also fixes the order of the stored fields: group
    // arrives first and is written last.
    const std::string body = R"({"actId":0,"msnId":0,"isSuccess":true,"msg":"ok","data":{"group":"A","username":"B","cellphone":"09"}})";
    answerTag(body);
    EXPECT_TRUE(log.has("TGR: " + body));
    EXPECT_EQ(prefs.values["mbrInfo"],
              R"({"actId":7,"msnId":42,"isSuccess":true,"msg":"ok","data":{"username":"B","cellphone":"09","group":"A"}})");
    EXPECT_EQ(message().text, "歡迎您 A\nB");
    EXPECT_TRUE(message().enabled);
    EXPECT_TRUE(h.busy);
    // The two steps straddle the two-second welcome: at 1.9 s no scene has opened, at 2.2 s the
    // keeper has.
    world.stepSeconds(1.9);
    EXPECT_TRUE(loaded.empty()) << "the keeper waits for the welcome";
    world.stepSeconds(0.3);
    EXPECT_EQ(gm.state, flow::KestState::Keeper);
    EXPECT_EQ(loaded, (std::vector<std::string>{"keeper_question"}));
}

TEST_F(TgrQRTest, ApiModeRefusedTagReopensTheMissionPanel) {
    open("api", "http://tags.example/tag");
    show("nobody");
    answerTag(R"({"isSuccess":false,"msg":"查無此標籤"})");
    EXPECT_TRUE(log.has("TGR: get mbrInfo fail"));
    EXPECT_EQ(message().text, "無法取得資料，請重新掃描");
    EXPECT_EQ(prefs.values.count("mbrInfo"), 0u);
    world.stepSeconds(2.2);
    EXPECT_EQ(gm.state, flow::KestState::MissionNotBegin);
    // Reopening the panel asks the activity server for mission 42 again, which shows that the flow
    // returned to the same mission.
    EXPECT_TRUE(http.pending("getMsnInfo?msn_id=42"));
}

// The tag server is not the activity server: none of its answers touches the session.
TEST_F(TgrQRTest, AFailingTagServerIsAskedAgainAfterGrowingPausesAndTheScreenSaysSo) {
    // A connection that was never made and two server errors, all of which may pass with time and
    // so are worth asking again.
    const platform::HttpResponse failures[] = {testing::FakeHttp::unsent(),
                                               testing::FakeHttp::failure("500 Internal Server Error", 500),
                                               testing::FakeHttp::failure("503 Service Unavailable", 503)};
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.error);
        open("api", "http://tags.example/tag");
        show("A001");
        // The fake keeps its count over the rounds, and show() has already sent this round's first
        // request, hence the minus one. Each round sends four, so the second starts from 5 - 1 =
        // 4.
        const int before = http.countSent("/?tag=") - 1;
        for (int attempt = 1; attempt <= 3; ++attempt) {
            ASSERT_TRUE(http.answerLast(failure));
            world.step(1.f / 60);
            EXPECT_EQ(http.countSent("/?tag=") - before, attempt) << "no new request before the pause";
            // The pauses double: 0.5 s, 1 s and 2 s for attempts 1, 2 and 3. The extra 0.05 s
            // covers the few frames needed to send the request.
            world.stepSeconds(0.5 * (1 << (attempt - 1)) + 0.05);
            EXPECT_EQ(http.countSent("/?tag=") - before, attempt + 1);
        }
        EXPECT_EQ(log.count("TGR: www error " + failure.error), 3);
        EXPECT_EQ(message().text, "標籤伺服器沒有回應，稍後自動重試");
        EXPECT_TRUE(message().enabled);
        // The three failures have left a fourth request pending, and this answers it.
        answerTag(R"({"isSuccess":true,"data":{"group":"A","username":"B"}})");
        EXPECT_EQ(message().text, "歡迎您 A\nB") << "an answer at last replaces the notice";
        log.clear();
    }
    EXPECT_EQ(loginsOpened(), 0);
    EXPECT_FALSE(net::Requests::Instance(world).isRefused(prefs.values["COOKIE"])) << "writes would wait for a sign-in";
}

// What the screen does with each kind of bad answer: whether it says so, whether the camera
// scans on, whether the same tag is asked again by itself, and whether a new scan is looked up.
TEST_F(TgrQRTest, BadTagAnswersAreSaidAndScanningGoesOnUnlessTheServerMayRecover) {
    using testing::FakeHttp;
    struct Case {
        const char* name;
        platform::HttpResponse answer;
        const char* screen;
        bool scansOn;     // the camera runs and a new code is looked up
        bool askedAgain;  // the same tag is sent again after a pause
    };
    // In each row scansOn and askedAgain are opposites: either the screen repeats the request
    // itself and keeps the camera off, or it gives up on the tag and scans on. The control-byte
    // answer looks complete, but JSON forbids a raw byte 1 inside a string. The 401 has a text of
    // its own, as scanning another tag may not help there.
    const Case cases[] = {
        {"html", FakeHttp::ok("<html><body>502 Bad Gateway</body></html>"), "無法取得資料，請重新掃描", true, false},
        {"control-byte", FakeHttp::ok("{\"isSuccess\":true,\"data\":{\"group\":\"A\x01\",\"username\":\"B\"}}"),
         "無法取得資料，請重新掃描", true, false},
        {"empty", FakeHttp::ok(""), "無法取得資料，請重新掃描", true, false},
        {"oversized", FakeHttp::ok(std::string(100 * 1024, ' ') + "{}"), "無法取得資料，請重新掃描", true, false},
        {"401", FakeHttp::failure("401 Unauthorized", 401), "標籤伺服器拒絕查詢，請重新掃描或呼叫技術支援", true, false},
        {"404", FakeHttp::failure("404 Not Found", 404), "無法取得資料，請重新掃描", true, false},
        {"410", FakeHttp::failure("410 Gone", 410), "無法取得資料，請重新掃描", true, false},
        {"500", FakeHttp::failure("500 Internal Server Error", 500), "標籤伺服器沒有回應，稍後自動重試", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto& h = open("api", std::string("http://tags.example/") + c.name);
        // The case's name is part of the URL, so the counts below cover this case alone although
        // the fake remembers the requests of all of them.
        const std::string tagUrl = std::string("http://tags.example/") + c.name + "/?tag=";
        show("A001");
        ASSERT_TRUE(http.answerLast(c.answer));
        world.step(1.f / 60);
        EXPECT_EQ(message().text, c.screen);
        EXPECT_TRUE(message().enabled);
        EXPECT_EQ(h.flag, c.scansOn);
        EXPECT_EQ(camera.playing, c.scansOn);
        // Long enough for the first pause of 0.5 s. The repeated request is left unanswered, so
        // the count stops at exactly 2.
        world.stepSeconds(0.6);
        EXPECT_EQ(http.countSent(tagUrl + "A001"), c.askedAgain ? 2 : 1);
        EXPECT_EQ(world.sceneName(), "trigger_qr_api");
        EXPECT_EQ(prefs.values.count("mbrInfo"), 0u);
        // After the 500 the camera is off and the screen is waiting to repeat its request, so the
        // scanning checks below do not apply.
        if (!c.scansOn) continue;
        show("A001");
        world.stepSeconds(3);
        EXPECT_EQ(http.countSent(tagUrl + "A001"), 1) << "the code still in view is not asked again";
        show("B002");
        EXPECT_EQ(http.countSent(tagUrl + "B002"), 1) << "a new scan is looked up";
        ASSERT_TRUE(http.answerLast(c.answer));
        world.step(1.f / 60);
        // A code is remembered while it stays in view. The blank frame and the two seconds after
        // it end that, so the same text then counts as a new scan and is sent a second time.
        show("");  // a frame without a code
        world.stepSeconds(2);
        show("B002");
        EXPECT_EQ(http.countSent(tagUrl + "B002"), 2) << "shown again after it left the view, it is a new scan";
    }
    EXPECT_EQ(loginsOpened(), 0) << "the tag server's 401 is not the activity server's";
    EXPECT_FALSE(net::Requests::Instance(world).isRefused(prefs.values["COOKIE"]));
    // After all these failures the way back must still be open: a screen left busy by an old
    // message or request would keep the player here.
    world.find("BackButton")->get<engine::Button>()->onClick();
    world.stepFrames(3);
    EXPECT_EQ(gm.state, flow::KestState::MissionNotBegin);
}

TEST_F(TgrQRTest, MatchingModeComparesExactlyAndWelcomesTheStoredMember) {
    // The record names activity 99 while 7 is selected, yet it is used as it stands and no query
    // goes out.
    prefs.values["mbrInfo"] = R"({"actId":99,"msnId":1,"isSuccess":true,"msg":"","data":{"username":"王小華","group":"藍隊"}})";
    auto& h = open("matching", "ABC");
    // Differs from the expected text in case alone, so a comparison that ignores case would fail
    // here.
    show("abc");
    EXPECT_TRUE(log.has("Decoder TEXT FROM QR: abc Not Matching!"));
    EXPECT_TRUE(h.flag);
    EXPECT_TRUE(camera.playing);
    EXPECT_EQ(message().text, "這不是本任務的 QR Code\n請掃描本任務的 QR Code");
    EXPECT_TRUE(message().enabled);
    show("ABC");
    EXPECT_FALSE(h.flag);
    EXPECT_FALSE(camera.playing);
    EXPECT_EQ(http.countSent("getMemActInfo"), 0) << "the stored record is used";
    EXPECT_EQ(message().text, "歡迎您 藍隊\n王小華");
    world.stepSeconds(2.2);
    EXPECT_EQ(loaded, (std::vector<std::string>{"keeper_question"}));
}

TEST_F(TgrQRTest, AnotherMissionsCodeIsSaidOnceWhileInViewAndScanningGoesOn) {
    prefs.values["mbrInfo"] = R"({"actId":7,"msnId":1,"isSuccess":true,"msg":"","data":{"username":"王小華","group":"藍隊"}})";
    auto& h = open("matching", "ABC");
    const std::string notThisOne = "這不是本任務的 QR Code\n請掃描本任務的 QR Code";
    show("OTHER");
    EXPECT_EQ(message().text, notThisOne);
    world.stepSeconds(2.1);  // still in view, decoded every frame: not said again, so it goes at its time
    EXPECT_FALSE(message().enabled);
    EXPECT_TRUE(h.flag);
    EXPECT_TRUE(camera.playing);
    show("OTHER-2");
    EXPECT_EQ(message().text, notThisOne);
    EXPECT_TRUE(message().enabled);
    // The notice from OTHER-2 has about one second left when the right code is read. If its timer
    // still ran, it would hide the welcome halfway, which the check after 1.9 s would catch.
    world.stepSeconds(1);
    show("ABC");  // the right one while the word is up: welcomed for its full two seconds
    EXPECT_EQ(message().text, "歡迎您 藍隊\n王小華");
    world.stepSeconds(1.9);
    EXPECT_TRUE(message().enabled);
    EXPECT_TRUE(loaded.empty());
    world.stepSeconds(0.3);
    EXPECT_EQ(loaded, (std::vector<std::string>{"keeper_question"}));
}

TEST_F(TgrQRTest, AStoredMemberThatIsNoJsonIsLoggedAndTheScreenStaysStopped) {
    // A damaged record is not treated as a missing one: the server is not asked for another, the
    // error is logged, and the right code has already stopped the camera and cleared the flag.
    prefs.values["mbrInfo"] = "{broken";
    auto& h = open("matching", "ABC");
    show("ABC");
    world.stepSeconds(3);
    EXPECT_FALSE(log.errors().empty());
    EXPECT_FALSE(h.flag);
    EXPECT_FALSE(camera.playing);
    EXPECT_EQ(world.sceneName(), "trigger_qr_api");
    EXPECT_EQ(http.countSent("getMemActInfo"), 0);
}

TEST_F(TgrQRTest, MatchingModeWithoutAStoredMemberAsksTheServerWithTheCookie) {
    open("matching", "KEST-DEMO-0003");
    show("KEST-DEMO-0003");
    EXPECT_TRUE(log.has("Can't find local memberInfo, try to query from server"));
    auto* sent = http.pending("getMemActInfo?act_id=7");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->request.url, "http://s/api/app/v1/getMemActInfo?act_id=7");
    EXPECT_EQ(sent->request.headers, (platform::HeaderList{{"COOKIE", "laravel_session=abc"}}));
    // The space after the first comma is deliberate bait: parsing the record and writing it out
    // again would lose it, and the comparison below would fail. The msnId also stays 3, whereas
    // "api" mode puts in the selected mission.
    const std::string inner = R"({"actId":7, "msnId":3,"isSuccess":true,"msg":"","data":{"username":"B","group":"A"}})";
    // The record travels as a JSON string inside the JSON answer, so its quotes have to be escaped
    // once more.
    http.answer(sent->id, testing::FakeHttp::ok(R"({"retCode":0,"data":{"mbrInfo":)" + quoted(inner) + "}}"));
    world.step(1.f / 60);
    EXPECT_EQ(prefs.values["mbrInfo"], inner) << "kept exactly as received";
    EXPECT_EQ(message().text, "歡迎您 A\nB");
}

TEST_F(TgrQRTest, MatchingModeRefusedByTheServerReopensTheMissionPanel) {
    open("matching", "X");
    show("X");
    // The refusal is in the body of an answer that succeeded as HTTP. It leads to a message and
    // the mission panel, while an HTTP status of 401 opens the login.
    http.answerLast(testing::FakeHttp::ok(R"({"retCode":401,"response":"not signed in"})"));
    world.step(1.f / 60);
    EXPECT_EQ(message().text, "無法取得使用者資料");
    world.stepSeconds(2.2);
    EXPECT_EQ(gm.state, flow::KestState::MissionNotBegin);
}

TEST_F(TgrQRTest, MatchingModeWithoutAMemberRecordOnTheServerSaysWhatToDoFirstAndReopensTheMissionPanel) {
    open("matching", "X");
    show("X");
    http.answer(http.pending("getMemActInfo")->id, testing::FakeHttp::ok(R"({"retCode":0,"data":{"mbrInfo":""}})"));
    world.step(1.f / 60);
    EXPECT_EQ(message().text, "還沒有您的會員資料，這個任務無法繼續\n請先完成本活動中掃描會員標籤的任務，再回來這裡");
    EXPECT_TRUE(log.hasPrefix("TGR: the server holds no member record (mbrInfo) for activity 7;"));
    EXPECT_EQ(log.all().find("ended by an error"), std::string::npos) << log.all();
    EXPECT_EQ(prefs.values.count("mbrInfo"), 0u);
    // This message stays up longer than the two-second ones: the panel is still away at 3.5 s and
    // back by 4.5 s.
    world.stepSeconds(3.5);
    EXPECT_NE(gm.state, flow::KestState::MissionNotBegin) << "the message is read before the panel comes back";
    world.stepSeconds(1);
    EXPECT_EQ(gm.state, flow::KestState::MissionNotBegin);
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "keeper_question"), 0) << "no keeper opens";
}

TEST_F(TgrQRTest, TheMemberQueryAgainstADownServerIsAskedAgainAfterPauses) {
    // Fails each member query as soon as it is sent, so the retries run without the test stepping
    // in. Returning nullopt leaves other requests pending as usual.
    http.autoAnswer = [](const platform::HttpRequest& r) -> std::optional<platform::HttpResponse> {
        if (r.url.find("getMemActInfo") == std::string::npos) return std::nullopt;
        return testing::FakeHttp::unsent();
    };
    open("matching", "X");
    show("X");
    world.stepSeconds(10);
    // With the pauses named below, tries fall at about 0, 0.375, 1.125, 2.625 and 5.625 s. If the
    // next pause doubles too, that makes five in ten seconds, and the bounds allow one either way.
    const int tries = http.countSent("getMemActInfo");
    EXPECT_GE(tries, 4);
    EXPECT_LE(tries, 6) << "0.375 s, 0.75 s, 1.5 s, 3 s … between tries, not one a frame";
    EXPECT_EQ(log.count("TGR: www error Couldn't connect to server"), tries);
    EXPECT_EQ(world.sceneName(), "trigger_qr_api");
}

TEST_F(TgrQRTest, AnExpiredSessionStopsTheMemberQueryAndOpensTheLoginOnce) {
    open("matching", "X");
    show("X");
    // Unlike a server that is down, a refused session ends the query: five seconds pass without a
    // second try. The cookie stays in the preferences even so.
    http.answer(http.pending("getMemActInfo")->id, testing::FakeHttp::failure("401 Unauthorized", 401));
    world.stepSeconds(5);
    EXPECT_EQ(http.countSent("getMemActInfo"), 1);
    EXPECT_EQ(loginsOpened(), 1);
    EXPECT_EQ(prefs.values["COOKIE"], "laravel_session=abc");
}

TEST_F(TgrQRTest, AMemberRecordThatCannotBeReadIsNeitherStoredNorWelcomed) {
    open("matching", "X");
    show("X");
    // The outer answer is valid, but the record inside it breaks off after "username":, so reading
    // it fails before anything is stored or shown.
    http.answer(http.pending("getMemActInfo")->id,
                testing::FakeHttp::ok(R"({"retCode":0,"data":{"mbrInfo":"{\"data\":{\"username\":"}})"));
    world.stepSeconds(3);
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(prefs.values.count("mbrInfo"), 0u);
    EXPECT_EQ(message().text, "");
    EXPECT_TRUE(loaded.empty()) << "no keeper opens";
}

TEST_F(TgrQRTest, OtherTriggerTypesDecodeAndIgnoreTheirCodes) {
    auto& h = open("nfc", "X");
    // Both frames are decoded, but with type "nfc" neither mode applies. Even a text equal to the
    // content leaves the flag up and sends nothing.
    show("X");
    show("X");
    EXPECT_EQ(qr.decodes, 2);
    EXPECT_TRUE(h.flag);
    EXPECT_EQ(http.countSent("tag"), 0);
    EXPECT_FALSE(log.hasPrefix("Decoder TEXT FROM QR"));
}

TEST_F(TgrQRTest, AMessageWithoutAnEndStaysAndFreesTheNavigationAtOnce) {
    auto& h = open("api", "http://t");
    // The routine is started directly, with no scan before it. No frame is stepped before the
    // checks, so the text and the cleared busy flag must be in place by the time start() returns.
    h.object().start(h.ShowMessage("hello", 0, 0));
    EXPECT_EQ(message().text, "hello");
    EXPECT_TRUE(message().enabled);
    EXPECT_FALSE(h.busy);
    world.stepSeconds(5);
    EXPECT_TRUE(message().enabled);
}

TEST_F(TgrQRTest, WithoutACameraTheScreenNeverScans) {
    // The fixture has already listed a camera, so the list is emptied before open(), when the
    // screen looks for one.
    camera.deviceList.clear();
    auto& h = open("matching", "X");
    show("X");
    EXPECT_TRUE(log.has("No camera detected"));
    EXPECT_FALSE(h.camAvailable);
    EXPECT_EQ(qr.decodes, 0);
}

}  // namespace
}  // namespace kest::trigger
