#pragma once
// The light keeper: the phone as one pixel of a light show. It connects to the broker the
// mission's first keeper entry names, listens on `mqtt_topic` + "/action" and answers every
// message with its short id on `mqtt_topic` + "/status". A colour fills the camera's
// background; a text shows in the keeper's child "txtMessage".
//
// Threads: the MQTT client's network thread only reads messages and publishes; it hands the
// colour, the text and news of the connection to the frame loop through the world's hand-over
// queue, where they reach the keeper in the next frame while it is still in the world.
// A lost connection (or one never made) is tried again after doubling pauses, subscribing and
// announcing itself again; the pauses start short again only after a connection that lasted
// ten seconds; its state shows in the child "txtStatus". Leaving the scene closes
// the connection and joins the network thread, so no message reaches the keeper afterwards.
#include <memory>
#include <optional>
#include <string>

#include "engine/elements.hpp"
#include "engine/pending_io.hpp"
#include "engine/task.hpp"
#include "keeper/light_message.hpp"
#include "net/backoff.hpp"
#include "platform/mqtt.hpp"

namespace kest::keeper {

class mqttTest : public engine::BehaviourOf<mqttTest> {
public:
    engine::Ref<engine::CameraBackground> mqttCamera;  // supplied by the scene
    platform::Mqtt* client = nullptr;                 // the platform's client, taken at start
    std::string clientId;                             // a new GUID at every scene start
    std::string uid;                                  // shortIdOf(clientId)
    engine::Color updateColor{0, 0, 0, 1};            // the colour last applied
    // What txtMessage says until the show's first message.
    static constexpr const char* kWaitingForShow = "等待燈光秀開始…";

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Shared with the network thread's callbacks (its client_MqttMsgPublishReceived reads each
    // message); defined in the source.
    struct Listener;
    struct Session;

private:
    void openConnection();
    // What the network thread hands over, run in the frame loop.
    void onConnected();
    void onLost(const std::string& reason);
    void onOrder(const LightOrder& order);
    void showStatus(const std::string& text);
    std::string where() const;  // the broker's address and port, for the log
    engine::Task<> Reconnect(double pause);

    platform::MqttEndpoint endpoint_;
    std::shared_ptr<Listener> listener_;
    std::shared_ptr<Session> session_;  // the last owner closes the connection
    net::Backoff backoff_;
    std::optional<double> connectedAt_;  // world time of the open connection's CONNACK
    bool everConnected_ = false;
    bool retrying_ = false;
    engine::IoHold listening_;  // from each connection attempt until it is lost or the keeper goes
    bool showsWaiting_ = false;  // txtMessage says the show has not begun: no message came yet
};

}  // namespace kest::keeper
