// A new user against the demo server: sign-in through the Graph stand-in, the activity tiles,
// an activity's missions and a mission panel — the walkthrough that scripts/demo runs.
#include <gtest/gtest.h>


#include "child_process.hpp"
#include "demo_server.hpp"

using kest::testing::DemoServer;
using kest::testing::runChild;
using kest::testing::ScratchDir;


// Runs the demo server and the client as separate processes, lets a drive script act as the user,
// and then reads the stored preferences through further runs of the client. All runs share one
// environment, so the later ones see what the first one stored.
TEST(EndToEnd, ANewUserSignsInAndReachesAMissionPanel) {
    ScratchDir dir;
    DemoServer server(dir);
    ASSERT_TRUE(server.ready());
    std::map<std::string, std::string> env = {{"XDG_CONFIG_HOME", (dir.path() / "config").string()},
                                              {"KEST_DATA_DIR", (dir.path() / "data").string()},
                                              {"KEST_SERVER", server.base()},
                                              {"KEST_GRAPH_URL", server.base() + "graph/"}};
    // The client ends itself after at most 60 s; the 90 s limit is there to kill one that hangs.
    auto run = runChild(KEST_BIN, {"--headless", "--drive", KEST_SOURCE_DIR "/tools/demo/walkthrough.drive", "--run-for", "60"},
                        env, 90);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Each line is searched for separately, so their order is not checked.
    for (const char* line : {"login: " , "GM begin", "GM: select activity: ", "GM: select mission: ", "driver: all steps passed"})
        EXPECT_NE(run.output.find(line), std::string::npos) << "missing \"" << line << "\" in\n" << run.output;

    auto stored = runChild(KEST_BIN, {"prefs", "get", "COOKIE"}, env, 30);
    // The program prints a notice in place of the cookie, so its presence is proved by that word
    // and not by a value.
    EXPECT_NE(stored.output.find("hidden"), std::string::npos) << "no cookie stored: " << stored.output;
    auto name = runChild(KEST_BIN, {"prefs", "get", "name"}, env, 30);
    EXPECT_EQ(name.output, "陳小明\n");
}
