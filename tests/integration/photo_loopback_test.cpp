// The photo keeper over real parts: the desktop camera plugin picks the given photo, the Graph
// layer uploads it to the demo server's stand-in, which keeps it, and the mission goes on to
// its result with the post's raw answer as its data.
#include <gtest/gtest.h>

#include <httplib.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "backends/camera_plugin/desktop_camera_plugin.hpp"
#include "backends/curl/curl_http.hpp"
#include "backends/facebook/graph_facebook.hpp"
#include "demo_server.hpp"
#include "engine/elements.hpp"
#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "loopback_world.hpp"
#include "scenes/scenes.hpp"
#include "backends/sqlite/sqlite_outbox.hpp"
#include "support/fake_prefs.hpp"
#include "support/fake_system.hpp"

namespace kest::testing {
namespace {

const std::filesystem::path kPhoto = KEST_SOURCE_DIR "/tools/devserver/demo/pictures/msn_photo.png";

TEST(PhotoLoopback, APickedPhotoIsPostedKeptAndTheMissionGoesOnToItsResult) {
    ScratchDir dir;
    DemoServer server(dir);
    ASSERT_TRUE(server.ready());
    backends::CurlHttp http;
    FakePrefs prefs;
    backends::SqliteOutbox outbox{dir.path() / "client" / "outbox.db"};
    FakeSystem system;
    system.shipped = KEST_SOURCE_DIR "/data";
    system.writable = dir.path() / "data";
    prefs.values["fbid"] = "10004";
    prefs.values["COOKIE"] = signInAt(server, "10004");
    backends::DesktopCameraPlugin plugin({.pickedPhoto = kPhoto});
    engine::World world(engine::Services{.http = &http, .prefs = &prefs, .system = &system, .nativeBridge = &plugin, .outbox = &outbox},
                        engine::Settings{.server = server.base(), .version = "1.0", .graphUrl = server.base() + "graph/"});
    backends::GraphFacebook facebook(http, {server.base() + "graph/", "kest-demo", ""}, prefs, world.poster());
    world.services().facebook = &facebook;
    bool signedIn = false;
    facebook.logInWithReadPermissions({"public_profile"}, [&](auto result) { signedIn = result && result->error.empty(); });
    ASSERT_TRUE(runInRealTime(world, [&] { return signedIn; }));

    scenes::registerScenes(world);
    world.loadSceneNow("hexMain");
    world.step(1.f / 60);
    auto& gm = flow::GameManager::Instance(world);
    gm.SelectActivity(1);
    gm.SelectMission(4);  // the concert photo
    ASSERT_TRUE(runInRealTime(world, [&] { return gm.msnInfo && gm.msnInfo->msn_id == 4; }));
    ASSERT_TRUE(runInRealTime(world, [&] { return world.sceneName() == "Mission"; }));
    world.loadSceneNow("keeper_photo");
    world.step(1.f / 60);

    world.find("btnPickPhoto")->get<engine::Button>()->onClick();
    ASSERT_TRUE(runInRealTime(world, [&] { return world.sceneName() == "Reward"; })) << gm.msnAnswer;
    auto answer = nlohmann::json::parse(gm.msnAnswer);
    std::string photoId = answer["id"];
    EXPECT_EQ(answer["post_id"], "1000123_" + photoId);

    httplib::Client graph(server.base().substr(0, server.base().size() - 1));
    httplib::Headers bearer{{"Authorization", "Bearer " + prefs.values["fbToken"]}};
    auto kept = graph.Get("/graph/" + photoId, bearer);
    ASSERT_TRUE(kept && kept->status == 200);
    auto record = nlohmann::json::parse(kept->body);
    EXPECT_EQ(record["caption"], "#Tovaro");
    EXPECT_EQ(record["description"], "音樂會打卡");
    EXPECT_EQ(record["content_type"], "image/png");
    auto picture = graph.Get("/graph/" + photoId + "/picture", bearer);
    ASSERT_TRUE(picture);
    std::ifstream in(kPhoto, std::ios::binary);
    EXPECT_EQ(picture->body, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

}  // namespace
}  // namespace kest::testing
