/*
 * Loads the demo JSON files into memory, checks and completes their records, and answers lookups
 * on them. load() does all the validation and throws on the first fault, so the lookups can rely
 * on unique positive ids, missions that name a known activity, and levels sorted by gold. The
 * lookups hand out pointers or references into the loaded data, which stay usable only as long as
 * that data does. renderRecord() works apart from this state: it builds a fresh copy of a record
 * with addresses and times filled in.
 */
#include "demo_data.hpp"

#include "demo_faults.hpp"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <set>
#include <stdexcept>

namespace kest::devserver {
namespace {

using nlohmann::json;

// A parse error is rethrown as a runtime_error that starts with the file's name, since the JSON
// library's own message does not say which file was bad.
json readJsonFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    try {
        return json::parse(in);
    } catch (const json::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

[[noreturn]] void fault(const std::filesystem::path& file, const std::string& what) {
    throw std::runtime_error(file.string() + ": " + what);
}

// The first check made on each record. find() on something that is not an object yields end(), so
// a stray number or string in the array is reported here, before any later code indexes it by key.
// Quoted ids such as "3" and fractions such as 3.0 are refused as well.
int positiveId(const json& record, const char* key, const std::filesystem::path& file) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_number_integer() || it->get<int>() <= 0)
        fault(file, std::string("every record needs a positive integer ") + key);
    return it->get<int>();
}

// Only a missing key is filled in; a key present with null or an empty value stays as the data
// wrote it.
void setDefault(json& record, const char* key, json value) {
    if (!record.contains(key)) record[key] = std::move(value);
}

// The kinds listed at the top of a mission follow from its trigger, keeper and
// reward entries unless the demo data names them itself (keepers_type often does,
// since it picks the tile's tint).
json kindsOf(const json& entries, const char* kindKey) {
    // Groups are flattened in order and duplicates kept: an entry grouping kinds a and b under
    // and_triggers, followed by a plain entry of kind c, gives [a, b, c]. An entry without a kind
    // still adds an empty string.
    json kinds = json::array();
    for (const auto& entry : entries) {
        if (entry.contains("and_triggers")) {
            for (const auto& trigger : entry["and_triggers"]) kinds.push_back(trigger.value(kindKey, ""));
        } else {
            kinds.push_back(entry.value(kindKey, ""));
        }
    }
    return kinds;
}

void completeActivity(json& activity) {
    for (const char* key : {"act_name", "act_content", "act_brief", "act_icon", "act_image", "act_point_server",
                            "act_scene"})
        setDefault(activity, key, "");
}

void completeMission(json& mission) {
    for (const char* key : {"msn_name", "msn_content", "msn_image", "msn_type"}) setDefault(mission, key, "");
    setDefault(mission, "msn_exe_times", "once");
    setDefault(mission, "msn_status", 1);
    // These arrays must exist before the kinds are derived below, because indexing a missing key
    // on a mutable record would insert null there.
    for (const char* key : {"trigger", "keeper", "reward"}) setDefault(mission, key, json::array());
    setDefault(mission, "triggers_type", kindsOf(mission["trigger"], "tgr_type"));
    setDefault(mission, "keepers_type", kindsOf(mission["keeper"], "kpr_type"));
    setDefault(mission, "rewards_type", kindsOf(mission["reward"], "rwd_type"));
    const json& triggerKinds = mission["triggers_type"];
    // Follows triggers_type as it now stands, so a list named by the demo data also decides this
    // value.
    setDefault(mission, "msn_tgr_type", triggerKinds.empty() ? json("") : triggerKinds[0]);
}

// The search resumes after the inserted value, so a value that itself contains the marker is not
// expanded again and cannot loop forever.
void replaceMarker(std::string& text, std::string_view marker, std::string_view value) {
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
        text.replace(at, marker.size(), value);
}

}  // namespace

DemoData DemoData::load(const std::filesystem::path& dir, Faults faults) {
    DemoData data;
    data.dir_ = dir;

    const auto activitiesFile = dir / "activities.json";
    const auto missionsFile = dir / "missions.json";
    json activities = readJsonFile(activitiesFile);
    json missions = readJsonFile(missionsFile);
    if (!activities.is_array() || activities.empty()) fault(activitiesFile, "expected a non-empty array");
    if (!missions.is_array()) fault(missionsFile, "expected an array");
    // Planted before the checks and defaults, so altered records take the same path as ordinary
    // ones and a changed sheet_questions reaches surveySheets_ below.
    if (faults == Faults::Planted) plantDemoFaults(activities, missions);
    std::set<int> actIds;
    for (auto& activity : activities) {
        if (!actIds.insert(positiveId(activity, "act_id", activitiesFile)).second)
            fault(activitiesFile, "duplicate act_id " + activity["act_id"].dump());
        completeActivity(activity);
        data.activities_.push_back(std::move(activity));
    }

    std::set<int> msnIds;
    for (auto& mission : missions) {
        if (!msnIds.insert(positiveId(mission, "msn_id", missionsFile)).second)
            fault(missionsFile, "duplicate msn_id " + mission["msn_id"].dump());
        // Needs the complete actIds set, which is why activities are loaded before missions.
        if (!actIds.contains(positiveId(mission, "act_id", missionsFile)))
            fault(missionsFile, "mission " + mission["msn_id"].dump() + " names an unknown act_id");
        completeMission(mission);
        const json& keepers = mission["keeper"];
        if (!keepers.empty() && keepers[0].value("kpr_type", "") == "survey") {
            // Entry 0 only names the keeper scene; the questions follow it, unless the sheet
            // names its own count.
            const json& sheet = keepers[0]["kpr_content"];
            // With five keeper entries and no sheet_questions the count is 5 - 1 = 4. Missions
            // that share a return_url share one slot, and the last one read wins. This must happen
            // before the mission is moved away, as sheet refers into it.
            data.surveySheets_[sheet.value("return_url", "")] =
                sheet.value("sheet_questions", static_cast<int>(keepers.size()) - 1);
        }
        data.missions_.push_back(std::move(mission));
    }

    const auto levelsFile = dir / "levels.json";
    json levels = readJsonFile(levelsFile);
    if (!levels.is_array() || levels.empty()) fault(levelsFile, "expected a non-empty array");
    for (const auto& entry : levels) {
        if (!entry.is_object()) fault(levelsFile, "every level is an object");
        data.levels_.push_back({entry.value("level", 0), entry.value("gold", 0), entry.value("name", "")});
    }
    // levelForGold() does a binary search, so the order in the file does not matter but the order
    // here does. The check after it makes sure that every count from 0 up has a level.
    std::sort(data.levels_.begin(), data.levels_.end(), [](auto& a, auto& b) { return a.gold < b.gold; });
    if (data.levels_.front().gold != 0) fault(levelsFile, "the lowest level must start at gold 0");

    const auto tagsFile = dir / "tag_members.json";
    data.tagMembers_ = readJsonFile(tagsFile);
    if (!data.tagMembers_.is_object()) fault(tagsFile, "expected an object of tag: member");
    return data;
}

const nlohmann::json* DemoData::activity(int actId) const {
    for (const auto& activity : activities_)
        if (activity["act_id"] == actId) return &activity;
    return nullptr;
}

std::vector<const nlohmann::json*> DemoData::missionsOf(int actId) const {
    std::vector<const json*> list;
    for (const auto& mission : missions_)
        if (mission["act_id"] == actId) list.push_back(&mission);
    return list;
}

const nlohmann::json* DemoData::mission(int msnId) const {
    for (const auto& mission : missions_)
        if (mission["msn_id"] == msnId) return &mission;
    return nullptr;
}

// Returns 0 for an unknown mission, which cannot clash with a real activity because load() accepts
// only positive ids.
int DemoData::activityOfMission(int msnId) const {
    const json* found = mission(msnId);
    return found ? found->at("act_id").get<int>() : 0;
}

// Finds the first level that starts above the given gold and steps back one. With levels starting
// at 0, 100 and 500, both 100 and 250 give the level at 100. A negative count has nothing to step
// back to and gets the lowest level.
const Level& DemoData::levelForGold(int gold) const {
    auto above = std::upper_bound(levels_.begin(), levels_.end(), gold,
                                  [](int value, const Level& level) { return value < level.gold; });
    return above == levels_.begin() ? levels_.front() : *std::prev(above);
}

const nlohmann::json* DemoData::tagMember(std::string_view tag) const {
    auto it = tagMembers_.find(std::string(tag));
    return it == tagMembers_.end() ? nullptr : &*it;
}

std::optional<int> DemoData::surveyQuestionCount(std::string_view sheetId) const {
    auto it = surveySheets_.find(sheetId);
    if (it == surveySheets_.end()) return std::nullopt;
    return it->second;
}

// Uses the server's own time zone. localtime_r fills a local struct, so handlers on several
// threads do not share a buffer.
std::string formatLocalTime(std::chrono::system_clock::time_point when) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

nlohmann::json renderRecord(const nlohmann::json& record, const RenderContext& context) {
    static constexpr std::string_view offsetSuffix = "_offset";
    switch (record.type()) {
    case json::value_t::string: {
        std::string text = record.get<std::string>();
        // The markers are replaced one after another, so a {chain} inside the base address would
        // be expanded too. Object keys are never searched for markers.
        replaceMarker(text, "{base}", context.base);
        replaceMarker(text, "{chain}", context.chain);
        replaceMarker(text, "{mqtt_server}", context.mqttServer);
        return text;
    }
    case json::value_t::array: {
        json out = json::array();
        for (const auto& item : record) out.push_back(renderRecord(item, context));
        return out;
    }
    case json::value_t::object: {
        json out = json::object();
        for (const auto& [key, value] : record.items()) {
            // At 12:00:00, "start_offset": 3600 becomes "start_time" with 13:00:00. Fractions of a
            // second are cut off, and an "_offset" key holding anything but a number is rendered
            // under its own name. Keys are visited in sorted order, so a literal "start_time" in
            // the same record comes later and replaces the computed one.
            if (key.ends_with(offsetSuffix) && value.is_number()) {
                auto when = context.now + std::chrono::seconds(value.get<std::int64_t>());
                out[key.substr(0, key.size() - offsetSuffix.size()) + "_time"] = formatLocalTime(when);
            } else {
                out[key] = renderRecord(value, context);
            }
        }
        return out;
    }
    default: return record;
    }
}

}  // namespace kest::devserver
