#pragma once
// The preference store as one SQLite table. Values of protected keys are stored encrypted.
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "platform/prefs.hpp"

namespace kest::backends {

class SecretBox;

class SqlitePrefs final : public platform::Prefs {
public:
    using KeySet = std::set<std::string, std::less<>>;
    // The session cookie and the Facebook access token.
    static KeySet defaultProtectedKeys() { return {"COOKIE", "fbToken"}; }

    // Opens or creates the database `file`, its missing folders (mode 0700) and the key file
    // "prefs.key" beside it. Throws std::runtime_error when the file cannot be opened, was
    // written by a newer client, or the key file is damaged.
    explicit SqlitePrefs(const std::filesystem::path& file, KeySet protectedKeys = defaultProtectedKeys());
    ~SqlitePrefs() override;

    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    std::string get(std::string_view key) const override;
    // Returns once the value is on disk. A failure is also logged; the previous value stays.
    platform::PrefWrite set(std::string_view key, std::string_view value) override;
    std::vector<std::string> keys() const override;

private:
    struct Database;
    std::unique_ptr<Database> db_;
    std::unique_ptr<SecretBox> box_;
    KeySet protectedKeys_;
};

}  // namespace kest::backends
