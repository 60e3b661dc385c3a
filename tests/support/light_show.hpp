#pragma once
// A light show on the real MQTT client (whoever includes this links the mosquitto backend):
// worlds running the light keeper, and the peer that drives them.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "backends/mosquitto/mosquitto_mqtt.hpp"
#include "backends/system/desktop_system.hpp"
#include "engine/elements.hpp"
#include "keeper/mqtt_test.hpp"
#include "support/fake_platform.hpp"
#include "support/light_scene.hpp"

namespace kest::testing {

// A world on the keeper scene of a mission whose light is at 127.0.0.1:`port`, topic `topic`.
class LightWorld : public FakePlatform {
public:
    LightWorld(int port, const std::string& topic) {
        engine::Services s = services();
        s.system = &realSystem;
        s.mqtt = &mqtt;
        engine::Settings settings = FakePlatform::settings();
        settings.mqttPort = port;
        world = std::make_unique<engine::World>(s, settings);
        enterLightScene(*world, prefs, "127.0.0.1", topic);
    }
    ~LightWorld() { world.reset(); }

    // One frame of 1/60 s of world time after as much real time.
    void frame() {
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
        world->step(1.f / 60);
    }
    // Frames until `done` holds, at most `seconds` of real time; false when it never did.
    bool runUntil(const std::function<bool()>& done, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (done()) return true;
        }
        return false;
    }
    void leave() {
        world->registerScene("elsewhere", [](engine::World& w) { w.create("Other"); });
        world->loadSceneNow("elsewhere");
    }

    keeper::mqttTest* keeper() { return world->findBehaviour<keeper::mqttTest>(); }
    engine::CameraBackground& camera() { return *world->find("Main Camera")->get<engine::CameraBackground>(); }
    engine::Color light() { return camera().color; }
    std::string text(const char* child) { return world->find(child)->get<engine::Text>()->text; }

    backends::DesktopSystem realSystem{{".", "."}, "1.0"};
    backends::MosquittoMqtt mqtt;
    std::unique_ptr<engine::World> world;
};

// The peer that drives a show: counts the status answers by uid and sends action messages.

class ShowPeer {
public:
    // Connected and subscribed to `topic`/status when `ready()`; `problem()` says otherwise why.
    ShowPeer(int port, const std::string& topic) : topic_(topic) {
        platform::MqttEvents events;
        events.connected = [this] {
            client_.subscribe(topic_ + "/status", 0);
            std::lock_guard lock(mutex_);
            connected_ = true;
            changed_.notify_all();
        };
        events.lost = [this](const std::string& reason) {
            std::lock_guard lock(mutex_);
            problem_ = "the show peer lost the broker: " + reason;
        };
        events.message = [this](const std::string&, const std::string& payload) {
            std::lock_guard lock(mutex_);
            ++answers_[payload];
            ++total_;
            changed_.notify_all();
        };
        std::string id = "show-peer-" + backends::DesktopSystem({".", "."}, "").newGuid();
        if (!client_.connect({"127.0.0.1", port, id, 60}, std::move(events), problem_)) return;
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(5), [this] { return connected_; }))
            problem_ = "the show peer could not connect";
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the subscription settle
    }
    ~ShowPeer() { client_.disconnect(); }

    bool ready() {
        std::lock_guard lock(mutex_);
        return connected_ && problem_.empty();
    }
    std::string problem() {
        std::lock_guard lock(mutex_);
        return problem_;
    }
    bool send(const std::string& payload, int qos = 2) { return client_.publish(topic_ + "/action", payload, qos, false); }

    // Waits until `uid` has answered `count` times in all (real time, at most `seconds`).
    bool heard(const std::string& uid, long count, double seconds) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return answers_[uid] >= count; });
    }
    long answers(const std::string& uid) {
        std::lock_guard lock(mutex_);
        return answers_[uid];
    }
    // Every answer heard, from any client.
    bool heardInAll(long count, double seconds) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return total_ >= count; });
    }
    long answersInAll() {
        std::lock_guard lock(mutex_);
        return total_;
    }

private:
    backends::MosquittoMqtt client_;
    std::string topic_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, long> answers_;
    long total_ = 0;
    bool connected_ = false;
    std::string problem_;
};

}  // namespace kest::testing
