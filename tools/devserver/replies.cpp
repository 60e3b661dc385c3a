/*
 * Writes the JSON envelopes and reads request fields with their checks. The readers build on each
 * other: requiredId() and requiredWalletAddress() call requiredText(), which calls optionalText(),
 * so size and UTF-8 are checked before any format. The first failed check throws HttpError 400 and
 * ends the handler.
 */
#include "replies.hpp"

#include <charconv>

namespace kest::devserver {

void sendJson(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    // Stored texts were checked on the way in; replacing keeps a bad byte from ever aborting an answer.
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

void sendData(httplib::Response& res, const nlohmann::json& data) {
    sendJson(res, 200, {{"retCode", 0}, {"response", "ok"}, {"data", data}});
}

void sendEnvelope(httplib::Response& res, int status, int retCode, std::string_view message) {
    sendJson(res, status, {{"retCode", retCode}, {"response", message}});
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one, such as a stray continuation byte 0x80.
        std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        // The mask keeps the lead byte's payload bits: for length 3, 0x7F >> 3 is 0x0F. So E9 99
        // B3 gives 9, then 0x19 and 0x33 six bits at a time, which makes U+9673.
        std::uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Smallest code point allowed per length, to refuse overlong forms: C0 80 decodes to 0,
        // below 0x80. Surrogates and values above 0x10FFFF are refused as well.
        static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string optionalText(const httplib::Request& req, const std::string& name, std::size_t maxBytes) {
    std::string value = req.get_param_value(name);
    if (value.size() > maxBytes) throw HttpError(400, "欄位 " + name + " 太長");
    if (!isValidUtf8(value)) throw HttpError(400, "欄位 " + name + " 不是有效的 UTF-8 文字");
    return value;
}

std::string requiredText(const httplib::Request& req, const std::string& name, std::size_t maxBytes) {
    std::string value = optionalText(req, name, maxBytes);
    if (value.empty()) throw HttpError(400, "缺少欄位 " + name);
    return value;
}

int requiredId(const httplib::Request& req, const std::string& name) {
    std::string text = requiredText(req, name, 16);
    int id = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // "12a" leaves characters over, a number too large for int sets `error`, and "0" or "-3" fails
    // the last test.
    if (error != std::errc() || end != text.data() + text.size() || id <= 0)
        throw HttpError(400, "欄位 " + name + " 必須是正整數");
    return id;
}

std::string requiredWalletAddress(const httplib::Request& req, const std::string& name) {
    std::string address = requiredText(req, name, 64);
    // 42 is "0x" plus 40 digits; the search starts at index 2 to step over the "x". The address is
    // returned with its letter case unchanged.
    if (address.size() != 42 || !address.starts_with("0x") ||
        address.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
        throw HttpError(400, "錢包地址格式錯誤");
    return address;
}

}  // namespace kest::devserver
