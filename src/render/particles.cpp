/*
 * Simulates and draws the particles of each emitter, kept between frames under the emitter's id.
 * An update ages and moves the particles, removes the expired ones, spawns new ones and then draws
 * them all as quads around the given origin, with `unit` converting particle units to pixels.
 * beginFrame must come before a frame's updates: an effect not updated since the previous
 * beginFrame is erased with its particles.
 */
#include "render/particles.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "render/text_block.hpp"

namespace kest::render {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kBurstInterval = 0.9f;  // seconds between firework bursts
constexpr int kBurstSize = 40;
constexpr float kGravity = 0.9f;  // units per second², fireworks only
// Stars twinkle in steps this long rather than every frame: the frames between draw the same,
// so the window shows nothing new for them, and a board at rest costs four frames a second
// (each a whole redraw: with the software renderer about two thirds of a percent of a core).
constexpr float kTwinkleStep = 1.f / 4;

}  // namespace

void Particles::beginFrame() {
    std::erase_if(effects_, [](auto& kv) { return !kv.second.seen; });
    for (auto& [id, e] : effects_) e.seen = false;
}

std::size_t Particles::liveParticles() const {
    std::size_t n = 0;
    for (auto& [id, e] : effects_) n += e.particles.size();
    return n;
}

Particles::Particle Particles::make(engine::ParticleStyle style, const engine::Color& base) {
    std::uniform_real_distribution<float> u(0, 1);
    Particle p{};
    const float angle = u(random_) * 2 * kPi;
    switch (style) {
        case engine::ParticleStyle::Fireworks: {
            float speed = 0.6f + 0.5f * u(random_);
            // Screen y grows downwards, so the -0.3 lifts the whole burst: sparks going straight
            // up start at 0.9 to 1.4, those going straight down at 0.3 to 0.8.
            p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed - 0.3f};
            p.life = 1.0f + 0.4f * u(random_);
            p.size = 0.025f;
            const float glow = 0.6f + 0.4f * u(random_);  // sparks of one burst differ in brightness
            p.color = {base.r * glow, base.g * glow, base.b * glow, base.a};
            break;
        }
        case engine::ParticleStyle::Stars: {
            // The square root spreads stars evenly over the disc instead of crowding the centre: a
            // quarter of them fall within radius 0.5, which is a quarter of the area. The 0.6
            // below flattens the disc to an ellipse.
            float radius = std::sqrt(u(random_));
            p.position = {std::cos(angle) * radius, std::sin(angle) * radius * 0.6f};
            p.velocity = {0.05f * (u(random_) - 0.5f), -0.05f * u(random_)};
            p.life = 1.5f + 1.5f * u(random_);
            p.size = 0.02f + 0.03f * u(random_);
            p.color = base;
            break;
        }
        case engine::ParticleStyle::Sparkle: {
            p.position = {0.15f * (u(random_) - 0.5f), 0};
            p.velocity = {0.3f * (u(random_) - 0.5f), -0.3f - 0.3f * u(random_)};
            p.life = 0.5f + 0.4f * u(random_);
            p.size = 0.012f + 0.012f * u(random_);
            p.color = base;
            break;
        }
    }
    return p;
}

void Particles::spawn(Effect& e, const engine::ParticleEmitter& emitter, float dt) {
    // A negative maximum is raised to 0 first, as the cast would otherwise turn it into a huge
    // count.
    const std::size_t room = std::size_t(std::max(0, emitter.maxParticles));
    if (!emitter.emitting || e.particles.size() >= room) return;
    if (emitter.style == engine::ParticleStyle::Fireworks) {
        // The timer runs only while the emitter is on and has room, since the return above comes
        // first.
        e.sinceBurst += dt;
        if (e.sinceBurst < kBurstInterval) return;
        e.sinceBurst = 0;
        for (int i = 0; i < kBurstSize && e.particles.size() < room; ++i) e.particles.push_back(make(emitter.style, emitter.color));
        return;
    }
    // A steady stream that keeps about the maximum alive.
    const float meanLife = emitter.style == engine::ParticleStyle::Stars ? 2.25f : 0.7f;
    // Spawning matches the rate of dying, which is the live count over the mean life: 45 stars at
    // 2.25 s need 20 a second, so a step of 0.25 s adds 5. The fraction left after whole particles
    // carries over to the next step.
    e.spawnDebt += dt * float(room) / meanLife;
    for (; e.spawnDebt >= 1 && e.particles.size() < room; e.spawnDebt -= 1) e.particles.push_back(make(emitter.style, emitter.color));
    // Debt that found no room is cut to one particle, so that a full effect does not save up a
    // sudden burst for when places open.
    e.spawnDebt = std::min(e.spawnDebt, 1.f);
}

void Particles::update(std::uint64_t emitterId, const engine::ParticleEmitter& emitter, ImVec2 origin, float unit, float dt,
                       ImDrawList& list) {
    Effect& e = effects_[emitterId];
    e.seen = true;
    if (emitter.style == engine::ParticleStyle::Stars) {
        e.unstepped += dt;
        // Short frames are saved up and released as one step: at 0.1 s a frame, two frames pass 0
        // and the third passes 0.3. A step of 0 skips all movement and spawning below.
        dt = e.unstepped >= kTwinkleStep ? std::exchange(e.unstepped, 0.f) : 0;
    }
    if (dt > 0) {
        for (Particle& p : e.particles) {
            p.age += dt;
            if (emitter.style == engine::ParticleStyle::Fireworks) p.velocity.y += kGravity * dt;
            p.position.x += p.velocity.x * dt;
            p.position.y += p.velocity.y * dt;
        }
        // Expired particles go before spawning, to make room, and before drawing, so that age /
        // life stays below 1 there.
        std::erase_if(e.particles, [](const Particle& p) { return p.age >= p.life; });
        spawn(e, emitter, dt);
    }
    for (const Particle& p : e.particles) {
        // Falls from 1 at birth towards 0. A star halfway through its life has 0.5, and sin(pi /
        // 2) = 1 makes it brightest then and transparent at both ends.
        const float fade = 1 - p.age / p.life;
        // Stars twinkle; the others fade out.
        const float alpha = emitter.style == engine::ParticleStyle::Stars ? std::sin(fade * kPi) : fade;
        const ImVec2 c{origin.x + p.position.x * unit, origin.y + p.position.y * unit};
        // At least one pixel, so small particles stay visible: size 0.012 at 50 pixels a unit
        // would be 0.6.
        const float r = std::max(1.f, p.size * unit);
        const ImU32 col = toImColour(p.color, alpha);
        if (emitter.style == engine::ParticleStyle::Stars) {  // a four-pointed star
            list.AddQuadFilled({c.x, c.y - 2 * r}, {c.x + r * 0.5f, c.y}, {c.x, c.y + 2 * r}, {c.x - r * 0.5f, c.y}, col);
            list.AddQuadFilled({c.x - 2 * r, c.y}, {c.x, c.y - r * 0.5f}, {c.x + 2 * r, c.y}, {c.x, c.y + r * 0.5f}, col);
        } else {
            list.AddQuadFilled({c.x, c.y - r}, {c.x + r, c.y}, {c.x, c.y + r}, {c.x - r, c.y}, col);
        }
    }
}

}  // namespace kest::render
