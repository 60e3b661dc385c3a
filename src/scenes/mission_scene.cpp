#include "helpers/picture_resource.hpp"
#include "scenes/mission_scene.hpp"

#include "hex/mission_manager.hpp"
#include "scenes/hex_tile.hpp"
#include "scenes/screen_layout.hpp"

namespace kest::scenes {

namespace {

// The mission's tile, placed by hand: it drops onto the middle of the board, larger than a
// list tile, and its mission id of 0 makes a tap start the trigger once the mission begins.
engine::SceneObject& missionTile(engine::World& world) {
    const engine::Vec3 place{0, 0, 0.2f};
    auto& tile = world.instantiate(hexTileTemplate(world), place + engine::Vec3{0, 1.5f, 0}, {});
    tile.name = "MissionHex";
    tile.localScale = {2.2f, 1, 2.2f};
    moveTitleUp(tile);
    tile.send("SetMissionId", 0);
    tile.send("SetCenterPos", place);
    return tile;
}

}  // namespace

void buildMissionScene(engine::World& world) {
    world.create("Main Camera").add<engine::CameraBackground>().color = {0.08f, 0.1f, 0.16f, 1};
    background(world, "MissionPanel", {1, 1, 1, 1}).picture = kest::helpers::loadPictureResource(world, "pictures/home_bg");

    auto& manager = world.create("MissionManager").add<hex::MissionManager>();
    manager.missionHex = missionTile(world).self();

    levelBadges(world, {&manager.Panel0, &manager.Panel1, &manager.Panel2, &manager.Panel3, &manager.Panel4, &manager.Panel5});

    auto managerRef = manager.object().ref<hex::MissionManager>();
    screenButton(world, "BackButton", "返回", {0.04f, 0.04f, 0.22f, 0.06f}, [managerRef] {
        if (auto* m = managerRef.get()) m->BackToActivity();
    });
}

}  // namespace kest::scenes
