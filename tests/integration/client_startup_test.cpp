// The kest program against a small local server: start-up with a stored session cookie, and
// a failing server that the client keeps asking, more and more slowly.
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

#include "child_process.hpp"
#include "support/loopback_server.hpp"

using kest::testing::runChild;
using kest::testing::ScratchDir;

namespace {

// Runs the kest program as a child process against an HTTP server inside the test, which records
// the path, cookie and arrival time of each request. The handler adds records under a mutex, and
// the tests examine a copy once the child has ended. Each test first stores a cookie through a
// separate run of the program, so its runs must share one scratch folder.
struct Seen {
    std::string path;
    std::string cookie;
    double at;
};

class LocalServer {
public:
    // With 0 the server answers normally; another value becomes the status of every answer to a
    // GET.
    explicit LocalServer(int failWithStatus = 0) {
        auto started = std::chrono::steady_clock::now();
        server_.routes().set_logger([](const httplib::Request&, const httplib::Response&) {});
        server_.routes().Get(".*", [this, failWithStatus, started](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                // Time is counted in seconds on the steady clock from the server's construction,
                // so only differences between records matter.
                seen_.push_back({req.path, req.get_header_value("COOKIE"),
                                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()});
            }
            if (failWithStatus) {
                res.status = failWithStatus;
                res.set_content(R"({"retCode":1,"response":"down"})", "application/json");
            } else if (req.path == "/api/app/v1/checkAppVersion") {
                // The version answer carries an object in data, while the other paths get an empty
                // list.
                res.set_content(R"({"retCode":0,"response":"","data":{"version":"1.0","force_update":0}})", "application/json");
            } else {
                res.set_content(R"({"retCode":0,"response":"","data":[]})", "application/json");
            }
        });
        server_.start();
    }
    std::string base() const { return server_.address(); }
    // Returns a copy made under the lock, because a handler may still be adding records.
    std::vector<Seen> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    std::mutex mutex_;
    std::vector<Seen> seen_;
    kest::testing::LoopbackServer server_;  // last: it stops before what its handlers use goes
};

// Keeps the program's settings and data inside the scratch folder: runs given the same folder see
// each other's stored values, and the user's own stay untouched.
std::map<std::string, std::string> isolated(const ScratchDir& dir) {
    return {{"XDG_CONFIG_HOME", (dir.path() / "config").string()}, {"KEST_DATA_DIR", (dir.path() / "data").string()}};
}

}  // namespace

TEST(ClientStartUp, WithAStoredCookieAsksTheVersionThenTheActivities) {
    ScratchDir dir;
    LocalServer server;
    auto stored = runChild(KEST_BIN, {"prefs", "set", "COOKIE", "laravel_session=abc123"}, isolated(dir), 30);
    ASSERT_EQ(stored.exitCode, 0) << stored.output;
    auto listed = runChild(KEST_BIN, {"prefs", "list"}, isolated(dir), 30);
    EXPECT_EQ(listed.output.find("abc123"), std::string::npos) << "the cookie is shown in the clear";

    auto run = runChild(KEST_BIN, {"--headless", "--server", server.base(), "--run-for", "3"}, isolated(dir), 60);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    auto seen = server.seen();
    // Stops the test here if fewer than two requests came, since the lines below index both.
    ASSERT_GE(seen.size(), 2u) << run.output;
    EXPECT_EQ(seen[0].path, "/api/app/v1/checkAppVersion");
    EXPECT_EQ(seen[0].cookie, "laravel_session=abc123");
    EXPECT_EQ(seen[1].path, "/api/app/v1/getActList");
    EXPECT_EQ(seen[1].cookie, "laravel_session=abc123");
    EXPECT_NE(run.output.find("GM begin"), std::string::npos);
    EXPECT_EQ(run.output.find("abc123"), std::string::npos) << "the cookie reached the log";
}

TEST(ClientStartUp, AFailingServerIsAskedAgainWithGrowingPauses) {
    ScratchDir dir;
    LocalServer server(500);
    ASSERT_EQ(runChild(KEST_BIN, {"prefs", "set", "COOKIE", "laravel_session=x"}, isolated(dir), 30).exitCode, 0);
    auto run = runChild(KEST_BIN, {"--headless", "--server", server.base(), "--run-for", "4"}, isolated(dir), 60);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    auto seen = server.seen();
    ASSERT_GE(seen.size(), 4u);
    EXPECT_LE(seen.size(), 8u) << "re-sent without pausing";
    // Each pause must be longer than 0.9 times the one before, which allows for jitter. After a
    // pause of 1.0 s, one of 0.95 s passes and one of 0.85 s fails. It starts at 2 because two
    // pauses need three requests.
    for (std::size_t i = 2; i < seen.size(); ++i) EXPECT_GT(seen[i].at - seen[i - 1].at, 0.9 * (seen[i - 1].at - seen[i - 2].at));
    EXPECT_NE(run.output.find("GM: www error 500 Internal Server Error"), std::string::npos);
}
