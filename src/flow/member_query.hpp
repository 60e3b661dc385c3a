#pragma once
// The member query ("getMemActInfo": the member's counters, level and record in an activity),
// which the controller, the QR trigger, the result screen and the member screen send, and its
// answer read whole: the answer and the member record inside it, or nothing of either, so that
// a screen never shows or stores half of it.
#include <optional>
#include <string>
#include <string_view>

#include "engine/task.hpp"
#include "engine/world.hpp"
#include "net/records.hpp"

namespace kest::flow {

struct MemberAnswer {
    std::string body;                       // as received
    net::SvrMemberInfo info;
    std::optional<net::MemberInfo> member;  // none when the answer holds no record ("data.mbrInfo" empty)
};

// Reads `body`; throws net::ReadError, naming `who`, when the answer or the record inside it
// cannot be read.
MemberAnswer readMemberAnswer(std::string body, std::string_view who);

// Sends the member query of activity `actId` with the stored cookie, logging each try's
// address and each failure after `errorPrefix`, with pauses until answered. Nothing when the
// session has expired: the login is opening and the caller ends. Throws like readMemberAnswer.
engine::Task<std::optional<MemberAnswer>> queryMember(engine::World& world, std::string domain, int actId,
                                                      std::string errorPrefix, std::string who);

}  // namespace kest::flow
