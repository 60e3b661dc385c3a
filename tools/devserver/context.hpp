#pragma once
// What the route handlers share: settings, demo content, the store and the Graph
// stand-in's state. Owned by DevServer, which outlives every handler call.
#include "chain_payer.hpp"
#include "demo_data.hpp"
#include "graph_devices.hpp"
#include "graph_photos.hpp"
#include "lost_answers.hpp"
#include "options.hpp"
#include "store.hpp"

#include <string>

namespace httplib {
struct Request;
}

namespace kest::devserver {

struct ServerContext {
    const Options& options;
    const DemoData& demo;
    Store& store;
    GraphDevices& graph;
    ChainPayer& chain;
    GraphPhotos& photos;
    LostAnswers& lostAnswers;
    std::string base;  // e.g. "http://127.0.0.1:8080", set once the port is bound

    RenderContext renderContext() const { return {base, std::chrono::system_clock::now(), options.chainUrl, options.mqttServer}; }
    // The rendered act_point_server of the activity: where its tokens live.
    std::string chainOf(int actId) const;
    std::string withBase(std::string text) const;

    // The request's "act_id" / "msn_id" field, checked to name demo content;
    // throws HttpError 400 when malformed and 404 when unknown.
    int knownActId(const httplib::Request& req) const;
    int knownMsnId(const httplib::Request& req) const;
};

}  // namespace kest::devserver
