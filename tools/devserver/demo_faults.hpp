#pragma once
// `--demo-faults`: one of each fault an organiser must find before attendees do, planted in
// the demo records as they are read, so that a rehearsal (`kest rehearse`) has each to name.
#include <nlohmann/json.hpp>

namespace kest::devserver {

// Changes the activities and missions arrays in place (the shipped demo data's ids). Each
// fault sits where an attendee reaches it: never in a mission that another one needs first.
//   mission 8 (a post page) names a page file that does not exist;
//   mission 2's picture address answers 404;
//   mission 3's survey sheet expects one answer more than the mission asks;
//   mission 10's token reward is no decimal number;
//   mission 11's tag server, activity 2's chain and mission 15's MQTT broker cannot be reached.
// Throws std::runtime_error when the data holds no such records.
void plantDemoFaults(nlohmann::json& activities, nlohmann::json& missions);

}  // namespace kest::devserver
