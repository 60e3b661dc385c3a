/*
 * Splits an incoming MQTT byte stream into packets, however the chunks fall, and steers each one
 * to the output or to a holding buffer. `take` collects the fixed header byte by byte, `admit`
 * picks the destination once the size is known, and body bytes then follow it there. When a PUBREL
 * has been copied out in full, `release` moves what it can of the held packets after it. The
 * partial header, the remaining body length and the destination persist between calls, so chunks
 * must be fed in arrival order.
 */
#include "backends/mosquitto/packet_gate.hpp"

#include <algorithm>

namespace kest::backends {
namespace {

constexpr int kPublish = 3, kPubrel = 6;

// The packet type is in the upper four bits and the QoS in bits 1 and 2: 0x34 gives type 3 and QoS
// 2.
bool isQos2Publish(unsigned char first) { return (first >> 4) == kPublish && ((first >> 1) & 3) == 2; }

// The whole size of the packet at `p`, whose fixed header has been checked already.
std::size_t wholeSize(const char* p) {
    std::size_t length = 0, i = 1;
    for (int shift = 0;; shift += 7, ++i) {
        length |= std::size_t(static_cast<unsigned char>(p[i]) & 0x7F) << shift;
        if (!(static_cast<unsigned char>(p[i]) & 0x80)) break;
    }
    return i + 1 + length;
}

bool refuse(const std::string& what, std::string& why) {
    why = "the broker sent " + what + "; dropping the connection";
    return false;
}

}  // namespace

bool PacketGate::take(const char* data, std::size_t size, std::string& out, std::string& why) {
    for (std::size_t at = 0; at < size;) {
        if (bodyLeft_ == 0) {
            header_.push_back(data[at++]);
            if (header_.size() < 2 || (header_.back() & 0x80)) {
                if (header_.size() == 5) return refuse("a packet header longer than MQTT allows", why);
                continue;
            }
            std::size_t length = 0;
            // The lowest seven bits of the length come first, so the bytes are folded from the
            // back: 0xC8 0x01 gives 1, then 1 * 128 + 72 = 200, and with three header bytes the
            // whole is 203.
            for (std::size_t i = header_.size() - 1; i >= 1; --i) length = (length << 7) | (header_[i] & 0x7F);
            const std::size_t whole = header_.size() + length;
            if (whole > limits_.maxPacketBytes)
                return refuse("a packet of " + std::to_string(whole) + " bytes, over the limit of " +
                                  std::to_string(limits_.maxPacketBytes),
                              why);
            if (!admit(static_cast<unsigned char>(header_[0]), whole, why)) return false;
            (toHeld_ ? held_ : out) += header_;
            header_.clear();
            bodyLeft_ = length;
        } else {
            const std::size_t n = std::min(bodyLeft_, size - at);
            (toHeld_ ? held_ : out).append(data + at, n);
            bodyLeft_ -= n;
            at += n;
        }
        // Waiting for the end of the body keeps held packets from landing inside the PUBREL; one
        // without a body gets here straight from its header.
        if (bodyLeft_ == 0 && releasing_) {
            releasing_ = false;
            release(out);
        }
    }
    return true;
}

// Where the packet whose fixed header has just been read goes.
bool PacketGate::admit(unsigned char first, std::size_t whole, std::string& why) {
    if ((first >> 4) == kPubrel) {  // overtakes what is kept back: it lets that through
        toHeld_ = false;
        releasing_ = true;
        if (unreleased_ > 0) --unreleased_;
        pass(first, whole);
        return true;
    }
    // Once anything is held, every packet but a PUBREL queues behind it, whatever its QoS, or the
    // order would change.
    toHeld_ = held() > 0 || (isQos2Publish(first) && unreleased_ == limits_.maxUnreleased);
    if (!toHeld_) {
        pass(first, whole);
        return true;
    }
    if (held() + whole > limits_.maxHeldBytes)
        return refuse("more than " + std::to_string(limits_.maxUnreleased) +
                          " QoS 2 messages waiting for their PUBREL and " + std::to_string(held()) +
                          " bytes more behind them",
                      why);
    mostHeld_ = std::max(mostHeld_, held() + whole);
    return true;
}

void PacketGate::pass(unsigned char first, std::size_t whole) {
    if (isQos2Publish(first)) mostUnreleased_ = std::max(mostUnreleased_, ++unreleased_);
    largestPassed_ = std::max(largestPassed_, whole);
}

void PacketGate::release(std::string& out) {
    while (held() > 0) {
        const unsigned char first = static_cast<unsigned char>(held_[heldFrom_]);
        if (isQos2Publish(first) && unreleased_ == limits_.maxUnreleased) break;
        const std::size_t whole = wholeSize(held_.data() + heldFrom_);
        pass(first, whole);
        out.append(held_, heldFrom_, whole);
        heldFrom_ += whole;
    }
    if (held() == 0) {
        if (held_.capacity() > 64 * 1024) held_ = {};  // a burst's buffer is not kept once it has passed
        else held_.clear();
        heldFrom_ = 0;
    } else if (heldFrom_ >= 64 * 1024 && heldFrom_ * 2 >= held_.size()) {
        // At least half of the buffer has been released here, so the bytes shifted down never
        // outnumber those dropped.
        held_.erase(0, heldFrom_);
        heldFrom_ = 0;
    }
}

}  // namespace kest::backends
