#pragma once
// The user's token wallet, shared by the result, member and redeem screens. The key is derived
// from the stored preferences "fbid" + "mbrInfo" at each use and lives only for that use: it is
// never logged, shown or stored, and wiped when done.
#include <optional>
#include <string>

#include "engine/task.hpp"
#include "engine/world.hpp"

namespace kest::platform {
class Ethereum;
}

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
// and the redeem screen (without). The balance text as the server wrote it, or nothing after a
// transport error. An answer that is not JSON ends the calling task.
engine::Task<std::optional<std::string>> getAccountBalance(engine::World& world, std::string address,
                                                           std::optional<int> actId);

// What a transfer left behind, kept by the screen across presses of its confirm control, so
// that a press neither pays twice nor loses a payment the node may have taken.
struct TransferState {
    bool inFlight = false;
    // Set after an outcome nobody saw; the next press sends these same bytes again.
    std::string unconfirmedTransaction;
};

struct TransferOutcome {
    enum class Kind { Submitted, Failed, Ignored } kind = Kind::Failed;
    std::string error;   // the failure's message
    std::string txHash;  // of a submitted transfer
};

// Pays `amount` tokens (a decimal text) from the key's wallet to `receiverAddress` on the
// endpoint `url` at a gas price of 2 Gwei, and logs the outcome. While a transfer of `state`
// is under way a further call is ignored; after an unknown outcome the same signed transaction
// is sent again instead of a new one. The key text is wiped at once.
engine::Task<TransferOutcome> TransferTransaction(engine::World& world, TransferState& state, std::string url,
                                                  std::string privateKey, std::string receiverAddress,
                                                  std::string amount);

}  // namespace kest::reward
