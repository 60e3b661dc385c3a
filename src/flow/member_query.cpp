/*
 * Sends the member query and turns its answer into one complete result. queryMember lets the
 * shared request object do the sending and hands the body to readMemberAnswer, which reads the
 * outer answer first and then the record held inside it as text. A failure at either level throws,
 * so callers never receive a partly read answer.
 */
#include "flow/member_query.hpp"

#include "engine/log.hpp"
#include "net/endpoints.hpp"
#include "net/record_reader.hpp"
#include "net/requests.hpp"

namespace kest::flow {

MemberAnswer readMemberAnswer(std::string body, std::string_view who) {
    // Starts each error text: a `who` of "board" gives "board: the member answer is empty; ...".
    const std::string context = std::string(who) + ": the member answer";
    auto info = net::readAnswer<net::SvrMemberInfo>(body, {.empty = context + " is empty; nothing is shown or stored",
                                                           .brokenBefore = context + " is unreadable (",
                                                           .brokenAfter = "); nothing of it is shown or stored"});
    std::optional<net::MemberInfo> member;
    try {
        member = net::readRecord<net::MemberInfo>(info.data.mbrInfo);
    } catch (const net::ReadError& e) {
        // Thrown again with the context in front, so the log tells a broken inner record from a
        // broken outer answer.
        throw net::ReadError(context + " holds an unreadable member record (" + e.what() +
                             "); nothing of it is shown or stored");
    }
    // The body is moved only here, after the reading above is done with it.
    return MemberAnswer{std::move(body), std::move(info), std::move(member)};
}

engine::Task<std::optional<MemberAnswer>> queryMember(engine::World& world, std::string domain, int actId,
                                                      std::string errorPrefix, std::string who) {
    // Built afresh for each try, so that a new sign-in's cookie goes with the next one.
    std::function<platform::HttpRequest()> build = [&world, domain, actId] {
        auto request = net::buildRequest(domain, net::Endpoint::GetMemActInfo, std::to_string(actId), nullptr,
                                         *world.services().prefs);
        logLine(request.url);
        return request;
    };
    net::ReadOptions options{.errorPrefix = std::move(errorPrefix)};
    net::Reply reply = co_await net::Requests::Instance(world).read(build, std::move(options));
    if (reply.outcome != net::Outcome::Answered) co_return std::nullopt;
    co_return readMemberAnswer(std::move(reply.response.body), who);
}

}  // namespace kest::flow
