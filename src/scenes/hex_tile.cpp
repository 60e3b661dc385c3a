#include "scenes/hex_tile.hpp"

#include <cstdint>
#include <iterator>
#include <memory>

#include "engine/elements.hpp"
#include "engine/physics.hpp"
#include "hex/hex_behaviour.hpp"

namespace kest::scenes {

using engine::SceneObject;
using engine::Vec3;

namespace {

constexpr float kTopFace = 0.051f;  // just above the prism's top (height 0.1)

// A child lying on the top face at `z` whose world text is `height` units tall.
engine::Text& faceText(engine::World& world, SceneObject& tile, const char* name, float z, float height) {
    SceneObject& holder = world.createTemplate(name);  // a part of the template, outside the scene
    holder.setParent(&tile);
    holder.localPosition = {0, kTopFace, z};
    holder.rotateLocal({90, 0, 0});
    auto& text = holder.add<engine::Text>();
    text.space = engine::Space::World;
    text.worldSize = height;
    text.fontSize = 1;
    return text;
}

// A padlock, pixel by pixel ('#' opaque): the fonts have no lock sign.
engine::PicturePtr padlockPicture() {
    static constexpr const char* kRows[] = {
        "...######...", "..#......#..", ".##......##.", ".##......##.", ".##......##.", "############",
        "############", "#####..#####", "#####..#####", "######.#####", "######.#####", "############",
        "############",
    };
    auto picture = std::make_shared<engine::Picture>();
    picture->width = 12;
    picture->height = int(std::size(kRows));
    for (const char* row : kRows)
        for (int x = 0; x < picture->width; ++x) {
            const std::uint8_t alpha = row[x] == '#' ? 255 : 0;
            picture->rgba.insert(picture->rgba.end(), {255, 255, 255, alpha});
        }
    return picture;
}

}  // namespace

SceneObject& hexTileTemplate(engine::World& world) {
    if (SceneObject* existing = world.findTemplate("hex")) return *existing;
    SceneObject& tile = world.createTemplate("hex");
    tile.tag = "hex";

    auto& prism = tile.add<engine::Drawable>();
    prism.shape = engine::Shape::HexPrism;
    prism.size = {0.66f, 0.1f, 0.57f};  // 0.29 from the centre to a flat side
    prism.color = {0.5f, 0.5f, 0.5f, 0.7f};
    auto& collider = tile.add<engine::Collider>();
    collider.radius = 0.27f;  // neighbours rest 0.589 apart
    collider.halfHeight = 0.06f;
    tile.add<engine::Body>();

    auto& hex = tile.add<hex::HexBehaviour>();
    // On the board the title is the tile's only text: large, in the middle, as wide as the
    // face allows. The mission panel moves it up (see moveTitleUp).
    auto& title = faceText(world, tile, "Title", 0, 0.13f);
    title.worldWidth = 0.56f;
    hex.topicText = title.object().ref<engine::Text>();
    hex.description = faceText(world, tile, "Description", 0.f, 0.05f).object().ref<engine::Text>();
    // Near the face's edge, clear of the title also when texts are drawn larger; shrunk to fit
    // where the face narrows.
    auto& countdown = faceText(world, tile, "CountDown", -0.175f, 0.055f);
    countdown.worldWidth = 0.4f;
    countdown.color = {1, 0.95f, 0.7f, 1};
    hex.countdown = countdown.object().ref<engine::Text>();
    hex.countDown = countdown.object().self();

    // The begin button: a plate that takes the tile's colour, with its label drawn over it.
    auto& plate = faceText(world, tile, "BeginButton", -0.12f, 0.08f).object().add<engine::Image>();
    plate.space = engine::Space::World;
    plate.worldSize = 0.08f;
    plate.rect = {0, 0, 2.6f, 1};  // only the proportions count for a world element
    SceneObject& button = plate.object();
    auto& label = faceText(world, button, "Label", 0, 0.065f);
    label.text = "開始";
    label.object().localRotation = {};
    label.object().localPosition = {};
    button.setActive(false);
    hex.beginButton = button.self();

    // Over the title, towards the far edge: a locked mission's padlock.
    auto& lock = faceText(world, tile, "LockMark", 0.16f, 0.075f).object().add<engine::Image>();
    lock.space = engine::Space::World;
    lock.worldSize = 0.075f;
    lock.rect = {0, 0, 12, 13};  // only the proportions count for a world element
    lock.picture = padlockPicture();
    lock.scaling = engine::Scaling::Nearest;
    lock.color = {1, 0.9f, 0.6f, 1};
    lock.object().setActive(false);
    hex.lockMark = lock.object().self();
    return tile;
}

void moveTitleUp(engine::SceneObject& tile) {
    SceneObject* title = tile.findChild("Title");
    if (!title) return;
    title->localPosition.z = 0.11f;
    if (auto* text = title->get<engine::Text>()) {
        text->worldSize = 0.085f;
        text->worldWidth = 0.46f;  // the face narrows towards its far edge
    }
}

}  // namespace kest::scenes
