#include "light_rig.hpp"

#include <cstdlib>
#include <fstream>

#include "flow/game_manager.hpp"
#include "scenes/scenes.hpp"

namespace kest::testing {

int servicesBrokerPort() {
    if (const char* env = std::getenv("KEST_TEST_MQTT_PORT"); env && *env) return std::atoi(env);
    int port = 0;
    std::ifstream(std::filesystem::path(KEST_SOURCE_DIR) / "build/services/mosquitto.port") >> port;
    if (port == 0) ADD_FAILURE() << "no MQTT broker for the tests: run scripts/services start";
    return port;
}

namespace {
int run(const std::string& command) { return std::system(command.c_str()); }
}  // namespace

bool OwnBroker::start(int port) {
    std::string command = std::string(KEST_SOURCE_DIR) + "/scripts/broker start '" + dir_.string() + "'";
    if (port) command += " " + std::to_string(port);
    if (run(command) != 0) return false;
    std::ifstream(dir_ / "mosquitto.port") >> port_;
    return port_ != 0;
}

void OwnBroker::stop() { run(std::string(KEST_SOURCE_DIR) + "/scripts/broker stop '" + dir_.string() + "'"); }

LightWorld::LightWorld(int port, const std::string& topic) {
    prefs.values["COOKIE"] = "laravel_session=abc";
    engine::Services s = services();
    s.system = &realSystem;
    s.mqtt = &mqtt;
    engine::Settings settings = FakePlatform::settings();
    settings.mqttPort = port;
    world = std::make_unique<engine::World>(s, settings);
    scenes::registerScenes(*world);
    auto& gm = flow::GameManager::Instance(*world);
    world->step(1.f / 60);
    gm.msnInfo = net::mission{};
    gm.msnInfo->keeper.push_back(
        {.kpr_type = "mqtt", .kpr_content = {.mqtt_server = "127.0.0.1", .mqtt_topic = topic}});
    world->loadSceneNow("keeper_mqtt");
    world->step(1.f / 60);
}

LightWorld::~LightWorld() { world.reset(); }

void LightWorld::frame() {
    std::this_thread::sleep_for(std::chrono::microseconds(16667));
    world->step(1.f / 60);
}

bool LightWorld::runUntil(const std::function<bool()>& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        frame();
        if (done()) return true;
    }
    return false;
}

void LightWorld::leave() {
    world->registerScene("elsewhere", [](engine::World& w) { w.create("Other"); });
    world->loadSceneNow("elsewhere");
}

engine::Color LightWorld::light() { return world->find("Main Camera")->get<engine::CameraBackground>()->color; }

std::string LightWorld::text(const char* child) { return world->find(child)->get<engine::Text>()->text; }

ShowPeer::ShowPeer(int port, const std::string& topic) : topic_(topic) {
    platform::MqttEvents events;
    events.connected = [this] {
        client_.subscribe(topic_ + "/status", 0);
        std::lock_guard lock(mutex_);
        connected_ = true;
        changed_.notify_all();
    };
    events.lost = [](const std::string& reason) { ADD_FAILURE() << "the show peer lost the broker: " << reason; };
    events.message = [this](const std::string&, const std::string& payload) {
        std::lock_guard lock(mutex_);
        ++answers_[payload];
        changed_.notify_all();
    };
    std::string error;
    platform::MqttEndpoint endpoint{"127.0.0.1", port, "show-peer-" + backends::DesktopSystem({".", "."}, "").newGuid(), 60};
    EXPECT_TRUE(client_.connect(endpoint, std::move(events), error)) << error;
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, std::chrono::seconds(5), [this] { return connected_; }));
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the subscription settle
}

bool ShowPeer::send(const std::string& payload, int qos) { return client_.publish(topic_ + "/action", payload, qos, false); }

bool ShowPeer::heard(const std::string& uid, int count, double seconds) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return answers_[uid] >= count; });
}

int ShowPeer::answers(const std::string& uid) {
    std::lock_guard lock(mutex_);
    return answers_[uid];
}

std::string target(const std::string& uid) { return std::string(8 - uid.size(), '0') + uid; }

}  // namespace kest::testing
