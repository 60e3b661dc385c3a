/*
 * Turns a rehearsal's report into an aligned terminal table, JSON, JUnit XML and an exit code.
 * Each form only reads the report, so they can be made in any order. They agree with one another
 * because verdict words and the leading problem come from the same small functions, and the JSON's
 * passed flag is taken from the exit code. A sign-in problem replaces the whole table, while JSON
 * and XML carry it beside whatever missions there are.
 */
#include "app/rehearsal_report.hpp"

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/log.hpp"

namespace kest::app {
namespace {

// One decimal, so 12.34 gives "12.3"; snprintf cuts an enormous value to the buffer instead of
// running past it.
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

// Columns on a terminal: East Asian wide letters take two.
std::size_t displayWidth(const std::string& text) {
    // The lead byte of each UTF-8 letter gives its length, and the rest of its bytes are skipped.
    // "任務 A" is 8 bytes (3+3+1+1) but 6 columns (2+2+1+1). Each step moves on by at least one
    // byte, so malformed text still ends the loop.
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        width += length >= 3 ? 2 : 1;  // three-byte letters from U+0800 up: CJK and kana mostly
        i += length;
    }
    return width;
}

// Pads by columns, not bytes, and never shortens. The comparison comes before the subtraction
// because the sizes are unsigned: a text wider than the column would otherwise wrap to a huge
// count.
std::string padded(const std::string& text, std::size_t width) {
    std::size_t shown = displayWidth(text);
    return text + std::string(shown < width ? width - shown : 0, ' ');
}

std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : between) + part;
    return out;
}

// Covers both places the XML uses it: inside double-quoted attributes and as element text. Single
// quotes stay as they are, so an attribute written with them would not be protected.
std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string missionTitle(const MissionReport& m) { return m.activityName + " › " + m.missionName; }

}  // namespace

const char* verdictCode(Verdict verdict) {
    switch (verdict) {
    case Verdict::Passed: return "passed";
    case Verdict::Failed: return "failed";
    case Verdict::NotStarted: return "not_started";
    case Verdict::Ended: return "ended";
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new verdict is left out.
    return "failed";
}

const char* verdictWords(Verdict verdict) {
    switch (verdict) {
    case Verdict::Passed: return "通過";
    case Verdict::Failed: return "失敗";
    case Verdict::NotStarted: return "未開始";
    case Verdict::Ended: return "已結束";
    }
    return "失敗";
}

std::string firstProblem(const MissionReport& mission) {
    for (const auto& p : mission.problems)
        if (p.blocking) return p.text;
    return mission.problems.empty() ? std::string() : mission.problems.front().text;
}

// Missions outside their opening hours do not count against the run, and a report with no missions
// and no sign-in problem gives 0.
int rehearsalExitCode(const RehearsalReport& report) {
    if (!report.signInProblem.empty()) return 1;
    for (const auto& m : report.missions)
        if (m.verdict == Verdict::Failed) return 1;
    return 0;
}

void writeRehearsalTable(const RehearsalReport& report, std::ostream& out) {
    if (!report.signInProblem.empty()) {
        out << "無法登入：" << report.signInProblem << "\n";
        return;
    }
    struct Row {
        std::string cells[5];
    };
    // The headings are an ordinary first row, so they take part in the column widths as well.
    std::vector<Row> rows{{{"任務", "到達階段", "秒數", "結果", "第一個問題"}}};
    for (const auto& m : report.missions) {
        std::string verdict = verdictWords(m.verdict);
        // A pass can still carry problems that did not block it, such as a slow answer; the mark
        // keeps them from being overlooked.
        if (m.verdict == Verdict::Passed && !m.problems.empty()) verdict += "（有問題）";
        rows.push_back({{missionTitle(m), joined(m.stages, "→"), secondsText(m.seconds), verdict, firstProblem(m)}});
    }
    // Only the first four columns are measured and padded. The fifth is free text at the end of
    // the line, where padding would only add trailing blanks.
    std::size_t widths[4] = {};
    for (const auto& row : rows)
        for (int c = 0; c < 4; ++c) widths[c] = std::max(widths[c], displayWidth(row.cells[c]));
    for (const auto& row : rows) {
        std::string line;
        for (int c = 0; c < 4; ++c) line += padded(row.cells[c], widths[c]) + "  ";
        // Server texts reach a terminal here: written as the log writes them.
        out << safeLogText(line + row.cells[4]) << "\n";
    }
    // Every verdict falls into one of the three counts, so they add up to the total in the last
    // line.
    int passed = 0, failed = 0, notPlayable = 0;
    for (const auto& m : report.missions) {
        passed += m.verdict == Verdict::Passed;
        failed += m.verdict == Verdict::Failed;
        notPlayable += m.verdict == Verdict::NotStarted || m.verdict == Verdict::Ended;
    }
    out << "共 " << report.missions.size() << " 個任務：" << passed << " 個通過，" << failed << " 個失敗，" << notPlayable
        << " 個不在開放時間（" << secondsText(report.wallSeconds) << " 秒）\n";
}

std::string rehearsalJson(const RehearsalReport& report) {
    using nlohmann::json;
    json missions = json::array();
    for (const auto& m : report.missions) {
        json problems = json::array();
        for (const auto& p : m.problems) problems.push_back({{"text", p.text}, {"blocking", p.blocking}});
        missions.push_back({{"activity_id", m.activityId},
                            {"activity", m.activityName},
                            {"mission_id", m.missionId},
                            {"mission", m.missionName},
                            {"stages", m.stages},
                            {"seconds", m.seconds},
                            {"wall_seconds", m.wallSeconds},
                            {"verdict", verdictCode(m.verdict)},
                            {"verdict_text", verdictWords(m.verdict)},
                            {"first_problem", firstProblem(m)},
                            {"problems", problems},
                            {"results", m.results}});
    }
    json out = {{"server", report.server},
                {"with_rewards", report.withRewards},
                {"passed", rehearsalExitCode(report) == 0},
                {"wall_seconds", report.wallSeconds},
                {"missions", missions}};
    if (!report.signInProblem.empty()) out["sign_in_problem"] = report.signInProblem;
    return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string rehearsalJunit(const RehearsalReport& report) {
    // The map orders suites by activity id, while missions within one keep the report's order. It
    // holds pointers into the report, which must stay unchanged until the XML is built.
    std::map<int, std::vector<const MissionReport*>> byActivity;
    for (const auto& m : report.missions) byActivity[m.activityId].push_back(&m);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"kest rehearse\">\n";
    // Given a suite of its own, so that a CI system sees a failed test even though no mission was
    // played.
    if (!report.signInProblem.empty())
        xml += "  <testsuite name=\"sign-in\" tests=\"1\" failures=\"1\">\n    <testcase name=\"sign-in\">"
               "<failure message=\"" + xmlEscaped(report.signInProblem) + "\"/></testcase>\n  </testsuite>\n";
    for (const auto& [activityId, missions] : byActivity) {
        int failures = 0, skipped = 0;
        double seconds = 0;
        // The suite's attributes come before its cases, so they are summed first: three missions,
        // one failed and one not started, give tests 3, failures 1, skipped 1.
        for (const auto* m : missions) {
            failures += m->verdict == Verdict::Failed;
            skipped += m->verdict == Verdict::NotStarted || m->verdict == Verdict::Ended;
            seconds += m->seconds;
        }
        xml += "  <testsuite name=\"" + xmlEscaped(missions.front()->activityName) + "\" tests=\"" +
               std::to_string(missions.size()) + "\" failures=\"" + std::to_string(failures) + "\" skipped=\"" +
               std::to_string(skipped) + "\" time=\"" + secondsText(seconds) + "\">\n";
        for (const auto* m : missions) {
            xml += "    <testcase classname=\"activity " + std::to_string(activityId) + "\" name=\"" +
                   xmlEscaped(std::to_string(m->missionId) + " " + m->missionName) + "\" time=\"" +
                   secondsText(m->seconds) + "\">";
            if (m->verdict == Verdict::Failed) xml += "<failure message=\"" + xmlEscaped(firstProblem(*m)) + "\"/>";
            else if (m->verdict != Verdict::Passed) xml += "<skipped message=\"" + std::string(verdictWords(m->verdict)) + "\"/>";
            // All problems go here, blocking or not, so a passed mission's remarks are kept too.
            std::string notes;
            for (const auto& p : m->problems) notes += p.text + "\n";
            if (!notes.empty()) xml += "<system-out>" + xmlEscaped(notes) + "</system-out>";
            xml += "</testcase>\n";
        }
        xml += "  </testsuite>\n";
    }
    return xml + "</testsuites>\n";
}

}  // namespace kest::app
