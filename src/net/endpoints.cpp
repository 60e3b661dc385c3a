#include "net/endpoints.hpp"

#include <array>
#include <cstddef>

#include "net/pref_keys.hpp"

namespace kest::net {
namespace {

using enum Endpoint;
using enum CookieRule;

constexpr std::array endpointTable{
    EndpointRow{CheckAppVersion, "api/app/v1/checkAppVersion", Always, false},
    EndpointRow{FbLogin, "api/app/v1/fbLogin", Never, true},
    EndpointRow{GetActList, "api/app/v1/getActList", Always, false},
    EndpointRow{GetActInfo, "api/app/v1/getActInfo?act_id=", OnlyWhenStored, false},
    EndpointRow{GetMsnList, "api/app/v1/getMsnList?app_version=2&act_id=", Always, false},
    EndpointRow{GetMsnInfo, "api/app/v1/getMsnInfo?msn_id=", OnlyWhenStored, false},
    EndpointRow{GetMemActInfo, "api/app/v1/getMemActInfo?act_id=", Always, false},
    EndpointRow{GetMemActInfoForTrigger, "api/app/v1/getMemActInfo?act_id=", Never, false},
    EndpointRow{GetBalance, "api/app/v1/getBalance?account=", OnlyWhenStored, false},
    EndpointRow{EndMsn, "api/app/v1/endMsn", OnlyWhenStored, false},
    EndpointRow{AbortMsn, "api/app/v1/abortMsn", OnlyWhenStored, false},
    EndpointRow{IncreaseTag, "api/app/v1/increaseTag", OnlyWhenStored, false},
    EndpointRow{AddMemberInfoInActivity, "api/app/v1/addMemberInfoInActivity", OnlyWhenStored, false},
    EndpointRow{SendRewards, "api/app/v1/sendRewards", OnlyWhenStored, true},
    // Its own leading "/" after a base address ending in "/" is what the server expects.
    EndpointRow{Survey, "/api/app/v1/survey", OnlyWhenStored, true},
};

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

platform::HttpRequest buildRequest(std::string_view domain, Endpoint endpoint,
                                   std::string_view query, const Form* form,
                                   const platform::Prefs& prefs) {
    const auto& row = endpointRow(endpoint);
    platform::HttpRequest request;
    request.url = escapeAddress(std::string(domain) + std::string(row.path) + std::string(query));

    const auto cookie = prefs.get(prefkey::cookie);
    if (row.cookie == Always || (row.cookie == OnlyWhenStored && !cookie.empty())) {
        request.headers.emplace_back("COOKIE", cookie);
    }

    if (form) {
        request.method = "POST";
        request.body = formEncode(form->pairs());
        request.contentType = "application/x-www-form-urlencoded";
    }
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
