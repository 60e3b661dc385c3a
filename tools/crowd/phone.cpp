#include "phone.hpp"

#include "colour_code.hpp"
#include "engine/elements.hpp"
#include "flow/game_manager.hpp"
#include "keeper/mqtt_test.hpp"
#include "scenes/light_scene.hpp"

namespace kest::crowd {

Phone::Phone(const PhoneSetup& setup, platform::System& system, backends::EventLoop& loop, Board& board,
             WorkerSlot& slot)
    : board_(board), slot_(slot), mqtt_(loop, board, slot) {
    engine::Settings settings;
    settings.mqttPort = setup.port;
    world_ = std::make_unique<engine::World>(engine::Services{.system = &system, .mqtt = &mqtt_}, settings);
    // The controller only holds the mission here: it stays inactive, so it fetches nothing.
    auto& gm = flow::GameManager::Instance(*world_);
    gm.object().setActive(false);
    gm.msnInfo = net::mission{};
    gm.msnInfo->keeper.push_back({.kpr_type = "mqtt", .kpr_content = {.mqtt_server = setup.host, .mqtt_topic = setup.topic}});
    world_->registerScene("keeper_mqtt", scenes::buildLightScene);
    world_->loadSceneNow("keeper_mqtt");
    keeper_ = world_->findBehaviour<keeper::mqttTest>();
    if (auto* child = world_->find("txtMessage")) message_ = child->get<engine::Text>();
    slot_.phones.fetch_add(1);
}

Phone::~Phone() { world_.reset(); }  // leaving the scene closes the connection

void Phone::frame(float seconds) {
    world_->step(seconds);
    if (!keeper_) return;
    if (const int colour = colourNumber(keeper_->updateColor); colour != shownColour_) {
        shownColour_ = colour;
        const std::int64_t now = nowNanos();
        if (colour > 0 && colour < kMaxColours)
            if (std::int64_t at = board_.publishedAt[colour].load()) slot_.shown.add((now - at) / 1000);
        if (std::int64_t lost = mqtt_.lostAt.exchange(0)) slot_.recovery.add((now - lost) / 1000);
    }
    if (message_ && message_->text != shownText_) {
        shownText_ = message_->text;
        // The keeper's own waiting line, and its going at the show's first message, are no text of the show.
        if (shownText_.empty() || shownText_ == keeper::mqttTest::kWaitingForShow) return;
        // The conductor's texts name the phone they are for.
        if (shownText_.find(keeper_->uid) != std::string::npos) slot_.textsRight.fetch_add(1);
        else slot_.textsWrong.fetch_add(1);
    }
}

}  // namespace kest::crowd
