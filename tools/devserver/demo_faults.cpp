#include "demo_faults.hpp"

#include <stdexcept>
#include <string>

namespace kest::devserver {
namespace {

using nlohmann::json;

// Nothing listens on these: port 9 is the discard service, which no test machine runs, and the
// brokers listen on 127.0.0.1 only, so another loopback address refuses the connection.
constexpr const char* kDeadHttp = "http://127.0.0.1:9/";
constexpr const char* kDeadBroker = "127.0.0.2";

json& withId(json& records, const char* key, int id) {
    for (auto& record : records)
        if (record.value(key, 0) == id) return record;
    throw std::runtime_error(std::string("--demo-faults: the demo data has no record with ") + key + " " +
                             std::to_string(id));
}

json& firstOfKind(json& entries, const char* kindKey, const char* kind) {
    for (auto& entry : entries)
        if (entry.value(kindKey, "") == kind) return entry;
    throw std::runtime_error(std::string("--demo-faults: no ") + kind + " entry to plant a fault in");
}

}  // namespace

void plantDemoFaults(json& activities, json& missions) {
    withId(missions, "msn_id", 8)["msn_content"] = "{base}/pages/missing-page.html";
    withId(missions, "msn_id", 2)["msn_image"] = "{base}/pictures/missing-picture.png";

    json& survey = withId(missions, "msn_id", 3)["keeper"];
    survey.at(0)["kpr_content"]["sheet_questions"] = static_cast<int>(survey.size());  // one more than asked

    firstOfKind(withId(missions, "msn_id", 10)["reward"], "rwd_type", "point")["rwd_content"]["point"] = "一點五";

    json& tagTrigger = withId(missions, "msn_id", 11)["trigger"].at(0)["and_triggers"].at(0);
    tagTrigger["tgr_content"]["content"] = std::string(kDeadHttp) + "tag";
    withId(activities, "act_id", 2)["act_point_server"] = kDeadHttp;
    withId(missions, "msn_id", 15)["keeper"].at(0)["kpr_content"]["mqtt_server"] = kDeadBroker;
}

}  // namespace kest::devserver
