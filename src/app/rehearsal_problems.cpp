/*
 * Turns what the client logged and exchanged into problems in plain words for the rehearsal
 * report. Log lines are matched by their wording, so a log text changed elsewhere must be changed
 * here too. The player also asks about log lines while it waits: a blocking problem ends most
 * waits early and fails the mission, while the others are only reported. No state is kept between
 * calls.
 */
#include "app/rehearsal_problems.hpp"

#include <cstdio>
#include <string_view>

namespace kest::app {
namespace {

// The text after `prefix`, when the line starts with it.
std::optional<std::string> after(std::string_view line, std::string_view prefix) {
    if (!line.starts_with(prefix)) return std::nullopt;
    return std::string(line.substr(prefix.size()));
}

// The text between the first pair of double quotes.
std::string quoted(std::string_view line) {
    auto open = line.find('"');
    // Without an opening quote the search is skipped, as npos + 1 would wrap to 0. With fewer than
    // two quotes the whole line is returned.
    auto close = open == std::string_view::npos ? open : line.find('"', open + 1);
    if (close == std::string_view::npos) return std::string(line);
    return std::string(line.substr(open + 1, close - open - 1));
}

// What a client log line tells: a prefix and its plain words, in the order they are tried.
struct LinePattern {
    std::string_view prefix;
    const char* words;  // put before the rest of the line
    bool blocking;
};

// The first matching prefix wins. The rest of the line is appended to the words, so a prefix takes
// in whatever should not be shown.
constexpr LinePattern kPatterns[] = {
    {"TGR: www error ", "標籤伺服器無法連線，觸發無法完成：", true},
    {"TGR: the tag server turned the look-up of ", "標籤伺服器拒絕查詢標籤 ", true},
    {"TGR: the tag server refuses the look-up of ", "標籤伺服器要求另外登入，拒絕查詢標籤 ", true},
    {"TGR: unreadable answer of the tag server", "標籤伺服器的回答無法讀取", true},
    {"TGR: get mbrInfo fail", "標籤伺服器或活動伺服器不認得這位參加者", true},
    {"mqttTest: mqtt_server ", "燈光任務的 MQTT 伺服器位址不是數字 IP：", true},
    {"mqttTest: no MQTT client", "這個平台沒有 MQTT 用戶端，燈光任務無法進行", true},
    {"Error: ", "伺服器拒絕了問卷：", true},
    {"CallOnError[", "網頁載入失敗：", true},
    {"WebViewManager: ", "網頁無法顯示：", true},
    {"ShareLink Error: ", "照片分享失敗：", true},
    {"sendRewards: retCode ", "伺服器拒絕發送代幣：", true},
    {"net: record field ", "伺服器資料需要寬鬆解讀：", false},
    {"GM: www error ", "活動伺服器讀取失敗，用戶端自動重試：", false},
    {"MissionManager: cannot read the ", "任務時間無法讀取：", false},
};

std::string secondsText(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

}  // namespace

// Cuts the query off: "/p.png?k=1" becomes "/p.png". Without a "?" find gives npos and the whole
// address stays.
std::string shownAddress(const std::string& url) { return url.substr(0, url.find('?')); }

std::optional<Problem> problemOfLine(const WatchedLine& line) {
    const std::string_view text = line.text;
    if (text.find("reward point \"") != std::string_view::npos && text.find("is not a decimal number") != std::string_view::npos)
        return Problem{"獎勵點數「" + quoted(text) + "」不是十進位數字，這筆代幣發不出去", true};
    // 20 is the length of " ended by an error: ", so only the error's own text is kept; both must
    // change together.
    if (text.starts_with("task of ") && text.find(" ended by an error: ") != std::string_view::npos)
        return Problem{"用戶端的工作因錯誤中止，這一步無法完成：" + std::string(text.substr(text.find(" ended by an error: ") + 20)), true};
    if (text.starts_with("TGR: the server holds no member record "))
        return Problem{"活動伺服器沒有這位參加者的會員資料，配對 QR 觸發無法完成：要先完成本活動掃描會員標籤的任務", true};
    // Tried before the table; 10 skips "mqttTest: ".
    if (text.starts_with("mqttTest: ") && text.find("connecting again") != std::string_view::npos)
        return Problem{"燈光任務的 MQTT 伺服器無法連線：" + std::string(text.substr(10)), true};
    for (const auto& p : kPatterns)
        if (auto rest = after(text, p.prefix)) return Problem{p.words + *rest, p.blocking};
    // Comes last, so that a known error keeps its own words and blocking flag; an unrecognised one
    // is reported without stopping the mission.
    if (line.isError) return Problem{"用戶端記下錯誤：" + std::string(text), false};
    return std::nullopt;
}

std::optional<Problem> problemOfExchange(const Exchange& exchange) {
    // Tested before the time taken, so a picture that failed slowly is reported once, as failed.
    // Other failed exchanges give a problem here only when they were slow.
    if (!exchange.error.empty() && exchange.answerKind == platform::AnswerKind::Picture)
        return Problem{"圖片無法載入：" + shownAddress(exchange.url) + "（" + exchange.error + "）", false};
    if (exchange.seconds > kSlowAnswerSeconds)
        return Problem{"回應太慢：" + shownAddress(exchange.url) + " 花了 " + secondsText(exchange.seconds) + " 秒", false};
    return std::nullopt;
}

}  // namespace kest::app
