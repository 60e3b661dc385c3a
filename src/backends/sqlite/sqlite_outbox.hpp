#pragma once
// The outbox as one SQLite table in a file of its own beside the preferences.
#include <filesystem>
#include <memory>

#include "platform/outbox.hpp"

namespace kest::backends {

class SqliteOutbox final : public platform::OutboxStore {
public:
    // Opens or creates `file` and its missing folders. Throws std::runtime_error when it cannot
    // be opened or was written by a newer client.
    explicit SqliteOutbox(const std::filesystem::path& file);
    ~SqliteOutbox() override;

    SqliteOutbox(const SqliteOutbox&) = delete;
    SqliteOutbox& operator=(const SqliteOutbox&) = delete;

    // Each returns once the change is on disk; a failure is also logged.
    platform::OutboxAdded add(const platform::OutboxEntry& entry) override;
    platform::OutboxWrite setState(std::int64_t id, platform::WriteState state, const std::string& note) override;
    platform::OutboxWrite remove(std::int64_t id) override;
    std::vector<platform::OutboxEntry> list() const override;

private:
    struct Database;
    std::unique_ptr<Database> db_;
};

}  // namespace kest::backends
