/*
 * Each fake keeps its state in public fields: a test fills them to script answers and reads them
 * to see what the client asked. The camera and QR fakes answer on the spot, while the Ethereum and
 * MQTT fakes store the caller's callbacks until the test fires them. Callbacks run inside the
 * firing call, on its thread, and nothing here takes a lock. Recorded calls stay in order of
 * arrival and are not cleared by a stop, disconnect or close.
 */
#pragma once
// Fakes of the camera, its frame worker, QR, Ethereum, MQTT, web view and native bridge services.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/camera.hpp"
#include "platform/frame_worker.hpp"
#include "platform/ethereum.hpp"
#include "platform/mqtt.hpp"
#include "platform/native_bridge.hpp"
#include "platform/qr.hpp"
#include "platform/webview.hpp"

namespace kest::testing {

class FakeCamera : public platform::Camera {
public:
    std::vector<platform::CameraDevice> devices() override { return deviceList; }
    bool requestPermission() override { return permission; }
    // Succeeds for whatever name and size it is given, without looking at deviceList or
    // permission; a test checks the recorded request instead.
    bool start(const std::string& name, int width, int height) override {
        started = name;
        requestedWidth = width;
        requestedHeight = height;
        playing = true;
        return true;
    }
    void stop() override { playing = false; }
    bool isPlaying() const override { return playing; }
    // Does not look at `playing`, so frames still queued after stop() are handed out as before.
    std::optional<platform::CameraFrame> takeFrame() override {
        if (frames.empty()) return std::nullopt;
        auto f = std::move(frames.front());
        frames.pop_front();
        // Overwrites whatever sequence the test put in the frame: the first one out gets 1, the
        // next 2, and the count runs on across stop() and start().
        f.sequence = ++delivered;
        return f;
    }
    std::vector<platform::CameraDevice> deviceList;
    std::deque<platform::CameraFrame> frames;  // handed out one a takeFrame(), numbered
    int delivered = 0;
    std::string started;
    int requestedWidth = 0, requestedHeight = 0;
    bool playing = false;
    bool permission = true;
};

// Runs each job at once on the caller's thread; the world still hands its result over in the
// next frame, as it does a real worker's. Told to wait (runAtOnce = false), it keeps the job
// until runWaiting(), a newer job replacing a waiting one as on the real worker.
class FakeFrameWorker : public platform::FrameWorker {
public:
    void submit(std::function<void()> job) override {
        // Counted on submission, so a job that is replaced before it runs counts too: two
        // submissions while waiting give jobs == 2 but one run.
        ++jobs;
        waiting = std::move(job);
        if (runAtOnce) runWaiting();
    }
    void runWaiting() {
        // The slot is emptied before the job runs, so a job that submits another does not have its
        // successor wiped, and a second call with nothing waiting does nothing.
        if (auto job = std::exchange(waiting, nullptr)) job();
    }
    bool runAtOnce = true;
    std::function<void()> waiting;
    int jobs = 0;
};

// Decodes a frame whose first pixel's red value indexes `codes`; encodes by recording.
class FakeQr : public platform::Qr {
public:
    std::optional<std::string> decode(const std::uint8_t* rgba, int width, int height) override {
        ++decodes;
        // Checked before rgba[0] is read, since an empty frame has no first pixel; the attempt is
        // already counted in `decodes`.
        if (width <= 0 || height <= 0) return std::nullopt;
        auto it = codes.find(rgba[0]);
        if (it == codes.end()) return std::nullopt;
        return it->second;
    }
    platform::QrBitmap encode(const std::string& text, int size) override {
        encoded.push_back(text);
        // Every byte is 255, four to a pixel: size 2 gives 16 bytes. The cast comes first so that
        // the product is computed as size_t and not as int.
        return {size, std::vector<std::uint8_t>(std::size_t(size) * size * 4, 255)};
    }
    std::map<std::uint8_t, std::string> codes;
    std::vector<std::string> encoded;
    int decodes = 0;
};

// Records each call; the test answers the one under way of each kind with finish….
class FakeEthereum : public platform::Ethereum {
public:
    platform::Digest sha256(const std::string& bytes) override {
        platform::Digest d{};
        for (std::size_t i = 0; i < bytes.size(); ++i) d[i % 32] = std::uint8_t(d[i % 32] * 31 + std::uint8_t(bytes[i]));
        return d;
    }
    std::string addressOf(const platform::PrivateKey& key) override {
        static const char* hex = "0123456789abcdef";
        std::string out = "0x";
        // Writes the first 20 key bytes as 40 lowercase hex digits, high half first: 0x1f becomes
        // "1f". Keys that differ only after byte 20 share an address.
        for (int i = 0; i < 20; ++i) {
            out += hex[key[i] >> 4];
            out += hex[key[i] & 15];
        }
        return out;
    }
    void sign(const platform::TransferOrder& order, const platform::PrivateKey&,
              std::function<void(platform::SignedTransfer)> done) override {
        // The whole order is kept here because the entry in `calls` holds only its RPC address and
        // payee.
        orders.push_back(order);
        calls.push_back({"sign", order.rpcUrl, order.toAddress});
        signDone = std::move(done);
    }
    void sendRaw(const std::string& rpcUrl, const std::string& raw, std::function<void(platform::SendResult)> done) override {
        calls.push_back({"sendRaw", rpcUrl, raw});
        sendDone = std::move(done);
    }
    void receipt(const std::string& rpcUrl, const std::string& txHash,
                 std::function<void(platform::TransactionLookUp)> done) override {
        calls.push_back({"receipt", rpcUrl, txHash});
        // Shares its slot with lookUp(): whichever is called later replaces the callback, and the
        // earlier one is never answered.
        lookUpDone = std::move(done);
    }
    void lookUp(const std::string& rpcUrl, const std::string& txHash,
                std::function<void(platform::TransactionLookUp)> done) override {
        calls.push_back({"lookUp", rpcUrl, txHash});
        lookUpDone = std::move(done);
    }
    // The client pays by sign and sendRaw; these serve the development server alone.
    void transfer(const platform::TransferOrder&, const platform::PrivateKey&,
                  std::function<void(platform::TransferResult)>) override {
        throw std::logic_error("the client never pays one-shot");
    }
    void resend(const std::string&, const std::string&, std::function<void(platform::TransferResult)>) override {
        throw std::logic_error("the client never pays one-shot");
    }
    void balance(const std::string&, const std::string& address,
                 std::function<void(platform::BalanceResult)> done) override {
        // Answers before returning. An address the test did not list is added to the map with an
        // empty amount.
        done({.wei = balances[address]});
    }

    // The slot is cleared before the callback runs, so the callback may start the next call of the
    // same kind without losing it, and awaiting() sees this one as answered. With nothing under
    // way the empty function throws std::bad_function_call; the same holds for the other two
    // finish methods.
    void finishSign(platform::SignedTransfer result) { std::exchange(signDone, {})(std::move(result)); }
    void finishSend(platform::SendResult result) { std::exchange(sendDone, {})(std::move(result)); }
    // Answers the receipt or look-up under way.
    void finishLookUp(platform::TransactionLookUp result) { std::exchange(lookUpDone, {})(std::move(result)); }
    int count(const std::string& method) const {
        int n = 0;
        for (const auto& c : calls) n += c.method == method;
        return n;
    }
    std::string lastCall() const { return calls.empty() ? std::string() : calls.back().method; }
    // Whether the last call is of `method` and still unanswered.
    bool awaiting(const std::string& method) const {
        // Receipts and look-ups share one slot, so the comparison with lastCall() tells them
        // apart. It also means an unanswered sign no longer counts as awaited once another call
        // follows it.
        bool open = method == "sign" ? bool(signDone) : method == "sendRaw" ? bool(sendDone) : bool(lookUpDone);
        return open && lastCall() == method;
    }

    struct Call {
        std::string method, rpcUrl;
        std::string argument;  // the payee of sign, the bytes of sendRaw, the hash of a look-up
    };
    std::vector<Call> calls;
    std::vector<platform::TransferOrder> orders;  // of sign
    std::map<std::string, std::string> balances;  // address → wei
    std::function<void(platform::SignedTransfer)> signDone;
    std::function<void(platform::SendResult)> sendDone;
    std::function<void(platform::TransactionLookUp)> lookUpDone;
};

// Records what the client asks; the test plays the broker with accept, drop and deliver.
class FakeMqtt : public platform::Mqtt {
public:
    bool connect(const platform::MqttEndpoint& e, platform::MqttEvents ev, std::string& error) override {
        ++connects;
        endpoint = e;
        events = std::move(ev);
        // True from connect() means only that the attempt began; the connection is up once the
        // test calls accept().
        connected = false;
        if (!startError.empty()) error = startError;
        return startError.empty();
    }
    bool subscribe(const std::string& topic, int qos) override {
        // Recorded even while disconnected, when the result is false. A client that subscribes
        // again after reconnecting adds a second entry.
        subscriptions.push_back({topic, qos});
        return connected;
    }
    bool publish(const std::string& topic, const std::string& payload, int qos, bool retain) override {
        published.push_back({topic, payload, qos, retain});
        return connected;
    }
    void disconnect() override {
        ++disconnects;
        // Fires no event, unlike drop(), which reports a loss to the client.
        connected = false;
    }
    bool isConnected() const override { return connected; }

    void accept() {
        // Set before the event so that a subscribe or publish made inside the handler already
        // succeeds. connect() must have come first, as it stores the handlers.
        connected = true;
        events.connected();
    }
    void drop(const std::string& reason) {
        connected = false;
        events.lost(reason);
    }
    // Checks neither the connection nor the subscriptions, so a test can also deliver a message on
    // a topic the client did not ask for.
    void deliver(const std::string& topic, const std::string& payload) { events.message(topic, payload); }

    struct Subscription {
        std::string topic;
        int qos;
    };
    struct Publication {
        std::string topic, payload;
        int qos;
        bool retain;
    };
    std::string startError;  // when set, connect fails at once with it
    bool connected = false;
    int connects = 0, disconnects = 0;
    platform::MqttEndpoint endpoint;
    platform::MqttEvents events;
    std::vector<Subscription> subscriptions;
    std::vector<Publication> published;
};

// Loads and runs nothing: addresses and scripts are listed, and the test plays the page through
// `callbacks`. Closing resets only `opened`; visibility, callbacks and the lists stay as they
// were.
class FakeWebView : public platform::WebView {
public:
    void open(platform::WebViewCallbacks cb, platform::WebViewOptions o) override {
        callbacks = std::move(cb);
        options = std::move(o);
        opened = true;
    }
    void load(const std::string& url) override { loaded.push_back(url); }
    void evaluateJavaScript(const std::string& script) override { scripts.push_back(script); }
    void setMargins(int l, int t, int r, int b) override { margins = {l, t, r, b}; }
    void setVisible(bool v) override { visible = v; }
    void close() override { opened = false; }

    platform::WebViewCallbacks callbacks;
    platform::WebViewOptions options;
    bool opened = false, visible = false;
    std::vector<std::string> loaded, scripts;
    std::vector<int> margins;
};

// Every class exists unless the test lists it in missingClasses. callStatic() does not consult
// that set, so a call to a missing class is recorded as well.
class FakeNativeBridge : public platform::NativeBridge {
public:
    void setReportHandler(Report r) override { report = std::move(r); }
    bool hasClass(const std::string& cls) const override { return !missingClasses.count(cls); }
    void callStatic(const std::string& cls, const std::string& method, const std::vector<std::string>& args) override {
        calls.push_back({cls, method, args});
    }
    struct Call {
        std::string className, method;
        std::vector<std::string> args;
    };
    Report report;
    std::vector<Call> calls;
    std::set<std::string> missingClasses;
};

}  // namespace kest::testing
