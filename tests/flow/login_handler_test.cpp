// The sign-in flow of the login scene with fake Facebook, push, HTTP and preferences.
#include <gtest/gtest.h>

#include <thread>

#include "engine/world.hpp"
#include "flow/kest_logo.hpp"
#include "flow/login_handler.hpp"
#include "net/requests.hpp"
#include "scenes/login_scene.hpp"
#include "support/fake_platform.hpp"
#include "support/fake_facebook.hpp"
#include "support/fake_http.hpp"
#include "support/fake_prefs.hpp"
#include "support/fake_push.hpp"
#include "support/fake_system.hpp"
#include "support/log_capture.hpp"

using namespace kest;
using kest::testing::FakeFacebook;
using kest::testing::FakeHttp;

namespace {

// The default profile for signInWaiting(). The picture address sits two levels down, under
// picture.data, and the name is outside ASCII, so the stored values and the encoded form body both
// get a real exercise.
constexpr const char* kProfile =
    R"({"id":"1000123","name":"陳小明","email":"ming@example.com","picture":{"data":{"url":"http://pic/a.png"}}})";
// Expected in two places: as the invitation once set-up finds nobody signed in, and again after a
// cancelled sign-in.
constexpr const char* kPleaseSignIn = "請使用Facebook帳號登入";

// FakePlatform is a base, not a member, because bases are constructed first: services() and
// settings() are then ready when world is initialised from them. It also supplies the fakes that
// the tests reach by plain name, such as prefs and http.
class LoginTest : public ::testing::Test, protected kest::testing::FakePlatform {
protected:
    // Must stay above world: members are destroyed in reverse order, so the capture outlasts the
    // world and whatever it logs while ending.
    kest::testing::LogCapture log;
    engine::World world{services(), settings()};
    // The marker differs from an empty string on purpose. An empty cookie is a value the scene
    // could be loaded with, and hexMainLoaded() has to tell that apart from no load at all.
    std::string cookieWhenHexMainLoaded = "(not loaded)";
    std::string retcodeWhenHexMainLoaded;

    LoginTest() {
        world.registerScene("login", scenes::buildLoginScene);
        // Stands in for the home scene and copies the two preferences at the moment of loading. A
        // cookie stored only after the scene change would therefore fail the tests, even if it
        // were right by the end.
        world.registerScene("hexMain", [this](engine::World&) {
            cookieWhenHexMainLoaded = prefs.get("COOKIE");
            retcodeWhenHexMainLoaded = prefs.get("retcodeLog");
        });
    }

    // The frame after the load lets the scene's start-up run, so a test can look at its results
    // straight away.
    void start() {
        world.loadSceneNow("login");
        frame();
    }
    void frame() { world.step(1.f / 60); }

    // Looks the handler up on each call, so it stays right after start() loads the scene a second
    // time. The login scene must be loaded, since the result is dereferenced unchecked.
    flow::LoginHandler& handler() { return *world.findBehaviour<flow::LoginHandler>(); }
    engine::Text& message() { return *world.find("MsgText")->get<engine::Text>(); }
    // Visibility is the enabled flag alone. The text can already be set while the line is hidden,
    // so tests check the two separately.
    bool messageShown() { return message().enabled; }
    bool hexMainLoaded() { return cookieWhenHexMainLoaded != "(not loaded)"; }

    // Not signed in yet: the SDK finishes its set-up and the user presses the button.
    void startAndPressButton() {
        // The frame between the end of the set-up and the press is needed because the handler acts
        // on the SDK's callback one frame later. The press is a direct call here;
        // TheButtonAsksForProfileAndEmail goes through the pointer.
        start();
        facebook.completeInit();
        frame();
        handler().FbLogin();
    }
    // Facebook callbacks come from other threads; the handler sees them one frame later.
    void deliver(const platform::FacebookCallback& callback, std::optional<platform::FacebookResult> result) {
        // Joining before the frame makes the test repeatable: the callback has returned by then,
        // so that frame is sure to find its result. It also keeps the captured references valid
        // for as long as the thread runs.
        std::thread([&] { callback(std::move(result)); }).join();
        frame();
    }
    // Signed in to Facebook, profile read: the server sign-in request is waiting.
    FakeHttp::Sent& signInWaiting(const char* profile = kProfile) {
        // Each delivery sets off the next step: the login result makes the handler query the
        // profile, which provides graphCallback, and the profile makes it send the fbLogin
        // request. Swapping the two would call a graph callback that has not been handed over yet.
        startAndPressButton();
        deliver(facebook.loginCallback, FakeFacebook::result(R"({"granted_permissions":"public_profile,email"})"));
        deliver(facebook.graphCallback, FakeFacebook::result(profile));
        auto* sent = http.pending("api/app/v1/fbLogin");
        EXPECT_NE(sent, nullptr);
        return *sent;
    }
};

}  // namespace

TEST_F(LoginTest, StartUpSetsUpPushRemovesTheControllerAndInitialisesFacebook) {
    auto& previous = world.create("GameManager");
    // An object with this flag outlives an ordinary scene load, so finding it gone after start()
    // shows that the login scene removes the controller itself.
    previous.surviveLoads = true;
    start();
    EXPECT_EQ(world.find("GameManager"), nullptr);
    EXPECT_EQ(push.appId, "push-1");
    EXPECT_TRUE(push.initEnded);
    EXPECT_EQ(push.display, platform::InFocusDisplay::Notification);
    EXPECT_EQ(facebook.initCalls, 1);
    EXPECT_TRUE(log.has("FB.Init() called with app-1"));
    // Still "Ready", since completeInit() has not been called; the next test sees the status
    // change once it has.
    EXPECT_EQ(handler().fb_status, "Ready");
    EXPECT_EQ(handler().domain, "http://s/");

    // The push callback also arrives on another thread, and its log line is expected only after
    // the next frame.
    std::thread([&] { push.openedHandler("新活動開始了"); }).join();
    frame();
    EXPECT_TRUE(log.has("OS result:新活動開始了"));
}

TEST_F(LoginTest, NotSignedInInvitesAPressAfterOneSecond) {
    start();
    facebook.completeInit();
    frame();
    EXPECT_TRUE(log.has("OnInitCompleteCalled IsLoggedIn='False' IsInitialized='True'"));
    EXPECT_EQ(handler().fb_status, "Success - Check log for details");
    EXPECT_TRUE(handler().fb_anim->getBool("fb_login"));
    EXPECT_EQ(message().text, kPleaseSignIn);
    // The text is set at once but shown later. 0.9 s and then 1.1 s after the set-up bracket the
    // one-second delay, with a margin for frame rounding.
    world.stepSeconds(0.9);
    EXPECT_FALSE(messageShown());
    world.stepSeconds(0.2);
    EXPECT_TRUE(messageShown());
}

TEST_F(LoginTest, TheButtonAsksForProfileAndEmail) {
    start();
    facebook.completeInit();
    frame();
    // Goes through the input system so that the link from the logo object to the handler is tested
    // too. Press and release both fall before one frame and must still count as a click.
    world.input().setHoverOverride(world.find("FbLogo")->self());
    world.input().pointerDown({});
    world.input().pointerUp({});
    frame();
    EXPECT_EQ(facebook.requestedPermissions, (std::vector<std::string>{"public_profile", "email"}));
}

TEST_F(LoginTest, AlreadySignedInGreetsAfterOneSecondAndSignsInToTheServerAtOnce) {
    // Both flags are set before the scene loads, so the handler finds the SDK ready: it neither
    // initialises it again nor queries the profile, and works from the stored preferences instead.
    facebook.initialized = facebook.loggedIn = true;
    prefs.values = {{"fbid", "7"}, {"name", "小明"}, {"email", "m@x.tw"}, {"picture", "p"},
                    {"COOKIE", "laravel_session=old"}};
    start();
    EXPECT_EQ(facebook.initCalls, 0);
    EXPECT_TRUE(facebook.graphQueries.empty());
    auto* sent = http.pending("fbLogin");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->request.url, "http://s/api/app/v1/fbLogin");
    EXPECT_EQ(sent->request.method, "POST");
    // Values are percent-encoded as UTF-8 bytes with lower-case hex digits: 小 is the three bytes
    // e5 b0 8f, and @ becomes %40, while the dot in the address stays as it is.
    EXPECT_EQ(sent->request.body, "fb_id=7&os_id=test&name=%e5%b0%8f%e6%98%8e&email=m%40x.tw&photo=p");
    EXPECT_TRUE(sent->request.headers.empty()) << "the sign-in never sends the cookie";
    EXPECT_TRUE(log.has("login: http://s/api/app/v1/fbLogin"));

    EXPECT_EQ(message().text, "小明, 歡迎您");
    world.stepSeconds(0.9);
    EXPECT_FALSE(messageShown());
    world.stepSeconds(0.2);
    EXPECT_TRUE(messageShown());
}

namespace {

// One way for the Facebook sign-in to end without success. A missing result (nullopt) and a result
// with empty text are separate cases, because the handler logs them differently.
struct FacebookFailure {
    const char* name;
    std::optional<platform::FacebookResult> result;
    const char* shown;      // nullptr: the message line stays hidden
    double shownFor;        // 0: kept
    const char* logLine;    // nullptr: none expected
    const char* status;
};
// GoogleTest finds this by argument-dependent lookup, so it has to be in the struct's own
// namespace. Failure messages then show the case name instead of raw bytes.
void PrintTo(const FacebookFailure& c, std::ostream* os) { *os << c.name; }

}  // namespace

class FacebookFailures : public LoginTest, public ::testing::WithParamInterface<FacebookFailure> {};

TEST_P(FacebookFailures, LeaveTheUserAtTheButton) {
    const auto& c = GetParam();
    startAndPressButton();
    world.stepSeconds(2);  // the invitation is up
    // Hides the invitation so that a visible line after the callback can only come from the
    // failure. The two seconds before it matter as well: a still pending invitation would show up
    // later and spoil the check.
    message().enabled = false;
    deliver(facebook.loginCallback, c.result);

    EXPECT_TRUE(facebook.graphQueries.empty());
    EXPECT_EQ(http.countSent("fbLogin"), 0);
    if (c.logLine) {
        EXPECT_TRUE(log.has(c.logLine)) << log.all();
    }
    EXPECT_EQ(handler().fb_status, c.status);
    if (!c.shown) {
        EXPECT_FALSE(messageShown());
        return;
    }
    EXPECT_EQ(message().text, c.shown);
    EXPECT_TRUE(messageShown());
    // A shownFor of 0, as in each row below, means the message has to be there still after 10 s.
    // Another value is bracketed: 3 would be checked at 2.9 s and again at 3.1 s.
    world.stepSeconds(c.shownFor ? c.shownFor - 0.1 : 10);
    EXPECT_TRUE(messageShown());
    if (c.shownFor) {
        world.stepSeconds(0.2);
        EXPECT_FALSE(messageShown());
    }
}

// The last argument turns each row's name into part of the test name, so names must be unique and
// made of letters, digits or underscores. "none" and "empty" expect the status text that the
// set-up already left.
INSTANTIATE_TEST_SUITE_P(
    LoginTest, FacebookFailures,
    ::testing::Values(
        // The layer's own error text goes to the log only: the screen says what to do.
        FacebookFailure{"error", FakeFacebook::result("", "Couldn't connect to server"),
                        "Facebook登入錯誤\n無法連上 Facebook，請稍後再按一次登入", 0,
                        "login: Facebook sign-in failed: Couldn't connect to server; the button waits for another press",
                        "Error - Check log for details"},
        FacebookFailure{"cancelled", FakeFacebook::result("", "", true), kPleaseSignIn, 0, nullptr,
                        "Cancelled - Check log for details"},
        FacebookFailure{"none", std::nullopt, nullptr, 0, "Null Response", "Success - Check log for details"},
        FacebookFailure{"empty", FakeFacebook::result(""), nullptr, 0, "Empty Response",
                        "Success - Check log for details"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginTest, ProfileQueryWithoutUsableAnswerAsksForAnotherPress) {
    // Both answers run in one world. startAndPressButton() loads the login scene again on the
    // second pass, and the cleared log keeps the first pass from satisfying the second one's
    // check.
    for (auto answer : {std::optional<platform::FacebookResult>{}, std::optional{FakeFacebook::result("")}}) {
        log.clear();
        startAndPressButton();
        // An empty JSON object is enough to go on to the profile query: only a missing or empty
        // text, an error or a cancellation stops the flow at this step.
        deliver(facebook.loginCallback, FakeFacebook::result("{}"));
        ASSERT_EQ(facebook.graphQueries.back(), "/me?fields=id,name,email,picture");
        deliver(facebook.graphCallback, answer);
        EXPECT_TRUE(log.has(answer ? "Empty Response" : "Null Response"));
        EXPECT_EQ(http.countSent("fbLogin"), 0);
        // Nothing may be stored without a usable profile; a later start would otherwise greet and
        // sign in with partial data.
        EXPECT_TRUE(prefs.values.empty());
        EXPECT_EQ(message().text, "無法取得 Facebook 個人資料，請再按一次登入");
        EXPECT_TRUE(messageShown());
        EXPECT_TRUE(handler().fb_anim->getBool("fb_login"));
    }
}

TEST_F(LoginTest, ProfileIsStoredAndSentInFormOrder) {
    auto& sent = signInWaiting();
    EXPECT_EQ(prefs.get("fbid"), "1000123");
    EXPECT_EQ(prefs.get("name"), "陳小明");
    EXPECT_EQ(prefs.get("email"), "ming@example.com");
    EXPECT_EQ(prefs.get("picture"), "http://pic/a.png");
    EXPECT_EQ(sent.request.body,
              "fb_id=1000123&os_id=test&name=%e9%99%b3%e5%b0%8f%e6%98%8e&email=ming%40example.com"
              "&photo=http%3a%2f%2fpic%2fa.png");
    EXPECT_EQ(message().text, "陳小明, 歡迎您");
    // Shown without the one-second wait that applies when the user was signed in from the start.
    EXPECT_TRUE(messageShown());
    EXPECT_FALSE(handler().fb_anim->getBool("fb_login"));
}

TEST_F(LoginTest, ProfileWithoutEmailStoresAndSendsItEmpty) {
    // A leftover address from an earlier user. The profile without one must overwrite it with an
    // empty value, and the form must still carry the email field, as "&email=&photo=u".
    prefs.values["email"] = "old@example.com";
    auto& sent = signInWaiting(R"({"id":"42","name":"王","picture":{"data":{"url":"u"}}})");
    EXPECT_EQ(prefs.get("email"), "");
    EXPECT_NE(sent.request.body.find("&email=&photo=u"), std::string::npos) << sent.request.body;
}

namespace {

// One answer to the sign-in request and what follows from it. accepted means that the app goes on
// to hexMain, which takes more than retCode 0: a session cookie is needed too. cookieBefore comes
// last so that rows can leave it out and get the old session.
struct ServerAnswer {
    const char* name;
    platform::HttpResponse answer;
    const char* cookieAfter;  // "COOKIE" once everything has settled
    bool accepted;
    const char* logLine;
    const char* shown;  // the message line after the answer
    const char* cookieBefore = "laravel_session=old";
};
void PrintTo(const ServerAnswer& c, std::ostream* os) { *os << c.name; }

}  // namespace

class ServerAnswers : public LoginTest, public ::testing::WithParamInterface<ServerAnswer> {};

TEST_P(ServerAnswers, DecideBetweenHomeAndTheButton) {
    const auto& c = GetParam();
    prefs.values["COOKIE"] = c.cookieBefore;
    http.answer(signInWaiting().id, c.answer);
    frame();
    if (c.logLine) {
        EXPECT_TRUE(log.has(c.logLine)) << log.all();
    }
    EXPECT_EQ(message().text, c.shown);
    EXPECT_EQ(world.find("KestLogo")->get<flow::KestLogoRotate>()->leave, c.accepted);
    EXPECT_EQ(prefs.get("retcodeLog"), c.accepted ? "0" : "");

    // The scene change waits about 1.5 s after an accepted answer. These steps look at 1.4 s and
    // 1.6 s, and a refused sign-in must still be on the login screen at both.
    world.stepSeconds(1.4);
    EXPECT_FALSE(hexMainLoaded());
    world.stepSeconds(0.2);
    EXPECT_EQ(hexMainLoaded(), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(retcodeWhenHexMainLoaded, "0");
    }
    // For an accepted sign-in the copy taken while hexMain loaded is compared, which proves the
    // cookie was stored before the scene change. Otherwise hexMain never ran, so the preference
    // itself is read.
    EXPECT_EQ(c.accepted ? cookieWhenHexMainLoaded : prefs.get("COOKIE"), c.cookieAfter);
    // Each new cookie in the rows contains "fresh" and no expected log line does, so this one
    // search would catch a session written to the log.
    EXPECT_EQ(log.all().find("fresh"), std::string::npos) << "the session never reaches the log";
}

// Only the part of Set-Cookie before the first semicolon is stored. The status outranks the body:
// a 500 fails although its body says retCode 0, and is retried without a press, while a 403 waits
// for one. The "refused" row brings a cookie with retCode 3, and the old one must survive that.
INSTANTIATE_TEST_SUITE_P(
    LoginTest, ServerAnswers,
    ::testing::Values(
        ServerAnswer{"acceptedWithCookie",
                     FakeHttp::ok(R"({"retCode":0,"response":"ok"})",
                                  {{"Set-Cookie", "laravel_session=fresh; expires=x; path=/; HttpOnly"}}),
                     "laravel_session=fresh", true, nullptr, "陳小明, 歡迎您"},
        ServerAnswer{"acceptedWithoutCookie", FakeHttp::ok(R"({"retCode":0,"response":"ok"})"),
                     "laravel_session=old", true, nullptr, "陳小明, 歡迎您"},
        ServerAnswer{"acceptedWithoutAnyCookie", FakeHttp::ok(R"({"retCode":0,"response":"ok"})"), "", false,
                     "login: the server accepted the sign-in but sent no session cookie; staying on the login screen",
                     "無法登入，請稍後再試", ""},
        ServerAnswer{"failed",
                     FakeHttp::failure("500 Internal Server Error", 500,
                                       R"({"retCode":0,"response":"ok"})"),
                     "laravel_session=old", false, "www error 500 Internal Server Error",
                     "陳小明, 歡迎您\n無法連上伺服器，自動重試登入中…"},
        ServerAnswer{"turnedDown", FakeHttp::failure("403 Forbidden", 403), "laravel_session=old", false,
                     "login: the server turned the sign-in down (refused); the button waits for another press",
                     "無法登入，請稍後再試"},
        ServerAnswer{"refused",
                     FakeHttp::ok(R"({"retCode":3,"response":"帳號停用"})",
                                  {{"Set-Cookie", "laravel_session=fresh"}}),
                     "laravel_session=old", false, "login error 帳號停用", "無法登入，請稍後再試\n帳號停用"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// A read that the server answers 401 to, as it does to every request once the session has expired.
engine::Task<> readRefused(net::Requests& requests) {
    // A named local lives in the coroutine frame, so the builder is still there while the read is
    // suspended.
    std::function<platform::HttpRequest()> build = [] { return net::plainGet("http://s/api/app/v1/getActList"); };
    net::ReadOptions options;
    co_await requests.read(build, std::move(options));
}

}  // namespace

// After a 401 the cookie stays until a new sign-in replaces it; a sign-in whose answer brings
// no new one would lead back to the 401, so the screen stays until one does.
TEST_F(LoginTest, ASignInThatLeavesTheRefusedCookieStaysUntilOneBringsANewSession) {
    prefs.values["COOKIE"] = "laravel_session=old";
    auto& requests = net::Requests::Instance(world);
    requests.object().start(readRefused(requests));
    http.answerLast(FakeHttp::failure("401 Unauthorized", 401));
    frame();
    // A refusal is recorded against the cookie's value, which is why the same cookie after the
    // next sign-in is recognised as useless.
    ASSERT_TRUE(requests.isRefused("laravel_session=old"));
    auto& first = signInWaiting();
    // Copied so that the second sign-in below can use the address without relying on the reference
    // to the first request.
    const std::string address = first.request.url;
    http.answer(first.id, FakeHttp::ok(R"({"retCode":0,"response":"ok"})"));
    frame();
    world.stepSeconds(2);
    // Two seconds is past the usual change to hexMain, so this is a refusal to go on and not just
    // a wait: retCode was 0, but the stored cookie is still the refused one.
    EXPECT_FALSE(hexMainLoaded());
    EXPECT_EQ(message().text, "無法登入，請稍後再試");

    handler().object().start(handler().KestLogin(address));
    http.answerLast(FakeHttp::ok(R"({"retCode":0,"response":"ok"})", {{"Set-Cookie", "laravel_session=fresh"}}));
    frame();
    world.stepSeconds(2);
    EXPECT_TRUE(hexMainLoaded());
    EXPECT_FALSE(requests.isRefused("laravel_session=old"));
}

TEST_F(LoginTest, ServerFailureKeepsTheProfile) {
    // The profile is stored before the server is asked, so a failed request does not lose it. The
    // cookie is empty because the test began with none.
    http.answer(signInWaiting().id, FakeHttp::failure("Could not connect"));
    frame();
    EXPECT_EQ(prefs.get("fbid"), "1000123");
    EXPECT_EQ(prefs.get("COOKIE"), "");
}

TEST_F(LoginTest, ASignInTheServerDoesNotAnswerIsSentAgainAfterPausesAndSaidUnderTheGreeting) {
    http.answer(signInWaiting().id, FakeHttp::unsent());
    frame();
    EXPECT_EQ(message().text, "陳小明, 歡迎您\n無法連上伺服器，自動重試登入中…");
    EXPECT_TRUE(messageShown());
    EXPECT_TRUE(world.find("ConnectionBanner")->get<engine::Text>()->enabled);
    EXPECT_TRUE(log.has("www error Couldn't connect to server"));
    // The first pause ends between 0.2 s and 0.6 s: twelve frames bring no second request, and
    // another 0.4 s brings exactly one, with the same body.
    world.stepSeconds(0.2);
    EXPECT_EQ(http.countSent("fbLogin"), 1) << "not one a frame";
    world.stepSeconds(0.4);
    ASSERT_EQ(http.countSent("fbLogin"), 2);
    EXPECT_EQ(http.sent.back().request.body, http.sent.front().request.body);
    http.answerLast(FakeHttp::ok(R"({"retCode":0,"response":"ok"})", {{"Set-Cookie", "laravel_session=fresh"}}));
    frame();
    EXPECT_FALSE(world.find("ConnectionBanner")->get<engine::Text>()->enabled);
    world.stepSeconds(1.6);
    EXPECT_TRUE(hexMainLoaded());
    EXPECT_EQ(cookieWhenHexMainLoaded, "laravel_session=fresh");
}

TEST_F(LoginTest, LaterMessagesReplaceAtOnceAndEarlierOnesMayHideThem) {
    start();
    auto& h = handler();
    h.object().start(h.ShowMessage("first", 0, 4));
    EXPECT_TRUE(messageShown());
    world.stepSeconds(1);
    // Starting a message replaces the text at once, even when its own showing is delayed, here by
    // 2 s.
    h.object().start(h.ShowMessage("second", 2, 0));
    EXPECT_EQ(message().text, "second");
    h.object().start(h.ShowMessage("third", 0, 0));
    EXPECT_EQ(message().text, "third");
    // Now 4.1 s after "first", which was started to last 4 s. Its end hides the line although
    // "third" is the text by then: a running message is not cancelled by later ones.
    world.stepSeconds(3.1);
    EXPECT_FALSE(messageShown()) << "the first message's time is up";
    EXPECT_EQ(message().text, "third");
}

TEST_F(LoginTest, DeviceCodePromptShowsInTheMessageLine) {
    start();
    // For devices without a browser sign-in of their own; the handler puts the address and the
    // code into one line on the next frame.
    std::thread([&] { facebook.promptHandler("https://facebook.com/device", "AB12CD34"); }).join();
    frame();
    EXPECT_EQ(message().text, "請在 https://facebook.com/device 輸入代碼 AB12CD34");
    EXPECT_TRUE(messageShown());
}

TEST_F(LoginTest, AnswersAfterTheSceneEndedAreDropped) {
    startAndPressButton();
    // Unlike loadSceneNow(), this takes effect in the following frame. The fake still holds the
    // callback of the handler that is gone, and calling it must not lead to a profile query.
    world.loadScene("hexMain");
    frame();
    deliver(facebook.loginCallback, FakeFacebook::result("{}"));
    frame();
    EXPECT_TRUE(facebook.graphQueries.empty());
}

TEST_F(LoginTest, PrivacyControlOpensThePolicyPage) {
    start();
    world.input().setHoverOverride(world.find("PrivacyButton")->self());
    world.input().pointerDown({});
    world.input().pointerUp({});
    frame();
    EXPECT_EQ(system.opened, (std::vector<std::string>{"https://example.com/privacy"}));
}

TEST_F(LoginTest, APrivacyPageThatCannotBeOpenedIsSaid) {
    // Makes the fake system report that the page could not be opened. ShowPrivacy() is checked
    // without a frame in between, so the message has to appear within the call.
    system.opens = false;
    start();
    handler().ShowPrivacy();
    EXPECT_EQ(message().text, "無法開啟隱私權政策頁面，請稍後再試");
    EXPECT_TRUE(messageShown());
}
