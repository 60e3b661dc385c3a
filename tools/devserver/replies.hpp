#pragma once
// The answer envelope {"retCode", "response", "data"} and the reading of request
// fields. Handlers throw HttpError for anything the client got wrong; the server
// turns it into a 4xx envelope.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kest::devserver {

struct HttpError : std::runtime_error {
    HttpError(int status, const std::string& message) : std::runtime_error(message), status(status) {}
    int status;
};

void sendJson(httplib::Response& res, int status, const nlohmann::json& body);
// {"retCode":0,"response":"ok","data":data}
void sendData(httplib::Response& res, const nlohmann::json& data);
// {"retCode":retCode,"response":message}, without a data member.
void sendEnvelope(httplib::Response& res, int status, int retCode, std::string_view message);

// A request field from the query or the form body. Missing, empty, non-numeric
// or non-positive ids, and texts that are not UTF-8 or longer than `maxBytes`,
// throw HttpError 400.
int requiredId(const httplib::Request& req, const std::string& name);
std::string requiredText(const httplib::Request& req, const std::string& name, std::size_t maxBytes = 4096);
std::string optionalText(const httplib::Request& req, const std::string& name, std::size_t maxBytes = 4096);
// "0x" and 40 hexadecimal digits, in any case; anything else throws HttpError 400.
std::string requiredWalletAddress(const httplib::Request& req, const std::string& name);

bool isValidUtf8(std::string_view text);

}  // namespace kest::devserver
