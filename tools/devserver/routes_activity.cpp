// Activities and missions, with the member's completion counts.
#include "context.hpp"
#include "replies.hpp"
#include "routes.hpp"

namespace kest::devserver {
namespace {

using nlohmann::json;

// Copies the mission with its placeholders filled in and adds this member's completion count.
// `completions` is keyed by mission id, and a mission without an entry is reported as 0, so the
// client finds the field in each mission.
json renderMission(const json& mission, const std::map<int, int>& completions, const RenderContext& render) {
    json out = renderRecord(mission, render);
    auto it = completions.find(mission["msn_id"].get<int>());
    out["mem_complete_times"] = it == completions.end() ? 0 : it->second;
    return out;
}

}  // namespace

// Registers the four read calls, each behind withSession(). The known...Id() helpers throw a 404
// for ids absent from the demo data, which is why the pointers from activity() and mission() are
// dereferenced below without a null check.
void addActivityRoutes(httplib::Server& server, ServerContext& context) {
    server.Get(apiPath("getActList"), withSession(context, [&context](auto&, auto& res, auto&) {
                   auto render = context.renderContext();
                   json list = json::array();
                   for (const auto& activity : context.demo.activities()) list.push_back(renderRecord(activity, render));
                   sendData(res, list);
               }));
    server.Get(apiPath("getActInfo"), withSession(context, [&context](auto& req, auto& res, auto& session) {
                   // Must come before increaseTag(): an unknown id throws here, so no entry is
                   // counted for an activity that does not exist.
                   int actId = context.knownActId(req);
                   // Fetching an activity's details is how the client enters it.
                   context.store.increaseTag(session.fbId, actId, "_enter_activity");
                   sendData(res, renderRecord(*context.demo.activity(actId), context.renderContext()));
               }));
    server.Get(apiPath("getMsnList"), withSession(context, [&context](auto& req, auto& res, auto& session) {
                   int actId = context.knownActId(req);
                   // The counts and the render context are fetched once and shared by the whole
                   // list, instead of once per mission.
                   auto completions = context.store.completionCounts(session.fbId);
                   auto render = context.renderContext();
                   json list = json::array();
                   for (const json* mission : context.demo.missionsOf(actId))
                       list.push_back(renderMission(*mission, completions, render));
                   sendData(res, list);
               }));
    server.Get(apiPath("getMsnInfo"), withSession(context, [&context](auto& req, auto& res, auto& session) {
                   // Same rendering as in getMsnList, so a mission looks alike in the list and on
                   // its own.
                   int msnId = context.knownMsnId(req);
                   sendData(res, renderMission(*context.demo.mission(msnId),
                                               context.store.completionCounts(session.fbId),
                                               context.renderContext()));
               }));
}

}  // namespace kest::devserver
