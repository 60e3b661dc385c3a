#pragma once
// Wait queues of suspended frame tasks. A waiting awaiter is linked into one queue and
// unlinks itself when destroyed, so the queues never own or outlive a task.
#include <coroutine>
#include <memory>
#include <optional>

#include "engine/task.hpp"

namespace kest::engine {

class WaitList;

namespace detail {
// A link of a circular list whose list holds one link of its own: a node leaves its list and
// a whole list joins another without knowing which list it is, so a move costs the same for
// one node or for thousands.
struct WaitLink {
    WaitLink* prevLink = nullptr;
    WaitLink* nextLink = nullptr;
    bool isList = false;
};
}  // namespace detail

class WaitNode : private detail::WaitLink {
public:
    WaitNode() = default;
    WaitNode(const WaitNode&) = delete;
    WaitNode& operator=(const WaitNode&) = delete;
    virtual ~WaitNode() { unlink(); }

    // Seconds and conditions decide for themselves when they are due.
    virtual bool due() const { return true; }
    // The world time a timer is due at; none for a wait that may end in any frame.
    virtual std::optional<double> wakeAt() const { return std::nullopt; }

    void unlink() {
        if (!nextLink) return;
        prevLink->nextLink = nextLink;
        nextLink->prevLink = prevLink;
        prevLink = nextLink = nullptr;
    }
    bool linked() const { return nextLink != nullptr; }
    // The node after this one in its list, or null at the end.
    WaitNode* next() const { return nodeAt(nextLink); }

    std::coroutine_handle<> handle;
    // The waiting task's state. Its promise owns it, and a task's frame is destroyed only
    // outside its own run (finished tasks are reaped after the pass that ran them), so a
    // plain pointer outlives every resume: no count to touch on each wait.
    detail::TaskControl* control = nullptr;

private:
    friend class WaitList;
    static WaitNode* nodeAt(detail::WaitLink* link) {
        return link && !link->isList ? static_cast<WaitNode*>(link) : nullptr;
    }
};

class WaitList {
public:
    WaitList() { end_.prevLink = end_.nextLink = &end_; }
    WaitList(const WaitList&) = delete;
    WaitList& operator=(const WaitList&) = delete;
    ~WaitList() {
        while (WaitNode* n = front()) n->unlink();
    }
    void push(WaitNode& n) {
        n.unlink();
        n.prevLink = end_.prevLink;
        n.nextLink = &end_;
        end_.prevLink->nextLink = &n;
        end_.prevLink = &n;
    }
    WaitNode* front() const { return WaitNode::nodeAt(end_.nextLink); }
    bool empty() const { return end_.nextLink == &end_; }
    // Moves every node to the end of `other`, keeping the order.
    void moveAllTo(WaitList& other) {
        if (empty() || &other == this) return;
        detail::WaitLink* first = end_.nextLink;
        detail::WaitLink* last = end_.prevLink;
        first->prevLink = other.end_.prevLink;
        other.end_.prevLink->nextLink = first;
        last->nextLink = &other.end_;
        other.end_.prevLink = last;
        end_.prevLink = end_.nextLink = &end_;
    }

private:
    detail::WaitLink end_{nullptr, nullptr, true};
};

// Resumes the task suspended at `n` unless it was stopped. The node is unlinked first and may
// be gone after this returns.
void resumeWaiting(WaitNode& n);

}  // namespace kest::engine
