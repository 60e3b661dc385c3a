#pragma once
// Runs a test in a fixed zone, UTC+8 without daylight saving, written as a POSIX rule so that
// no zone database is needed.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace kest::testing {

class FixedZone {
public:
    FixedZone() {
        if (const char* tz = std::getenv("TZ")) previous_ = tz;
        setenv("TZ", "CST-8", 1);
        tzset();
    }
    ~FixedZone() {
        if (previous_) setenv("TZ", previous_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    FixedZone(const FixedZone&) = delete;
    FixedZone& operator=(const FixedZone&) = delete;

    // The instant at which the zone's wall clock shows the given date and time.
    static std::chrono::system_clock::time_point at(int y, unsigned m, unsigned d, int h, int min, double s) {
        using namespace std::chrono;
        auto local = sys_days(year(y) / month(m) / day(d)) + hours(h - 8) + minutes(min);
        return time_point_cast<system_clock::duration>(local) +
               duration_cast<system_clock::duration>(duration<double>(s));
    }

private:
    std::optional<std::string> previous_;
};

}  // namespace kest::testing
