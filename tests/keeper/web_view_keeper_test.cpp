// The web view keeper with a fake web view over real shipped and data folders: what it loads,
// what it copies, where a path from the server may not lead, and the header and margins.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "backends/temp_folder.hpp"
#include "engine/elements.hpp"
#include "keeper/web_view_object.hpp"
#include "flow/game_manager.hpp"
#include "scenes/scenes.hpp"
#include "support/fake_devices.hpp"
#include "support/fake_platform.hpp"
#include "support/log_capture.hpp"

using namespace kest;
namespace fs = std::filesystem;

namespace {

using Folder = kest::testing::TempFolder;

// Creates the parent folders, so a test can name a nested path straight away. The stream is a
// temporary and closes at the end of the statement, so the text is on disk before a page is
// opened. Binary mode keeps the bytes unchanged.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A missing file reads as an empty string, so comparing with a text that is not empty also proves
// that the file exists.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test puts files into the shipped folder, calls open with a mission address, and then checks
// what the fake view was told to load, what arrived in the data folder and what the log says. root
// comes first among the members because both paths are derived from it, and it is destroyed last.
// view stands above world for the same reason: the world holds a pointer to it.
class WebViewKeeper : public ::testing::Test, protected kest::testing::FakePlatform {
protected:
    Folder root;
    fs::path shipped = root.path() / "shipped", data = root.path() / "data";
    kest::testing::FakeWebView view;
    kest::testing::LogCapture log;
    engine::World world{servicesWithView(), settings()};

    engine::Services servicesWithView() {
        auto s = services();
        s.webView = &view;
        return s;
    }

    // The two folders are set after the world is built and before any page is opened, so the
    // keeper has to take them from system when it needs them.
    WebViewKeeper() {
        fs::create_directories(shipped);
        fs::create_directories(data);
        system.shipped = shipped;
        system.writable = data;
        prefs.values["COOKIE"] = "laravel_session=abc";
        scenes::registerScenes(world);
        flow::GameManager::Instance(world);
        world.step(1.f / 60);
    }

    // Replaces the whole activity and mission and loads the scene again, so a test may call it
    // several times. view.loaded is not emptied in between and grows over those calls.
    void open(const std::string& url, const std::string& actName = "城市探索", const std::string& msnName = "活動網頁") {
        auto& gm = flow::GameManager::Instance(world);
        gm.actInfo = net::activity{};
        gm.actInfo->act_name = actName;
        gm.msnInfo = net::mission{};
        gm.msnInfo->msn_name = msnName;
        gm.msnInfo->msn_content = url;
        world.loadSceneNow("WebView");
        world.stepFrames(2);
    }
    std::string shown(const char* name) { return world.find(name)->get<engine::Text>()->text; }
    bool pageMessageShown() { return world.find("PageMessage")->activeSelf(); }
};

TEST_F(WebViewKeeper, AWebAddressLoadsWithItsSpacesEscapedAndCopiesNothing) {
    open("http://127.0.0.1:9/pages/a b c.html");
    EXPECT_TRUE(view.opened);
    EXPECT_TRUE(view.visible);
    EXPECT_FALSE(view.options.transparent);
    EXPECT_EQ(view.options.userAgent, "");
    EXPECT_EQ(view.loaded, std::vector<std::string>{"http://127.0.0.1:9/pages/a%20b%20c.html"});
    // An address on the web has no shipped files behind it, so the data folder must stay without a
    // single entry.
    EXPECT_TRUE(fs::is_empty(data));
}

// An .html page brings along the .jpg and .js of the same name. The older copy in the data folder
// must be overwritten, or an updated app would keep showing the old page. The files keep the space
// in their names; only the address has %20.
TEST_F(WebViewKeeper, AShippedPageIsCopiedWithItsPictureAndScriptAndLoadedFromTheCopy) {
    write(shipped / "a/b c.jpg", "JPG");
    write(shipped / "a/b c.js", "JS");
    write(shipped / "a/b c.html", "HTML");
    write(data / "a/b c.html", "an older copy");
    open("a/b c.html");
    EXPECT_EQ(read(data / "a/b c.jpg"), "JPG");
    EXPECT_EQ(read(data / "a/b c.js"), "JS");
    EXPECT_EQ(read(data / "a/b c.html"), "HTML");
    EXPECT_EQ(view.loaded, std::vector<std::string>{"file://" + (data / "a/b%20c.html").string()});
}

// Without .html in the name there are no siblings to look for: the one file is copied and loaded
// under its own name.
TEST_F(WebViewKeeper, APathWithoutHtmlCopiesTheOneFileAndLoadsIt) {
    write(shipped / "page", "P");
    open("page");
    EXPECT_EQ(read(data / "page"), "P");
    EXPECT_EQ(view.loaded, std::vector<std::string>{"file://" + (data / "page").string()});
}

TEST_F(WebViewKeeper, MissingSiblingsAreSkippedButAMissingPageIsShownAsAMessage) {
    write(shipped / "only.html", "HTML");
    open("only.html");
    EXPECT_EQ(view.loaded.size(), 1u);
    EXPECT_FALSE(pageMessageShown());

    open("absent.html");
    // Still the one load from the first page, so the absent page added none.
    EXPECT_EQ(view.loaded.size(), 1u);
    EXPECT_TRUE(pageMessageShown());
    EXPECT_FALSE(view.visible);
    EXPECT_FALSE(log.errors().empty());
}

struct Refusal {
    const char* name;
    const char* url;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class EachRefusedPath : public WebViewKeeper, public ::testing::WithParamInterface<Refusal> {};

TEST_P(EachRefusedPath, ReadsAndWritesNothingAndSaysSo) {
    Folder outside;
    write(outside.path() / "x.html", "SECRET");
    write(outside.path() / "x.jpg", "SECRET");
    // The link lies inside the shipped folder and its target outside, so "out/x.html" looks
    // harmless as text. Only resolving the path shows where it leads.
    fs::create_directory_symlink(outside.path(), shipped / "out");
    write(shipped / "a/b.html", "inside");
    std::string url = GetParam().url;
    // The temporary folder's name is known only at run time, so the absolute case is replaced by
    // the full path of a file that exists. A refusal can then not be explained by a missing file.
    // "../x.html" starts with a dot and stays as it is.
    if (url.starts_with("/")) url = (outside.path() / "x.html").string();
    open(url);
    EXPECT_TRUE(view.loaded.empty());
    EXPECT_TRUE(pageMessageShown());
    EXPECT_FALSE(log.errors().empty());
    // Any entry fails the test, even an empty folder, so a refused path may not create its parent
    // folders either.
    for (auto& entry : fs::recursive_directory_iterator(data)) ADD_FAILURE() << "written: " << entry.path();
}

// "httpx" begins with "http" but is no web scheme, so a bare prefix test would wrongly load it. It
// is taken for a path in the shipped folder instead and refused there.
INSTANTIATE_TEST_SUITE_P(
    Paths, EachRefusedPath,
    ::testing::Values(Refusal{"parent", "../x.html"}, Refusal{"absolute", "/x.html"},
                      Refusal{"symlinkOut", "out/x.html"}, Refusal{"parentInside", "a/../../b.html"},
                      Refusal{"notAWebScheme", "httpx://example.com/x.html"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebViewKeeper, ATargetThatLeadsOutOfTheDataFolderStopsTheCopyThere) {
    Folder outside;
    write(shipped / "p/x.jpg", "JPG");
    write(shipped / "p/x.js", "JS");
    write(shipped / "p/x.html", "HTML");
    fs::create_directories(data / "p");
    // The link's target does not exist yet, so a write through it would create the file outside.
    // The order of copying is picture, script, page: the picture is already there when the script
    // is stopped, and the page is never reached.
    fs::create_symlink(outside.path() / "x.js", data / "p/x.js");
    open("p/x.html");
    EXPECT_EQ(read(data / "p/x.jpg"), "JPG");  // copied before the script
    EXPECT_FALSE(fs::exists(outside.path() / "x.js"));
    EXPECT_FALSE(fs::exists(data / "p/x.html"));
    EXPECT_TRUE(view.loaded.empty());
}

// Only a whole path component ".." leads upwards; a search for two dots anywhere in the text would
// refuse this valid name.
TEST_F(WebViewKeeper, DotsInsideANameAreNoParent) {
    write(shipped / "a..b.html", "HTML");
    open("a..b.html");
    EXPECT_EQ(view.loaded.size(), 1u);
}

// Blanks inside the names go as well as those at the ends, and so do the tab, the line break, the
// ideographic space U+3000 and the no-break space U+00A0, which a plain ASCII test for white space
// would leave in.
TEST_F(WebViewKeeper, TheHeaderLosesEveryWhiteSpace) {
    open("http://h/", " 城市 探索\n\t之旅\u3000", "活動\u00a0網頁 ");
    EXPECT_EQ(shown("ActivityName"), "城市探索之旅");
    EXPECT_EQ(shown("MissionName"), "活動網頁");
}

// The expected values are 960 * 0.12 = 115.2, giving 115, then 1920 * 0.12 = 230.4, giving 230,
// and 1000 * 0.12 = 120. The height is set before open because each opening works out its margins
// anew.
TEST_F(WebViewKeeper, MarginsAreTwelvePercentOfTheScreenHeightRounded) {
    for (auto [height, margin] : {std::pair{960, 115}, std::pair{1920, 230}, std::pair{1000, 120}}) {
        world.screen().height = height;
        open("http://h/");
        EXPECT_EQ(view.margins, (std::vector<int>{0, margin, 0, margin})) << height;
    }
}

TEST_F(WebViewKeeper, CallbacksGoToTheLogAndALoadAsksForTheUserAgent) {
    open("http://h/");
    view.callbacks.onMessage("hello");
    view.callbacks.onError("Could not connect");
    view.callbacks.onLoaded("http://h/");
    // The log is read only after a frame, since page messages wait in an inbox until the scene
    // takes them.
    world.step(1.f / 60);
    EXPECT_TRUE(log.has("CallFromJS[hello]"));
    EXPECT_TRUE(log.has("CallOnError[Could not connect]"));
    EXPECT_TRUE(log.has("CallOnLoaded[http://h/]"));
    ASSERT_EQ(view.scripts.size(), 1u);
    // The finished load makes the view run one script, which sends the user agent back through the
    // page's own message channel. Only this part of the script is fixed here, so the rest may
    // change.
    EXPECT_NE(view.scripts[0].find("messageHandlers.kest.postMessage('ua=' + navigator.userAgent)"), std::string::npos);
}

TEST_F(WebViewKeeper, AnEngineThatCannotBeHadIsSaidInPlaceOfThePageWithTheReasonInTheLog) {
    open("http://h/");
    view.callbacks.onUnavailable("cannot load the desktop UI module: gone.so");
    world.step(1.f / 60);
    EXPECT_TRUE(pageMessageShown());
    EXPECT_EQ(shown("PageMessage"), "無法開啟網頁，請更新應用程式或呼叫技術支援。請按「返回」回到活動。");
    EXPECT_FALSE(view.visible);
    EXPECT_TRUE(log.hasPrefix("WebViewManager: no web engine (cannot load the desktop UI module: gone.so)")) << log.all();
    // The message tells the user to go back, so the button for it must still be there once the
    // view is hidden.
    EXPECT_TRUE(world.find("BackButton")->activeSelf());
}

// The page messages the keeper has logged so far.
std::size_t pageMessagesLogged(const kest::testing::LogCapture& log) {
    std::size_t n = 0;
    for (const auto& line : log.lines()) n += line.starts_with("CallFromJS[");
    return n;
}

// Counts error lines, not lost messages: one report can stand for many drops.
std::size_t dropReports(const kest::testing::LogCapture& log) {
    std::size_t n = 0;
    for (const auto& line : log.errors()) n += line.starts_with("WebViewObject: dropped page messages");
    return n;
}

TEST_F(WebViewKeeper, APageFloodingMessagesIsTakenOnAFewAFrameInABoundedInboxAndDropsAreReportedOnceASecond) {
    open("http://h/");
    // The limits come from the keeper's own defaults, so the test follows them when they are
    // changed.
    const keeper::PageMessageLimits limits;
    // All of these arrive before a single frame runs, so the inbox fills up and has to turn the
    // rest away.
    for (int i = 0; i < 100000; ++i) view.callbacks.onMessage("m" + std::to_string(i));
    std::size_t before = pageMessagesLogged(log);
    // Runs enough frames to empty a full inbox and one more. With 10 queued and 3 a frame, for
    // example, it would run 5 frames where 4 are enough; the spare one shows that nothing else
    // follows.
    for (std::size_t frame = 0; frame * limits.perFrame < limits.queued + limits.perFrame; ++frame) {
        world.step(1.f / 60);
        const std::size_t now = pageMessagesLogged(log);
        ASSERT_LE(now - before, limits.perFrame) << "frame " << frame;
        ASSERT_LE(world.find("WebViewObject")->get<keeper::WebViewObject>()->waiting(), limits.queued);
        before = now;
    }
    // What waited came first and in order; the rest was dropped, not kept.
    EXPECT_EQ(pageMessagesLogged(log), limits.queued);
    EXPECT_TRUE(log.has("CallFromJS[m0]"));
    // Numbering starts at m0, so the last message kept is queued - 1. A full inbox drops the
    // newcomers, not the messages already waiting.
    EXPECT_TRUE(log.has("CallFromJS[m" + std::to_string(limits.queued - 1) + "]"));
    EXPECT_FALSE(log.has("CallFromJS[m" + std::to_string(limits.queued) + "]"));
    EXPECT_EQ(dropReports(log), 1u);

    // Two seconds more of a page that never stops: one report a second, whatever the rate.
    for (int frame = 0; frame < 120; ++frame) {
        for (int i = 0; i < 2000; ++i) view.callbacks.onMessage("more");
        world.step(1.f / 60);
    }
    // The 120 frames make two seconds. With the report from the first flood about three are
    // expected, and the bounds leave one on either side for where the seconds happen to begin.
    EXPECT_LE(dropReports(log), 4u);
    EXPECT_GE(dropReports(log), 2u);
}

TEST_F(WebViewKeeper, AMessageTooLongIsDroppedOnArrivalAndSaidInTheLogAndFramesStayWithinTheirBytes) {
    open("http://h/");
    const keeper::PageMessageLimits limits;
    // One character over the limit is enough to be dropped, while the short message behind it
    // still gets through.
    view.callbacks.onMessage(std::string(limits.longest + 1, 'x'));
    view.callbacks.onMessage("after");
    world.step(1.f / 60);
    EXPECT_TRUE(log.has("CallFromJS[after]"));
    EXPECT_EQ(pageMessagesLogged(log), 1u);
    ASSERT_EQ(dropReports(log), 1u);
    EXPECT_NE(log.errors().back().find("1 longer than"), std::string::npos) << log.errors().back();

    // Messages of the longest size: a frame takes only as many as its bytes allow.
    for (int i = 0; i < 16; ++i) view.callbacks.onMessage(std::string(limits.longest, 'y'));
    const std::size_t before = pageMessagesLogged(log);
    world.step(1.f / 60);
    // The division rounds down, so a message that would fit only in part waits for a later frame.
    // This holds while the 16 messages are more than a frame's bytes allow and the limit on
    // messages per frame is not reached first.
    EXPECT_EQ(pageMessagesLogged(log) - before, limits.bytesPerFrame / limits.longest);
}

TEST_F(WebViewKeeper, LeavingTheSceneClosesTheViewAndLaterCallbacksFindNoOne) {
    open("http://h/");
    world.loadSceneNow("hexMain");
    world.step(1.f / 60);
    EXPECT_FALSE(view.opened);
    // The fake view still holds the callbacks after the scene that set them is gone. A late call
    // must find no receiver, and must not reach into the destroyed object.
    view.callbacks.onMessage("late");
    world.step(1.f / 60);
    EXPECT_FALSE(log.has("CallFromJS[late]"));
}

}  // namespace
