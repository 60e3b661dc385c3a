/*
 * Checks how readRecord turns JSON text into typed records, and how forgiving it is. Text that is
 * no JSON object throws and empty text gives no record, but inside an object a missing, null or
 * ill-fitting member leaves its default while the rest is still read. Ill-fitting members and
 * unknown kind words also leave a log line, which LogCapture collects. The kind tests build one
 * mission from seven words and compare each kind field with the word it came from.
 */
#include "net/record_reader.hpp"

#include <gtest/gtest.h>

#include <array>

#include "support/log_capture.hpp"

namespace kest::net {
namespace {

TEST(ReadRecord, EmptyTextIsNoRecord) {
    EXPECT_FALSE(readRecord<activityList>("").has_value());
    EXPECT_FALSE(readRecord<MemberInfo>("").has_value());
}

// Valid JSON is not enough: an array, a string, a number and null throw because the outermost
// value is no object. A single blank throws as well, unlike empty text, and 1e999 is beyond the
// range of a double.
TEST(ReadRecord, BrokenAnswerThrows) {
    for (const char* text : {"<html>500</html>", "{\"retCode\":0", "[1,2]", "\"text\"", "0",
                             "null", " ", "{\"retCode\":1e999}"}) {
        EXPECT_THROW(readRecord<activityList>(text), ReadError) << text;
    }
}

TEST(ReadRecord, AbsentAndNullKeysLeaveDefaults) {
    const auto list = readRecord<activityList>(R"({"retCode":0,"response":null,"data":[]})");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->response, "");
    EXPECT_TRUE(list->data.empty());

    // A null counts as an absent key, and defaults reach into nested records: this keeper has no
    // kpr_content at all, yet its options and skip can be read as empty.
    const auto info = readRecord<missionInfo>(
        R"({"data":{"msn_id":5,"msn_name":null,"keeper":[{"kpr_type":"question"}]}})");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->data.msn_id, 5);
    EXPECT_EQ(info->data.msn_name, "");
    EXPECT_TRUE(info->data.reward.empty());
    EXPECT_TRUE(info->data.trigger.empty());
    ASSERT_EQ(info->data.keeper.size(), 1u);
    EXPECT_EQ(info->data.keeper[0].kpr_type.kind(), KeeperKind::Question);
    EXPECT_TRUE(info->data.keeper[0].kpr_content.options.empty());
    EXPECT_EQ(info->data.keeper[0].kpr_content.skip, "");
}

TEST(ReadRecord, MemberInfoWithoutLevelHasADefaultLevel) {
    // mbrInfo is JSON inside a JSON string: it is unescaped once and kept as text, not read as a
    // record. The keys _finish_mission and finish_mission differ by the underscore alone, and the
    // 9 of the second must not replace the 4 of the first.
    const auto member = readRecord<SvrMemberInfo>(
        R"({"retCode":0,"data":{"mbrInfo":"{\"actId\":1}","tags":{"_enter_activity":3,
            "_finish_mission":4,"finish_mission":9,"gold":5,"silver":6}}})");
    ASSERT_TRUE(member);
    EXPECT_EQ(member->data.mbrInfo, R"({"actId":1})");
    EXPECT_EQ(member->data.level.level, 0);
    EXPECT_EQ(member->data.level.name, "");
    EXPECT_EQ(member->data.tags._enter_activity, 3);
    EXPECT_EQ(member->data.tags._finish_mission, 4);
    EXPECT_EQ(member->data.tags.gold, 5);
    EXPECT_EQ(member->data.tags.silver, 6);
}

TEST(ReadRecord, NestedTriggersAndExtraKeys) {
    // Keys without a field, here extra and unknown, are passed over at the top and deep inside
    // alike.
    const auto mission = readRecord<missionInfo>(R"({"retCode":0,"extra":{"x":[1]},"data":{
        "trigger":[{"and_triggers":[{"tgr_type":"qrcode","tgr_content":{"type":"api",
        "content":"http://tags","lng":121.5,"radius":30,"unknown":true}}]}],
        "reward":[{"rwd_type":"point","rwd_content":{"point":"1.5","probability":0.25}}]}})");
    ASSERT_TRUE(mission);
    // at() makes a list that was wrongly left empty fail the test instead of being read past its
    // end.
    const auto& content = mission->data.trigger.at(0).and_triggers.at(0).tgr_content;
    EXPECT_EQ(content.type.kind(), QrKind::Api);
    EXPECT_EQ(content.content, "http://tags");
    EXPECT_FLOAT_EQ(content.lng, 121.5f);
    EXPECT_EQ(content.radius, 30);
    EXPECT_EQ(mission->data.reward.at(0).rwd_content.point, "1.5");
    EXPECT_FLOAT_EQ(mission->data.reward.at(0).rwd_content.probability, 0.25f);
}

// Values of the wrong kind: converted where the meaning is plain, else default plus a log line.
TEST(ReadRecord, WrongKindsAreReadLeniently) {
    struct Case {
        const char* json;  // members of one fbData object
        std::int32_t height;
        bool is_silhouette;
        const char* url;
        bool logged;
    };
    // Numbers lose their fraction toward zero, so -3.9 gives -3, and text must be a number as a
    // whole: 12px gives 0. The range ends exactly at the 32-bit limits, and 2147483648 becomes 0,
    // not the nearest limit. A flag takes 0, 1 and the words true and false, while 2 and yes fall
    // back to false. A number becomes its text, but false does not become a word.
    const Case cases[] = {
        {R"("height":"42")", 42, false, "", false},
        {R"("height":"-7")", -7, false, "", false},
        {R"("height":3.9)", 3, false, "", false},
        {R"("height":-3.9)", -3, false, "", false},
        {R"("height":"2.5")", 2, false, "", false},
        {R"("height":2147483647)", 2147483647, false, "", false},
        {R"("height":-2147483648)", -2147483648, false, "", false},
        {R"("height":2147483648)", 0, false, "", true},
        {R"("height":-2147483649)", 0, false, "", true},
        {R"("height":18446744073709551615)", 0, false, "", true},
        {R"("height":1e300)", 0, false, "", true},
        {R"("height":"12px")", 0, false, "", true},
        {R"("height":"")", 0, false, "", true},
        {R"("height":true)", 0, false, "", true},
        {R"("height":[1])", 0, false, "", true},
        {R"("is_silhouette":1)", 0, true, "", false},
        {R"("is_silhouette":0)", 0, false, "", false},
        {R"("is_silhouette":"true")", 0, true, "", false},
        {R"("is_silhouette":"false","height":1)", 1, false, "", false},
        {R"("is_silhouette":2)", 0, false, "", true},
        {R"("is_silhouette":"yes")", 0, false, "", true},
        {R"("url":12)", 0, false, "12", false},
        {R"("url":-1.5)", 0, false, "-1.5", false},
        {R"("url":false)", 0, false, "", true},
        {R"("url":{"a":1})", 0, false, "", true},
    };
    for (const auto& c : cases) {
        // One capture for each row, so that the count below belongs to that row alone.
        kest::testing::LogCapture log;
        const auto read = readRecord<fbData>(std::string("{") + c.json + "}");
        ASSERT_TRUE(read) << c.json;
        EXPECT_EQ(read->height, c.height) << c.json;
        EXPECT_EQ(read->is_silhouette, c.is_silhouette) << c.json;
        EXPECT_EQ(read->url, c.url) << c.json;
        const auto errors = log.errors();
        EXPECT_EQ(errors.size(), c.logged ? 1u : 0u) << c.json;
    }
}

TEST(ReadRecord, LogLineNamesTheFieldPath) {
    kest::testing::LogCapture log;
    // The ill-fitting option is kept as an empty text, so the list still has two entries. The path
    // counts from 0: the second mission, its first keeper, its second option.
    const auto list = readRecord<missionList>(
        R"({"data":[{"msn_id":1},{"msn_id":2,"keeper":[{"kpr_content":{"options":["a",{}]}}]}]})");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->data.size(), 2u);
    EXPECT_EQ(list->data[1].keeper.at(0).kpr_content.options,
              (std::vector<std::string>{"a", ""}));
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("data[1].keeper[0].kpr_content.options[1]"), std::string::npos)
        << log.errors()[0];
}

TEST(ReadRecord, WrongKindForNestedRecordOrArrayKeepsThemEmpty) {
    kest::testing::LogCapture log;
    // Three members do not fit, with one log line each: reward is an object instead of a list,
    // trigger is a text, and the keeper list holds a 7. The 7 still yields one keeper with default
    // fields, so that list keeps its length.
    const auto info = readRecord<missionInfo>(R"({"data":{"reward":{"rwd_type":"text"},
        "keeper":[7],"trigger":"none"}})");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->data.reward.empty());
    ASSERT_EQ(info->data.keeper.size(), 1u);
    EXPECT_EQ(info->data.keeper[0].kpr_type.text(), "");
    EXPECT_TRUE(info->data.trigger.empty());
    EXPECT_EQ(log.errors().size(), 3u);

    const auto version = readRecord<appVersion>(R"({"retCode":0,"data":"1.2"})");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->data.version, "");
}

// The kind fields of a mission: msn_type, tgr_type, the trigger's content type, kpr_type, the
// question type and rwd_type.
using Words = std::array<const char*, 7>;
using Kinds = std::array<std::pair<int, std::string>, 7>;  // each kind with its word

// The words go into the JSON unescaped, so they must hold no quotes or backslashes. The kinds come
// back in the order of the words, whatever their place in the mission.
Kinds kindsOfMissionWith(const Words& w) {
    const auto info = readRecord<missionInfo>(std::string(R"({"data":{"msn_type":")") + w[0] +
                                              R"(","trigger":[{"and_triggers":[{"tgr_type":")" + w[1] +
                                              R"(","tgr_content":{"type":")" + w[2] + R"("}}]}],"keeper":[{"kpr_type":")" +
                                              w[3] + R"(","kpr_content":{"type":")" + w[4] +
                                              R"("}}],"reward":[{"rwd_type":")" + w[5] + R"("}],"msn_exe_times":")" + w[6] +
                                              R"("}})");
    if (!info) return {};
    const mission& m = info->data;
    const trigger& t = m.trigger.at(0).and_triggers.at(0);
    // The fields have different enum types; turning each kind into an int lets all seven stand in
    // one array.
    auto of = [](const auto& kind) { return std::pair{int(kind.kind()), kind.text()}; };
    return {of(m.msn_type), of(t.tgr_type), of(t.tgr_content.type), of(m.keeper.at(0).kpr_type),
            of(m.keeper.at(0).kpr_content.type), of(m.reward.at(0).rwd_type), of(m.msn_exe_times)};
}

// An empty list of kinds fills up with zeros, so expected(words, {}) asks for the kind of value 0
// in every field, next to the unchanged word.
Kinds expected(const Words& words, const std::array<int, 7>& kinds) {
    Kinds out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = {kinds[i], words[i]};
    return out;
}

TEST(ReadRecord, KindsAreReadWithTheServersWords) {
    kest::testing::LogCapture log;
    const Words words = {"post", "ar_video", "matching", "mqtt", "nested", "3rdPartyApi", "again_with_reward"};
    EXPECT_EQ(kindsOfMissionWith(words),
              expected(words, {int(MissionKind::Post), int(TriggerKind::ArVideo), int(QrKind::Matching),
                               int(KeeperKind::Mqtt), int(QuestionKind::Nested), int(RewardKind::ThirdPartyApi),
                               int(ReplayKind::AgainWithReward)}));
    EXPECT_TRUE(log.errors().empty());
}

// A word the client does not know (case counts) keeps its text and is named once, with what
// becomes of it; an empty word names no kind, as an absent key does.
TEST(ReadRecord, AnUnknownKindIsNamedOnceWithWhatBecomesOfIt) {
    kest::testing::LogCapture log;
    const Words words = {"Post", "gps", "API", "quiz", "slider", "lottery", "daily"};
    EXPECT_EQ(kindsOfMissionWith(words), expected(words, {}));
    // The whole list is compared, order included: msn_exe_times stands last in the JSON but is
    // named first, so the order is the reader's, not the text's.
    const std::vector<std::string> named = {
        R"(net: record field data.msn_exe_times: unknown kind "daily"; played again, it pays no reward and may be tried again)",
        R"(net: record field data.msn_type: unknown kind "Post"; the mission opens as a normal one)",
        R"(net: record field data.trigger[0].and_triggers[0].tgr_type: unknown kind "gps"; a mission that starts with it opens no trigger screen)",
        R"(net: record field data.trigger[0].and_triggers[0].tgr_content.type: unknown kind "API"; a QR trigger of it opens no screen and takes no code)",
        R"(net: record field data.keeper[0].kpr_type: unknown kind "quiz"; no keeper screen opens for it; the screen stays as it is)",
        R"(net: record field data.keeper[0].kpr_content.type: unknown kind "slider"; its board offers no list and no text field and answers an empty text)",
        R"(net: record field data.reward[0].rwd_type: unknown kind "lottery"; the result screen passes over this reward)",
    };
    EXPECT_EQ(log.errors(), named);

    log.clear();
    const Words none = {"", "", "", "", "", "", ""};
    EXPECT_EQ(kindsOfMissionWith(none), expected(none, {}));
    EXPECT_TRUE(log.errors().empty());
}

TEST(ReadRecord, VersionGivenAsNumberBecomesItsText) {
    // Conversion works both ways: the number 1.2 becomes text without gaining digits, and the text
    // 1 becomes a number.
    const auto version = readRecord<appVersion>(R"({"data":{"version":1.2,"force_update":"1"}})");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->data.version, "1.2");
    EXPECT_EQ(version->data.force_update, 1);
}

}  // namespace
}  // namespace kest::net
