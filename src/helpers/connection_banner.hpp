#pragma once
// "ConnectionBanner": one strip across the top of every screen that says the activity server
// cannot be reached while a read waits to be sent again, and goes when it is answered. One
// object for the whole run: it survives scene loads, so that a screen change neither hides
// nor doubles it.
#include "engine/singleton.hpp"

namespace kest::helpers {

class ConnectionBanner : public engine::Singleton<ConnectionBanner> {
public:
    static constexpr const char* objectName = "ConnectionBanner";
    static constexpr const char* kText = "網路連線中斷，重新連線中…";

    void Awake() override;
    void Update() override;
};

}  // namespace kest::helpers
