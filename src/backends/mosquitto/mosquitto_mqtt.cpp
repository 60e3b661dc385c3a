/*
 * Drives a libmosquitto client by hand from an event loop. connect() creates the client, starts
 * the guard and points libmosquitto at the guard's loopback port; from then on ready() passes
 * socket events on and tick() runs keep-alives and the connect timeout. A refusal or drop seen in
 * a callback is only noted in endReason_, and fail() later closes and reports it through `lost`.
 * Other threads may publish and subscribe, and post sendQueued() to have the loop's thread write.
 * disconnect() stops the watching before release() destroys the client.
 */
#include "backends/mosquitto/mosquitto_mqtt.hpp"

#include <mosquitto.h>
#include <sys/epoll.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace kest::backends {
namespace {

std::string describe(int rc) {
    // For this code the cause is in errno, so describe() must run before another call changes it.
    if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
    return mosquitto_strerror(rc);
}

void initialiseLibrary() {
    static std::once_flag once;
    // Several clients may start on different threads, and the library's global setup must not run
    // concurrently.
    std::call_once(once, [] { mosquitto_lib_init(); });
}

EventLoop& loopOf(const MosquittoMqtt::Options& options, std::unique_ptr<EventLoop>& own) {
    if (options.loop) return *options.loop;
    own = std::make_unique<EventLoop>();
    return *own;
}

}  // namespace

// Relies on the members' declaration order: ownLoop_ exists before loopOf() fills it, and guard_,
// whose destructor still runs a task on the loop, is destroyed before it.
MosquittoMqtt::MosquittoMqtt(Options options)
    : options_(options), loop_(loopOf(options_, ownLoop_)), guard_(options.limits, loop_) {}

MosquittoMqtt::~MosquittoMqtt() {
    disconnect();
    loop_.run([] {});  // flushes posted for this client run before it goes
}

bool MosquittoMqtt::connect(const platform::MqttEndpoint& endpoint, platform::MqttEvents events, std::string& error) {
    disconnect();
    initialiseLibrary();
    mosq_ = mosquitto_new(endpoint.clientId.c_str(), /*clean_session=*/true, this);
    if (!mosq_) {
        error = std::string("cannot make an MQTT client: ") + std::strerror(errno);
        return false;
    }
    // The loop's thread reads and writes; publishing comes from other threads as well.
    mosquitto_threaded_set(mosq_, true);
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V31);
    mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(mosq_, &MosquittoMqtt::onConnect);
    mosquitto_disconnect_callback_set(mosq_, &MosquittoMqtt::onDisconnect);
    mosquitto_message_callback_set(mosq_, &MosquittoMqtt::onMessage);
    // The handlers and flags are in place before the socket is watched, as callbacks can come from
    // the loop's thread right after that.
    events_ = std::move(events);
    stopping_ = false;
    connected_ = false;
    // The guard must be listening before libmosquitto connects, and its port is known only now.
    const int guardPort = guard_.start(endpoint.host, endpoint.port, options_.connectTimeout, error);
    if (guardPort == 0) {
        release();
        return false;
    }
    // Success means only that the attempt has begun; the outcome arrives later through onConnect()
    // or fail().
    int rc = mosquitto_connect_async(mosq_, "127.0.0.1", guardPort, endpoint.keepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        error = describe(rc);
        release();
        return false;
    }
    loop_.run([this] {
        endReason_.clear();
        deadline_ = std::chrono::steady_clock::now() + options_.connectTimeout;
        socket_ = mosquitto_socket(mosq_);
        // Starts out waiting for room to write, so that the queued CONNECT goes out; sendQueued()
        // drops EPOLLOUT once nothing is left.
        watchingWrite_ = true;
        loop_.watch(socket_, EPOLLIN | EPOLLOUT, this);
        loop_.addTicker(this);
    });
    return true;
}

void MosquittoMqtt::ready(std::uint32_t events) {
    // An event may remain in the batch after close() has run.
    if (socket_ < 0) return;
    if (events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
        if (int rc = mosquitto_loop_read(mosq_, 1); rc != MOSQ_ERR_SUCCESS) return fail(describe(rc));
    }
    // The read runs the callbacks and can succeed even though the broker refused, so the noted
    // reason is checked separately.
    if (!endReason_.empty()) return fail(endReason_);
    sendQueued();
}

void MosquittoMqtt::sendQueued() {
    if (socket_ < 0) return;
    if (mosquitto_want_write(mosq_)) {
        if (int rc = mosquitto_loop_write(mosq_, 1); rc != MOSQ_ERR_SUCCESS) return fail(describe(rc));
    }
    // Asked again after the write, which may have been partial. EPOLLOUT stays on only while
    // something waits, or the loop would spin.
    const bool waiting = mosquitto_want_write(mosq_);
    if (socket_ >= 0 && waiting != watchingWrite_) {
        watchingWrite_ = waiting;
        loop_.change(socket_, EPOLLIN | (waiting ? std::uint32_t(EPOLLOUT) : 0u), this);
    }
}

void MosquittoMqtt::tick(std::chrono::steady_clock::time_point now) {
    if (socket_ < 0) return;
    if (int rc = mosquitto_loop_misc(mosq_); rc != MOSQ_ERR_SUCCESS) return fail(describe(rc));
    // connected_ is set by the broker's acceptance, so this also catches a broker that takes the
    // TCP connection but never answers.
    if (!connected_ && now > deadline_)
        return fail("no answer from the broker within " + std::to_string(options_.connectTimeout.count()) + " ms");
    sendQueued();
}

// The guard's reason wins, then endReason_, then the text passed in. If the guard refused a
// packet, the owner reads that and not "the connection dropped". The socket is let go before
// `lost` is called.
void MosquittoMqtt::fail(const std::string& rcReason) {
    std::string reason = endReason_.empty() ? rcReason : endReason_;
    close();
    connected_ = false;
    // The guard's reason is the cause; libmosquitto only saw its socket close.
    if (std::string why = guard_.reason(); !why.empty()) reason = why;
    if (!stopping_ && events_.lost) events_.lost(reason);
}

void MosquittoMqtt::close() {
    if (socket_ < 0) return;
    // libmosquitto may have closed its socket already, which epoll has then forgotten.
    if (mosquitto_socket(mosq_) == socket_) loop_.forget(socket_);
    loop_.removeTicker(this);
    socket_ = -1;
}

void MosquittoMqtt::onConnect(mosquitto*, void* self, int rc) {
    auto& me = *static_cast<MosquittoMqtt*>(self);
    if (rc != 0) {
        me.endReason_ = std::string("the broker refused the connection: ") + mosquitto_connack_string(rc);
        return;
    }
    me.connected_ = true;
    if (me.events_.connected) me.events_.connected();
}

void MosquittoMqtt::onDisconnect(mosquitto*, void* self, int rc) {
    auto& me = *static_cast<MosquittoMqtt*>(self);
    // The old value tells a dropped connection from an attempt that never succeeded.
    bool wasConnected = me.connected_.exchange(false);
    if (me.stopping_) return;
    // A refusal noted by onConnect() says more and is kept.
    if (me.endReason_.empty())
        me.endReason_ = (wasConnected ? "the connection dropped: " : "could not connect: ") + describe(rc);
}

void MosquittoMqtt::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto& me = *static_cast<MosquittoMqtt*>(self);
    if (!me.events_.message || !message->topic) return;
    // Built from the length, since a payload may contain zero bytes and has no terminator. The
    // copy is needed because libmosquitto frees the message after the callback.
    std::string payload(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen));
    me.events_.message(message->topic, payload);
}

bool MosquittoMqtt::subscribe(const std::string& topic, int qos) {
    if (!mosq_ || !connected_ || mosquitto_subscribe(mosq_, nullptr, topic.c_str(), qos) != MOSQ_ERR_SUCCESS) return false;
    // The loop may be asleep in epoll with the request only queued; the posted task wakes it and
    // writes.
    if (!loop_.onLoopThread()) loop_.post([this] { sendQueued(); });
    return true;
}

// True means that libmosquitto accepted the message, not that the broker has received it.
bool MosquittoMqtt::publish(const std::string& topic, const std::string& payload, int qos, bool retain) {
    if (!mosq_ || !connected_ ||
        mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos,
                          retain) != MOSQ_ERR_SUCCESS)
        return false;
    // On the loop's thread the handler that called back sends it when the callback returns.
    if (!loop_.onLoopThread()) loop_.post([this] { sendQueued(); });
    return true;
}

void MosquittoMqtt::disconnect() {
    if (!mosq_) return;
    // Set first, so a failure that the loop's thread meets in the meantime is not reported as a
    // loss.
    stopping_ = true;
    loop_.run([this] {
        if (socket_ < 0) return;
        mosquitto_disconnect(mosq_);  // queues DISCONNECT
        // Written here because close() ends the watching, and no later event would send it.
        mosquitto_loop_write(mosq_, 1);
        close();
    });
    release();
}

// By now the socket is unwatched or never was watched, so ready() and tick() no longer use mosq_,
// and a sendQueued() still posted returns at its socket check.
void MosquittoMqtt::release() {
    // The guard passes the DISCONNECT on before it closes.
    guard_.stop();
    mosquitto_destroy(mosq_);
    mosq_ = nullptr;
    connected_ = false;
    events_ = {};
}

}  // namespace kest::backends
