/*
 * Builds a window whose whole background serves as a light, with two texts on top and a back
 * button. The mqttTest behaviour and InkFollowsLight share one CameraBackground, whose colour the
 * ink behaviour reads each frame to choose black or white text. StarsOff ties the controller's
 * particle emitter to the lifetime of the keeper object.
 */
#include "scenes/light_scene.hpp"

#include "flow/game_manager.hpp"
#include "keeper/mqtt_test.hpp"
#include "scenes/screen_layout.hpp"

namespace kest::scenes {
namespace {

// Keeps the keeper's texts readable on any light: dark ink on bright colours, light on dark.
class InkFollowsLight : public engine::BehaviourOf<InkFollowsLight> {
public:
    engine::Ref<engine::CameraBackground> light;
    std::vector<engine::Ref<engine::Text>> texts;

    void Update() override {
        auto* camera = light.get();
        if (!camera) return;
        const engine::Color& c = camera->color;
        // The weights add up to 1, so pure green gives 0.7152 and black ink, while pure red gives
        // 0.2126 and white ink. Alpha plays no part.
        float luminance = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
        engine::Color ink = luminance > 0.5f ? engine::Color{0, 0, 0, 1} : engine::Color{1, 1, 1, 1};
        for (auto& t : texts)
            if (auto* text = t.get()) text->color = ink;
    }
};

// The whole window is the light: the controller's stars, which follow it through every scene,
// stay hidden while the light is on.
class StarsOff : public engine::BehaviourOf<StarsOff> {
public:
    void Start() override { show(false); }
    // The stars belong to the manager's object and outlive this scene, so they have to be switched
    // on again here.
    void OnDestroy() override { show(true); }

private:
    void show(bool shown) {
        if (auto* gm = flow::GameManager::Existing(world()))
            if (auto* stars = gm->object().get<engine::ParticleEmitter>()) stars->enabled = shown;
    }
};

}  // namespace

void buildLightScene(engine::World& world) {
    auto& camera = world.create("Main Camera").add<engine::CameraBackground>();
    camera.color = {0, 0, 0, 1};

    auto& keeperObject = world.create("mqttTest");
    auto& message = screenText(world, "txtMessage", "", {0.04f, 0.3f, 0.92f, 0.4f}, 0.09f, &keeperObject);
    auto& status = screenText(world, "txtStatus", "", {0.04f, 0.9f, 0.92f, 0.05f}, 0.024f, &keeperObject);
    auto& keeper = keeperObject.add<keeper::mqttTest>();
    keeper.mqttCamera = camera.object().ref<engine::CameraBackground>();

    auto& ink = keeperObject.add<InkFollowsLight>();
    // Copied from the keeper, so this has to come after mqttCamera is filled in.
    ink.light = keeper.mqttCamera;
    ink.texts = {message.object().ref<engine::Text>(), status.object().ref<engine::Text>()};
    keeperObject.add<StarsOff>();

    auto& back = screenButton(world, "BackButton", "返回", {0.03f, 0.025f, 0.18f, 0.045f},
                              [&world] { flow::GameManager::Instance(world).SelectActivity(); });
    back.color = {0.2f, 0.2f, 0.2f, 0.6f};
}

}  // namespace kest::scenes
