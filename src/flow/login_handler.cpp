/*
 * Takes the user from app start to the "hexMain" scene. Start connects the platform callbacks, and
 * from there each Facebook step starts the next: OnInitComplete either invites a press or goes on
 * with the stored profile, while a press runs FbLogin, HandleResult and HandleMeResult in turn.
 * Both routes meet in KestLogin, which builds its form from the preferences, so the profile must
 * be stored before that task starts. Messages run as separate tasks on the same text line, and
 * `greeting_` is shared with the retry message.
 */
#include "flow/login_handler.hpp"

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "engine/frame_callback.hpp"
#include "helpers/connection_banner.hpp"
#include "helpers/scene_parts.hpp"
#include "helpers/timed_text.hpp"
#include "net/cookie.hpp"
#include "net/endpoints.hpp"
#include "net/pref_keys.hpp"
#include "net/record_reader.hpp"
#include "net/requests.hpp"
#include "platform/prefs.hpp"
#include "platform/push.hpp"
#include "platform/system.hpp"

namespace kest::flow {

using engine::Task;

namespace {

constexpr const char* kPleaseSignIn = "請使用Facebook帳號登入";
// Joined straight onto the name, so "Mei" gives "Mei, 歡迎您"; the comma and space belong to this
// text.
constexpr const char* kWelcome = ", 歡迎您";
constexpr const char* kCannotSignIn = "無法登入，請稍後再試";
constexpr const char* kFacebookError = "Facebook登入錯誤";
constexpr const char* kFacebookUnreachable = "無法連上 Facebook，請稍後再按一次登入";
constexpr const char* kNoProfile = "無法取得 Facebook 個人資料，請再按一次登入";
constexpr const char* kServerUnreachable = "無法連上伺服器，自動重試登入中…";
constexpr const char* kPrivacyNotOpened = "無法開啟隱私權政策頁面，請稍後再試";
// Asks for the four fields that HandleMeResult stores; a field added there must be requested here
// too.
constexpr const char* kProfileQuery = "/me?fields=id,name,email,picture";

const char* trueFalse(bool b) { return b ? "True" : "False"; }

}  // namespace

void LoginHandler::Start() {
    auto& services = world().services();
    const auto& settings = world().settings();
    // A domain set by the scene wins over the settings. signInAddress relies on this having run.
    if (domain.empty()) domain = settings.server;

    if (auto* push = services.push) {
        push->startInit(settings.pushAppId);
        // Opened notifications may come at any time of the run, after this scene too.
        engine::Poster post = world().poster();
        // The callback captures the poster and no `this`, and the method it posts is static, so a
        // notification opened after this handler is gone touches no dead object.
        push->handleNotificationOpened([post](const std::string& result) {
            post([result] { HandleNotificationOpened(result); });
        });
        push->endInit();
        push->setInFocusDisplaying(platform::InFocusDisplay::Notification);
    }

    // Called for its effect: it makes sure the banner exists before the first read can fail.
    helpers::ConnectionBanner::Instance(world());
    // The previous scene's navigation controller; "hexMain" brings a fresh one after sign-in.
    if (auto* gm = world().find("GameManager")) world().destroy(*gm);

    // Kept as a reference that each use checks again, since the button or its animator may be
    // absent.
    if (auto* logo = fbLogo.get()) fb_anim = logo->ref<engine::Animator>();

    auto* fb = services.facebook;
    if (!fb) {
        logError("login: no Facebook service; sign-in is not possible");
        return;
    }
    // Set before initialization and any sign-in, so that a device code can be shown as soon as one
    // arrives.
    fb->setPromptHandler(engine::onFrameLoop(*this, &LoginHandler::ShowSignInCode));
    // The service can already be initialized when this scene opens again. The next step is then
    // called directly, so both cases go through the same method.
    if (fb->isInitialized()) {
        OnInitComplete();
    } else {
        // The calls that answer once hold the world's outside work until they have answered.
        fb->init(engine::holdingIo(world(), engine::onFrameLoop(*this, &LoginHandler::OnInitComplete)),
                 engine::onFrameLoop(*this, &LoginHandler::OnHideApp));
        logLine("FB.Init() called with " + settings.facebookAppId);
    }
}

void LoginHandler::OnInitComplete() {
    auto& fb = *world().services().facebook;
    fb_status = "Success - Check log for details";
    const bool loggedIn = fb.isLoggedIn();
    const bool initialized = fb.isInitialized();
    logLine(std::string("OnInitCompleteCalled IsLoggedIn='") + trueFalse(loggedIn) + "' IsInitialized='" +
            trueFalse(initialized) + "'");
    if (initialized && !loggedIn) {
        // Delay 1 shows the line after a second, and 0 as the last argument keeps it there.
        object().start(ShowMessage(kPleaseSignIn, 1, 0));
        if (auto* anim = fb_anim.get()) anim->setBool("fb_login", true);
    } else if (loggedIn) {
        // Signed in before: the stored profile goes to the server as it is.
        greeting_ = world().services().prefs->get(net::prefkey::name) + kWelcome;
        object().start(ShowMessage(greeting_, 1, 0));
        // Needs no button press and no new profile request: the form is filled from what an
        // earlier sign-in stored.
        object().start(KestLogin(signInAddress()));
    }
}

void LoginHandler::OnHideApp(bool isGameShown) {
    fb_status = std::string("Is game shown: ") + trueFalse(isGameShown);
}

void LoginHandler::FbLogin() {
    auto* fb = world().services().facebook;
    if (!fb) return;
    fb->logInWithReadPermissions({"public_profile", "email"},
                                 engine::holdingIo(world(), engine::onFrameLoop(*this, &LoginHandler::HandleResult)));
}

// The checks run in order of precedence: an error wins over a cancellation, and both win over an
// empty result. The raw result is only tested for being non-empty; who signed in comes from the
// profile request that follows.
void LoginHandler::HandleResult(std::optional<platform::FacebookResult> result) {
    if (!result) {
        logLine("Null Response");
        return;
    }
    if (!result->error.empty()) {
        // The layer's error text is a transport's or Graph's own English: the log keeps it.
        logLine("login: Facebook sign-in failed: " + result->error + "; the button waits for another press");
        object().start(ShowMessage(std::string(kFacebookError) + "\n" + kFacebookUnreachable, 0, 0));
        if (auto* anim = fb_anim.get()) anim->setBool("fb_login", true);
        fb_status = "Error - Check log for details";
    } else if (result->cancelled) {
        // A cancelled sign-in is no failure, so the user sees the plain invitation again, at once.
        object().start(ShowMessage(kPleaseSignIn, 0, 0));
        fb_status = "Cancelled - Check log for details";
    } else if (result->rawResult.empty()) {
        logLine("Empty Response");
    } else {
        world().services().facebook->graphGet(
            kProfileQuery, engine::holdingIo(world(), engine::onFrameLoop(*this, &LoginHandler::HandleMeResult)));
        fb_status = "Success - Check log for details";
    }
}

// Handles the profile answer. An absent, empty or unreadable one ends in NoProfile before any
// preference is written, so a failed attempt leaves the earlier stored profile as it was.
void LoginHandler::HandleMeResult(std::optional<platform::FacebookResult> result) {
    if (!result) {
        logLine("Null Response");
        return NoProfile();
    }
    if (result->rawResult.empty()) {
        logLine(result->error.empty() ? "Empty Response" : "Empty Response: " + result->error);
        return NoProfile();
    }
    std::optional<net::fbUserInfo> info;
    try {
        info = net::readRecord<net::fbUserInfo>(result->rawResult);
    } catch (const net::ReadError& e) {
        // Not a frame task: the failure ends this step here instead of the frame.
        logError(std::string("login: profile answer unreadable: ") + e.what() + "; the button waits for another press");
        return NoProfile();
    }
    // Set before KestLogin starts, because its failure message puts the retry line under this
    // greeting.
    greeting_ = info->name + kWelcome;
    object().start(ShowMessage(greeting_, 0, 0));
    auto& prefs = *world().services().prefs;
    // These writes must come before KestLogin, which reads the same keys for its form.
    // OnInitComplete also uses the stored name when the user is still signed in at a later start.
    prefs.set(net::prefkey::fbid, info->id);
    prefs.set(net::prefkey::name, info->name);
    prefs.set(net::prefkey::email, info->email);
    prefs.set(net::prefkey::picture, info->picture.data.url);
    object().start(KestLogin(signInAddress()));
    if (auto* anim = fb_anim.get()) anim->setBool("fb_login", false);
}

void LoginHandler::NoProfile() {
    object().start(ShowMessage(kNoProfile, 0, 0));
    if (auto* anim = fb_anim.get()) anim->setBool("fb_login", true);
}

void LoginHandler::ShowSignInCode(const std::string& address, const std::string& code) {
    // With 0 as the last argument the code stays up while the user types it in elsewhere.
    object().start(ShowMessage("請在 " + address + " 輸入代碼 " + code, 0, 0));
}

// Registers the stored profile with the server and opens the next scene on success. The address is
// taken by value so that the coroutine owns it across its waits.
Task<> LoginHandler::KestLogin(std::string url) {
    logLine("login: " + url);
    auto& prefs = *world().services().prefs;
    // Filled once, before the first try, so each repeated try sends the same profile even if the
    // preferences change meanwhile.
    net::Form form;
    form.add("fb_id", prefs.get(net::prefkey::fbid))
        .add("os_id", "test")
        .add("name", prefs.get(net::prefkey::name))
        .add("email", prefs.get(net::prefkey::email))
        .add("photo", prefs.get(net::prefkey::picture));
    // Named first: g++ 12 destroys lambdas and braced values inside a co_await expression twice.
    std::function<platform::HttpRequest()> build = [this, url, form] {
        platform::HttpRequest request =
            net::buildRequest(domain, net::Endpoint::FbLogin, "", &form, *world().services().prefs);
        request.url = net::escapeAddress(url);  // the caller's address; the table's row for `domain`
        return request;
    };
    // Sent again after the pauses of every read while the server cannot be reached, and the
    // screen says so under the greeting; a 4xx is the server's word and ends it.
    net::ReadOptions options{.errorPrefix = "www error ",
                             .onFailure = [this] {
                                 const std::string line = greeting_.empty() ? kServerUnreachable : greeting_ + "\n" + kServerUnreachable;
                                 // Starts a message only when the line differs or is hidden.
                                 // Without this test each failed try would start another
                                 // overlapping task for the same text.
                                 if (auto* t = msgText.get(); !t || t->text != line || !t->enabled)
                                     object().start(ShowMessage(line, 0, 0));
                             },
                             .peer = net::Peer::ActivitySignIn,
                             .permanent = [](net::Outcome o) {
                                 // These two outcomes count as final: the read ends and the branch
                                 // below invites a new press.
                                 return o == net::Outcome::Refused || o == net::Outcome::SessionExpired;
                             }};
    net::Reply reply = co_await net::Requests::Instance(world()).read(build, std::move(options));
    if (reply.outcome != net::Outcome::Answered) {
        logLine("login: the server turned the sign-in down (" + std::string(net::outcomeName(reply.outcome)) +
                "); the button waits for another press");
        object().start(ShowMessage(kCannotSignIn, 0, 0));
        if (auto* anim = fb_anim.get()) anim->setBool("fb_login", true);
        co_return;
    }
    const platform::HttpResponse& answer = reply.response;
    // Unlike in HandleMeResult, a ReadError is not caught here but leaves the task as an
    // exception.
    auto login = net::readRecord<net::loginJson>(answer.body);
    // An answer that holds no record is raised as the same error type as an unreadable one.
    if (!login) throw net::ReadError("empty sign-in answer");
    if (login->retCode == 0) {
        // Must run before the cookie is read back from the preferences below. Return code 0 alone
        // does not prove that a usable session was stored.
        net::GetSessionId(answer.headers, prefs);
        auto& requests = net::Requests::Instance(world());
        // Two cases fail: no cookie at all, or the one already refused. If "s1" was refused and is
        // still stored after this answer, the empty test alone would let it pass.
        if (const std::string cookie = prefs.get(net::prefkey::cookie); cookie.empty() || requests.isRefused(cookie)) {
            // The board would find no session and send the user back here, which signs in again:
            // a loop. Stop here and let the user try again.
            logError("login: the server accepted the sign-in but sent no session cookie; staying on the login screen");
            object().start(ShowMessage(kCannotSignIn, 0, 0));
            if (auto* anim = fb_anim.get()) anim->setBool("fb_login", true);
            co_return;
        }
        // Cleared only after the test above, which needs to know the refused cookie.
        requests.forgetRefused();
        prefs.set(net::prefkey::retcodeLog, "0");
        // SpeedUp makes the logo rise 2 units a frame, and the wait lets that be seen before the
        // scene is replaced: at 60 frames a second, 1.5 seconds are about 90 frames, or 180 units.
        if (auto* logo = kestLogo.get()) logo->send("SpeedUp");
        co_await engine::seconds(1.5);
        world().loadScene("hexMain");
    } else {
        logLine("login error " + login->response);
        // The inner parentheses make a std::string first; two plain character pointers could not
        // be added.
        object().start(ShowMessage(kCannotSignIn + ("\n" + login->response), 0, 0));
    }
}

// Owns its text by value, so callers may pass temporaries although the line appears later.
Task<> LoginHandler::ShowMessage(std::string message, float delay, float last) {
    co_await helpers::showTimedText(msgText, std::move(message), delay, last);
}

void LoginHandler::ShowPrivacy() {
    // Hidden again after 4 seconds, unlike the sign-in messages, which stay.
    if (!world().services().system->openUrl(world().settings().privacyUrl)) object().start(ShowMessage(kPrivacyNotOpened, 0, 4));
}

void LoginHandler::HandleNotificationOpened(const std::string& result) { logLine("OS result:" + result); }

// Joins the two parts with no separator of its own, so the domain and the path must supply exactly
// one slash between them.
std::string LoginHandler::signInAddress() const {
    return domain + std::string(net::endpointRow(net::Endpoint::FbLogin).path);
}

const engine::MessageTable* LoginHandler::messages() const {
    using engine::handler;
    // Built at the first call and shared by all instances; being static, it stays valid after the
    // pointer is returned. A method without a row here cannot be reached by name.
    static const auto table = engine::MessageTable::of<LoginHandler>({
        {"FbLogin", handler(&LoginHandler::FbLogin)},
        {"ShowPrivacy", handler(&LoginHandler::ShowPrivacy)},
    });
    return &table;
}

}  // namespace kest::flow
