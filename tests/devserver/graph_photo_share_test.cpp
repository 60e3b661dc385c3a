// The client's Graph layer sharing a photo to the demo server's stand-in over loopback: the
// photo and its texts arrive and are kept; refusals and closed dialogs come back as such.
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "backends/curl/curl_http.hpp"
#include "backends/facebook/graph_facebook.hpp"
#include "backends/temp_folder.hpp"
#include "running_server.hpp"
#include "support/fake_prefs.hpp"

namespace kest::devserver::testing {
namespace {

using platform::FacebookResult;

// Runs a share from end to end: a server is started with the chosen photoAnswer, GraphFacebook
// logs in over HTTP, and a file in a temporary folder is shared by its address. await turns the
// callback calls into plain return values. A successful share is then read back from the server
// with the login's token; the other cases end at the error or the cancelled flag.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "a small photo";

// photo holds the file's bytes: kJpeg begins with JPEG marker bytes and is kept, while "GIF89a..."
// is refused even by a server set to accept. errorStart is a prefix, and an empty one matches
// whatever error there is.
struct ShareCase {
    const char* name;
    PhotoAnswer answer;
    std::string photo;
    bool shared;
    bool cancelled;
    std::string errorStart;
};
// GoogleTest prints the parameter through this; without it a failure would show the struct's raw
// bytes.
void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.name; }

class PhotoShare : public ::testing::TestWithParam<ShareCase> {};

// Waits up to 20 seconds for the callback and reports silence as an error of its own, while an
// empty optional is passed on as it came. The promise is shared because std::function needs a
// copyable target and a late callback must still find it alive. The callback may run once; a
// second set_value would throw.
std::optional<FacebookResult> await(const std::function<void(platform::FacebookCallback)>& call) {
    auto promise = std::make_shared<std::promise<std::optional<FacebookResult>>>();
    auto future = promise->get_future();
    call([promise](std::optional<FacebookResult> r) { promise->set_value(std::move(r)); });
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return FacebookResult{"(no answer)"};
    return future.get();
}

TEST_P(PhotoShare, ThroughTheGraphLayer) {
    Options options;
    options.photoAnswer = GetParam().answer;
    RunningServer server(options);
    kest::testing::TempFolder folder;
    auto file = folder.path() / "photo 1.jpg";
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // the share reads it.
    std::ofstream(file, std::ios::binary) << GetParam().photo;

    backends::CurlHttp http;
    kest::testing::FakePrefs prefs;
    // Work handed to the last argument runs at once on the calling thread, so the test needs no
    // event loop.
    backends::GraphFacebook fb(http, {server.base() + "/graph/", "kest-demo", ""}, prefs,
                               [](std::function<void()> work) { work(); });
    auto login = await([&](auto done) { fb.logInWithReadPermissions({"public_profile"}, done); });
    ASSERT_TRUE(login && login->error.empty() && fb.isLoggedIn());

    // The space in "photo 1.jpg" is written as %20, so the file is found only if the address is
    // decoded.
    std::string address = "file://" + folder.path().string() + "/photo%201.jpg";
    auto result = await([&](auto done) {
        fb.feedShare({"", address, "photo", "#Tovaro", "音樂會打卡", address, ""}, done);
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->cancelled, GetParam().cancelled);
    EXPECT_TRUE(result->error.starts_with(GetParam().errorStart)) << result->error;
    if (!GetParam().shared) {
        EXPECT_EQ(result->postId, "");
        return;
    }
    EXPECT_EQ(result->error, "");
    ASSERT_NE(result->postId, "");
    std::string photoId = nlohmann::json::parse(result->rawResult)["id"];
    // A post id is the member's id, an underscore and the photo's id.
    EXPECT_EQ(result->postId, "1000123_" + photoId);

    std::string token = prefs.values["fbToken"];
    auto client = server.client();
    auto kept = client.Get("/graph/" + photoId, {{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(kept);
    auto body = jsonBody(kept);
    EXPECT_EQ(body["name"], "photo");
    EXPECT_EQ(body["caption"], "#Tovaro");
    EXPECT_EQ(body["description"], "音樂會打卡");
    EXPECT_EQ(body["content_type"], "image/jpeg");
    auto picture = client.Get("/graph/" + photoId + "/picture", {{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->body, GetParam().photo);
}

INSTANTIATE_TEST_SUITE_P(
    DevServerGraph, PhotoShare,
    ::testing::Values(ShareCase{"kept", PhotoAnswer::accept, kJpeg, true, false, ""},
                      ShareCase{"notAPicture", PhotoAnswer::accept, "GIF89a...", false, false, "(#324)"},
                      ShareCase{"refusedLikeTheRealGraph", PhotoAnswer::refuse, kJpeg, false, false, "(#200)"},
                      ShareCase{"dialogClosed", PhotoAnswer::cancel, kJpeg, false, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kest::devserver::testing
