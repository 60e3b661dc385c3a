#pragma once
// Wait queues of suspended frame tasks. A waiting awaiter is linked into one queue and
// unlinks itself when destroyed, so the queues never own or outlive a task.
#include <coroutine>
#include <memory>
#include <optional>

#include "engine/task.hpp"

namespace kest::engine {

class WaitList;

class WaitNode {
public:
    WaitNode() = default;
    WaitNode(const WaitNode&) = delete;
    WaitNode& operator=(const WaitNode&) = delete;
    virtual ~WaitNode() { unlink(); }

    // Seconds and conditions decide for themselves when they are due.
    virtual bool due() const { return true; }
    // The world time a timer is due at; none for a wait that may end in any frame.
    virtual std::optional<double> wakeAt() const { return std::nullopt; }

    void unlink();
    bool linked() const { return list_ != nullptr; }
    WaitNode* next() const { return next_; }

    std::coroutine_handle<> handle;
    std::shared_ptr<detail::TaskControl> control;

private:
    friend class WaitList;
    WaitNode* prev_ = nullptr;
    WaitNode* next_ = nullptr;
    WaitList* list_ = nullptr;
};

class WaitList {
public:
    WaitList() = default;
    WaitList(const WaitList&) = delete;
    WaitList& operator=(const WaitList&) = delete;
    ~WaitList() {
        while (head_) head_->unlink();
    }
    void push(WaitNode& n) {
        n.unlink();
        n.list_ = this;
        n.prev_ = tail_;
        if (tail_) tail_->next_ = &n; else head_ = &n;
        tail_ = &n;
    }
    WaitNode* front() const { return head_; }
    bool empty() const { return head_ == nullptr; }
    // Moves every node to `other`, keeping the order.
    void moveAllTo(WaitList& other) {
        while (head_) other.push(*head_);
    }

private:
    friend class WaitNode;
    WaitNode* head_ = nullptr;
    WaitNode* tail_ = nullptr;
};

inline void WaitNode::unlink() {
    if (!list_) return;
    if (prev_) prev_->next_ = next_; else list_->head_ = next_;
    if (next_) next_->prev_ = prev_; else list_->tail_ = prev_;
    prev_ = next_ = nullptr;
    list_ = nullptr;
}

// Resumes the task suspended at `n` unless it was stopped. The node is unlinked first and may
// be gone after this returns.
void resumeWaiting(WaitNode& n);

}  // namespace kest::engine
