/*
 * Turns the program's arguments into a CommandLine in one pass from left to right, then checks the
 * rules that span several arguments. Values that are settings are kept as raw text under the
 * setting's key for resolveSettings to read later, while the other values are parsed or copied
 * here. A bare word such as prefs or rehearse switches the mode, which changes how the words after
 * it are read. A refusal is thrown as std::invalid_argument, and main prints its message followed
 * by the usage text.
 */
#include "app/command_line.hpp"

#include <charconv>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace kest::app {

// Printed alone for --help and after the error message for a bad command line, so a flag added to
// the parser needs its place here too.
const char* const kUsage =
    "usage: kest [--server URL] [--config FILE] [--data-dir DIR] [--headless] [--run-for SECONDS]\n"
    "            [--log-file FILE] [--drive SCRIPT] [--screenshot FILE [--screenshot-after SECONDS]]\n"
    "            [--window-size WIDTHxHEIGHT]\n"
    "            [--camera PICTURE|FOLDER [--camera-fps N] [--camera-facing front|back]]\n"
    "            [--renderer auto|gl|software] [--pick-photo FILE] [--text-scale 1.0-2.0]\n"
    "            [--clock real|virtual]\n"
    "       kest prefs get KEY | prefs set KEY VALUE | prefs list   (same --data-dir and --config)\n"
    "       kest outbox list   (the writes waiting to be sent or whose result is unknown)\n"
    "       kest rehearse --server URL [--activity ID ...] [--tags FILE] [--report FILE.json]\n"
    "                     [--junit FILE.xml] [--with-rewards] [--log-file FILE] [--clock real|virtual]\n"
    "                     (plays every mission as a scripted attendee, on the virtual clock unless\n"
    "                     --clock real; a dry run sends no result)\n"
    "       kest --version | --help\n"
    "Settings come from flags, then KEST_* variables, then $XDG_CONFIG_HOME/kest/config.toml.\n";

namespace {

// The whole text must be the number: "1.5" gives 1.5, while "1.5s" stops before the s and throws,
// as does an empty text.
double seconds(const std::string& flag, const std::string& text) {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Negative values are refused because a runFor below 0 already means that the run has no time
    // limit.
    if (ec != std::errc() || end != text.data() + text.size() || v < 0)
        throw std::invalid_argument(flag + " needs a number of seconds, not \"" + text + "\"");
    return v;
}

// "540x960": two whole numbers of pixels, each from 100 to 8192.
std::pair<int, int> windowSize(const std::string& flag, const std::string& text) {
    int w = 0, h = 0;
    const char* end = text.data() + text.size();
    auto [afterW, ecW] = std::from_chars(text.data(), end, w);
    // "540" alone stops at the end of the text, so that is tested before the character is read. In
    // "540x960" afterW points at the x and the height is read from the character behind it.
    bool ok = ecW == std::errc() && afterW != end && *afterW == 'x';
    if (ok) {
        auto [afterH, ecH] = std::from_chars(afterW + 1, end, h);
        ok = ecH == std::errc() && afterH == end;
    }
    // The range test comes on top of the form: "540x960" passes, "540x99" is too low and
    // "540x960px" has already failed on its trailing letters.
    if (!ok || w < 100 || h < 100 || w > 8192 || h > 8192)
        throw std::invalid_argument(flag + " needs WIDTHxHEIGHT in pixels (100 to 8192), not \"" + text + "\"");
    return {w, h};
}

// A positive whole number: an activity id.
int activityId(const std::string& text) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // A number too large for an int sets ec as well, so it throws here instead of wrapping round
    // to some other id.
    if (ec != std::errc() || end != text.data() + text.size() || v <= 0)
        throw std::invalid_argument("--activity needs activity ids (whole numbers above 0), not \"" + text + "\"");
    return v;
}

// Digits only, with no sign, so that a flag or a bare word ends the list of ids after --activity.
bool isNumber(const std::string& text) { return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos; }

}  // namespace

// When a flag that takes a value is repeated the last one wins, except that --activity adds to the
// ids already given.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves the loop's own index on, so the value is not read again as an argument. It takes
        // whatever word comes next, even one that starts with "--".
        auto next = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        // This test stands first so that after "prefs" a key or value spelled like a mode word is
        // still collected. Words starting with "--" fall through, which lets --data-dir and
        // --config follow the prefs words.
        if (cl.mode == CommandLine::Mode::Prefs && a.rfind("--", 0) != 0) cl.prefsArgs.push_back(a);
        else if (a == "--server") cl.settings["server"] = next();
        else if (a == "--data-dir") cl.settings["data_dir"] = next();
        else if (a == "--camera") cl.settings["camera"] = next();
        else if (a == "--camera-fps") cl.settings["camera_fps"] = next();
        else if (a == "--camera-facing") cl.settings["camera_facing"] = next();
        else if (a == "--pick-photo") cl.settings["pick_photo"] = next();
        else if (a == "--text-scale") cl.settings["text_scale"] = next();
        else if (a == "--clock") cl.settings["clock"] = next();
        else if (a == "--config") cl.configFile = next();
        else if (a == "--headless") cl.headless = true;
        else if (a == "--run-for") cl.runFor = seconds(a, next());
        else if (a == "--log-file") cl.logFile = next();
        else if (a == "--drive") cl.driveScript = next();
        else if (a == "--screenshot") cl.screenshotPath = next();
        else if (a == "--screenshot-after") cl.screenshotAfter = seconds(a, next());
        else if (a == "--window-size") std::tie(cl.windowWidth, cl.windowHeight) = windowSize(a, next());
        else if (a == "--renderer") {
            cl.renderer = next();
            if (cl.renderer != "auto" && cl.renderer != "gl" && cl.renderer != "software")
                throw std::invalid_argument("--renderer needs auto, gl or software, not \"" + cl.renderer + "\"");
        }
        else if (a == "--version") cl.mode = CommandLine::Mode::Version;
        else if (a == "--help" || a == "-h") cl.mode = CommandLine::Mode::Help;
        else if (a == "--activity") {
            // The first id is required and goes through next(); more are taken while they are
            // digits. "--activity 3 5 --tags F" gives 3 and 5 and leaves --tags to the loop.
            cl.rehearse.activityIds.push_back(activityId(next()));
            while (i + 1 < args.size() && isNumber(args[i + 1])) cl.rehearse.activityIds.push_back(activityId(args[++i]));
        }
        else if (a == "--tags") cl.rehearse.tagsFile = next();
        else if (a == "--report") cl.rehearse.reportFile = next();
        else if (a == "--junit") cl.rehearse.junitFile = next();
        else if (a == "--with-rewards") cl.rehearse.withRewards = true;
        else if (a == "rehearse" && cl.mode == CommandLine::Mode::Run) cl.mode = CommandLine::Mode::Rehearse;
        else if (a == "prefs" && cl.mode == CommandLine::Mode::Run) cl.mode = CommandLine::Mode::Prefs;
        else if (a == "outbox" && cl.mode == CommandLine::Mode::Run && i + 1 < args.size() && args[i + 1] == "list") {
            // The mode changes only when "list" follows directly, and the index then skips that
            // word. A bare "outbox" ends up as an unknown argument.
            cl.mode = CommandLine::Mode::Outbox;
            ++i;
        }
        else throw std::invalid_argument("unknown argument \"" + a + "\"");
    }
    if (cl.mode == CommandLine::Mode::Prefs) {
        const auto& p = cl.prefsArgs;
        // Each size is tested before p[0] is read, so a bare "prefs" is refused without touching
        // an empty list.
        bool ok = (p.size() == 2 && p[0] == "get") || (p.size() == 3 && p[0] == "set") || (p.size() == 1 && p[0] == "list");
        if (!ok) throw std::invalid_argument("prefs needs: get KEY | set KEY VALUE | list");
    }
    const RehearseArgs& r = cl.rehearse;
    // Checked after the loop because these flags may stand before the word "rehearse". An empty
    // file name counts as not given.
    const bool rehearseFlags = !r.activityIds.empty() || !r.tagsFile.empty() || !r.reportFile.empty() ||
                               !r.junitFile.empty() || r.withRewards;
    if (rehearseFlags && cl.mode != CommandLine::Mode::Rehearse)
        throw std::invalid_argument("--activity, --tags, --report, --junit and --with-rewards belong to kest rehearse");
    // The map holds only what came from flags at this point, so a server set by a variable or the
    // config file does not satisfy a rehearsal.
    if (cl.mode == CommandLine::Mode::Rehearse && !cl.settings.contains("server"))
        throw std::invalid_argument("kest rehearse needs --server URL: the server whose missions it plays");
    // A rehearsal skips its waits unless told otherwise; its slow answers are timed on the wall clock.
    if (cl.mode == CommandLine::Mode::Rehearse && !cl.settings.contains("clock")) cl.settings["clock"] = "virtual";
    if (!cl.screenshotPath.empty() && cl.headless) throw std::invalid_argument("--screenshot needs the window, not --headless");
    return cl;
}

}  // namespace kest::app
