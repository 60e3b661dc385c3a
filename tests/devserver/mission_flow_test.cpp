// Playing missions: completion counts, counters and level, payouts and balance,
// the survey upload, stored member records.
#include "running_server.hpp"
#include "store.hpp"
#include "support/local_chain.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace kest::devserver::testing {
namespace {

// Plays a member's part against a running server: the tests change something through post or
// endMission, then read it back through get to see what was counted or stored. The fixture
// supplies the server, member 42's session and a client. Payouts go further, to a chain shared
// between runs, so they use a random wallet. Two tests look past the replies, one into the
// server's log and one into its database file.
const std::string form = "application/x-www-form-urlencoded";
// A new wallet each run: balances live on the chain, which outlasts a test.
const std::string wallet = kest::testing::addressOfKey(kest::testing::randomKeyHex());

// GoogleTest builds a new fixture for each test, and the tests that count from zero rely on that.
// The server has to be declared first, because the cookie and the client are initialised from it.
class DevServerMissionFlow : public ::testing::Test {
protected:
    // For reads that must succeed. A missing result has no body, so the message checks for one
    // before adding it.
    nlohmann::json get(const std::string& path) {
        auto result = client.Get(path, withCookie(cookie));
        EXPECT_TRUE(result && result->status == 200) << path << (result ? " " + result->body : "");
        return jsonBody(result);
    }
    // Leaves the status to the caller, since some tests post things that are meant to be refused.
    httplib::Result post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
        return client.Post(path, withCookie(cookie), formEncode(fields), form);
    }
    // A failed ASSERT leaves only this helper, and the calling test carries on.
    void endMission(int msnId) {
        auto result = post("/api/app/v1/endMsn", {{"msn_id", std::to_string(msnId)}, {"completed", "true"}, {"data", ""}});
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200);
    }

    RunningServer server;
    std::string cookie = server.login("42");
    httplib::Client client = server.client();
};

TEST_F(DevServerMissionFlow, CompletedMissionsCountAndRaiseGoldAndLevel) {
    endMission(2);
    endMission(2);
    endMission(3);
    // Neither giving up mission 4 nor ending it with completed=false may count, so it must still
    // stand at 0 below.
    auto aborted = post("/api/app/v1/abortMsn", {{"msn_id", "4"}});
    ASSERT_TRUE(aborted);
    auto notCompleted = post("/api/app/v1/endMsn", {{"msn_id", "4"}, {"completed", "false"}, {"data", ""}});
    ASSERT_TRUE(notCompleted);

    auto list = get("/api/app/v1/getMsnList?app_version=2&act_id=1")["data"];
    std::map<int, int> times;
    for (const auto& mission : list) times[mission["msn_id"]] = mission["mem_complete_times"];
    EXPECT_EQ(times[1], 0);
    EXPECT_EQ(times[2], 2);
    EXPECT_EQ(times[3], 1);
    EXPECT_EQ(times[4], 0);

    auto member = get("/api/app/v1/getMemActInfo?act_id=1")["data"];
    // Mission 2 ended twice and mission 3 once, which makes 3 gold and 3 finished. Repeats count
    // in full, and 3 gold is just enough for level 1.
    EXPECT_EQ(member["tags"]["gold"], 3);
    EXPECT_EQ(member["tags"]["_finish_mission"], 3);
    EXPECT_EQ(member["level"]["level"], 1);
    EXPECT_EQ(member["level"]["name"], "初階探索者");
    EXPECT_EQ(member["level"]["act_id"], 1);
    // Counters belong to their activity.
    EXPECT_EQ(get("/api/app/v1/getMemActInfo?act_id=2")["data"]["tags"]["gold"], 0);
}

TEST_F(DevServerMissionFlow, MedalsRaiseTheirTag) {
    // silver comes twice to show that raises add up, and the last tag shows that a name outside
    // ASCII gets its own counter.
    for (const char* tag : {"silver", "silver", "金牌勳章"}) {
        auto result = post("/api/app/v1/increaseTag", {{"act_id", "1"}, {"tag", tag}});
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200);
    }
    auto tags = get("/api/app/v1/getMemActInfo?act_id=1")["data"]["tags"];
    EXPECT_EQ(tags["silver"], 2);
    EXPECT_EQ(tags["金牌勳章"], 1);
    // A tag that was not raised must be listed as 0; a missing key would read as null and fail.
    EXPECT_EQ(tags["diamond"], 0);
}

TEST_F(DevServerMissionFlow, PercentEncodedUtf8MemberRecordComesBackUnchanged) {
    // The ampersand would end the form field if it were not escaped. The keys are not in
    // alphabetical order, so a record parsed and written out again with sorted keys would not
    // match the text compared below.
    const std::string mbrInfo =
        R"({"actId":1,"msnId":4,"isSuccess":true,"msg":"ok","data":{"username":"陳小明","cellphone":"","group":"藍隊 & 紅隊"}})";
    std::string body = formEncode({{"act_id", "1"}, {"mbrInfo", mbrInfo}});
    ASSERT_NE(body.find("%e9%99%b3"), std::string::npos);  // 陳, written the way the client writes it
    auto saved = client.Post("/api/app/v1/addMemberInfoInActivity", withCookie(cookie), body, form);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->status, 200);
    EXPECT_EQ(get("/api/app/v1/getMemActInfo?act_id=1")["data"]["mbrInfo"], mbrInfo);
    EXPECT_EQ(get("/api/app/v1/getMemActInfo?act_id=2")["data"]["mbrInfo"], "");
}

TEST_F(DevServerMissionFlow, PayoutsAnswerATransactionAndAddUpToTheBalance) {
    // Points are sent in units of which 10^18 make one point of balance: 10000000000000000000 is
    // 10 and 2500000000000000000.0 is 2.5, together 12.5. A fraction of .0 is accepted.
    for (const auto& [msnId, points] : {std::pair{"2", "10000000000000000000"}, std::pair{"3", "2500000000000000000.0"}}) {
        auto paid = post("/api/app/v1/sendRewards", {{"msn_id", msnId}, {"points", points}, {"account", wallet}});
        ASSERT_TRUE(paid);
        ASSERT_EQ(paid->status, 200) << paid->body;
        auto answer = jsonBody(paid);
        EXPECT_EQ(answer["retCode"], 0);
        EXPECT_TRUE(std::regex_match(answer["data"]["transaction_id"].get<std::string>(), std::regex("0x[0-9a-f]{64}")));
    }
    // The balance is the wallet's, whatever case its address is written in.
    std::string lower = wallet;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(get("/api/app/v1/getBalance?account=" + lower + "&act_id=1")["data"]["balance"], "12.5");
    EXPECT_EQ(get("/api/app/v1/getBalance?account=" + wallet)["data"]["balance"], "12.5");
    // An address that no test here pays has a balance of 0 rather than an error.
    EXPECT_EQ(get("/api/app/v1/getBalance?account=0x" + std::string(40, '1'))["data"]["balance"], "0");
}

TEST(DevServerChain, WithoutAChainPayoutsAndBalancesSaySoWithANonZeroRetCode) {
    Options options;
    // Nothing is expected to listen on port 1, so the chain cannot be reached.
    options.chainUrl = "http://127.0.0.1:1/";
    RunningServer server(options);
    auto cookie = server.login("42");
    auto client = server.client();
    auto paid = client.Post("/api/app/v1/sendRewards", withCookie(cookie),
                            formEncode({{"msn_id", "2"}, {"points", "10000000000000000000"}, {"account", wallet}}), form);
    auto balance = client.Get("/api/app/v1/getBalance?account=" + wallet, withCookie(cookie));
    // Pointers, because a Result can be moved but not copied into the list. The failure is looked
    // for in the body, in retCode and the response text, and not in the HTTP status.
    for (auto* answer : {&paid, &balance}) {
        ASSERT_TRUE(*answer);
        auto body = jsonBody(*answer);
        EXPECT_NE(body["retCode"], 0);
        EXPECT_NE(body["response"].get<std::string>().find("區塊鏈"), std::string::npos) << (*answer)->body;
    }
}

TEST_F(DevServerMissionFlow, SurveyIsAcceptedOnTheDoubleSlashPathAndTheSingleOne) {
    for (const char* path : {"//api/app/v1/survey", "/api/app/v1/survey"}) {
        SCOPED_TRACE(path);
        auto result = post(path, {{"sheetid", "sheet-night-1"}, {"user", "42"},
                                  {"answers", R"(["南部/高雄", "2", "他說 \"好吃\""])"}});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200) << result->body;
        auto reply = jsonBody(result);
        EXPECT_EQ(reply["isSuccess"], true);
        EXPECT_FALSE(reply["msg"].get<std::string>().empty());
    }
    auto lines = server.logLines();
    // The log keeps the path as it was requested, with both slashes.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "POST //api/app/v1/survey 200"), lines.end());
}

TEST_F(DevServerMissionFlow, SurveyAnswersAreStoredOnlyWhenTheSheetAndTheirNumberFit) {
    const std::string three = R"(["北部/台北", "1", ""])";
    // The sheet takes three answers, an empty one included. The second upload is one short and the
    // third names an unknown sheet, so just the first may be stored.
    const std::pair<std::vector<std::pair<std::string, std::string>>, bool> uploads[] = {
        {{{"sheetid", "sheet-night-1"}, {"user", "42"}, {"answers", three}}, true},
        {{{"sheetid", "sheet-night-1"}, {"user", "42"}, {"answers", R"(["北部/台北", "1"])"}}, false},
        {{{"sheetid", "sheet-nowhere"}, {"user", "42"}, {"answers", three}}, false},
    };
    for (const auto& [fields, accepted] : uploads) {
        auto result = post("//api/app/v1/survey", fields);
        ASSERT_TRUE(result);
        auto reply = jsonBody(result);
        EXPECT_EQ(reply["isSuccess"], accepted) << result->body;
        EXPECT_EQ(reply["msg"].get<std::string>().empty(), false);
    }
    // Opens the server's database file through a second Store. Exactly one entry, with the text as
    // it was sent, shows that the refused uploads left nothing behind.
    EXPECT_EQ(Store(server.dbFile().string()).surveyAnswers("42", "sheet-night-1"), std::vector<std::string>{three});
}

TEST_F(DevServerMissionFlow, ConcurrentMissionEndsAreAllCounted) {
    // 8 threads times 25 ends make 200. If two requests read the same old count before writing,
    // the total would come out lower.
    constexpr int threads = 8;
    constexpr int endsPerThread = 25;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([this] {
            // Each thread has its own client, so the requests reach the server side by side over
            // separate connections.
            auto own = server.client();
            for (int i = 0; i < endsPerThread; ++i)
                own.Post("/api/app/v1/endMsn", withCookie(cookie), "msn_id=5&completed=true&data=", form);
        });
    }
    // The totals are final only after the joins, and destroying a thread that was not joined would
    // end the program.
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(get("/api/app/v1/getMsnInfo?msn_id=5")["data"]["mem_complete_times"], threads * endsPerThread);
    // Mission 5 belongs to activity 1 and brings one gold each time, so the gold equals the count.
    EXPECT_EQ(get("/api/app/v1/getMemActInfo?act_id=1")["data"]["tags"]["gold"], threads * endsPerThread);
}

TEST_F(DevServerMissionFlow, VersionCheckReportsTheConfiguredVersion) {
    auto version = get("/api/app/v1/checkAppVersion")["data"];
    EXPECT_EQ(version["version"], "1.0");
    EXPECT_EQ(version["force_update"], 0);
    EXPECT_EQ(version["android_link"], server.base() + "/pages/update.html");

    Options options;
    options.appVersion = "2.5";
    options.forceUpdate = 1;
    // The fixture's server runs with default options, so a second one is started beside it, with
    // its own login.
    RunningServer forced(options);
    auto forcedVersion = jsonBody(forced.client().Get("/api/app/v1/checkAppVersion", withCookie(forced.login())));
    EXPECT_EQ(forcedVersion["data"]["version"], "2.5");
    EXPECT_EQ(forcedVersion["data"]["force_update"], 1);
}

}  // namespace
}  // namespace kest::devserver::testing
