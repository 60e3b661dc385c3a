// The controller's share of the board: tiles for the activity and mission lists at their
// honeycomb places, sending tiles away, the stars.
#include <cmath>

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "helpers/color_extensions.hpp"

namespace kest::flow {

using engine::Color;
using engine::Task;
using engine::Vec3;
using helpers::ColorExtensions;

namespace {

constexpr float kOffsetX = 0.51f;
// The row spacing is the column spacing times 2/√3 (0.51 × 1.1547 = 0.5889). With odd columns
// shifted by half a row, all six neighbours of a tile are then equally far away: √(0.51² +
// 0.2944²) is also 0.5889.
constexpr float kOffsetY = 0.5888973f;

struct GridPlace {
    int column, row;
};

// Five columns per band, centre first, then alternating right and left; bands go out
// alternately below and above the centre row.
GridPlace gridPlace(int idx) {
    static constexpr int columns[5] = {0, 1, -1, 2, -2};
    int band = static_cast<int>(std::floor(idx / 5.0));
    // Bands 0, 1, 2, 3, 4 give rows 0, -1, 1, -2, 2. Index 7 is in band 1 at place 2, so it gets
    // column -1, row -1. The index must not be negative, as idx % 5 would then reach outside the
    // table.
    int row = band % 2 != 0 ? -(band + 1) / 2 : (band + 1) / 2;
    return {columns[idx % 5], row};
}

// A type not listed here leaves the colour as it is. Sums are not limited to 1 here.
Color missionTint(Color base, const std::string& type) {
    if (type == "concert") base.r += 0.3f;
    else if (type == "question") base.g += 0.3f;
    else if (type == "servey") base.b += 0.3f;
    else if (type == "slot") {
        base.r += 0.3f;
        base.g += 0.3f;
    }
    return base;
}

}  // namespace

std::pair<float, float> GameManager::HexOffset(int x, int y) const {
    // The bit test holds for negative odd columns too, so both sides of the centre shift alike:
    // column 1, row 0 lies at (0.51, 0.2944).
    float shifted = (x & 1) ? float(y) + 0.5f : float(y);
    return {offsetX * float(x), offsetY * shifted};
}

// Places a copy of the tile template for list position idx and gives it its centre.
static engine::SceneObject* spawnTile(GameManager& gm, int idx) {
    // HexOffset multiplies by these fields, which start at 0; unless they are set first, every
    // tile would land at the origin.
    gm.offsetX = kOffsetX;
    gm.offsetY = kOffsetY;
    engine::SceneObject* tmpl = gm.hex.get();
    if (!tmpl) {
        logError("GM: no tile template; tile " + std::to_string(idx) + " is not made");
        return nullptr;
    }
    auto [column, row] = gridPlace(idx);
    auto [cx, cz] = gm.HexOffset(column, row);
    // The tile starts farther out than its centre: for index 1 the centre (0.51, 0.2944) times 8
    // is cut to column 4, row 2, which lies at (2.04, 1.178). Index 0 would start on its own
    // centre, so it is raised by 2.7 instead.
    auto [sx, sz] = gm.HexOffset(static_cast<int>(cx * 8), static_cast<int>(cz * 8));
    float height = column == 0 && row == 0 ? 2.7f : 0.f;
    auto& tile = gm.world().instantiate(*tmpl, Vec3{sx, height, sz}, {});
    tile.send("SetCenterPos", Vec3{cx, 0, cz});
    return &tile;
}

// The record is taken by value so that it lives in the task's frame and does not depend on the
// caller's list.
Task<> GameManager::CreateHex(int idx, net::mission msn) {
    if (engine::SceneObject* tile = spawnTile(*this, idx)) {
        tile->send("SetMissionId", msn.msn_id);
        tile->send("SetTopic", msn.msn_name);
        if (msn.msn_id != 1 && msn.mem_complete_times > 0) tile->send("SetTopicColor", Color{0.5f, 0.5f, 0.5f, 1});
        tile->send("ShowStanding", msn);
        // If no colour can be read, SetColor is not sent. Mission 1 takes the activity's colour
        // untinted; a mission without keeper types is tinted as "question".
        auto base = ColorExtensions::ParseColor(actInfo ? actInfo->act_icon : std::string());
        if (base) {
            std::string type = msn.keepers_type.empty() ? "question" : msn.keepers_type[0];
            Color c = msn.msn_id == 1 ? *base : missionTint(*base, type);
            tile->send("SetColor", Color{c.r, c.g, c.b, 0.7f});
        }
    }
    co_await engine::nextFrame();
}

Task<> GameManager::CreateHex(int idx, net::activity act) {
    if (engine::SceneObject* tile = spawnTile(*this, idx)) {
        tile->send("SetActivityId", act.act_id);
        tile->send("SetTopic", act.act_name);
        auto c = ColorExtensions::ParseColor(act.act_icon.empty() ? "0.5, 0.5, 0.5" : act.act_icon);
        if (c) tile->send("SetColor", Color{c->r, c->g, c->b, 0.7f});
    }
    co_await engine::nextFrame();
}

Task<> GameManager::HexFlyAway() {
    // Reaches only the tiles present when this runs; those a later list answer makes are not sent
    // away.
    for (engine::SceneObject* tile : world().findWithTag("hex")) tile->send("FlyAway");
    co_await engine::nextFrame();
}

Task<> GameManager::StopParticle() {
    if (auto* particles = object().get<engine::ParticleEmitter>(); particles && particles->maxParticles > 0) {
        particles->maxParticles -= 20;
        co_await engine::nextFrame();
    }
    co_await engine::nextFrame();
}

}  // namespace kest::flow
