#pragma once
// Every request the client sends to the activity server, built from one table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/wire.hpp"
#include "platform/http.hpp"
#include "platform/prefs.hpp"

namespace kest::net {

enum class Endpoint {
    CheckAppVersion,
    FbLogin,
    GetActList,
    GetActInfo,
    GetMsnList,
    GetMsnInfo,
    GetMemActInfo,
    GetBalance,
    EndMsn,
    AbortMsn,
    IncreaseTag,
    AddMemberInfoInActivity,
    SendRewards,
    Survey,
};

// When a request carries the `COOKIE` header: always (even with nothing stored yet), only
// when a cookie is stored, or never.
enum class CookieRule { Always, OnlyWhenStored, Never };

struct EndpointRow {
    Endpoint endpoint;
    std::string_view path;  // appended to the server base address, then the caller's query
    CookieRule cookie;
    bool capturesCookie;    // the answer's Set-Cookie headers go through GetSessionId
};

const EndpointRow& endpointRow(Endpoint endpoint);

// Form fields in the order they are added; numbers as decimal text.
class Form {
public:
    Form& add(std::string_view name, std::string_view text);
    Form& add(std::string_view name, std::int32_t number);
    const FormPairs& pairs() const { return pairs_; }

private:
    FormPairs pairs_;
};

// Address = domain + path + query (e.g. the id in decimal), escaped; the COOKIE header by the
// endpoint's rule from the stored "COOKIE"; no form means GET, a form means a url-encoded POST.
platform::HttpRequest buildRequest(std::string_view domain, Endpoint endpoint,
                                   std::string_view query, const Form* form,
                                   const platform::Prefs& prefs);

// Writes as the outbox keeps them: the endpoint's path names it, and the request is built
// again from the stored address and body with the cookie of the moment.
bool isWrite(Endpoint endpoint);
// The end or abort of a mission: sent only once the mission's writes recorded before it have left.
bool closesMission(Endpoint endpoint);
// A reward or the end of a mission: while one is unconfirmed, paying the mission again could
// count it twice.
bool settlesMission(Endpoint endpoint);
std::optional<Endpoint> writeEndpointOfPath(std::string_view path);
platform::HttpRequest storedWrite(std::string url, Endpoint endpoint, std::string body, const platform::Prefs& prefs);

// A GET to an address outside the activity server (pictures, the tag server): no headers.
platform::HttpRequest plainGet(std::string url);
// The same for a picture download, whose answer may be larger than a record's.
platform::HttpRequest pictureGet(std::string url);

}  // namespace kest::net
