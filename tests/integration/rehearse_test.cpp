// `kest rehearse` against the demo server over loopback: the shipped demo passes every mission
// that is open, a demo with planted faults names each of them, and a dry run sends no result
// (no payout, medal, save or end) whatever it meets.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "child_process.hpp"
#include "demo_server.hpp"
#include "support/services_broker.hpp"
#include "window_environment.hpp"

using kest::testing::DemoServer;
using kest::testing::kClientLeakOptions;
using kest::testing::runChild;
using kest::testing::ScratchDir;
using kest::testing::ServerFlags;
using nlohmann::json;

namespace {

struct Rehearsal {
    int exitCode = -1;
    std::string output;
    json report;
    std::string junit;
};

Rehearsal rehearse(const ScratchDir& dir, const DemoServer& server) {
    const std::string reportFile = (dir.path() / "report.json").string(), junitFile = (dir.path() / "junit.xml").string();
    std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", (dir.path() / "config").string()},
                                           {"KEST_DATA_DIR", (dir.path() / "client").string()},
                                           {"KEST_GRAPH_URL", server.base() + "graph/"},
                                           {"KEST_MQTT_PORT", std::to_string(kest::testing::servicesBrokerPort())},
                                           {"LSAN_OPTIONS", kClientLeakOptions}};
    auto run = runChild(KEST_BIN,
                        {"rehearse", "--server", server.base(), "--tags", KEST_SOURCE_DIR "/tools/demo/rehearsal-tags.txt",
                         "--report", reportFile, "--junit", junitFile},
                        env, 110);
    Rehearsal out{run.exitCode, run.output};
    std::ifstream report(reportFile);
    out.report = json::parse(report, nullptr, false);
    std::stringstream junit;
    junit << std::ifstream(junitFile).rdbuf();
    out.junit = junit.str();
    return out;
}

const json* missionOf(const json& report, int id) {
    for (const auto& m : report["missions"])
        if (m["mission_id"] == id) return &m;
    return nullptr;
}

// Every problem text of a mission, one a line.
std::string problemsOf(const json& mission) {
    std::string all;
    for (const auto& p : mission["problems"]) all += p["text"].get<std::string>() + "\n";
    return all;
}

// The dry run's promise, read from the server's own request log.
void expectNoResultSent(const std::string& serverLog) {
    for (const char* write : {"/sendRewards", "/increaseTag", "/addMemberInfoInActivity", "/endMsn", "/abortMsn"})
        EXPECT_EQ(serverLog.find(write), std::string::npos) << write << " reached the server:\n" << serverLog;
}

}  // namespace

TEST(Rehearse, TheShippedDemoPassesEveryOpenMissionAndSendsNoResult) {
    ScratchDir dir;
    DemoServer server(dir);
    ASSERT_TRUE(server.ready()) << server.log();
    Rehearsal r = rehearse(dir, server);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    ASSERT_TRUE(r.report.is_object()) << r.output;
    std::map<std::string, int> verdicts;
    std::set<int> activities;
    for (const auto& m : r.report["missions"]) {
        ++verdicts[m["verdict"].get<std::string>()];
        activities.insert(m["activity_id"].get<int>());
        EXPECT_NE(m["verdict"], "failed") << m.dump(2);
    }
    EXPECT_EQ(activities, (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(verdicts["passed"], 12) << r.output;
    EXPECT_EQ(verdicts["not_started"], 2) << r.output;  // tomorrow's missions
    EXPECT_EQ(verdicts["ended"], 1) << r.output;
    // What the dry run held back is named: the check-in's medal, save and end.
    const json* checkIn = missionOf(r.report, 1);
    ASSERT_NE(checkIn, nullptr);
    EXPECT_EQ((*checkIn)["results"].size(), 3u) << checkIn->dump(2);
    EXPECT_NE(r.output.find("通過"), std::string::npos) << "no table on stdout";
    EXPECT_NE(r.junit.find("<testsuites"), std::string::npos);
    EXPECT_EQ(r.junit.find("<failure"), std::string::npos) << r.junit;
    EXPECT_NE(server.log().find("/survey 200"), std::string::npos) << "the surveys were not played through";
    expectNoResultSent(server.log());
}

TEST(Rehearse, PlantedFaultsAreEachNamedAndNoResultIsSent) {
    ScratchDir dir;
    DemoServer server(dir, ServerFlags{{"--demo-faults"}});
    ASSERT_TRUE(server.ready()) << server.log();
    Rehearsal r = rehearse(dir, server);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    ASSERT_TRUE(r.report.is_object()) << r.output;
    struct Planted {
        int missionId;
        const char* named;  // words the mission's problems must hold
        const char* verdict;
    };
    const Planted planted[] = {
        {8, "網頁檔案不存在", "failed"},
        {2, "圖片無法載入", "passed"},  // a missing picture shows no background; the mission goes on
        {3, "伺服器拒絕了問卷", "failed"},
        {10, "不是十進位數字", "failed"},
        {11, "標籤伺服器無法連線", "failed"},
        {9, "代幣鏈", "failed"},  // the activity's chain: every mission that pays tokens there
        {15, "MQTT 伺服器無法連線", "failed"},
    };
    for (const auto& p : planted) {
        const json* mission = missionOf(r.report, p.missionId);
        ASSERT_NE(mission, nullptr) << "mission " << p.missionId << " missing from the report";
        EXPECT_NE(problemsOf(*mission).find(p.named), std::string::npos) << mission->dump(2);
        EXPECT_EQ((*mission)["verdict"], p.verdict) << mission->dump(2);
    }
    EXPECT_EQ((*missionOf(r.report, 1))["verdict"], "passed") << "a mission without a fault failed";
    EXPECT_NE(r.junit.find("<failure"), std::string::npos);
    expectNoResultSent(server.log());
}
