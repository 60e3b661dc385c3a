#pragma once
// The demo content: activities, missions, member levels and the members the tag
// server stand-in knows, read once from the data folder. Records are kept as
// written and rendered for each answer (base address, times relative to now).
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kest::devserver {

struct Level {
    int level = 0;
    int gold = 0;  // the gold count from which this level is held
    std::string name;
};

struct RenderContext {
    std::string base;  // this server's address, without a trailing "/"
    std::chrono::system_clock::time_point now;
    std::string chain;  // the chain's JSON-RPC address
    std::string mqttServer = "127.0.0.1";  // the light missions' broker
};

class DemoData {
public:
    enum class Faults { None, Planted };  // Planted: see demo_faults.hpp
    // Throws std::runtime_error naming the file and the fault.
    static DemoData load(const std::filesystem::path& dir, Faults faults = Faults::None);

    const std::filesystem::path& dir() const { return dir_; }
    const std::vector<nlohmann::json>& activities() const { return activities_; }
    const nlohmann::json* activity(int actId) const;
    // The activity's missions in list order; entry 0 is its first mission.
    std::vector<const nlohmann::json*> missionsOf(int actId) const;
    const nlohmann::json* mission(int msnId) const;
    int activityOfMission(int msnId) const;
    const Level& levelForGold(int gold) const;
    // The tag server's member data (username, cellphone, group) for a scanned tag.
    const nlohmann::json* tagMember(std::string_view tag) const;
    // How many questions the survey sheet of this id asks; nullopt for an unknown sheet.
    std::optional<int> surveyQuestionCount(std::string_view sheetId) const;

private:
    std::filesystem::path dir_;
    std::vector<nlohmann::json> activities_;
    std::vector<nlohmann::json> missions_;
    std::vector<Level> levels_;  // ordered by gold
    nlohmann::json tagMembers_;
    std::map<std::string, int, std::less<>> surveySheets_;  // sheet id -> question count
};

// A record ready for the wire: every "{base}" in its texts becomes the base
// address, every "{chain}" the chain's address, every "{mqtt_server}" the light broker's, and every number keyed "x_offset" becomes the text "x_time", now plus
// that many seconds as local "yyyy-MM-dd HH:mm:ss".
nlohmann::json renderRecord(const nlohmann::json& record, const RenderContext& context);

std::string formatLocalTime(std::chrono::system_clock::time_point when);

}  // namespace kest::devserver
