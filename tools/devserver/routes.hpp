#pragma once
// Route registration, one function per area of the API.
#include <functional>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace kest::devserver {

struct ServerContext;

// The member behind the request's session cookie.
struct Session {
    std::string fbId;
    std::string value;  // the cookie value, to refresh it in the answer
};

using SessionHandler = std::function<void(const httplib::Request&, httplib::Response&, const Session&)>;
// Answers 401 with an envelope unless the request carries a known session cookie.
std::function<void(const httplib::Request&, httplib::Response&)> withSession(ServerContext& context,
                                                                             SessionHandler handler);

// Activity server paths may arrive with one leading slash or two (the survey's
// address is the base address ending in "/" plus "/api/...").
std::string apiPath(const std::string& name);

void addAccountRoutes(httplib::Server& server, ServerContext& context);
void addActivityRoutes(httplib::Server& server, ServerContext& context);
void addMemberRoutes(httplib::Server& server, ServerContext& context);
void addMissionRoutes(httplib::Server& server, ServerContext& context);
void addFileRoutes(httplib::Server& server, ServerContext& context);
void addTagServerRoutes(httplib::Server& server, ServerContext& context);
void addGraphRoutes(httplib::Server& server, ServerContext& context);
void addDemoRoutes(httplib::Server& server, ServerContext& context);

}  // namespace kest::devserver
