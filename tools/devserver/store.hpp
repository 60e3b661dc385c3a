#pragma once
// Everything the server remembers between runs: members, sessions, mission ends,
// counters, member records, payouts and survey answers, in one SQLite file.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kest::devserver {

class SqliteDb;

struct Member {
    std::string fbId;
    std::string osId;
    std::string name;
    std::string email;
    std::string photo;
};

struct MissionEnd {
    std::string fbId;
    int actId = 0;
    int msnId = 0;
    bool completed = false;
    std::string data;  // the mission's answer text as the client sent it
};

struct Payout {
    std::string fbId;
    int msnId = 0;
    std::string account;
    std::string baseUnits;  // whole base units in decimal
    std::string transactionId;
};

class Store {
public:
    // Counters a completed mission raises in its activity.
    static constexpr std::string_view finishedMissionsTag = "_finish_mission";
    static constexpr std::string_view goldTag = "gold";

    explicit Store(const std::string& path);
    ~Store();

    void saveMember(const Member& member);
    // Sessions are looked up by a digest of the cookie value, never by the value itself.
    void saveSession(std::string_view tokenDigest, std::string_view fbId);
    std::optional<std::string> sessionMember(std::string_view tokenDigest);

    // A completed end counts towards `mem_complete_times` and raises the activity's
    // "_finish_mission" and "gold" counters by one.
    void recordMissionEnd(const MissionEnd& end);
    void recordMissionAbort(std::string_view fbId, int actId, int msnId);
    // Completed ends per mission id, for one member.
    std::map<int, int> completionCounts(std::string_view fbId);

    void increaseTag(std::string_view fbId, int actId, std::string_view tag);
    std::map<std::string, int> tags(std::string_view fbId, int actId);

    void saveMemberInfo(std::string_view fbId, int actId, std::string_view mbrInfo);
    std::string memberInfo(std::string_view fbId, int actId);

    void recordPayout(const Payout& payout);
    std::vector<std::string> payoutBaseUnitsTo(std::string_view account);

    void saveSurveyAnswers(std::string_view fbId, std::string_view sheetId, std::string_view user,
                           std::string_view answers);
    // The answers texts a member sent for a sheet, oldest first.
    std::vector<std::string> surveyAnswers(std::string_view fbId, std::string_view sheetId);

private:
    void increaseTagLocked(std::string_view fbId, int actId, std::string_view tag);

    std::mutex mutex_;
    std::unique_ptr<SqliteDb> db_;
};

}  // namespace kest::devserver
