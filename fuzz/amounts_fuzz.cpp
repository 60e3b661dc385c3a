// Prices, balances and point amounts. A price that converts to wei is a decimal, and the wei,
// read as tokens again, is the same amount; comparing is an order; a balance that is a finite
// decimal is rounded; a point amount reads again as itself, and its base units are the wei of
// its tokens.
#include <cstdlib>

#include "fuzz_input.hpp"
#include "reward/point_amount.hpp"
#include "reward/token_amount.hpp"

namespace {
namespace reward = kest::reward;

// Wei back as tokens: the point moved 18 places to the left.
std::string weiAsTokens(const std::string& wei) {
    std::string padded = std::string(wei.size() < 19 ? 19 - wei.size() : 0, '0') + wei;
    return padded.substr(0, padded.size() - 18) + "." + padded.substr(padded.size() - 18);
}

void checkPrice(const std::string& text) {
    auto wei = reward::tokensToWei(text);
    if (!wei) return;
    if (!reward::isDecimal(text) || wei->empty() || wei->find_first_not_of("0123456789") != std::string::npos ||
        (wei->size() > 1 && wei->front() == '0'))
        std::abort();
    if (reward::compareDecimals(weiAsTokens(*wei), text) != 0) std::abort();
    if (reward::tokensToWei(weiAsTokens(*wei)) != wei) std::abort();
}

void checkPointAmount(const std::string& text) {
    auto amount = reward::readPointAmount(text);
    if (!amount) return;
    auto again = reward::readPointAmount(amount->tokens);
    if (!again || again->tokens != amount->tokens || again->baseUnits != amount->baseUnits) std::abort();
    const bool negative = amount->tokens.starts_with('-');
    if (amount->baseUnits.starts_with('-') != negative) std::abort();
    const std::string tokens = amount->tokens.substr(negative), units = amount->baseUnits.substr(negative);
    if (!reward::isDecimal(tokens) || !reward::isDecimal(units)) std::abort();
    if (auto wei = reward::tokensToWei(tokens); wei && reward::compareDecimals(*wei, units) != 0) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto pieces = kest::fuzz::piecesOf(kest::fuzz::textOf(data, size));
    for (const auto& piece : pieces) {
        checkPrice(piece);
        checkPointAmount(piece);
        if (reward::isDecimal(piece)) {
            if (reward::compareDecimals(piece, piece) != 0) std::abort();
            if (auto rounded = reward::roundedTokens(piece); rounded && rounded->empty()) std::abort();
        } else if (reward::roundedTokens(piece) || reward::tokensToWei(piece)) {
            std::abort();
        }
    }
    if (pieces.size() >= 2 && reward::isDecimal(pieces[0]) && reward::isDecimal(pieces[1])) {
        if (reward::compareDecimals(pieces[0], pieces[1]) != -reward::compareDecimals(pieces[1], pieces[0])) std::abort();
        if (pieces.size() >= 3 && reward::isDecimal(pieces[2]) && reward::compareDecimals(pieces[0], pieces[1]) <= 0 &&
            reward::compareDecimals(pieces[1], pieces[2]) <= 0 && reward::compareDecimals(pieces[0], pieces[2]) > 0)
            std::abort();
    }
    return 0;
}
