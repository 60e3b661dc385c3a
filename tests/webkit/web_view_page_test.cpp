// The web view keeper on the real WebKitGTK view, under the X server the test script starts
// (DISPLAY=:97): what a page sends, what a refused address and a missing page report.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "backends/gtk/gtk_loop.hpp"
#include "backends/temp_folder.hpp"
#include "backends/webkit/webkit_view.hpp"
#include "flow/game_manager.hpp"
#include "keeper/web_view_object.hpp"
#include "scenes/scenes.hpp"
#include "support/closed_port.hpp"
#include "support/fake_platform.hpp"
#include "support/gtk_leaks.hpp"
#include "support/log_capture.hpp"
#include "support/loopback_server.hpp"

using namespace kest;
using namespace std::chrono_literals;

namespace {

// The members are built in the order they are declared: the world's initialiser calls
// servicesWithView(), which stores the address of `view`, so `view` has to stand above `world`.
// They are destroyed in reverse, so the world goes before the view it points at. Each test then
// writes a page or starts a server, calls open() and runs frames until the log shows what it waits
// for.
class WebKitPage : public ::testing::Test, protected kest::testing::FakePlatform {
protected:
    kest::testing::TempFolder root;
    backends::WebKitView view;
    kest::testing::LogCapture log;
    engine::World world{servicesWithView(), settings()};

    engine::Services servicesWithView() {
        auto s = services();
        s.webView = &view;
        return s;
    }

    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // A fatal check in SetUp() keeps the test body from running, so a machine without a
        // display reports a failure and not a skip.
        ASSERT_TRUE(display && *display) << "no X display: run scripts/services start and set DISPLAY=:97";
        ASSERT_TRUE(backends::gtk::start()) << "GTK cannot start on " << display;
        system.shipped = root.path() / "shipped";
        system.writable = root.path() / "data";
        std::filesystem::create_directories(system.shipped);
        prefs.values["COOKIE"] = "laravel_session=abc";
        scenes::registerScenes(world);
        flow::GameManager::Instance(world);
        world.step(1.f / 60);
    }

    // Puts fresh activity and mission records in the game manager, so nothing from an earlier
    // open() is carried over, then loads the scene that reads them. `url` may be a bare file name
    // of the shipped folder or a full http address; the tests use both.
    void open(const std::string& url) {
        auto& gm = flow::GameManager::Instance(world);
        gm.actInfo = net::activity{};
        gm.msnInfo = net::mission{};
        gm.msnInfo->msn_content = url;
        world.loadSceneNow("WebView");
    }
    // Runs frames with GTK's main context until `done` holds or `limit` has passed.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            backends::gtk::iterate();
            // The world is told that 1/60 s has passed whatever the real time was, so `limit` is
            // wall-clock time and does not count simulated frames.
            world.step(1.f / 60);
            // Asked only after a frame has run, so a line logged by this very step already counts.
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    bool runUntilLogged(const std::string& prefix) {
        return runUntil([&] { return log.hasPrefix(prefix); }, 30s);
    }
    void runFor(std::chrono::milliseconds time) {
        // The condition never holds, so the frames run for the whole time and the false result
        // means nothing.
        runUntil([] { return false; }, time);
    }
};

// The space in the file name is there to check the escaping: the loaded address must hold %20. The
// page is written to the shipped folder, yet the expected address lies in the writable one.
TEST_F(WebKitPage, AShippedPageSendsAMessageAndTheUserAgentComesBackAfterTheLoad) {
    std::ofstream(system.shipped / "hello page.html")
        << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p>hi</p><script>"
           "window.webkit.messageHandlers.kest.postMessage('你好 from the page');</script></body></html>";
    open("hello page.html");
    // Waits for the user agent line; the checks below do not wait, so the page's message and the
    // loaded report must be logged by then.
    ASSERT_TRUE(runUntilLogged("CallFromJS[ua=")) << log.all();
    EXPECT_TRUE(log.has("CallFromJS[你好 from the page]")) << log.all();
    EXPECT_TRUE(log.has("CallOnLoaded[file://" + (system.writable / "hello%20page.html").string() + "]")) << log.all();
    EXPECT_TRUE(log.hasPrefix("CallFromJS[ua=Mozilla/")) << log.all();
}

TEST_F(WebKitPage, ARefusedAddressIsALoadErrorWithoutLoadedOrUserAgent) {
    open("http://127.0.0.1:" + std::to_string(kest::testing::closedLoopbackPort()) + "/page.html");
    ASSERT_TRUE(runUntilLogged("CallOnError[")) << log.all();
    // Lines that must not come can only be ruled out by giving them time to come late.
    runFor(500ms);
    EXPECT_FALSE(log.hasPrefix("CallOnLoaded[")) << log.all();
    EXPECT_FALSE(log.hasPrefix("CallFromJS[ua=")) << log.all();
}

// The server answers with status 404 and a body. To the view that is a page which arrived, so the
// loaded and user agent reports are expected and no error.
TEST_F(WebKitPage, AMissingPageOfTheServerIsStillALoadedPage) {
    kest::testing::LoopbackServer server;
    server.routes().Get("/gone.html", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_header("Connection", "close");  // the server's stop need not wait for WebKit's keep-alive
        res.set_content("<html><body>not here</body></html>", "text/html");
    });
    server.start();
    open(server.address("/gone.html"));
    ASSERT_TRUE(runUntilLogged("CallFromJS[ua=")) << log.all();
    EXPECT_TRUE(log.has("CallOnLoaded[" + server.address("/gone.html") + "]")) << log.all();
    EXPECT_FALSE(log.hasPrefix("CallOnError[")) << log.all();
}

TEST_F(WebKitPage, APageFloodingMessagesGetsAFewHandledAFrameAndAnOversizedOneIsDroppedInTheView) {
    std::ofstream(system.shipped / "flood.html")
        << "<!DOCTYPE html><html><body><script>const k = window.webkit.messageHandlers.kest;"
           "for (let i = 0; i < 100000; ++i) k.postMessage('m' + i);"
           "k.postMessage('x'.repeat(2 * 1024 * 1024));</script></body></html>";
    open("flood.html");
    // The default limits, which the test takes to be the ones the keeper works with.
    const keeper::PageMessageLimits limits;
    // Counts the page messages handled so far, the user agent line among them, by reading the
    // whole log again.
    auto handled = [&] {
        std::size_t n = 0;
        for (const auto& line : log.lines()) n += line.starts_with("CallFromJS[");
        return n;
    };
    std::size_t before = 0, frames = 0, quietFrames = 0;
    auto end = std::chrono::steady_clock::now() + 60s;
    // Ends after 30 quiet frames in a row, or after 60 s when the flood does not settle.
    while (std::chrono::steady_clock::now() < end && quietFrames < 30) {
        backends::gtk::iterate();
        world.step(1.f / 60);
        ++frames;
        const std::size_t now = handled();
        ASSERT_LE(now - before, limits.perFrame) << "frame " << frames;
        ASSERT_LE(world.find("WebViewObject")->get<keeper::WebViewObject>()->waiting(), limits.queued);
        // A frame counts as quiet only once the oversized message has been dropped. The page posts
        // that one last, so before its drop a frame without messages may just be a gap in the
        // flood.
        quietFrames = now == before && log.hasPrefix("webkit: dropped a page message") ? quietFrames + 1 : 0;
        before = now;
    }
    // 2 * 1024 * 1024 is 2097152. The failure text is cut to 2000 characters because the log holds
    // thousands of lines here.
    EXPECT_TRUE(log.hasPrefix("webkit: dropped a page message of 2097152 characters")) << log.all().substr(0, 2000);
    EXPECT_TRUE(log.has("CallFromJS[m0]"));
    std::size_t reports = 0;
    for (const auto& line : log.errors()) reports += line.starts_with("WebViewObject: dropped page messages");
    EXPECT_GE(reports, 1u) << "100000 messages cannot all have waited";
    // Allows about one report per simulated second: 150 frames give 150 / 60 + 1 = 3 at most.
    EXPECT_LE(reports, frames / 60 + 1);
}

}  // namespace
