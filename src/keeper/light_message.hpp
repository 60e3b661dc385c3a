#pragma once
// The light's action messages: an 11-character header (eight of target, three of kind) and a
// value, and the short id a client answers with on the status topic.
#include <optional>
#include <string>
#include <string_view>

#include "engine/math.hpp"

namespace kest::keeper {

// The short id of a client: the 32-bit FNV-1a hash of the id's UTF-8 bytes in uppercase
// hexadecimal without leading zeros (1 to 8 characters).
std::string shortIdOf(std::string_view clientId);

// The payload as UTF-8 text; each invalid byte becomes U+FFFD, so that positions in it count
// characters the way the sender counted them.
std::string utf8Text(std::string_view payload);

struct LightOrder {
    std::optional<engine::Color> color;
    std::optional<std::string> text;
};

// What a message (valid UTF-8) asks of the client `uid`. Empty when it is not addressed to it
// ("FFFFFFFF" or `uid` nowhere in it), has no kind ("<c>", else "<t>", anywhere), is shorter
// than 11 characters, or carries a colour that does not parse. The value is everything from
// character 11 on, whatever the header holds.
LightOrder readLightMessage(std::string_view text, std::string_view uid);

}  // namespace kest::keeper
