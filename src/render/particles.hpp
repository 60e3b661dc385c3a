#pragma once
// Flat particle effects for `engine::ParticleEmitter`, drawn at the emitter's place on the
// screen. The particles are the window's own state, kept per emitter object and dropped
// when the emitter goes.
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include <imgui.h>

#include "engine/elements.hpp"

namespace kest::render {

class Particles {
public:
    // Call once a frame before `update`s; forgets emitters not updated since the last call.
    void beginFrame();
    // Moves, spawns and draws the particles of one emitter at `origin` (window pixels);
    // `unit` is the effect's size in pixels.
    void update(std::uint64_t emitterId, const engine::ParticleEmitter& emitter, ImVec2 origin, float unit, float dt,
                ImDrawList& list);
    std::size_t liveParticles() const;

private:
    struct Particle {
        ImVec2 position, velocity;  // relative to the emitter, in units
        float age, life, size;
        engine::Color color;
    };
    struct Effect {
        std::vector<Particle> particles;
        float spawnDebt = 0;
        float sinceBurst = 1e9f;
        float unstepped = 0;  // seconds not yet applied to twinkling stars
        bool seen = true;
    };
    void spawn(Effect& e, const engine::ParticleEmitter& emitter, float dt);
    Particle make(engine::ParticleStyle style, const engine::Color& base);

    std::unordered_map<std::uint64_t, Effect> effects_;
    std::minstd_rand random_{20240101};
};

}  // namespace kest::render
