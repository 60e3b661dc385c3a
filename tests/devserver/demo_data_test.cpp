// The shipped demo content and how it is rendered for the client.
#include "demo_data.hpp"
#include "running_server.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace kest::devserver::testing {
namespace {

using nlohmann::json;

// Checks the demo content at three levels: as loaded from its folder, as rendered from small
// records made up here, and as sent out by a running server. The loading tests walk activities,
// their missions and the nested trigger, keeper and reward lists. They name ids, sheets and kinds
// from the shipped files, so a change to that content may need a change here.
TEST(DevServerDemoData, ShipsEveryKindOfTriggerKeeperAndReward) {
    DemoData demo = DemoData::load(KEST_DEVSERVER_DEMO_DIR);
    // Sets, because it matters whether a kind occurs and not how often. Kinds beyond the wanted
    // ones do no harm.
    std::set<std::string> triggers, qrTypes, keepers, tints, rewards, missionTypes, scenes;
    int missions = 0;
    for (const auto& activity : demo.activities()) {
        scenes.insert(activity["act_scene"].get<std::string>());
        for (const json* mission : demo.missionsOf(activity["act_id"])) {
            ++missions;
            missionTypes.insert(mission->at("msn_type").get<std::string>());
            // Triggers sit two levels down: a mission has groups, and a group has its own
            // and_triggers list.
            for (const auto& group : mission->at("trigger"))
                for (const auto& trigger : group["and_triggers"]) {
                    triggers.insert(trigger["tgr_type"].get<std::string>());
                    if (trigger["tgr_type"] == "qrcode") qrTypes.insert(trigger["tgr_content"]["type"].get<std::string>());
                }
            // An empty keeper list is allowed and has to be skipped, since indexing [0] into an
            // empty const array is undefined. The first entry is the one that counts here.
            if (!mission->at("keeper").empty()) keepers.insert(mission->at("keeper")[0]["kpr_type"].get<std::string>());
            if (!mission->at("keepers_type").empty()) tints.insert(mission->at("keepers_type")[0].get<std::string>());
            for (const auto& reward : mission->at("reward")) rewards.insert(reward["rwd_type"].get<std::string>());
        }
    }
    // Returns an AssertionResult rather than a bool so that a failure says which name is missing.
    // It stops at the first one, in the order they are listed.
    auto has = [](const std::set<std::string>& found, std::initializer_list<const char*> wanted) {
        for (const char* name : wanted)
            if (!found.contains(name)) return ::testing::AssertionFailure() << "missing " << name;
        return ::testing::AssertionSuccess();
    };
    EXPECT_GE(demo.activities().size(), 3u);
    EXPECT_GE(missions, 12);
    EXPECT_TRUE(has(triggers, {"button", "ar", "ar_video", "qrcode"}));
    EXPECT_TRUE(has(qrTypes, {"api", "matching"}));
    EXPECT_TRUE(has(keepers, {"question", "survey", "photo", "mqtt"}));
    // The match is exact, and keepers_type spells servey where kpr_type has survey.
    EXPECT_TRUE(has(tints, {"question", "servey", "concert", "slot"}));
    EXPECT_TRUE(has(rewards, {"url", "text", "3rdPartyApi", "point", "medal", "save"}));
    EXPECT_TRUE(has(missionTypes, {"post"}));
    EXPECT_TRUE(has(scenes, {"", "ActivityMice"}));
    // A level takes three gold, so 9 gold gives 9 / 3 = level 3. The levels end at 5: 100 gold
    // stays there, though 100 / 3 would be 33.
    for (int gold : {0, 3, 6, 9, 12, 15}) EXPECT_EQ(demo.levelForGold(gold).level, gold / 3);
    EXPECT_EQ(demo.levelForGold(100).level, 5);
}

TEST(DevServerDemoData, PlantedFaultsChangeOnlyWhatTheyName) {
    // The same folder is loaded twice, so a difference between the two can come only from the
    // planting.
    DemoData sound = DemoData::load(KEST_DEVSERVER_DEMO_DIR);
    DemoData faulty = DemoData::load(KEST_DEVSERVER_DEMO_DIR, DemoData::Faults::Planted);
    // The count is an optional. The sound one is dereferenced to add one, which requires
    // sheet-city-1 to be in the shipped content.
    EXPECT_EQ(faulty.surveyQuestionCount("sheet-city-1"), *sound.surveyQuestionCount("sheet-city-1") + 1);
    EXPECT_EQ(faulty.surveyQuestionCount("sheet-night-1"), sound.surveyQuestionCount("sheet-night-1"));
    EXPECT_EQ(faulty.mission(8)->at("msn_content"), "{base}/pages/missing-page.html");
    EXPECT_EQ(faulty.mission(15)->at("keeper")[0]["kpr_content"]["mqtt_server"], "127.0.0.2");
    EXPECT_EQ(faulty.activity(2)->at("act_point_server"), "http://127.0.0.1:9/");
    // Missions are paired by msn_id and compared as whole records. The comparison adds 0 or 1, so
    // a mission with several altered fields still counts once.
    int changed = 0;
    for (const auto& activity : sound.activities())
        for (const json* mission : sound.missionsOf(activity["act_id"]))
            changed += *mission != *faulty.mission(mission->at("msn_id"));
    EXPECT_EQ(changed, 6) << "one fault a mission, the chain's in its activity";
}

TEST(DevServerDemoData, RenderingPutsInTheBaseAddressAndTimesFromNow) {
    // One reading of the clock serves both the rendering and the expected text; two readings could
    // fall in different seconds.
    auto now = std::chrono::system_clock::now();
    json record = {{"msn_start_offset", -90}, {"deep", {{"url", "{base}/a/{base}"}}}, {"kept_offset", "text"}};
    json rendered = renderRecord(record, {"http://127.0.0.1:1", now});
    // A number under a key ending in _offset is seconds from now: -90 becomes the time 90 seconds
    // ago, under the same key with _time as its ending, and the old key goes.
    EXPECT_EQ(rendered["msn_start_time"], formatLocalTime(now - std::chrono::seconds(90)));
    EXPECT_FALSE(rendered.contains("msn_start_offset"));
    EXPECT_EQ(rendered["deep"]["url"], "http://127.0.0.1:1/a/http://127.0.0.1:1");
    // Text under such a key is no offset, so both key and value stay.
    EXPECT_EQ(rendered["kept_offset"], "text");
    EXPECT_TRUE(std::regex_match(formatLocalTime(now), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
    // A bare string can be rendered as well as an object.
    EXPECT_EQ(renderRecord(json("{mqtt_server}"), {"", now, "", "::1"}), "::1");
}

TEST(DevServerDemoData, ActivityPicturesAreServedFromTheServersOwnAddress) {
    RunningServer server;
    auto client = server.client();
    auto list = jsonBody(client.Get("/api/app/v1/getActList", withCookie(server.login())))["data"];
    ASSERT_GE(list.size(), 3u);
    for (const auto& activity : list) {
        std::string image = activity["act_image"];
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The substr below relies on it to leave just the path.
        ASSERT_EQ(image.rfind(server.base(), 0), 0u) << image;
        auto picture = client.Get(image.substr(server.base().size()));  // no headers, as the client fetches it
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->status, 200);
        EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
        // The PNG signature opens with these four bytes. The hex escape ends at P, which is not a
        // hex digit.
        EXPECT_EQ(picture->body.substr(0, 4), "\x89PNG");
    }
}

TEST(DevServerDemoData, TagServerStandInAnswersTheMemberRecordForm) {
    RunningServer server;
    auto client = server.client();
    struct Case {
        std::string tag;
        bool found;
        std::string username;
    };
    for (const auto& [tag, found, username] : {Case{"A001", true, "王小華"}, Case{"VIP-陳", true, "陳大文"},
                                               Case{"nobody", false, ""}, Case{"", false, ""}}) {
        SCOPED_TRACE(tag);
        for (const char* path : {"/tag/?tag=", "/tag?tag="}) {
            // formEncode wants a name with the value, so the tag is encoded under x and substr(2)
            // drops the "x=" again: A001 ends up as /tag/?tag=A001.
            auto result = client.Get(path + formEncode({{"x", tag}}).substr(2));
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, 200);  // the client re-sends on error statuses without end
            auto member = jsonBody(result);
            EXPECT_EQ(member["isSuccess"], found);
            // An unknown or empty tag still gets the full form, with an empty username.
            EXPECT_EQ(member["data"]["username"], username);
            EXPECT_TRUE(member.contains("msg") && member.contains("actId") && member.contains("msnId"));
        }
    }
}

}  // namespace
}  // namespace kest::devserver::testing
