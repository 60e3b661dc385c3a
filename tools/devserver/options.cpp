/*
 * Turns the command line into Options by walking the arguments once, with small parsers for ports,
 * seconds and HOST:PORT. Bad input throws std::invalid_argument with a text fit for the user,
 * which main() prints above the help. Rules that depend on more than one flag are checked after
 * the walk, so the order of flags does not matter to them.
 */
#include "options.hpp"

#include <charconv>
#include <stdexcept>

namespace kest::devserver {
namespace {

// Accepts 0 to 65535 and nothing around the digits. from_chars stops at the first character it
// cannot use, so comparing `end` with the end of the text is what rejects "80x". Empty text sets
// `error`, and "70000" parses but fails the range check.
int parsePort(std::string_view text) {
    int port = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
        throw std::invalid_argument("invalid port: " + std::string(text));
    return port;
}

// Both ways of failing end in the same message: stod throws on text without a number, and the
// catch falls through to the throw below.
double parseSeconds(std::string_view text) {
    try {
        std::size_t used = 0;
        double seconds = std::stod(std::string(text), &used);
        // `used` is how many characters stod consumed: for "1.5s" it is 3 of 4, so the text is
        // rejected. A NaN fails the comparison with 0 and is rejected too.
        if (used == text.size() && seconds >= 0) return seconds;
    } catch (const std::exception&) {
    }
    throw std::invalid_argument("invalid number of seconds: " + std::string(text));
}

void parseListen(std::string_view text, Options& options) {
    // The last colon separates the port, because an IPv6 host has colons of its own: "[::1]:8080"
    // splits into "[::1]" and "8080". A colon at position 0 means the host is empty.
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        throw std::invalid_argument("--listen wants HOST:PORT, got " + std::string(text));
    std::string_view host = text.substr(0, colon);
    // The brackets only set an IPv6 address apart from the port. Without them the host becomes
    // "::1", the spelling isLoopbackHost() compares with.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    options.host = std::string(host);
    options.port = parsePort(text.substr(colon + 1));
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
    return host == "localhost" || host == "::1" || host.starts_with("127.");
}

// The defaults named in this text are typed by hand, not taken from Options, so changing a default
// means changing it in both places.
std::string helpText() {
    return R"(kest-devserver: demo activity server for the kest client.

For demos and tests only, not for production: sessions, tokens and payouts are
make-believe (payouts are real transfers on the given chain), and nothing is authenticated beyond a session cookie. It therefore
listens on the loopback address unless --allow-remote is given.

Usage: kest-devserver [flags]
  --listen HOST:PORT         address to listen on (default 127.0.0.1:8080; port 0 picks a free one)
  --allow-remote             allow a non-loopback HOST (e.g. 0.0.0.0 for a phone on the LAN)
  --public-base URL          base address written into answers (default http://HOST:PORT)
  --data DIR                 demo data folder (default: the shipped tools/devserver/demo)
  --db FILE                  SQLite file holding members, sessions and progress (default kest-devserver.db)
  --port-file FILE           write the port to FILE once listening
  --app-version TEXT         newest client version reported by checkAppVersion (default 1.0)
  --force-update 0|1         force_update reported by checkAppVersion (default 0)
  --android-link URL         update page for Android (default {base}/pages/update.html)
  --ios-link URL             update page for the other platform (default {base}/pages/update.html)
  --fb-id ID                 Graph stand-in identity: id (default 1000123)
  --fb-name NAME             Graph stand-in identity: name (default 陳小明)
  --fb-email EMAIL           Graph stand-in identity: e-mail; "" leaves it out (default ming@example.com)
  --device-confirm-delay S   device logins confirm themselves after S seconds (default 0);
                             GET /graph/device?user_code=... confirms at once
  --graph-photos accept|refuse|cancel
                             photo posts are kept (default), refused with the permission
                             error of the real Graph API, or answered as a closed share dialog
  --chain-url URL            JSON-RPC address of the chain for payouts and balances
  --mqtt-server ADDRESS      numeric address of the light missions' MQTT broker (default 127.0.0.1);
                             the client's mqtt_port setting names its port
                             (default http://127.0.0.1:8545/; "{chain}" in the demo data)
  --demo-faults              plant one of each fault a rehearsal must find: a missing page file,
                             a picture address that answers 404, a survey sheet expecting
                             another count, a reward point that is no decimal, and a tag
                             server, chain and MQTT broker that cannot be reached
  --payout-key-file FILE     hex key of the funded payout account (default: a published
                             development account of the local chain, for demos only)
  --help                     show this text
)";
}

// Flags are applied in order to one Options object, so a repeated flag keeps its last value. On an
// exception the half-filled result is dropped and the caller gets nothing.
CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine result;
    Options& options = result.options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view flag = arguments[i];
        // Taking a value advances `i`, so the loop's own step then moves on to the next flag. Call
        // it exactly once per flag that takes a value. The next argument is taken as it is, even
        // when it starts with "--"; only the end of the list counts as missing.
        auto value = [&]() -> std::string {
            if (i + 1 >= arguments.size()) throw std::invalid_argument(std::string(flag) + " needs a value");
            return std::string(arguments[++i]);
        };
        // Parsing goes on after --help, so an unknown flag later in the line still throws and
        // main() prints the error with the help text.
        if (flag == "--help" || flag == "-h") result.helpRequested = true;
        else if (flag == "--listen") parseListen(value(), options);
        else if (flag == "--allow-remote") options.allowRemote = true;
        else if (flag == "--public-base") options.publicBase = value();
        else if (flag == "--data") options.dataDir = value();
        else if (flag == "--db") options.dbFile = value();
        else if (flag == "--port-file") options.portFile = value();
        else if (flag == "--app-version") options.appVersion = value();
        else if (flag == "--force-update") {
            std::string text = value();
            if (text != "0" && text != "1") throw std::invalid_argument("--force-update wants 0 or 1");
            // Kept as a number, not a bool, because checkAppVersion writes it into its JSON answer
            // as 0 or 1.
            options.forceUpdate = text == "1" ? 1 : 0;
        }
        else if (flag == "--android-link") options.androidLink = value();
        else if (flag == "--ios-link") options.iosLink = value();
        else if (flag == "--fb-id") options.fbId = value();
        else if (flag == "--fb-name") options.fbName = value();
        else if (flag == "--fb-email") options.fbEmail = value();
        else if (flag == "--device-confirm-delay") options.deviceConfirmSeconds = parseSeconds(value());
        else if (flag == "--graph-photos") {
            std::string answer = value();
            if (answer == "accept") options.photoAnswer = PhotoAnswer::accept;
            else if (answer == "refuse") options.photoAnswer = PhotoAnswer::refuse;
            else if (answer == "cancel") options.photoAnswer = PhotoAnswer::cancel;
            else throw std::invalid_argument("--graph-photos wants accept, refuse or cancel");
        }
        else if (flag == "--chain-url") options.chainUrl = value();
        else if (flag == "--mqtt-server") options.mqttServer = value();
        else if (flag == "--demo-faults") options.demoFaults = true;
        else if (flag == "--payout-key-file") options.payoutKeyFile = value();
        else throw std::invalid_argument("unknown flag: " + std::string(flag));
    }
    // Done after the loop so that --allow-remote works on either side of --listen.
    if (!options.allowRemote && !isLoopbackHost(options.host))
        throw std::invalid_argument("refusing to listen on " + options.host +
                                    ": this is a demo server; pass --allow-remote to expose it anyway");
    if (options.publicBase.ends_with('/')) options.publicBase.pop_back();
    return result;
}

}  // namespace kest::devserver
