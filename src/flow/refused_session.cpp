/*
 * Keeps at most one refused cookie on a single scene object. remember creates that object on first
 * use and overwrites its cookie afterwards; forget destroys it.
 */
#include "flow/refused_session.hpp"

namespace kest::flow {

void RefusedSession::remember(engine::World& world, const std::string& cookie) {
    auto* kept = world.findBehaviour<RefusedSession>();
    if (!kept) {
        auto& holder = world.create("RefusedSession");
        holder.surviveLoads = true;
        kept = &holder.add<RefusedSession>();
    }
    kept->cookie = cookie;
}

bool RefusedSession::isRefused(engine::World& world, const std::string& cookie) {
    auto* kept = world.findBehaviour<RefusedSession>();
    // With no object nothing was refused, so even an empty cookie gives false.
    return kept && kept->cookie == cookie;
}

void RefusedSession::forget(engine::World& world) {
    if (auto* kept = world.findBehaviour<RefusedSession>()) world.destroy(kept->object());
}

}  // namespace kest::flow
