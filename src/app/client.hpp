#pragma once
// The composition root: the real backends, the world and its scenes.
#include <memory>

#include "app/settings.hpp"
#include "engine/world.hpp"

namespace kest::app {

class Client {
public:
    explicit Client(const AppSettings& settings);
    ~Client();
    engine::World& world() { return *world_; }
    platform::System& system() { return *system_; }

private:
    std::unique_ptr<platform::Http> http_;
    std::unique_ptr<platform::Prefs> prefs_;
    std::unique_ptr<platform::System> system_;
    std::unique_ptr<platform::Facebook> facebook_;
    std::unique_ptr<platform::Push> push_;
    std::unique_ptr<platform::Camera> camera_;
    std::unique_ptr<platform::Qr> qr_;
    // The chain's calls have their own HTTP service with short timeouts; it stops (declared
    // after) before the client that gets its answers.
    std::unique_ptr<platform::Ethereum> ethereum_;
    std::unique_ptr<platform::Http> ethereumHttp_;
    std::unique_ptr<platform::Mqtt> mqtt_;
    std::unique_ptr<engine::World> world_;
};

// Opens the preference store of the data directory.
std::unique_ptr<platform::Prefs> openPrefs(const AppSettings& settings);

}  // namespace kest::app
