#pragma once
// The session cookie the server last answered 401 to, kept in memory on an object that
// survives scene loads (the login scene replaces the controller that saw the 401). A new
// sign-in whose answer leaves exactly this cookie stored has brought no session, and going on
// to the board would only meet the 401 again.
#include <string>

#include "engine/world.hpp"

namespace kest::flow {

class RefusedSession : public engine::BehaviourOf<RefusedSession> {
public:
    std::string cookie;

    // Remembers `cookie` as refused.
    static void remember(engine::World& world, const std::string& cookie);
    // Whether `cookie` is the one last refused.
    static bool isRefused(engine::World& world, const std::string& cookie);
    // A sign-in brought a session: nothing is refused any more.
    static void forget(engine::World& world);
};

}  // namespace kest::flow
