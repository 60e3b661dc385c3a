/*
 * Builds a red strip and its text once, both hidden, then shows or hides the two together each
 * frame.
 */
#include "helpers/connection_banner.hpp"

#include "engine/elements.hpp"
#include "net/requests.hpp"

namespace kest::helpers {

namespace {

constexpr engine::UiRect kStrip{0, 0, 1, 0.035f};
constexpr int kAboveEverything = 1000;

}  // namespace

void ConnectionBanner::Awake() {
    Singleton::Awake();
    // Must follow the base call, which settles the live instance; a duplicate would otherwise
    // build a second strip.
    if (Existing(world()) != this) return;  // a second one is on its way out
    auto& strip = object().add<engine::Image>();
    strip.rect = kStrip;
    strip.color = {0.55f, 0.1f, 0.1f, 0.92f};
    strip.order = kAboveEverything;
    strip.enabled = false;
    auto& text = object().add<engine::Text>();
    text.text = kText;
    text.rect = kStrip;
    text.fontSize = 0.024f;
    // Order 1001 against the strip's 1000 keeps the text in front.
    text.order = kAboveEverything + 1;
    text.enabled = false;
}

void ConnectionBanner::Update() {
    auto* requests = net::Requests::Existing(world());
    // Without a request object the connection does not count as down.
    const bool down = requests && requests->connectionDown();
    for (engine::Element* part : {static_cast<engine::Element*>(object().get<engine::Image>()),
                                  static_cast<engine::Element*>(object().get<engine::Text>())})
        if (part) part->enabled = down;
}

}  // namespace kest::helpers
