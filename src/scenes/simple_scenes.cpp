/*
 * Builds one camera trigger screen out of plain elements and leaves all behaviour to a single
 * ArTrigger. The elements are created first, because the handler is given references to them, and
 * the buttons come last, because their callbacks need a reference to the handler. Parts that
 * belong to a later phase start disabled, and the handler enables them when that phase comes.
 */
#include "scenes/simple_scenes.hpp"

#include "flow/game_manager.hpp"
#include "scenes/screen_layout.hpp"
#include "trigger/ar_trigger.hpp"

namespace kest::scenes {
namespace {

std::string triggerHint(engine::World& world) {
    // Without a manager, or without a first trigger, the hint is an empty text and the screen is
    // still built.
    auto* gm = flow::GameManager::Existing(world);
    const net::trigger* first = gm ? gm->firstTrigger() : nullptr;
    return first ? first->tgr_hint : std::string();
}

engine::RawImage& fullScreenPicture(engine::World& world, const std::string& name, int order) {
    auto& picture = world.create(name).add<engine::RawImage>();
    picture.rect = {0, 0, 1, 1};
    picture.order = order;
    picture.enabled = false;  // until its first frame
    return picture;
}

engine::Outline& outline(engine::World& world, const std::string& name, engine::UiRect rect, engine::Color colour) {
    auto& line = world.create(name).add<engine::Outline>();
    line.rect = rect;
    line.color = colour;
    line.order = 1;
    // The corners are fractions from 0 to 1, going round the square in order; here they trace the
    // whole rectangle.
    line.corners = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    return line;
}

}  // namespace

void buildTriggerScene(engine::World& world, const ArTriggerScreen& screen) {
    world.create("Main Camera").add<engine::CameraBackground>().color = {0.02f, 0.02f, 0.03f, 1};
    auto& preview = fullScreenPicture(world, "Background", 0);
    auto& aim = outline(world, "AimFrame", {0.12f, 0.3f, 0.76f, 0.36f}, {1, 1, 1, 0.7f});
    auto& found = outline(world, "TargetOutline", {0, 0, 1, 1}, {0.3f, 1, 0.4f, 1});
    // ArTrigger::Matched rewrites these corners as fractions of the camera frame, so the outline
    // is tied to the preview that shows that frame.
    found.over = preview.object().ref<engine::RawImage>();
    found.thickness = 0.008f;
    found.enabled = false;

    screenText(world, "Title", screen.title, {0.05f, 0.11f, 0.9f, 0.06f}, 0.04f);
    auto& hint = screenText(world, "Hint", triggerHint(world), {0.05f, 0.18f, 0.9f, 0.08f}, 0.035f);
    auto& message = screenText(world, "MsgText", "", {0.05f, 0.7f, 0.9f, 0.08f}, 0.04f);
    message.enabled = false;
    // Order 2 draws the clip above the preview (0) and both outlines (1).
    auto& clip = fullScreenPicture(world, "ClipView", 2);

    auto& handlerObject = world.create("ArTrigger");
    auto& handler = handlerObject.add<trigger::ArTrigger>();
    handler.playsClip = screen.playsClip;
    handler.preview = preview.object().ref<engine::RawImage>();
    handler.aimFrame = aim.object().ref<engine::Outline>();
    handler.targetOutline = found.object().ref<engine::Outline>();
    handler.hint = hint.object().ref<engine::Text>();
    handler.msgText = message.object().ref<engine::Text>();
    handler.clipView = clip.object().ref<engine::RawImage>();

    // The callbacks keep a reference that is checked at each press, so a press after the handler
    // is gone does nothing.
    auto ref = handlerObject.ref<trigger::ArTrigger>();
    auto& go = screenButton(world, "ContinueButton", "繼續", {0.25f, 0.8f, 0.5f, 0.07f}, [ref] {
        if (auto* h = ref.get()) h->Continue();
    });
    go.enabled = false;
    handler.continueButton = go.object().ref<engine::Button>();
    auto& skip = screenButton(world, "SkipButton", "略過", {0.7f, 0.9f, 0.26f, 0.06f}, [ref] {
        if (auto* h = ref.get()) h->Skip();
    });
    skip.enabled = false;
    handler.skipButton = skip.object().ref<engine::Button>();
    screenButton(world, "BackButton", "返回", {0.04f, 0.04f, 0.22f, 0.06f}, [ref] {
        if (auto* h = ref.get()) h->Back();
    });
}

}  // namespace kest::scenes
