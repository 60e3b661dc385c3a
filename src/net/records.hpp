#pragma once
// The activity server's answers as plain records. Field names are the server's JSON keys
// exactly (case and leading underscores included), in the server's order; every field starts
// at its empty value, which is also what an absent or null key leaves behind. The server's
// kind words are read into kinds (record_kinds.hpp).
#include <cstdint>
#include <string>
#include <vector>

#include "net/record_kinds.hpp"

namespace kest::net {

struct versionData {
    std::string version;
    std::int32_t force_update = 0;
    std::string android_link;
    std::string ios_link;
};

struct activity {
    std::int32_t act_id = 0;
    std::string act_name;
    std::string act_content;
    std::string act_brief;
    std::string act_start_time;
    std::string act_end_time;
    std::string act_icon;
    std::string act_image;
    std::string act_point_server;
    std::string act_scene;
};

struct triggerContent {
    float lng = 0;
    float lat = 0;
    std::int32_t radius = 0;
    std::string beacon;
    std::string id;
    std::string marker;
    std::string welcome_anime;
    std::string welcome_text;
    std::string exit_anime;
    std::string exit_text;
    std::string content;
    std::string url;
    Kind<QrKind> type;
    // Ours: the clip an "ar_video" trigger plays once its target is found (an address or the
    // name of a shipped clip).
    std::string video;
};

struct trigger {
    Kind<TriggerKind> tgr_type;
    std::string tgr_hint;
    triggerContent tgr_content;
};

struct missionTrigger {
    std::vector<trigger> and_triggers;
};

struct missionKeeperContent {
    std::string mqtt_server;
    std::string mqtt_topic;
    std::string id;
    std::string welcome_anime;
    std::string exit_anime;
    std::string correct_anime;
    std::string incorrect_anime;
    std::string return_url;
    Kind<QuestionKind> type;
    std::string question;
    std::vector<std::string> options;
    std::string answer;
    std::string skip;
    std::string correct_text;
    std::string incorrect_text;
};

struct missionKeeper {
    Kind<KeeperKind> kpr_type;
    missionKeeperContent kpr_content;
};

struct rewardKeeperContent {
    std::string content;
    std::string url;
    std::string point;
    float probability = 0;
    std::string name;
};

struct missionReward {
    Kind<RewardKind> rwd_type;
    rewardKeeperContent rwd_content;
};

struct mission {
    std::int32_t msn_id = 0;
    std::string msn_name;
    std::string msn_content;
    Kind<ReplayKind> msn_exe_times;
    std::int32_t msn_status = 0;
    std::string msn_image;
    std::string msn_tgr_type;
    std::string msn_start_time;
    std::string msn_end_time;
    std::int32_t mem_complete_times = 0;
    Kind<MissionKind> msn_type;
    std::vector<std::string> triggers_type;
    std::vector<std::string> keepers_type;
    std::vector<std::string> rewards_type;
    std::vector<missionTrigger> trigger;
    std::vector<missionKeeper> keeper;
    std::vector<missionReward> reward;
};

struct TagData {
    std::int32_t _enter_activity = 0;
    std::int32_t _finish_mission = 0;
    std::int32_t gold = 0;
    std::int32_t silver = 0;
    std::int32_t diamond = 0;
    std::int32_t tag1 = 0;
    std::int32_t tag2 = 0;
    std::int32_t tag3 = 0;
    std::int32_t tag4 = 0;
    std::int32_t tag5 = 0;
};

struct LevelData {
    std::int32_t id = 0;
    std::int32_t act_id = 0;
    std::string name;
    std::string condition;
    std::int32_t level = 0;
    std::string effect;
};

struct SvrMemberInfoData {
    std::string mbrInfo;  // JSON text of a MemberInfo, kept verbatim: the wallet key hashes it
    TagData tags;
    LevelData level;
};

struct MemberData {
    std::string username;
    std::string cellphone;
    std::string group;
};

struct MemberInfo {
    std::int32_t actId = 0;
    std::int32_t msnId = 0;
    bool isSuccess = false;
    std::string msg;
    MemberData data;
};

// Answer envelopes: retCode 0 means the server accepted the request.
struct appVersion {
    std::int32_t retCode = 0;
    std::string response;
    versionData data;
};

struct activityList {
    std::int32_t retCode = 0;
    std::string response;
    std::vector<activity> data;
};

struct activityInfo {
    std::int32_t retCode = 0;
    std::string response;
    activity data;
};

struct missionList {
    std::int32_t retCode = 0;
    std::string response;
    std::vector<mission> data;
};

struct missionInfo {
    std::int32_t retCode = 0;
    std::string response;
    mission data;
};

struct SvrMemberInfo {
    std::int32_t retCode = 0;
    std::string response;
    SvrMemberInfoData data;
};

struct loginJson {
    std::int32_t retCode = 0;
    std::string response;
};

// Facebook graph answer of "/me?fields=id,name,email,picture".
struct fbData {
    std::int32_t height = 0;
    std::int32_t width = 0;
    bool is_silhouette = false;
    std::string url;
};

struct fbPicture {
    fbData data;
};

struct fbUserInfo {
    std::string id;
    std::string name;
    std::string email;
    fbPicture picture;
};

// Balance query answer; `balance` is a decimal number of whole tokens.
struct AccountBalanceData {
    std::string balance;
};

struct AccountBalance {
    std::int32_t retCode = 0;
    std::string response;
    AccountBalanceData data;
};

// Reward payout answer.
struct PointData {
    std::string transaction_id;
};

struct PointReturn {
    std::int32_t retCode = 0;
    std::string response;
    PointData data;
};

// Survey upload reply.
struct Reg1p5 {
    bool isSuccess = false;
    std::string msg;
};

// A store's gift, read from the store's QR code.
struct GiftInfo {
    std::string giftName;
    std::string giftPoints;
    std::string storeAddress;
    std::string giftPicture;
};

}  // namespace kest::net
