#pragma once
// The world's gauge of outside work under way: requests in flight, decodes, a page loading, a
// broker's feed listened to. The virtual clock (engine/virtual_clock.hpp) reads it: while
// anything is pending, time runs as fast as the real world answers, never faster.
//
// Whoever starts such work takes a hold (World::holdIo) and lets it go when the answer has come
// or the work was dropped. Holds are thread-safe: taken on the frame thread, they may be let go
// on any thread. Awaiting a service with engine::callback holds on its own.
#include <atomic>
#include <memory>

namespace kest::engine {

class PendingIo;

// One piece of outside work under way. Copies share the hold: release() ends it for all of
// them, and so does the last copy going.
class IoHold {
public:
    IoHold() = default;
    void release() {
        if (state_) state_->release();
        state_.reset();
    }
    bool held() const { return state_ && state_->held; }

private:
    friend class PendingIo;
    struct State {
        std::shared_ptr<PendingIo> gauge;
        std::atomic<bool> held{true};
        explicit State(std::shared_ptr<PendingIo> g) : gauge(std::move(g)) {}
        ~State() { release(); }
        void release();
    };
    explicit IoHold(std::shared_ptr<PendingIo> gauge) : state_(std::make_shared<State>(std::move(gauge))) {}
    std::shared_ptr<State> state_;
};

class PendingIo : public std::enable_shared_from_this<PendingIo> {
public:
    IoHold hold() {
        count_.fetch_add(1);
        return IoHold(shared_from_this());
    }
    bool any() const { return count_.load() > 0; }
    int count() const { return count_.load(); }

private:
    friend struct IoHold::State;
    std::atomic<int> count_{0};
};

inline void IoHold::State::release() {
    if (held.exchange(false)) gauge->count_.fetch_sub(1);
}

}  // namespace kest::engine
