/*
 * Makes each line printable and hands it to the installed sink, which by default folds floods and
 * writes with a timestamp. A line goes from logLine or logError through emit() to the sink; in the
 * default one it then passes FlushedFolder and LogFolder before the writer prints it. The sink
 * runs under the sink mutex and the folder's output under the folder's own, neither of them
 * recursive, so a sink must not log or replace the sink itself. The ticker thread takes only the
 * folder's mutex.
 */
#include "engine/log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stop_token>
#include <thread>

namespace kest {
namespace {

// Sources counted apart in one second; lines of further sources share one count.
constexpr std::size_t kLogSourcesApart = 64;
constexpr std::size_t kLogSourceLength = 32;
constexpr const char* kOtherSources = "other sources";
constexpr const char* kUntagged = "untagged lines";

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

LogSink& currentSink() {
    // Built on first use, so a line logged while other statics are still being initialized finds a
    // working sink.
    static LogSink sink = timestampedSink();
    return sink;
}

// Bytes 0x80-0xBF continue a UTF-8 sequence; a cut must not split one.
std::size_t cutBefore(std::string_view text, std::size_t at) {
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

constexpr char kHex[] = "0123456789abcdef";

void appendByteEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// The length of the well-formed UTF-8 sequence at text[at], and its code point; 0 when the
// bytes there are not one (a stray continuation, a cut, an overlong form, a surrogate).
std::size_t utf8At(std::string_view text, std::size_t at, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length;
    char32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, min = 0x80, cp = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, min = 0x800, cp = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, min = 0x10000, cp = lead & 0x07;
    else return 0;
    // `at` must lie inside the text, or this unsigned subtraction would wrap; the loop in
    // appendEscaped() sees to that.
    if (text.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below the minimum 0x800,
    // and ED A0 80 to the surrogate 0xD800. E2 80 AE gives 0x202E, which is well-formed and is
    // left to escapedCodePoint().
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

// C1 controls act on terminals (U+009B opens a control sequence); bidi overrides and
// isolates make a line read in another order than it was written.
bool escapedCodePoint(char32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

// Four digits are enough because the code points that escapedCodePoint() picks all lie below
// 0x10000.
void appendCodePointEscape(std::string& out, char32_t cp) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
}

void appendEscaped(std::string& out, std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            char32_t cp = 0;
            const std::size_t length = utf8At(text, at, cp);
            // Only the one bad byte is consumed, so a well-formed character right after a broken
            // lead byte is still kept.
            if (length == 0) appendByteEscape(out, byte), at += 1;
            else {
                if (escapedCodePoint(cp)) appendCodePointEscape(out, cp);
                else out.append(text.substr(at, length));
                at += length;
            }
            continue;
        }
        ++at;
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
            continue;
        }
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default: appendByteEscape(out, byte);
        }
    }
}

void emit(std::string_view line, bool isError) {
    // Escaping happens before the lock is taken, so threads wait for each other only during the
    // sink call.
    const std::string safe = safeLogText(line);
    std::lock_guard lock(sinkMutex());
    if (currentSink()) currentSink()(safe, isError);
}

bool isWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A file the log creates holds what the user did; other accounts of the machine may not read
// it. The mode of a file already there is left as its owner set it.
std::shared_ptr<std::FILE> openLogFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (fd >= 0 && !file) ::close(fd);
    // A shared_ptr built from a null pointer and a deleter still calls the deleter, and fclose
    // must not get null, hence the check.
    return {file, [](std::FILE* f) { if (f) std::fclose(f); }};
}

LogSink timestampedWriter(const std::string& path) {
    std::shared_ptr<std::FILE> out;
    if (!path.empty()) {
        out = openLogFile(path);
        if (!out) std::fprintf(stderr, "cannot open log file %s, logging to stderr\n", path.c_str());
    }
    return [out](std::string_view line, bool isError) {
        using namespace std::chrono;
        auto now = system_clock::now();
        std::time_t t = system_clock::to_time_t(now);
        std::tm tm{};
        localtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
        int ms = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
        std::FILE* f = out ? out.get() : stderr;
        std::fprintf(f, "%s.%03d %s%.*s\n", stamp, ms, isError ? "ERROR " : "", int(line.size()), line.data());
        std::fflush(f);
    };
}

// A folder whose open counts are written once their second has ended, also when the flood
// stopped and no further line comes to write them.
class FlushedFolder {
public:
    FlushedFolder(LogSink out, LogFoldOptions options)
        : every_(options.flushEvery), folder_(std::move(out), std::move(options)) {
        if (every_.count() > 0) ticker_ = std::jthread([this](std::stop_token stop) { tick(stop); });
    }
    void write(std::string_view line, bool isError) { folder_.write(line, isError); }

private:
    // The predicate is constantly false, so the wait ends after `every_` or at once on a stop
    // request, and the second test tells the two apart. The mutex guards no data; the condition
    // variable just needs one to wait with.
    void tick(std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any wake;
        std::unique_lock lock(m);
        while (!wake.wait_for(lock, stop, every_, [] { return false; }) && !stop.stop_requested()) folder_.flush();
    }

    std::chrono::milliseconds every_;
    LogFolder folder_;
    std::jthread ticker_;  // last: stops before the folder goes
};

}  // namespace

std::string safeLogText(std::string_view line) {
    std::string out;
    if (line.size() <= kLongLogLine) {
        out.reserve(line.size());
        appendEscaped(out, line);
        return out;
    }
    // The line is longer than 1024 bytes here, so the byte at 256 that cutBefore() reads exists.
    // If a three-byte character starts at 255, byte 256 is a continuation, the cut moves back to
    // 255 and the whole character goes. The limit counts bytes before escaping, so the text
    // written can be longer.
    appendEscaped(out, line.substr(0, cutBefore(line, kLongLogLineKept)));
    out += "... (" + std::to_string(line.size()) + " bytes in all)";
    return out;
}

std::string logSourceOf(std::string_view line) {
    const std::string_view head = line.substr(0, kLogSourceLength + 2);
    if (auto tagEnd = head.find(": "); tagEnd != std::string_view::npos && tagEnd > 0) {
        const std::string_view tag = head.substr(0, tagEnd);
        bool plain = true;
        for (char c : tag) plain = plain && (isWordByte(c) || c == ' ' || c == '.' || c == '-');
        if (plain) return std::string(tag);
    }
    std::size_t end = 0;
    while (end < head.size() && end < kLogSourceLength && isWordByte(head[end])) ++end;
    return end > 0 ? std::string(head.substr(0, end)) : kUntagged;
}

void logLine(std::string_view line) { emit(line, false); }
void logError(std::string_view line) { emit(line, true); }

LogSink setLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex());
    // On a first call this builds the default sink just to return it. The old sink leaves through
    // the return value, so it is not destroyed under the lock.
    std::swap(sink, currentSink());
    return sink;
}

LogSink timestampedSink(const std::string& path, LogFoldOptions fold) {
    // Copies of the sink share one folder; when the last copy goes, the ticker stops, the open
    // counts are written and the file is closed.
    auto folder = std::make_shared<FlushedFolder>(timestampedWriter(path), std::move(fold));
    return [folder](std::string_view line, bool isError) { folder->write(line, isError); };
}

LogFolder::LogFolder(LogSink out, LogFoldOptions options) : out_(std::move(out)), options_(std::move(options)) {}

LogFolder::~LogFolder() { flush(true); }

void LogFolder::write(std::string_view line, bool isError) {
    std::lock_guard lock(mutex_);
    const Time now = options_.now();
    // A line written at 0 s and repeated at 0.2 s and 0.5 s has times 2. If it comes again at 1.1
    // s with no flush between, "(repeated 2 times)" is written and this arrival opens the next
    // count at 1. Repeats return before admit(), so they use up none of the source's allowance.
    if (last_ && last_->line == line && last_->isError == isError) {
        if (now - last_->since < std::chrono::seconds(1)) {
            ++last_->times;
            return;
        }
        // A line repeated for longer than a second is counted a second at a time.
        if (last_->times > 0) {
            writeRepeat();
            last_->since = now;
            last_->times = 1;
            return;
        }
    }
    // Must come before admit(), which does not look at the time itself and relies on ended seconds
    // having been erased.
    flushLocked(now, false);
    if (last_) writeRepeat(), last_.reset();
    // A refused line leaves last_ empty, so the same line coming again is counted as left out, not
    // as a repeat.
    if (!admit(logSourceOf(line), now)) return;
    out_(line, isError);
    last_ = Repeat{.line = std::string(line), .isError = isError, .since = now};
}

void LogFolder::flush(bool everything) {
    std::lock_guard lock(mutex_);
    flushLocked(options_.now(), everything);
}

// The caller holds mutex_. Exactly one second counts as ended, matching the "less than a second"
// test in write().
void LogFolder::flushLocked(Time now, bool everything) {
    const auto ended = [&](Time since) { return everything || now - since >= std::chrono::seconds(1); };
    if (last_ && ended(last_->since)) writeRepeat(), last_.reset();
    for (auto it = sources_.begin(); it != sources_.end();) {
        if (!ended(it->second.since)) {
            ++it;
            continue;
        }
        if (it->second.leftOut > 0)
            out_("… " + std::to_string(it->second.leftOut) + " lines of " + it->first + " left out", false);
        it = sources_.erase(it);
    }
}

void LogFolder::writeRepeat() {
    if (last_->times > 0) out_(last_->line + " (repeated " + std::to_string(last_->times) + " times)", last_->isError);
    last_->times = 0;
}

bool LogFolder::admit(const std::string& source, Time now) {
    auto it = sources_.find(source);
    if (it == sources_.end()) {
        // Keeps the map bounded however many sources a flood invents: from 64 entries on, a new
        // source uses the shared entry, and try_emplace leaves that entry's counts alone if it
        // exists. With the default limit, 25 lines of one source in a second give 20 written and 5
        // left out.
        const std::string key = sources_.size() < kLogSourcesApart ? source : kOtherSources;
        it = sources_.try_emplace(key, SourceSecond{.since = now}).first;
    }
    if (it->second.written < options_.linesPerSecond) {
        ++it->second.written;
        return true;
    }
    ++it->second.leftOut;
    return false;
}

}  // namespace kest
