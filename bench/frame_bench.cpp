// Cost of one frame with the board's real tiles in flight: copies of the tile template made by
// the navigation controller's CreateHex (six objects a tile: the tile and its five texts and
// plates), at 100, 1,000 and 10,000 tiles. Every count is measured over the same frames of the
// tiles' flight (frames 31 to 150 after they were made), so that the counts compare like with
// like however long the library would run. Beside it, the contact step alone against a
// reference that tests every pair, on the same objects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "scenes/hex_tile.hpp"
#include "support/fake_platform.hpp"

namespace {

using namespace kest;

// A signed-in controller with the tile template, and `tiles` activity tiles just made, flying
// towards their places (the frames of the benchmark move them).
struct Board : testing::FakePlatform {
    engine::World world{services(), settings()};

    explicit Board(int tiles) {
        setLogSink([](std::string_view, bool) {});  // the controller's lines would drown the figures
        prefs.values["COOKIE"] = "laravel_session=bench";
        auto& gm = flow::GameManager::Instance(world);
        gm.hex = scenes::hexTileTemplate(world).self();
        world.step(1.f / 60);
        for (int i = 0; i < tiles; ++i) {
            net::activity act;
            act.act_id = i + 1;
            act.act_name = "活動 " + std::to_string(i + 1);
            gm.object().start(gm.CreateHex(i, act));
        }
        world.step(1.f / 60);
    }
};

// Medians hide the spread a loaded machine adds; the fastest and slowest repetition show it.
double least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double most(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

constexpr int kWarmUpFrames = 30;
constexpr int kMeasuredFrames = 120;

void FrameStep(benchmark::State& state) {
    Board board(static_cast<int>(state.range(0)));
    board.world.stepFrames(kWarmUpFrames, 1.f / 60);
    for (auto _ : state) board.world.step(1.f / 60);
    state.counters["objects"] = double(board.world.objects().size());
}
BENCHMARK(FrameStep)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(kMeasuredFrames)->Repetitions(5)
    ->ReportAggregatesOnly(true)->ComputeStatistics("min", least)->ComputeStatistics("max", most)
    ->Unit(benchmark::kMicrosecond);

void ContactStep(benchmark::State& state) {
    Board board(static_cast<int>(state.range(0)));
    for (auto _ : state) board.world.physics().step(board.world, 1.f / 60);
}
BENCHMARK(ContactStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The reference: the same contact test over every pair of the world's colliders, found the way
// a plain engine finds them (a lookup on every object of the world each frame).
void AllPairsContactStep(benchmark::State& state) {
    Board board(static_cast<int>(state.range(0)));
    struct Entry {
        engine::Vec3 p;
        float radius, halfHeight;
    };
    std::vector<Entry> entries;
    for (auto _ : state) {
        entries.clear();
        for (auto& o : board.world.objects()) {
            if (o->destroyPending() || !o->activeInHierarchy()) continue;
            auto* c = o->get<engine::Collider>();
            if (!c || !c->enabled) continue;
            entries.push_back({o->position(), c->radius, c->halfHeight});
        }
        std::size_t touching = 0;
        for (std::size_t i = 0; i < entries.size(); ++i)
            for (std::size_t j = i + 1; j < entries.size(); ++j) {
                const Entry& a = entries[i];
                const Entry& b = entries[j];
                float dx = a.p.x - b.p.x, dz = a.p.z - b.p.z, reach = a.radius + b.radius;
                if (dx * dx + dz * dz < reach * reach && std::abs(a.p.y - b.p.y) < a.halfHeight + b.halfHeight) ++touching;
            }
        benchmark::DoNotOptimize(touching);
    }
}
BENCHMARK(AllPairsContactStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
