// Cost of contact finding per frame for boards of 30, 1000 and 10000 tiles.
// Tiles stand on a honeycomb-like grid with a little jitter, so that some pairs touch; all
// bodies are dynamic with zero velocity, as tiles are while they fly in (they glide to their
// places).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "engine/physics.hpp"
#include "engine/world.hpp"

namespace {

using namespace kest::engine;

void fillBoard(World& world, int tiles) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> jitter(-0.05f, 0.05f);
    const int side = static_cast<int>(std::ceil(std::sqrt(float(tiles))));
    for (int i = 0; i < tiles; ++i) {
        auto& tile = world.create("hex");
        tile.tag = "hex";
        int column = i % side, row = i / side;
        // 0.56 apart: jittered neighbours sometimes come within the 0.54 of two radii.
        tile.localPosition = {0.56f * float(column - side / 2) + jitter(random), 0,
                              0.56f * float(row - side / 2) + jitter(random)};
        auto& collider = tile.add<Collider>();
        collider.radius = 0.27f;
        collider.halfHeight = 0.06f;
        tile.add<Body>();
    }
}

void PhysicsStep(benchmark::State& state) {
    World world;
    fillBoard(world, static_cast<int>(state.range(0)));
    world.physics().step(world, 1.f / 60);  // the touching pairs start here
    for (auto _ : state) world.physics().step(world, 1.f / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PhysicsStep)->Arg(30)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The whole frame of a world holding only the tiles: the physics plus the frame loop's walks.
void WorldStep(benchmark::State& state) {
    World world;
    fillBoard(world, static_cast<int>(state.range(0)));
    world.step(1.f / 60);
    for (auto _ : state) world.step(1.f / 60);
}
BENCHMARK(WorldStep)->Arg(30)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
