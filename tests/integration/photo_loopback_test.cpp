// The photo keeper over real parts: the desktop camera plugin picks the given photo, the Graph
// layer uploads it to the demo server's stand-in, which keeps it, and the mission goes on to
// its result with the post's raw answer as its data.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "backends/camera_plugin/desktop_camera_plugin.hpp"
#include "backends/facebook/graph_facebook.hpp"
#include "loopback_world.hpp"

namespace kest::testing {
namespace {

// Activity 1 and mission 4 are walked to the photo keeper, whose upload is then read back through
// a separate HTTP client and compared with the picked file. SetUp must finish the Graph login
// first, because the read-back uses the token kept under "fbToken" in the preferences. The raw
// answer in msnAnswer links the two halves: its id names the record to fetch.
const std::filesystem::path kPhoto = KEST_SOURCE_DIR "/tools/devserver/demo/pictures/msn_photo.png";

class PhotoLoopback : public SignedInLoopback {
protected:
    backends::DesktopCameraPlugin plugin{{.pickedPhoto = kPhoto}};
    std::unique_ptr<backends::GraphFacebook> facebook;

    void SetUp() override {
        ASSERT_TRUE(signIn("10004"));
        system.writable = dir.path() / "data";
        startClient({.nativeBridge = &plugin}, {.graphUrl = server.base() + "graph/"});
        // Built after startClient because it needs the world's poster, so it is put into the
        // running world's services instead of being passed in. restartClient() would start without
        // it, since it replays only what startClient was given.
        facebook = std::make_unique<backends::GraphFacebook>(http, backends::GraphFacebook::Options{server.base() + "graph/", "kest-demo", ""},
                                                             prefs, world->poster());
        world->services().facebook = facebook.get();
        bool signedIn = false;
        // A failed login leaves the flag false, so the wait below runs to its limit and fails.
        facebook->logInWithReadPermissions({"public_profile"}, [&](auto result) { signedIn = result && result->error.empty(); });
        ASSERT_TRUE(runUntil([&] { return signedIn; }));
    }
};

TEST_F(PhotoLoopback, APickedPhotoIsPostedKeptAndTheMissionGoesOnToItsResult) {
    ASSERT_TRUE(openActivity(1, [&] { return gameManager().firstMsnId == 1; }));
    auto& gm = gameManager();
    gm.SelectMission(4);  // the concert photo
    ASSERT_TRUE(runUntil([&] { return gm.msnInfo && gm.msnInfo->msn_id == 4; }));
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Mission"; }));
    // The keeper is loaded directly, without playing the mission's trigger.
    world->loadSceneNow("keeper_photo");
    world->step(1.f / 60);

    tap("btnPickPhoto");
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Reward"; })) << gm.msnAnswer;
    auto answer = nlohmann::json::parse(gm.msnAnswer);
    std::string photoId = answer["id"];
    // An id of "7" would need the post_id "1000123_7".
    EXPECT_EQ(answer["post_id"], "1000123_" + photoId);

    httplib::Client graph = client();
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
    // Byte for byte: the picture must not be re-encoded on its way.
    EXPECT_EQ(picture->body, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

}  // namespace
}  // namespace kest::testing
