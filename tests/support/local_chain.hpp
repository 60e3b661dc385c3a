#pragma once
// The local development chain that scripts/services starts for the tests, and the node's own
// calls to fund test wallets. Each test funds fresh random wallets, so tests running side by
// side never share a nonce. Throws, never skips, when no chain runs. Links cpp-httplib,
// libsodium and the backends.
#include <httplib.h>
#include <sodium.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "backends/eth/address.hpp"
#include "backends/eth/bytes.hpp"

namespace kest::testing {

inline std::string localChainUrl() {
    std::ifstream file(KEST_SERVICES_DIR "/chain.url");
    std::string url;
    if (!(file >> url)) throw std::runtime_error("no local chain: run scripts/services start (" KEST_SERVICES_DIR "/chain.url)");
    return url;
}

// One JSON-RPC call; throws on a transport failure or an error answer.
inline nlohmann::json chainCall(const std::string& url, const std::string& method, nlohmann::json params) {
    httplib::Client client(url.substr(0, url.find('/', 7)));
    client.set_read_timeout(20);
    nlohmann::json body = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", std::move(params)}};
    auto answer = client.Post("/", body.dump(), "application/json");
    if (!answer) throw std::runtime_error("chain " + url + " unreachable for " + method);
    auto reply = nlohmann::json::parse(answer->body);
    if (reply.contains("error")) throw std::runtime_error(method + ": " + reply["error"].dump());
    return reply["result"];
}

// A fresh random key as 64 hex digits.
inline std::string randomKeyHex() {
    unsigned char key[32];
    randombytes_buf(key, sizeof key);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (auto b : key) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// The checksummed address of a key of 64 hex digits.
inline std::string addressOfKey(const std::string& keyHex) {
    auto bytes = backends::eth::fromHex(keyHex).value();
    std::array<std::uint8_t, 32> key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return backends::eth::checksummed(backends::eth::addressOfPublicKey(backends::eth::publicKeyOf(key).value()));
}

// Sets the address's balance (in wei, a "0x" quantity) with the development node's own call.
inline void fundOnChain(const std::string& url, const std::string& address, const std::string& weiQuantity) {
    chainCall(url, "hardhat_setBalance", {address, weiQuantity});
}

}  // namespace kest::testing
