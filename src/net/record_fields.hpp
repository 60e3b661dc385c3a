/*
 * Maps record members to their JSON keys by handing each pair to a visitor, which does the actual
 * work on the value. The visitor goes down into nested records itself: in the JSON reader, the
 * call for a member that is a record leads back to describe for that member's type. Record turns
 * the presence of a describe overload into a compile-time test, by which the reader picks its
 * object branch. A new record type needs both an overload here and an entry in
 * KEST_NET_FOR_EACH_RECORD, since the reader's templates are instantiated from that list.
 */
#pragma once
// The one list of every record's fields: `describe(visitor, record)` calls
// `visitor("key", field)` for each field in declaration order. The JSON reader and writer are
// both visitors, so a field is named here and nowhere else.
#include "net/records.hpp"

namespace kest::net {

// The record is taken by non-const reference so that a visitor can fill it in; one that only looks
// at the fields needs a non-const record too.
template <class V> void describe(V& v, versionData& r) {
    v("version", r.version);
    v("force_update", r.force_update);
    v("android_link", r.android_link);
    v("ios_link", r.ios_link);
}

template <class V> void describe(V& v, activity& r) {
    v("act_id", r.act_id);
    v("act_name", r.act_name);
    v("act_content", r.act_content);
    v("act_brief", r.act_brief);
    v("act_start_time", r.act_start_time);
    v("act_end_time", r.act_end_time);
    v("act_icon", r.act_icon);
    v("act_image", r.act_image);
    v("act_point_server", r.act_point_server);
    v("act_scene", r.act_scene);
}

template <class V> void describe(V& v, triggerContent& r) {
    v("lng", r.lng);
    v("lat", r.lat);
    v("radius", r.radius);
    v("beacon", r.beacon);
    v("id", r.id);
    v("marker", r.marker);
    v("welcome_anime", r.welcome_anime);
    v("welcome_text", r.welcome_text);
    v("exit_anime", r.exit_anime);
    v("exit_text", r.exit_text);
    v("content", r.content);
    v("url", r.url);
    v("type", r.type);
    v("video", r.video);
}

// tgr_type is visited before tgr_content but does not steer it: the same content fields are
// visited whatever the type says.
template <class V> void describe(V& v, trigger& r) {
    v("tgr_type", r.tgr_type);
    v("tgr_hint", r.tgr_hint);
    v("tgr_content", r.tgr_content);
}

// The member goes to the visitor in one call; if it is a list, walking its elements is the
// visitor's work, as readValue does for a std::vector.
template <class V> void describe(V& v, missionTrigger& r) {
    v("and_triggers", r.and_triggers);
}

template <class V> void describe(V& v, missionKeeperContent& r) {
    v("mqtt_server", r.mqtt_server);
    v("mqtt_topic", r.mqtt_topic);
    v("id", r.id);
    v("welcome_anime", r.welcome_anime);
    v("exit_anime", r.exit_anime);
    v("correct_anime", r.correct_anime);
    v("incorrect_anime", r.incorrect_anime);
    v("return_url", r.return_url);
    v("type", r.type);
    v("question", r.question);
    v("options", r.options);
    v("answer", r.answer);
    v("skip", r.skip);
    v("correct_text", r.correct_text);
    v("incorrect_text", r.incorrect_text);
}

template <class V> void describe(V& v, missionKeeper& r) {
    v("kpr_type", r.kpr_type);
    v("kpr_content", r.kpr_content);
}

template <class V> void describe(V& v, rewardKeeperContent& r) {
    v("content", r.content);
    v("url", r.url);
    v("point", r.point);
    v("probability", r.probability);
    v("name", r.name);
}

template <class V> void describe(V& v, missionReward& r) {
    v("rwd_type", r.rwd_type);
    v("rwd_content", r.rwd_content);
}

// triggers_type, keepers_type and rewards_type are keys of their own beside trigger, keeper and
// reward; nothing here checks that they agree with them.
template <class V> void describe(V& v, mission& r) {
    v("msn_id", r.msn_id);
    v("msn_name", r.msn_name);
    v("msn_content", r.msn_content);
    v("msn_exe_times", r.msn_exe_times);
    v("msn_status", r.msn_status);
    v("msn_image", r.msn_image);
    v("msn_tgr_type", r.msn_tgr_type);
    v("msn_start_time", r.msn_start_time);
    v("msn_end_time", r.msn_end_time);
    v("mem_complete_times", r.mem_complete_times);
    v("msn_type", r.msn_type);
    v("triggers_type", r.triggers_type);
    v("keepers_type", r.keepers_type);
    v("rewards_type", r.rewards_type);
    v("trigger", r.trigger);
    v("keeper", r.keeper);
    v("reward", r.reward);
}

template <class V> void describe(V& v, TagData& r) {
    v("_enter_activity", r._enter_activity);
    v("_finish_mission", r._finish_mission);
    v("gold", r.gold);
    v("silver", r.silver);
    v("diamond", r.diamond);
    v("tag1", r.tag1);
    v("tag2", r.tag2);
    v("tag3", r.tag3);
    v("tag4", r.tag4);
    v("tag5", r.tag5);
}

template <class V> void describe(V& v, LevelData& r) {
    v("id", r.id);
    v("act_id", r.act_id);
    v("name", r.name);
    v("condition", r.condition);
    v("level", r.level);
    v("effect", r.effect);
}

template <class V> void describe(V& v, SvrMemberInfoData& r) {
    v("mbrInfo", r.mbrInfo);
    v("tags", r.tags);
    v("level", r.level);
}

template <class V> void describe(V& v, MemberData& r) {
    v("username", r.username);
    v("cellphone", r.cellphone);
    v("group", r.group);
}

// The spelling differs from other records: actId here, act_id in activity and LevelData. The
// reader looks keys up exactly, so one does not stand in for the other.
template <class V> void describe(V& v, MemberInfo& r) {
    v("actId", r.actId);
    v("msnId", r.msnId);
    v("isSuccess", r.isSuccess);
    v("msg", r.msg);
    v("data", r.data);
}

// The envelopes share their first two members.
template <class V, class Envelope> void describeEnvelope(V& v, Envelope& r) {
    // The reader finds keys by name, so this order decides the order of its log lines, not the
    // order an answer must have.
    v("retCode", r.retCode);
    v("response", r.response);
    v("data", r.data);
}

// Each envelope is named in an overload of its own. A single describe open to any type would make
// Record hold for std::string or bool as well, and the test would no longer tell records from
// plain values.
template <class V> void describe(V& v, appVersion& r) { describeEnvelope(v, r); }
template <class V> void describe(V& v, activityList& r) { describeEnvelope(v, r); }
template <class V> void describe(V& v, activityInfo& r) { describeEnvelope(v, r); }
template <class V> void describe(V& v, missionList& r) { describeEnvelope(v, r); }
template <class V> void describe(V& v, missionInfo& r) { describeEnvelope(v, r); }
template <class V> void describe(V& v, SvrMemberInfo& r) { describeEnvelope(v, r); }
template <class V> void describe(V& v, AccountBalance& r) { describeEnvelope(v, r); }
template <class V> void describe(V& v, PointReturn& r) { describeEnvelope(v, r); }

// Visits no data, so the reader ignores such a key in this answer; describeEnvelope would not
// compile for a record without that member.
template <class V> void describe(V& v, loginJson& r) {
    v("retCode", r.retCode);
    v("response", r.response);
}

template <class V> void describe(V& v, fbData& r) {
    v("height", r.height);
    v("width", r.width);
    v("is_silhouette", r.is_silhouette);
    v("url", r.url);
}

// Mirrors one level of nesting in the JSON: an object whose one described key is data, with the
// contents left to that member's type.
template <class V> void describe(V& v, fbPicture& r) {
    v("data", r.data);
}

template <class V> void describe(V& v, fbUserInfo& r) {
    v("id", r.id);
    v("name", r.name);
    v("email", r.email);
    v("picture", r.picture);
}

template <class V> void describe(V& v, AccountBalanceData& r) {
    v("balance", r.balance);
}

template <class V> void describe(V& v, PointData& r) {
    v("transaction_id", r.transaction_id);
}

template <class V> void describe(V& v, Reg1p5& r) {
    v("isSuccess", r.isSuccess);
    v("msg", r.msg);
}

template <class V> void describe(V& v, GiftInfo& r) {
    v("giftName", r.giftName);
    v("giftPoints", r.giftPoints);
    v("storeAddress", r.storeAddress);
    v("giftPicture", r.giftPicture);
}

// A visitor that looks at nothing; only there to define `Record`.
struct IgnoreFields {
    template <class T>
    void operator()(const char*, T&) {}
};

// The call is checked, not the overload's body, so a member type that some visitor cannot handle
// still passes here and fails to compile only when that visitor is used.
template <class R>
concept Record = requires(IgnoreFields& visitor, R& record) { describe(visitor, record); };

// Every record type, for the explicit instantiations of the reader and the writer.
#define KEST_NET_FOR_EACH_RECORD(X)                                                           \
    X(versionData) X(activity) X(triggerContent) X(trigger) X(missionTrigger)                   \
    X(missionKeeperContent) X(missionKeeper) X(rewardKeeperContent) X(missionReward)            \
    X(mission) X(TagData) X(LevelData) X(SvrMemberInfoData) X(MemberData) X(MemberInfo)         \
    X(appVersion) X(activityList) X(activityInfo) X(missionList) X(missionInfo)                 \
    X(SvrMemberInfo) X(loginJson) X(fbData) X(fbPicture) X(fbUserInfo)                          \
    X(AccountBalanceData) X(AccountBalance) X(PointData) X(PointReturn) X(Reg1p5) X(GiftInfo)

}  // namespace kest::net
