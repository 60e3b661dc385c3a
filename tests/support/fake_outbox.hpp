#pragma once
// An outbox in memory, whose writes a test can make fail as on a full disk.
#include <algorithm>

#include "platform/outbox.hpp"

namespace kest::testing {

class FakeOutbox : public platform::OutboxStore {
public:
    std::vector<platform::OutboxEntry> stored;
    std::string failWith;  // when set, every change fails with this error and nothing changes

    platform::OutboxAdded add(const platform::OutboxEntry& entry) override {
        if (!failWith.empty()) return {.error = failWith};
        stored.push_back(entry);
        stored.back().id = ++lastId_;
        return {.id = lastId_};
    }
    platform::OutboxWrite setState(std::int64_t id, platform::WriteState state, const std::string& note) override {
        if (!failWith.empty()) return {failWith};
        for (auto& e : stored)
            if (e.id == id) {
                e.state = state;
                e.note = note;
            }
        return {};
    }
    platform::OutboxWrite remove(std::int64_t id) override {
        if (!failWith.empty()) return {failWith};
        std::erase_if(stored, [id](const platform::OutboxEntry& e) { return e.id == id; });
        return {};
    }
    std::vector<platform::OutboxEntry> list() const override { return stored; }

private:
    std::int64_t lastId_ = 0;
};

}  // namespace kest::testing
