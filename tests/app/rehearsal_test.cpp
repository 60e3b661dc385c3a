// What `kest rehearse` makes of what it saw, and the forms its report takes: the plain words for
// log lines and HTTP exchanges, the verdicts' exit code, the table, JSON and JUnit, and its
// command line and tags file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/command_line.hpp"
#include "app/rehearsal_problems.hpp"
#include "app/rehearsal_report.hpp"
#include "app/rehearse_command.hpp"

namespace kest::app {
namespace {

TEST(RehearsalProblems, LogLinesAndExchangesReadAsPlainWords) {
    // One log line and what must come of it. The words are only searched for within the problem's
    // text, so a case can give just the part that matters.
    struct Case {
        WatchedLine line;
        const char* words;  // empty: no problem
        bool blocking;
    };
    // The flag beside each text does not settle whether a problem blocks. "TGR: www error" carries
    // false and still blocks, while "some other failure" carries true and is reported without
    // blocking. A line that is not recognised and carries false, such as the mission selection,
    // gives no problem.
    const Case cases[] = {
        {{"reward point \"一點五\" is not a decimal number; this payout is not sent, the other rewards go on", true},
         "獎勵點數「一點五」不是十進位數字", true},
        {{"mqttTest: could not connect: Connection refused (127.0.0.2 port 1883); connecting again in 0.50 s", true},
         "MQTT 伺服器無法連線", true},
        {{"TGR: www error Couldn't connect to server", false}, "標籤伺服器無法連線", true},
        {{"Error: 答案必須是 3 個文字的 JSON 陣列", false}, "伺服器拒絕了問卷：答案必須是 3 個", true},
        {{"task of TgrQRHandler ended by an error: TGR: empty answer", true}, "用戶端的工作因錯誤中止", true},
        {{"TGR: the server holds no member record (mbrInfo) for activity 3; a matching trigger needs …", false},
         "沒有這位參加者的會員資料，配對 QR 觸發無法完成：要先完成本活動掃描會員標籤的任務", true},
        {{"net: record field msn_id: not a number; default kept", true}, "寬鬆解讀", false},
        {{"some other failure", true}, "用戶端記下錯誤：some other failure", false},
        {{"GM: select mission: 3", false}, "", false},
    };
    for (const auto& c : cases) {
        auto problem = problemOfLine(c.line);
        // Cases without words end here, since the checks below read through the optional.
        if (!*c.words) {
            EXPECT_FALSE(problem) << c.line.text;
            continue;
        }
        // ASSERT and not EXPECT: the next lines dereference the problem, which must not happen
        // when it is empty.
        ASSERT_TRUE(problem) << c.line.text;
        EXPECT_NE(problem->text.find(c.words), std::string::npos) << problem->text;
        EXPECT_EQ(problem->blocking, c.blocking) << c.line.text;
    }

    Exchange picture{.url = "http://s/pictures/gone.png", .answerKind = platform::AnswerKind::Picture, .status = 404,
                     .error = "404 Not Found", .seconds = 0.01};
    // This exchange succeeded with status 200, so its 2.5 s alone make it a problem. The quick one
    // at 0.1 s has the same status and gives none.
    Exchange slow{.url = "http://s/graph/me?access_token=SECRET", .status = 200, .seconds = 2.5};
    Exchange quick{.url = "http://s/api", .status = 200, .seconds = 0.1};
    EXPECT_EQ(problemOfExchange(picture)->text, "圖片無法載入：http://s/pictures/gone.png（404 Not Found）");
    EXPECT_EQ(problemOfExchange(slow)->text, "回應太慢：http://s/graph/me 花了 2.5 秒") << "a query may carry a token";
    EXPECT_FALSE(problemOfExchange(quick));
}

// Two activities with three missions, one for each outcome the report tells apart: passed, outside
// its time, failed. The tests below refer to the missions by index, so their order matters.
RehearsalReport sampleReport() {
    RehearsalReport r{.server = "http://s/"};
    // No verdict is set here, so the mission keeps the default one, which the table's totals count
    // as passed.
    r.missions.push_back({.activityId = 1, .activityName = "城市探索", .missionId = 1, .missionName = "報到",
                          .stages = {"任務", "觸發", "關卡", "結果"}, .seconds = 1.25,
                          .results = {"會送出（排練沒有送出）：結束任務"}});
    r.missions.push_back({.activityId = 1, .activityName = "城市探索", .missionId = 6, .missionName = "明日任務",
                          .verdict = Verdict::NotStarted});
    // The activity's name holds the characters XML must escape. The problem that does not block
    // stands first on purpose, so that taking simply the first entry would give the wrong answer
    // in firstProblem.
    r.missions.push_back({.activityId = 2, .activityName = "夜市 <&>", .missionId = 9, .missionName = "美食問卷",
                          .stages = {"任務"}, .verdict = Verdict::Failed,
                          .problems = {{"圖片無法載入", false}, {"伺服器拒絕了問卷", true}}});
    return r;
}

TEST(RehearsalReport, ExitsZeroOnlyWhenEveryPlayableMissionPassed) {
    RehearsalReport r = sampleReport();
    // The one failed mission is enough for exit code 1, although another passed.
    EXPECT_EQ(rehearsalExitCode(r), 1);
    EXPECT_EQ(firstProblem(r.missions[2]), "伺服器拒絕了問卷") << "the blocking problem comes first";
    r.missions[2].verdict = Verdict::Ended;
    EXPECT_EQ(rehearsalExitCode(r), 0) << "missions outside their time are no failures";
    // No mission has failed at this point, so the 1 below comes from the sign-in problem alone.
    r.signInProblem = "90 秒內沒有完成 Facebook 登入";
    EXPECT_EQ(rehearsalExitCode(r), 1);
}

TEST(RehearsalReport, TableJsonAndJunitSayTheSame) {
    const RehearsalReport r = sampleReport();
    std::ostringstream table;
    writeRehearsalTable(r, table);
    EXPECT_NE(table.str().find("城市探索 › 報到"), std::string::npos) << table.str();
    // The mission took 1.25 s; the search ends at "1.2", so it accepts the time with one decimal,
    // rounded down from the tie.
    EXPECT_NE(table.str().find("任務→觸發→關卡→結果  1.2"), std::string::npos) << table.str();
    EXPECT_NE(table.str().find("失敗"), std::string::npos);
    // The totals add up to the number of missions, 1 + 1 + 1 = 3; the mission that has not started
    // is the one counted as outside its time.
    EXPECT_NE(table.str().find("共 3 個任務：1 個通過，1 個失敗，1 個不在開放時間"), std::string::npos) << table.str();

    auto json = nlohmann::json::parse(rehearsalJson(r));
    EXPECT_FALSE(json["passed"]);
    EXPECT_EQ(json["missions"][1]["verdict"], "not_started");
    // The blocking problem is named here although it is second in the list; the "problems" array
    // itself keeps the report's order, which is why index 1 is the blocking one.
    EXPECT_EQ(json["missions"][2]["first_problem"], "伺服器拒絕了問卷");
    EXPECT_EQ(json["missions"][2]["problems"][1]["blocking"], true);
    EXPECT_EQ(json["missions"][0]["results"][0], "會送出（排練沒有送出）：結束任務");

    const std::string xml = rehearsalJunit(r);
    // Each activity becomes a suite. The first has two missions: the passed one counts only as a
    // test, the one not started as skipped and not as a failure.
    EXPECT_NE(xml.find("<testsuite name=\"城市探索\" tests=\"2\" failures=\"0\" skipped=\"1\""), std::string::npos) << xml;
    // In an attribute, "<&>" must become "&lt;&amp;&gt;", or the file would not parse as XML.
    EXPECT_NE(xml.find("<testsuite name=\"夜市 &lt;&amp;&gt;\" tests=\"1\" failures=\"1\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<failure message=\"伺服器拒絕了問卷\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<skipped message=\"未開始\"/>"), std::string::npos) << xml;
}

TEST(RehearseCommand, ReadsItsFlagsAndTagsAndRefusesThemElsewhere) {
    // One --activity takes several ids and may be given again, which adds to the list: "1 3" and
    // then "4" make {1, 3, 4}.
    auto cl = parseCommandLine({"rehearse", "--server", "http://s", "--activity", "1", "3", "--activity", "4", "--tags",
                                "t.txt", "--report", "r.json", "--junit", "j.xml", "--with-rewards"});
    EXPECT_EQ(cl.mode, CommandLine::Mode::Rehearse);
    EXPECT_EQ(cl.rehearse.activityIds, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(cl.rehearse.tagsFile, "t.txt");
    EXPECT_EQ(cl.rehearse.reportFile, "r.json");
    EXPECT_EQ(cl.rehearse.junitFile, "j.xml");
    EXPECT_TRUE(cl.rehearse.withRewards);
    EXPECT_EQ(cl.settings.at("clock"), "virtual") << "a rehearsal skips its waits by default";
    EXPECT_EQ(parseCommandLine({"rehearse", "--server", "http://s", "--clock", "real"}).settings.at("clock"), "real");
    EXPECT_FALSE(parseCommandLine({"--headless"}).settings.contains("clock")) << "the client keeps its own default";
    EXPECT_THROW(parseCommandLine({"rehearse"}), std::invalid_argument) << "a rehearsal needs its server";
    EXPECT_THROW(parseCommandLine({"rehearse", "--server", "http://s", "--activity", "x"}), std::invalid_argument);
    EXPECT_THROW(parseCommandLine({"--with-rewards"}), std::invalid_argument) << "only a rehearsal pays on purpose";

    RehearsalPlan plan;
    // One word on a line is a plain tag, two are a mission id and its tag. Text from "#" on and
    // blank lines are skipped. B003 is a second plain tag and does not replace A001.
    readTags("# demo tags\nA001\n11 A002   # the stall's own\n\nB003\n", plan);
    EXPECT_EQ(plan.tag, "A001") << "the first plain tag serves every api trigger";
    EXPECT_EQ(plan.missionTags, (std::map<int, std::string>{{11, "A002"}}));
    // Three words fit neither form, and in a line of two words the first must be a number.
    EXPECT_THROW(readTags("11 A002 extra\n", plan), std::runtime_error);
    EXPECT_THROW(readTags("x A002\n", plan), std::runtime_error);
}

}  // namespace
}  // namespace kest::app
