// The walk that scripts/demo starts with, once on each clock against a fresh demo server: the
// same log lines come out in the same order; only their timestamps differ.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "demo_server.hpp"

using kest::testing::DemoServer;
using kest::testing::runChild;
using kest::testing::ScratchDir;

namespace {

// The run's lines without their "HH:MM:SS.mmm " stamps, and with what differs between any two
// runs named by a word: the server's address and the dates the server sends, which it sets
// from its own start.
std::vector<std::string> walkLines(const char* clock) {
    ScratchDir dir;
    DemoServer server(dir);
    EXPECT_TRUE(server.ready());
    std::map<std::string, std::string> env = {{"XDG_CONFIG_HOME", (dir.path() / "config").string()},
                                              {"KEST_DATA_DIR", (dir.path() / "data").string()},
                                              {"KEST_SERVER", server.base()},
                                              {"KEST_GRAPH_URL", server.base() + "graph/"}};
    auto run = runChild(KEST_BIN,
                        {"--headless", "--clock", clock, "--drive", KEST_SOURCE_DIR "/tools/demo/walkthrough.drive",
                         "--run-for", "60"},
                        env, 90);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::regex dateTime(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);) {
        if (line.size() > 13 && line[2] == ':' && line[5] == ':' && line[8] == '.') line.erase(0, 13);
        for (auto at = line.find(server.base()); at != std::string::npos; at = line.find(server.base()))
            line.replace(at, server.base().size(), "SERVER/");
        // Tiles touch when a frame is long: on the real clock under a loaded machine, not on
        // the virtual clock's even frames.
        if (line.starts_with("hex contact: ")) continue;
        lines.push_back(std::regex_replace(line, dateTime, "DATE"));
    }
    return lines;
}

// Answers of requests in flight together may come in either order, on either clock alike, so
// the lines are compared as a whole, and in order only for the scripted user's steps.
TEST(HeadlessClock, AWalkLogsTheSameLinesOnBothClocks) {
    std::vector<std::string> real = walkLines("real");
    std::vector<std::string> virtualClock = walkLines("virtual");
    ASSERT_FALSE(real.empty());
    auto steps = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.starts_with("driver: ")) out.push_back(l);
        return out;
    };
    EXPECT_EQ(steps(virtualClock), steps(real));
    std::multiset<std::string> realSet(real.begin(), real.end()), virtualSet(virtualClock.begin(), virtualClock.end());
    for (const auto& l : realSet)
        EXPECT_EQ(virtualSet.count(l), realSet.count(l)) << "real: " << l;
    for (const auto& l : virtualSet)
        EXPECT_EQ(virtualSet.count(l), realSet.count(l)) << "virtual: " << l;
}

}  // namespace
