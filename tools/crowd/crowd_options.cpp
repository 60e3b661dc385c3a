/*
 * Turns the command line into CrowdOptions, one flag at a time, and stops at the first argument it
 * cannot use. Values go through small readers that accept a text only when all of it is a number
 * or an address. On failure the error text is set for main to print above the usage, and options
 * may already be partly filled.
 */
#include "crowd_options.hpp"

#include <arpa/inet.h>

#include <cstdlib>
#include <sstream>

namespace kest::crowd {

// The extern declaration in the header gives this const its external linkage; without it main
// could not link to it.
const char* const kUsage =
    "usage: kest-crowd --phones N --broker ADDR:PORT[,ADDR:PORT...] [--topic T] [--seconds S]\n"
    "                  [--rate COLOURS_PER_S] [--texts TEXTS_PER_S] [--connect-rate PHONES_PER_S]\n"
    "                  [--connect-wait S] [--workers P] [--network-threads K] [--frame-threads F]\n"
    "                  [--no-show] [--report FILE.json]\n";

namespace {

// Splits at the last colon, so "[::1]:1883" gives host "::1" and port 1883. Host names such as
// "localhost" are refused, as inet_pton takes numeric addresses only.
bool readAddress(const std::string& text, BrokerAddress& address) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    address.host = text.substr(0, colon);
    if (address.host.size() > 2 && address.host.front() == '[' && address.host.back() == ']')
        address.host = address.host.substr(1, address.host.size() - 2);
    char* end = nullptr;
    address.port = int(std::strtol(text.c_str() + colon + 1, &end, 10));
    unsigned char bytes[16];
    const bool numeric = inet_pton(AF_INET, address.host.c_str(), bytes) == 1 || inet_pton(AF_INET6, address.host.c_str(), bytes) == 1;
    // A text that ends at its colon reads as port 0 and fails the range check.
    return numeric && *end == '\0' && address.port > 0 && address.port < 65536;
}

// The comparison with zero refuses NaN as well as negative numbers.
bool readNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= 0;
}

}  // namespace

bool parseOptions(int argc, char** argv, CrowdOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--no-show") {
            options.show = false;
            continue;
        }
        if (i + 1 >= argc) {
            error = flag + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        double number = 0;
        auto numeric = [&](double& into) {
            if (!readNumber(value, number)) return false;
            into = number;
            return true;
        };
        // "2.5" is refused because its whole part, 2, differs from it. The target keeps its
        // default when the value is refused.
        auto whole = [&](int& into, int least) {
            if (!readNumber(value, number) || number < least || number != int(number)) return false;
            into = int(number);
            return true;
        };
        bool ok = true;
        // A connect rate of zero is refused: each frame thread would make its first phone and then
        // no more. Zero workers is allowed and lets main choose the number.
        if (flag == "--phones") ok = whole(options.phones, 1);
        else if (flag == "--seconds") ok = numeric(options.seconds);
        else if (flag == "--rate") ok = numeric(options.rate);
        else if (flag == "--texts") ok = numeric(options.texts);
        else if (flag == "--connect-rate") ok = numeric(options.connectRate) && number > 0;
        else if (flag == "--connect-wait") ok = numeric(options.connectWait);
        else if (flag == "--workers") ok = whole(options.workers, 0);
        else if (flag == "--network-threads") ok = whole(options.networkThreads, 1);
        else if (flag == "--frame-threads") ok = whole(options.frameThreads, 1);
        else if (flag == "--topic") options.topic = value;
        else if (flag == "--report") options.report = value;
        else if (flag == "--broker") {
            // A repeated --broker adds to the list. An empty item between two commas has no colon
            // and is refused.
            std::stringstream list(value);
            for (std::string item; std::getline(list, item, ',');) {
                BrokerAddress address;
                if (!readAddress(item, address)) {
                    error = "\"" + item + "\" is no numeric ADDRESS:PORT";
                    return false;
                }
                options.brokers.push_back(address);
            }
        } else {
            error = "unknown flag " + flag;
            return false;
        }
        if (!ok) {
            error = flag + " takes a number, not \"" + value + "\"";
            return false;
        }
    }
    // The result rests on error alone, so the caller must pass it in empty.
    if (options.brokers.empty()) error = "--broker names no broker";
    return error.empty();
}

}  // namespace kest::crowd
