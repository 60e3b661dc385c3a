#pragma once
// One phone of the crowd: a world on the light keeper's scene, as the client builds it, without a
// window. Its mission names one broker address; its MQTT client shares a network thread.
#include <memory>
#include <string>

#include "counting_mqtt.hpp"
#include "engine/world.hpp"

namespace kest::platform {
class System;
}
namespace kest::keeper {
class mqttTest;
}
namespace kest::engine {
class Text;
}

namespace kest::crowd {

struct PhoneSetup {
    std::string host;
    int port = 1883;
    std::string topic;  // the show's base topic
};

class Phone {
public:
    // Made, stepped and destroyed on one frame thread, whose `system` it shares.
    Phone(const PhoneSetup& setup, platform::System& system, backends::EventLoop& loop, Board& board, WorkerSlot& slot);
    ~Phone();
    Phone(const Phone&) = delete;
    Phone& operator=(const Phone&) = delete;

    // One frame of `seconds`; notes the colour and text it made the phone show.
    void frame(float seconds);
    int received() const { return mqtt_.received; }
    bool dark() const { return mqtt_.lostAt != 0; }

private:
    Board& board_;
    WorkerSlot& slot_;
    CountingMqtt mqtt_;
    std::unique_ptr<engine::World> world_;
    keeper::mqttTest* keeper_ = nullptr;
    engine::Text* message_ = nullptr;
    int shownColour_ = 0;
    std::string shownText_;
};

}  // namespace kest::crowd
