/*
 * Builds the requests to the activity server from one table of path, cookie rule and cookie
 * capture, and sorts the endpoints into reads and writes. buildRequest makes a request from its
 * parts, while storedWrite makes one again from an address and body kept in the outbox. Both share
 * addCookie and makePost, so a write sent from the outbox gets the same headers and delivery rule
 * as one built directly.
 */
#include "net/endpoints.hpp"

#include <array>
#include <cstddef>

#include "net/pref_keys.hpp"

namespace kest::net {
namespace {

using enum Endpoint;
using enum CookieRule;

// A row's position is its key, so a new endpoint goes in at the same place here and in the enum.
// The paths of writes carry no query, as the outbox finds the endpoint again by the exact path.
constexpr std::array endpointTable{
    EndpointRow{CheckAppVersion, "api/app/v1/checkAppVersion", Always, false},
    EndpointRow{FbLogin, "api/app/v1/fbLogin", Never, true},
    EndpointRow{GetActList, "api/app/v1/getActList", Always, false},
    EndpointRow{GetActInfo, "api/app/v1/getActInfo?act_id=", OnlyWhenStored, false},
    EndpointRow{GetMsnList, "api/app/v1/getMsnList?app_version=2&act_id=", Always, false},
    EndpointRow{GetMsnInfo, "api/app/v1/getMsnInfo?msn_id=", OnlyWhenStored, false},
    EndpointRow{GetMemActInfo, "api/app/v1/getMemActInfo?act_id=", Always, false},
    EndpointRow{GetBalance, "api/app/v1/getBalance?account=", OnlyWhenStored, false},
    EndpointRow{EndMsn, "api/app/v1/endMsn", OnlyWhenStored, false},
    EndpointRow{AbortMsn, "api/app/v1/abortMsn", OnlyWhenStored, false},
    EndpointRow{IncreaseTag, "api/app/v1/increaseTag", OnlyWhenStored, false},
    EndpointRow{AddMemberInfoInActivity, "api/app/v1/addMemberInfoInActivity", OnlyWhenStored, false},
    EndpointRow{SendRewards, "api/app/v1/sendRewards", OnlyWhenStored, true},
    // Its own leading "/" after a base address ending in "/" is what the server expects.
    EndpointRow{Survey, "/api/app/v1/survey", OnlyWhenStored, true},
};

// Checked at compile time because endpointRow indexes the table by the enum value: a swapped row
// would send requests to the wrong path.
constexpr bool rowsInEnumOrder() {
    for (std::size_t i = 0; i < endpointTable.size(); ++i) {
        if (static_cast<std::size_t>(endpointTable[i].endpoint) != i) return false;
    }
    return true;
}
static_assert(rowsInEnumOrder() && endpointTable.size() == std::size_t(Survey) + 1,
              "one row per Endpoint, in enum order");

}  // namespace

const EndpointRow& endpointRow(Endpoint endpoint) {
    return endpointTable[static_cast<std::size_t>(endpoint)];
}

Form& Form::add(std::string_view name, std::string_view text) {
    pairs_.emplace_back(name, text);
    return *this;
}

Form& Form::add(std::string_view name, std::int32_t number) {
    return add(name, std::to_string(number));
}

namespace {

void addCookie(platform::HttpRequest& request, const EndpointRow& row, const platform::Prefs& prefs) {
    const auto cookie = prefs.get(prefkey::cookie);
    // Under `Always` the header goes out even with an empty value; under `OnlyWhenStored` an empty
    // cookie leaves it out.
    if (row.cookie == Always || (row.cookie == OnlyWhenStored && !cookie.empty())) {
        request.headers.emplace_back("COOKIE", cookie);
    }
}

void makePost(platform::HttpRequest& request, Endpoint endpoint, std::string body) {
    request.method = "POST";
    request.body = std::move(body);
    request.contentType = "application/x-www-form-urlencoded";
    // A write must not be sent twice by the transport on its own.
    if (isWrite(endpoint)) request.delivery = platform::Delivery::Once;
}

}  // namespace

platform::HttpRequest buildRequest(std::string_view domain, Endpoint endpoint,
                                   std::string_view query, const Form* form,
                                   const platform::Prefs& prefs) {
    const auto& row = endpointRow(endpoint);
    platform::HttpRequest request;
    // For GetActInfo the query is just the id: "12" ends the address in "getActInfo?act_id=12".
    request.url = escapeAddress(std::string(domain) + std::string(row.path) + std::string(query));
    addCookie(request, row, prefs);
    // The pointer decides, not the content: a form without fields still makes a POST, with an
    // empty body.
    if (form) makePost(request, endpoint, formEncode(form->pairs()));
    return request;
}

// An endpoint not listed here counts as a read: Requests::post throws for it, and makePost leaves
// its delivery at the default.
bool isWrite(Endpoint endpoint) {
    switch (endpoint) {
    case EndMsn:
    case AbortMsn:
    case IncreaseTag:
    case AddMemberInfoInActivity:
    case SendRewards:
    case Survey:
        return true;
    default:
        return false;
    }
}

bool closesMission(Endpoint endpoint) { return endpoint == EndMsn || endpoint == AbortMsn; }

// EndMsn both closes and settles a mission. AbortMsn only closes it, and Survey is a write that
// does neither.
bool settlesMission(Endpoint endpoint) {
    return endpoint == EndMsn || endpoint == SendRewards || endpoint == IncreaseTag || endpoint == AddMemberInfoInActivity;
}

std::optional<Endpoint> writeEndpointOfPath(std::string_view path) {
    // The match is exact, so Survey is found only with its leading "/". The path of a read gives
    // nullopt, like an unknown one.
    for (const auto& row : endpointTable)
        if (row.path == path && isWrite(row.endpoint)) return row.endpoint;
    return std::nullopt;
}

platform::HttpRequest storedWrite(std::string url, Endpoint endpoint, std::string body, const platform::Prefs& prefs) {
    platform::HttpRequest request;
    // Taken as it stands, since Requests::post escaped the address before recording it.
    request.url = std::move(url);
    // The cookie is read now and not kept with the write, so a write that waited through a new
    // sign-in goes out with the new session.
    addCookie(request, endpointRow(endpoint), prefs);
    makePost(request, endpoint, std::move(body));
    return request;
}

platform::HttpRequest plainGet(std::string url) {
    platform::HttpRequest request;
    request.url = escapeAddress(url);
    return request;
}

platform::HttpRequest pictureGet(std::string url) {
    platform::HttpRequest request = plainGet(std::move(url));
    request.answerKind = platform::AnswerKind::Picture;
    return request;
}

}  // namespace kest::net
