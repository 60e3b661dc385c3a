/*
 * Tests the XDG folder functions and DesktopSystem: identifiers, random numbers, the values it is
 * built with, the quit request and the opening of web addresses. The folder cases run under
 * EnvOverride, which changes an environment variable for one scope and then puts the old state
 * back. The other tests get their system from makeSystem, whose browser command is a list of
 * arguments. The last test swaps that command for a small shell script that writes the address it
 * gets to a file, then waits for the file to fill.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include "backends/system/desktop_system.hpp"
#include "backends/system/xdg_paths.hpp"
#include "support/log_capture.hpp"
#include "temp_folder.hpp"

namespace {

using kest::backends::DesktopSystem;
namespace fs = std::filesystem;

// Sets (or with nullopt unsets) an environment variable while it lives.
class EnvOverride {
public:
    // The old value is copied before apply runs, because setenv may invalidate the pointer that
    // getenv returned. A variable that was not set leaves old_ empty, and the destructor then
    // unsets it again.
    EnvOverride(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        apply(value);
    }
    ~EnvOverride() { apply(old_); }
    // A copy would restore the variable a second time, possibly after somebody else had changed
    // it.
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    void apply(const std::optional<std::string>& value) {
        // An empty text is still a value: it sets the variable to "", which the folder cases tell
        // apart from unset.
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    std::string name_;
    std::optional<std::string> old_;
};

DesktopSystem makeSystem(std::vector<std::string> browser = {"xdg-open"}) {
    return DesktopSystem({"shipped", "writable"}, "1.2.3", std::move(browser));
}

TEST(XdgPaths, FollowTheBaseDirectoryRules) {
    struct Case {
        const char* variable;
        std::optional<std::string> value;
        fs::path (*folder)();
        fs::path expected;
    };
    // A fixed HOME makes the fallback folders predictable. It lives through the whole loop, while
    // the XDG variable is replaced for each case.
    EnvOverride home("HOME", "/home/tester");
    // Only an absolute path counts. Unset, empty and relative values all fall back to the folder
    // under HOME, and "kest" is appended either way.
    for (const auto& c : std::vector<Case>{
             {"XDG_DATA_HOME", "/var/data", kest::backends::xdgDataHome, "/var/data/kest"},
             {"XDG_DATA_HOME", std::nullopt, kest::backends::xdgDataHome, "/home/tester/.local/share/kest"},
             {"XDG_DATA_HOME", "", kest::backends::xdgDataHome, "/home/tester/.local/share/kest"},
             {"XDG_DATA_HOME", "relative/data", kest::backends::xdgDataHome, "/home/tester/.local/share/kest"},
             {"XDG_CONFIG_HOME", "/etc/cfg", kest::backends::xdgConfigHome, "/etc/cfg/kest"},
             {"XDG_CONFIG_HOME", std::nullopt, kest::backends::xdgConfigHome, "/home/tester/.config/kest"},
             {"XDG_CONFIG_HOME", "./cfg", kest::backends::xdgConfigHome, "/home/tester/.config/kest"},
         }) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value.value_or("(unset)"));
        EnvOverride variable(c.variable, c.value);
        EXPECT_EQ(c.folder(), c.expected);
    }
}

TEST(DesktopSystem, GuidsAreRandomVersion4Texts) {
    auto system = makeSystem();
    // The third group starts with the version digit 4, and the fourth with 8, 9, a or b, the
    // variant bits 10.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string guid = system.newGuid();
        ASSERT_TRUE(std::regex_match(guid, form)) << guid;
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(DesktopSystem, RandomNumbersStayInTheirRange) {
    auto system = makeSystem();
    // The upper bound is exclusive: {-3, 3} allows -3 to 2, six values, and {0, 1} allows only 0.
    for (auto [low, high] : {std::pair{0, 1}, {-3, 3}, {5, 7}}) {
        std::set<int> hit;
        // With 500 even draws over at most six values, missing one of them by chance is
        // practically impossible, so the count below is stable.
        for (int i = 0; i < 500; ++i) {
            int n = system.randomInt(low, high);
            ASSERT_GE(n, low);
            ASSERT_LT(n, high);
            hit.insert(n);
        }
        EXPECT_EQ(hit.size(), static_cast<std::size_t>(high - low)) << "every value turns up";
    }
    for (int i = 0; i < 1000; ++i) {
        double u = system.randomUnit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

TEST(DesktopSystem, KeepsVersionPathsAndQuitRequest) {
    auto system = makeSystem();
    EXPECT_EQ(system.version(), "1.2.3");
    EXPECT_EQ(system.shippedDataPath(), "shipped");
    EXPECT_EQ(system.writableDataPath(), "writable");
    EXPECT_FALSE(system.quitRequested());
    system.quit();
    EXPECT_TRUE(system.quitRequested());
}

TEST(DesktopSystem, OpensOnlyWebAddressesAndPassesThemAsOneArgument) {
    kest::testing::TempFolder temp;
    // For sh -c, the first argument after the script becomes $0 and the next one $1. The file path
    // is therefore $0, and the address that the system appends is $1.
    const fs::path opened = temp.path() / "opened";
    // A stand-in browser that notes each address it is given.
    auto system = makeSystem({"sh", "-c", "printf '%s\\n' \"$1\" >> \"$0\"", opened.string()});
    kest::testing::LogCapture log;

    // Other schemes, a plain path and a text that a browser would read as an option: none of them
    // may reach the command.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "/usr/bin/env", "-h"}) {
        system.openUrl(refused);
    }
    // The scheme counts in upper case too. A shell would act on the &, the $(...) and the ; so the
    // address has to arrive as one untouched argument.
    const std::string page = "HTTPS://example.com/a?b=1&c=$(touch x);d";
    system.openUrl(page);

    std::string noted;
    // The command runs in its own process, so the file may not exist yet. The loop looks every 10
    // ms and gives up after five seconds.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         noted.empty() && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
        std::ifstream in(opened);
        noted.assign(std::istreambuf_iterator<char>(in), {});
        // Without its final newline the text may be half written, so it is dropped and read again.
        if (!noted.ends_with('\n')) noted.clear();
    }
    // Being equal to one single line also shows that no refused address was written before it.
    EXPECT_EQ(noted, page + "\n");
    EXPECT_NE(log.all().find("\"file\""), std::string::npos);
}

}  // namespace
