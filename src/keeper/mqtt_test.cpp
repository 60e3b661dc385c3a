#include "keeper/mqtt_test.hpp"

#include <arpa/inet.h>

#include <cstdio>
#include <functional>

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "engine/world.hpp"
#include "engine/frame_callback.hpp"
#include "flow/game_manager.hpp"
#include "keeper/light_message.hpp"
#include "platform/system.hpp"

namespace kest::keeper {
namespace {

constexpr const char* kNoLight = "此裝置無法使用燈光互動";
constexpr const char* kBadAddress = "燈光伺服器位址錯誤，無法連線";
constexpr const char* kUnreachable = "無法連上燈光伺服器，稍後自動重試";
constexpr const char* kDropped = "與燈光伺服器的連線中斷，正在重新連線";
constexpr double kHealthySeconds = 10;  // how long a connection lasts before the pauses reset

// Only literals: the keeper entry names its broker by address, and a name look-up on the
// frame loop could block it for seconds.
bool isNumericAddress(const std::string& text) {
    unsigned char bytes[16];
    return inet_pton(AF_INET, text.c_str(), bytes) == 1 || inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

}  // namespace

// What the network thread's callbacks reach: their own copies of the client, topics and uid,
// and the keeper's handlers wrapped for the frame loop, where they run in the next frame and
// only while the keeper is still in the world. Never the keeper itself.
struct mqttTest::Listener {
    platform::Mqtt* client = nullptr;
    std::string actionTopic, statusTopic, uid;
    std::function<void()> connectedThere;
    std::function<void(const std::string&)> lostThere;
    std::function<void(const LightOrder&)> orderThere;

    void connected() {
        if (!client->subscribe(actionTopic, 2)) logError("mqttTest: subscribing to " + actionTopic + " failed");
        client->publish(statusTopic, uid, 0, false);
        connectedThere();
    }
    void lost(const std::string& reason) { lostThere(reason); }
    // Every message on the action topic, whether for this client or not, is answered.
    void client_MqttMsgPublishReceived(const std::string& payload) {
        std::string text = utf8Text(payload);
        logLine("MQTT:" + text);
        LightOrder order = readLightMessage(text, uid);
        // Also an order for another phone: the show has begun, and the screen stops waiting.
        orderThere(order);
        client->publish(statusTopic, uid, 0, false);
    }
};

struct mqttTest::Session {
    explicit Session(platform::Mqtt* c) : client(c) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { client->disconnect(); }
    platform::Mqtt* client;
};

void mqttTest::Start() {
    if (auto* camera = mqttCamera.get()) camera->color = updateColor;
    auto& gm = flow::GameManager::Instance(world());
    const net::missionKeeperContent content =
        gm.msnInfo && !gm.msnInfo->keeper.empty() ? gm.msnInfo->keeper[0].kpr_content : net::missionKeeperContent{};
    logLine("mqtt_server: " + content.mqtt_server);
    logLine("mqtt_topic: " + content.mqtt_topic);

    client = world().services().mqtt;
    platform::System* system = world().services().system;
    if (!client || !system) {
        logError("mqttTest: no MQTT client on this platform; the light stays dark");
        showStatus(kNoLight);
        return;
    }
    if (!isNumericAddress(content.mqtt_server)) {
        logError("mqttTest: mqtt_server \"" + content.mqtt_server + "\" is not a numeric IP address; not connecting");
        showStatus(kBadAddress);
        return;
    }
    clientId = system->newGuid();
    uid = shortIdOf(clientId);
    endpoint_ = {content.mqtt_server, world().settings().mqttPort, clientId, 60};
    listener_ = std::make_shared<Listener>(Listener{
        .client = client,
        .actionTopic = content.mqtt_topic + "/action",
        .statusTopic = content.mqtt_topic + "/status",
        .uid = uid,
        .connectedThere = engine::onFrameLoop(*this, &mqttTest::onConnected),
        .lostThere = engine::onFrameLoop(*this, &mqttTest::onLost),
        .orderThere = engine::onFrameLoop(*this, &mqttTest::onOrder),
    });
    session_ = std::make_shared<Session>(client);
    // Until the show's first message the screen would be blank: it says what it waits for.
    if (auto* child = object().findChild("txtMessage"))
        if (auto* label = child->get<engine::Text>()) {
            label->text = kWaitingForShow;
            showsWaiting_ = true;
        }
    openConnection();
}

void mqttTest::openConnection() {
    std::shared_ptr<Listener> listener = listener_;
    platform::MqttEvents events;
    events.connected = [listener] { listener->connected(); };
    events.lost = [listener](const std::string& reason) { listener->lost(reason); };
    events.message = [listener](const std::string&, const std::string& payload) {
        listener->client_MqttMsgPublishReceived(payload);
    };
    std::string error;
    // A broker listened to is outside work the whole time: its orders come in real time.
    listening_ = world().holdIo();
    if (!client->connect(endpoint_, std::move(events), error)) onLost(error);
}

void mqttTest::Update() {
    if (auto* camera = mqttCamera.get()) camera->color = updateColor;
}

void mqttTest::onConnected() {
    logLine("mqttTest: connected to " + where() + " as " + uid);
    everConnected_ = true;
    connectedAt_ = world().time();
    showStatus("");
}

void mqttTest::onOrder(const LightOrder& order) {
    if (order.color) updateColor = *order.color;
    auto* child = object().findChild("txtMessage");
    auto* label = child ? child->get<engine::Text>() : nullptr;
    if (showsWaiting_ && label) label->text.clear();  // the show has begun
    showsWaiting_ = false;
    if (!order.text) return;
    if (label) label->text = *order.text;
    else logError("mqttTest: no txtMessage to show a text in; it is dropped");
}

void mqttTest::onLost(const std::string& reason) {
    if (retrying_) return;  // one attempt at a time
    retrying_ = true;
    listening_.release();  // the pause before the next attempt follows the world's clock
    // Only a connection that stayed up a while earns the short pauses again: a broker that
    // accepts and then drops every connection would otherwise be retried at the shortest pause.
    if (connectedAt_ && world().time() - *connectedAt_ >= kHealthySeconds) backoff_ = net::Backoff();
    connectedAt_.reset();
    double pause = backoff_.next(world().services().system->randomUnit());
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", pause);
    logError("mqttTest: " + reason + " (" + where() + "); connecting again in " + seconds + " s");
    showStatus(everConnected_ ? kDropped : kUnreachable);
    object().start(Reconnect(pause));
}

engine::Task<> mqttTest::Reconnect(double pause) {
    co_await engine::seconds(pause);
    retrying_ = false;
    openConnection();
}

std::string mqttTest::where() const { return endpoint_.host + " port " + std::to_string(endpoint_.port); }

void mqttTest::OnDestroy() {
    session_.reset();
    listening_.release();
}

void mqttTest::showStatus(const std::string& text) {
    auto* child = object().findChild("txtStatus");
    if (auto* label = child ? child->get<engine::Text>() : nullptr) label->text = text;
}

}  // namespace kest::keeper
