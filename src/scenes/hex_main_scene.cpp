#include "helpers/picture_resource.hpp"
#include "scenes/hex_main_scene.hpp"

#include "flow/game_manager.hpp"
#include "hex/hex_behaviour.hpp"
#include "scenes/hex_tile.hpp"
#include "scenes/login_scene.hpp"
#include "scenes/logo.hpp"
#include "scenes/screen_layout.hpp"

namespace kest::scenes {

using engine::Color;
using engine::Vec3;

namespace {

// A tile placed by hand with a negative mission id: tapped inside an activity it goes home,
// in any other stage back into the activity. The home board has none: it would lead nowhere.
void buildBackTile(engine::World& world) {
    auto& tile = world.instantiate(hexTileTemplate(world), Vec3{-0.95f, 0, -1.7f}, {});
    tile.name = "BackTile";
    tile.localScale = {0.7f, 1, 0.7f};
    tile.send("SetCenterPos", tile.position());
    tile.send("SetMissionId", -1);
    tile.send("SetTopic", std::string("返回"));
    tile.send("SetColor", Color{0.35f, 0.35f, 0.4f, 0.7f});
    tile.get<hex::HexBehaviour>()->placedByScene = true;
}

}  // namespace

void buildHexMainScene(engine::World& world) {
    world.create("Main Camera").add<engine::CameraBackground>().color = {0.08f, 0.1f, 0.16f, 1};
    background(world, "MainPanel", {1, 1, 1, 1}).picture = kest::helpers::loadPictureResource(world, "pictures/home_bg");

    auto& logo = buildLogo(world, {0, 0.5f, 2.3f});
    auto& update = screenButton(world, "UpdateButton", "有新版本，請更新", {0.2f, 0.8f, 0.6f, 0.07f}, [&world] {
        flow::GameManager::Instance(world).VisitAppUpdateWeb();
    });
    update.object().setActive(false);
    auto& menu = buildUserMenu(world);
    outboxNotice(world, {0.05f, 0.9f, 0.9f, 0.04f});

    // The controller's stars twinkle above the board, out of the tiles' way.
    auto& controllerObject = world.create("GameManager");
    controllerObject.localPosition = {0, 1.5f, 2.2f};
    auto& particles = controllerObject.add<engine::ParticleEmitter>();
    particles.style = engine::ParticleStyle::Stars;
    particles.maxParticles = 24;
    auto& gm = controllerObject.add<flow::GameManager>();
    gm.hex = hexTileTemplate(world).self();
    gm.kestLogo = logo.self();
    gm.updateButton = update.object().self();
    gm.userMenu = menu.self();

    if (flow::GameManager::Instance(world).state != flow::KestState::Main) buildBackTile(world);
}

}  // namespace kest::scenes
