#pragma once
// What the in-process loopback tests share: signing a member in at the demo server, and
// running a world's frames in real time while real services answer.
#include <httplib.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "demo_server.hpp"
#include "engine/world.hpp"

namespace kest::testing {

// The session cookie as the client stores it ("laravel_session=…"); empty when refused.
inline std::string signInAt(const DemoServer& server, const std::string& fbId) {
    httplib::Client client(server.base().substr(0, server.base().size() - 1));
    auto answer = client.Post("/api/app/v1/fbLogin", "fb_id=" + fbId + "&os_id=test&name=x&email=&photo=",
                              "application/x-www-form-urlencoded");
    if (!answer) return {};
    std::string cookie = answer->get_header_value("Set-Cookie");
    return cookie.substr(0, cookie.find(';'));
}

// Frames of 1/60 s until `done` or the limit; false at the limit.
inline bool runInRealTime(engine::World& world, const std::function<bool()>& done, double limitSeconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        world.step(1.f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace kest::testing
