// The Graph layer over the real HTTP backend against a Graph stand-in on the loopback address.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "backends/curl/curl_http.hpp"
#include "backends/facebook/graph_facebook.hpp"
#include "support/fake_prefs.hpp"
#include "support/loopback_server.hpp"
#include "temp_folder.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace std::chrono_literals;
using kest::backends::GraphFacebook;
using kest::platform::FacebookResult;

// The longest wait for an answer, not a delay: a test goes on as soon as the result is there.
constexpr auto kPatience = 5s;
// Unusual texts, so that a search of the whole log for either of them cannot hit something else by
// chance.
constexpr const char* kToken = "tok-secret-7f3a";
constexpr const char* kDeviceCode = "dev-code-91b2";

// A Graph stand-in: device login confirmed after `pendingPolls` polls, a profile for the token.
class GraphStub {
public:
    // Copies of what the tests compare, since the request itself belongs to the server and ends
    // with its handler.
    struct Seen {
        std::string path, body, authorization;
    };

    // The server's handlers read this and the next three fields without the lock, so a test sets
    // them before it starts a request.
    int pendingPolls = 2;
    int expiresIn = 420;
    // Both error texts hold the members of the error object without braces; graphError adds those.
    std::string pollError;  // answered instead of pending or the token, when set
    std::string photoError;  // answered to a complete photo upload, when set

    GraphStub() {
        auto& routes = serving_.routes();
        // The interval of 0 lets the client poll without a pause, which keeps the login tests
        // short. The lifetime comes from expiresIn, and 0 there means a code that has run out
        // already.
        routes.Post("/graph/v2.0/device/login", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content(R"({"code":")" + std::string(kDeviceCode) +
                                R"(","user_code":"AB12CD34","verification_uri":"https://fb.test/device","expires_in":)" +
                                std::to_string(expiresIn) + R"(,"interval":0})",
                            "application/json");
        });
        routes.Post("/graph/v2.0/device/login_status", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            // Comes before the counting, so a set error answers every poll, however many are meant
            // to be pending.
            if (!pollError.empty()) return graphError(res, pollError);
            // Compares the count before this poll: with pendingPolls at 2, the counts 0 and 1 are
            // pending and the third poll gets the token.
            if (polls_++ < pendingPolls)
                return graphError(res, R"("message":"pending","code":31,"error_subcode":1349174)");
            res.set_content(R"({"access_token":")" + std::string(kToken) + R"(","expires_in":5183944})",
                            "application/json");
        });
        routes.Get("/graph/me", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            // The token is accepted in the header only. The request has been noted by now, so a
            // refused one counts as seen too.
            if (req.get_header_value("Authorization") != std::string("Bearer ") + kToken)
                return graphError(res, R"("message":"Invalid OAuth access token.","code":190)");
            res.set_content(R"({"id":"1000123","name":"陳小明"})", "application/json");
        });
        routes.Post("/graph/me/photos", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            // All four parts must arrive as given. This is checked before photoError, so the cases
            // that end in an error also prove that the whole upload was sent.
            bool complete = req.get_file_value("source").content == "JPEGBYTES" &&
                            req.get_file_value("name").content == "photo" &&
                            req.get_file_value("caption").content == "#Tovaro" &&
                            req.get_file_value("description").content == "音樂會打卡";
            if (!complete) return graphError(res, R"("message":"incomplete upload","code":100)");
            if (!photoError.empty()) return graphError(res, photoError);
            res.set_content(R"({"id":"1","post_id":"1000123_1"})", "application/json");
        });
        // Last in the constructor, because handlers can run on the server's threads from here on
        // and need all routes in place.
        serving_.start();
    }

    std::string base() const { return serving_.address("/graph/"); }
    // Returns a copy made under the lock, so a test can walk through it while more requests come
    // in.
    std::vector<Seen> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    // The path is matched whole and without its query: /graph/me counts a request with
    // ?fields=..., but not /graph/me/photos.
    int countSeen(const std::string& path) const {
        int n = 0;
        for (auto& s : seen()) n += s.path == path;
        return n;
    }

private:
    // Runs on the server's threads while the test may be reading, hence the lock.
    void note(const httplib::Request& req) {
        std::lock_guard lock(mutex_);
        seen_.push_back({req.path, req.body, req.get_header_value("Authorization")});
    }
    static void graphError(httplib::Response& res, const std::string& members) {
        res.status = 400;
        res.set_content(R"({"error":{)" + members + "}}", "application/json");
    }

    // Atomic, because polls can be handled on different server threads.
    std::atomic<int> polls_{0};
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
    kest::testing::LoopbackServer serving_;  // last: it stops before what its handlers use goes
};

// The frame loop of these tests: posted work waits until the test runs it.
class FrameLoopQueue {
public:
    // The function keeps a pointer to this queue, so the queue has to outlive the layer it is
    // given to. It may be called from any thread.
    GraphFacebook::FrameLoop poster() {
        return [this](std::function<void()> work) {
            std::lock_guard lock(mutex_);
            work_.push_back(std::move(work));
        };
    }
    // Takes the waiting work out under the lock and runs it without, so work that posts again does
    // not deadlock. What it posts waits for the next call.
    void runPosted() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(work_);
        }
        for (auto& w : batch) w();
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> work_;
};

class GraphFacebookTest : public ::testing::Test {
protected:
    // The layer is built on these members and is a local of each test, so it is gone before any of
    // them.
    GraphStub stub;
    kest::backends::CurlHttp http;
    kest::testing::FakePrefs prefs;
    FrameLoopQueue frameLoop;
    kest::testing::LogCapture log;

    // A test that starts with a stored token writes it to prefs before calling this.
    std::unique_ptr<GraphFacebook> make() {
        return std::make_unique<GraphFacebook>(http, GraphFacebook::Options{stub.base(), "app-1", "client-9"}, prefs,
                                               frameLoop.poster());
    }

    // Runs `call` with a callback and waits for its one result.
    static std::optional<FacebookResult> awaitResult(const std::function<void(kest::platform::FacebookCallback)>& call) {
        // Shared with the callback, so an answer that comes after the wait has ended still finds
        // its promise. A std::function must also be copyable, which a bare promise is not. A
        // second answer would make set_value throw.
        auto promise = std::make_shared<std::promise<std::optional<FacebookResult>>>();
        auto future = promise->get_future();
        call([promise](std::optional<FacebookResult> r) { promise->set_value(std::move(r)); });
        // A missing answer becomes a result with a text of its own, so the test goes on to its
        // checks and does not hang.
        if (future.wait_for(kPatience) != std::future_status::ready) return FacebookResult{"(no answer in time)"};
        return future.get();
    }
    static std::optional<FacebookResult> logIn(GraphFacebook& fb) {
        return awaitResult([&](auto done) { fb.logInWithReadPermissions({"public_profile", "email"}, done); });
    }
};

}  // namespace

TEST_F(GraphFacebookTest, DeviceLoginShowsTheCodePollsUntilConfirmedAndKeepsTheToken) {
    auto fb = make();
    // A promise, since the prompt may come on another thread. It can be set once only, so the
    // login may show its code just one time.
    std::promise<std::pair<std::string, std::string>> prompted;
    fb->setPromptHandler([&](const std::string& address, const std::string& code) { prompted.set_value({address, code}); });
    EXPECT_FALSE(fb->isLoggedIn());

    auto result = logIn(*fb);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, "");
    EXPECT_FALSE(result->cancelled);
    // The stub's token answer names no permissions, so this text is built from those that were
    // asked for, in their order.
    EXPECT_EQ(result->rawResult, R"({"granted_permissions":"public_profile,email"})");
    EXPECT_EQ(prompted.get_future().get(), std::make_pair(std::string("https://fb.test/device"), std::string("AB12CD34")));
    EXPECT_TRUE(fb->isLoggedIn());

    auto seen = stub.seen();
    // With two pending polls the third one brings the token, and the start of the login comes
    // before them.
    ASSERT_EQ(seen.size(), 4u) << "one start and three polls";
    // %7c is the | between the app's id and its client token, and %2c the comma between the
    // permissions.
    EXPECT_EQ(seen[0].body, "access_token=app-1%7cclient-9&scope=public_profile%2cemail");
    EXPECT_EQ(seen[3].body, std::string("access_token=app-1%7cclient-9&code=") + kDeviceCode);

    EXPECT_EQ(prefs.get("fbToken"), "") << "the store is written on the frame loop only";
    // Up to here the token is held in memory only, though isLoggedIn already says true.
    frameLoop.runPosted();
    EXPECT_EQ(prefs.get("fbToken"), kToken);
    // The token and the device code are credentials, so neither may turn up anywhere in the log.
    EXPECT_EQ(log.all().find(kToken), std::string::npos);
    EXPECT_EQ(log.all().find(kDeviceCode), std::string::npos);
}

TEST_F(GraphFacebookTest, StoredTokenSignsInAcrossRunsAndGoesAsBearer) {
    prefs.values["fbToken"] = kToken;
    auto fb = make();
    EXPECT_TRUE(fb->isLoggedIn());
    // The leading slash must not be doubled, as the base address already ends in one. The next
    // test leaves it out and reaches the same route.
    auto result = awaitResult([&](auto done) { fb->graphGet("/me?fields=id,name,email,picture", done); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, "");
    EXPECT_EQ(result->rawResult, R"({"id":"1000123","name":"陳小明"})");
    ASSERT_EQ(stub.seen().size(), 1u);
    EXPECT_EQ(stub.seen()[0].authorization, std::string("Bearer ") + kToken);
}

TEST_F(GraphFacebookTest, GraphErrorsComeBackAsTheirMessage) {
    // Any token but kToken is turned down by the stub with status 400 and an error object.
    prefs.values["fbToken"] = "stale";
    auto fb = make();
    auto result = awaitResult([&](auto done) { fb->graphGet("me?fields=id", done); });
    ASSERT_TRUE(result);
    // The message alone comes back, and the raw answer stays empty although the server did send a
    // body.
    EXPECT_EQ(result->error, "Invalid OAuth access token.");
    EXPECT_EQ(result->rawResult, "");
}

TEST_F(GraphFacebookTest, LogOutForgetsTheTokenInMemoryAndInTheStore) {
    prefs.values["fbToken"] = kToken;
    auto fb = make();
    // Takes effect in memory at once, while the store changes only when the frame loop runs the
    // posted work.
    fb->logOut();
    EXPECT_FALSE(fb->isLoggedIn());
    frameLoop.runPosted();
    EXPECT_EQ(prefs.get("fbToken"), "");
    auto result = awaitResult([&](auto done) { fb->graphGet("me", done); });
    // Without a token the call still answers, with an error, and the count below shows that
    // nothing was sent for it.
    EXPECT_NE(result->error, "");
    EXPECT_EQ(stub.countSeen("/graph/me"), 0);
}

TEST_F(GraphFacebookTest, InitCompletesAtOnce) {
    auto fb = make();
    EXPECT_FALSE(fb->isInitialized());
    bool completed = false;
    // The state is read inside the callback: the layer must call itself initialized before it
    // reports completion, and do both within this call.
    fb->init([&] { completed = fb->isInitialized(); }, nullptr);
    EXPECT_TRUE(completed);
}

namespace {

// One way for a login to end without a token, with the number of polls the stub should have seen
// by then.
struct LoginEnd {
    const char* name;
    const char* pollError;  // the stub's answer to every poll; empty: pending, then the token
    int expiresIn;
    bool cancelled;
    const char* error;
    int polls;
};
// GoogleTest finds this by the type's namespace and prints the name of the case; otherwise it
// would show the raw bytes of the struct.
void PrintTo(const LoginEnd& c, std::ostream* os) { *os << c.name; }

}  // namespace

class DeviceLoginEnds : public GraphFacebookTest, public ::testing::WithParamInterface<LoginEnd> {};

TEST_P(DeviceLoginEnds, WithoutAToken) {
    const auto& c = GetParam();
    // The stub has to be set up before the login starts, since its handlers read these fields on
    // their own threads.
    stub.pollError = c.pollError;
    stub.expiresIn = c.expiresIn;
    auto fb = make();
    auto result = logIn(*fb);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->cancelled, c.cancelled);
    EXPECT_EQ(result->error, c.error);
    EXPECT_FALSE(fb->isLoggedIn());
    // An error other than pending ends the login after a single poll. A code with no lifetime left
    // is not polled for at all.
    EXPECT_EQ(stub.countSeen("/graph/v2.0/device/login_status"), c.polls);
}

// "expiredAtFacebook" has the same code 31 as the stub's pending answer; the subcode, 1349152
// against 1349174, tells them apart. An expired code counts as cancelled with no error text, a
// refusal as an error. The names become parts of test names, so they hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Graph, DeviceLoginEnds,
    ::testing::Values(LoginEnd{"refused", R"("message":"Invalid parameter: code","code":100)", 420, false,
                               "Invalid parameter: code", 1},
                      LoginEnd{"expiredAtFacebook", R"("message":"expired","code":31,"error_subcode":1349152)", 420,
                               true, "", 1},
                      LoginEnd{"expiredHere", "", 0, true, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GraphFacebookTest, ANewerSignInCancelsTheOneUnderWay) {
    // Enough pending polls that the first login cannot end by itself; only the second one can end
    // it.
    stub.pendingPolls = 1'000'000;
    auto fb = make();
    auto first = std::make_shared<std::promise<std::optional<FacebookResult>>>();
    fb->logInWithReadPermissions({"public_profile"}, [first](auto r) { first->set_value(std::move(r)); });
    // This login is still polling when the test ends, so the layer also has to stop cleanly with
    // one under way.
    fb->logInWithReadPermissions({"public_profile"}, [](auto) {});
    auto future = first->get_future();
    ASSERT_EQ(future.wait_for(kPatience), std::future_status::ready);
    // The replaced login does get its answer, marked as cancelled, so no caller is left waiting.
    EXPECT_TRUE(future.get()->cancelled);
}

TEST_F(GraphFacebookTest, EndingTheLayerMidLoginCallsNothingBack) {
    stub.pendingPolls = 1'000'000;
    // Outside the block, so that it still exists if a callback should come after the layer is
    // gone. Atomic, as that call could be on another thread.
    std::atomic<int> answers{0};
    {
        auto fb = make();
        fb->logInWithReadPermissions({"public_profile"}, [&](auto) { ++answers; });
        std::this_thread::sleep_for(50ms);  // polling is under way
    }
    // Gives a late callback time to show itself before the count is read.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(answers, 0);
}

namespace {

// One answer of the stub to a complete upload, and the result the share should make of it.
struct ShareEnd {
    const char* name;
    std::string graphError;  // empty: the stand-in accepts
    std::string error;
    bool cancelled;
    std::string postId;
};
void PrintTo(const ShareEnd& c, std::ostream* os) { *os << c.name; }

}  // namespace

// Takes its server, store and frame loop from GraphFacebookTest and only adds the parameter.
class FeedShareEnds : public GraphFacebookTest, public ::testing::WithParamInterface<ShareEnd> {};

TEST_P(FeedShareEnds, UploadTheLocalPhotoWithItsTexts) {
    prefs.values["fbToken"] = kToken;
    kest::testing::TempFolder folder;
    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before the upload reads them. The file name has a space on purpose.
    std::ofstream(folder.path() / "my photo.jpg", std::ios::binary) << "JPEGBYTES";
    stub.photoError = GetParam().graphError;
    auto fb = make();
    // The space is written as %20 here, so the layer has to decode the address before it opens the
    // file.
    std::string address = "file://" + folder.path().string() + "/my%20photo.jpg";
    // The three texts in the middle are the ones the stub expects as name, caption and
    // description.
    kest::platform::FeedShare share{"", address, "photo", "#Tovaro", "音樂會打卡", address, ""};
    auto result = awaitResult([&](auto done) { fb->feedShare(share, done); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, GetParam().error);
    EXPECT_EQ(result->cancelled, GetParam().cancelled);
    EXPECT_EQ(result->postId, GetParam().postId);
    // The raw answer is compared only for the accepted upload, the one case with a post id.
    if (!GetParam().postId.empty()) {
        EXPECT_EQ(result->rawResult, R"({"id":"1","post_id":"1000123_1"})");
    }
}

// Code 4201 becomes a cancelled share with no error text, while code 200 keeps its message and is
// not cancelled.
INSTANTIATE_TEST_SUITE_P(
    Graph, FeedShareEnds,
    ::testing::Values(ShareEnd{"accepted", "", "", false, "1000123_1"},
                      ShareEnd{"dialogClosed", R"("message":"User canceled the Dialog flow","code":4201)", "", true, ""},
                      ShareEnd{"notPermitted", R"("message":"(#200) Permissions error","code":200)",
                               "(#200) Permissions error", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GraphFacebookTest, AShareOfAnythingButAReadableLocalPhotoSendsNothing) {
    prefs.values["fbToken"] = kToken;
    auto fb = make();
    // One address is not a local file, and the other is local but names a file that does not
    // exist.
    for (std::string picture : {"https://example.com/a.jpg", "file:///no/such/photo.jpg"}) {
        kest::platform::FeedShare share{"", picture, "photo", "#Tovaro", "x", picture, ""};
        auto result = awaitResult([&](auto done) { fb->feedShare(share, done); });
        ASSERT_TRUE(result);
        EXPECT_NE(result->error, "") << picture;
    }
    // Counted after both shares: each was turned down before any upload left, not by an answer of
    // the stub.
    EXPECT_EQ(stub.countSeen("/graph/me/photos"), 0);
}
