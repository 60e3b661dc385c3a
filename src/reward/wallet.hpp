#pragma once
// The user's token wallet, shared by the result, member and redeem screens. The key is derived
// from the stored preferences "fbid" + "mbrInfo" at each use and lives only for that use: it is
// never logged, shown or stored, and wiped when done.
#include <optional>
#include <string>

#include "engine/task.hpp"
#include "engine/world.hpp"
#include "reward/chain_payment.hpp"

namespace kest::reward {

// 64 lowercase hex digits: the SHA-256 digest of the text's UTF-8 bytes, as a private key.
std::string PasswordEncryption(platform::Ethereum& ethereum, const std::string& passwordString);
// The key's address with the mixed-case checksum; empty for a text that is not a valid key.
std::string GetAddress(platform::Ethereum& ethereum, const std::string& privateKey);

// The wallet of the preferences as stored now: GetAddress(PasswordEncryption(fbid + mbrInfo)).
std::string walletAddress(engine::World& world);
// The key of that wallet. The caller owns a secret: pass it on by move, or wipe it.
std::string walletKey(engine::World& world);
// Overwrites a secret text in place before it is released.
void wipeSecret(std::string& secret);

// The balance query through the activity server, for the member screen (with its activity)
// and the redeem screen (without): one try; a failure is logged and a 401 opens the sign-in.
// The balance text as the server wrote it, or nothing after a failure. An answer that is not
// JSON ends the calling task.
engine::Task<std::optional<std::string>> getAccountBalance(engine::World& world, std::string address,
                                                           std::optional<int> actId);

struct PaymentOrder {
    std::string rpcUrl;
    std::string toAddress;
    std::string amount;  // tokens, a decimal text
    // What it pays for ("gift …"): a payment of this group still pending is joined, not paid again.
    std::string group;
};

// Pays `amount` tokens from the wallet of the preferences at a gas price of 2 Gwei, exactly
// once. Payments the outbox still holds are settled first; one of the same group is joined
// instead of signing anew. A new transfer is signed (with the key derived, used and wiped
// there), recorded in the outbox, sent, and tracked until mined or definitely failed. With the
// chain_id setting, a node on another chain is refused before signing (WrongChain).
engine::Task<PaymentOutcome> TransferTransaction(engine::World& world, PaymentOrder order, PaymentEvents events);

}  // namespace kest::reward
