// The one connection banner: up while a read of the activity server waits to be sent again
// after a try the server did not answer, across scene loads, gone once the read is answered.
#include "flow_fixture.hpp"
#include "helpers/connection_banner.hpp"
#include "support/fake_http.hpp"

namespace kest::testing {
namespace {

class ConnectionBannerTest : public FlowTest {
protected:
    engine::SceneObject* banner() { return world.find("ConnectionBanner"); }
    bool bannerShown() {
        auto* text = banner() ? banner()->get<engine::Text>() : nullptr;
        return text && text->enabled && text->text == helpers::ConnectionBanner::kText;
    }
};

TEST_F(ConnectionBannerTest, EachFailedTryOfTheServerSaysWhetherItCouldBeReached) {
    struct Case {
        const char* name;
        platform::HttpResponse answer;
        bool shown;
    } cases[] = {
        {"nothing listens", FakeHttp::unsent(), true},
        {"connection broken", FakeHttp::failure("Recv failure: Connection reset by peer"), true},
        {"the server fails", FakeHttp::failure("503 Service Unavailable", 503), true},
        {"the server turns it down", FakeHttp::failure("404 Not Found", 404), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startSignedIn();
        EXPECT_FALSE(bannerShown()) << "the first try is on its way";
        http.answerLast(c.answer);
        world.step(1.f / 60);
        EXPECT_EQ(bannerShown(), c.shown);
        world.stepSeconds(2);  // the next try is on its way: the banner stays until it is answered
        EXPECT_EQ(bannerShown(), c.shown);
        http.answerLast(FakeHttp::ok(R"({"retCode":0,"data":{"version":"1.0","force_update":0}})"));
        world.step(1.f / 60);
        EXPECT_FALSE(bannerShown());
        world.destroy(flow::GameManager::Instance(world).object());
        world.step(1.f / 60);
        http.sent.clear();
    }
}

TEST_F(ConnectionBannerTest, OneBannerStaysUpAcrossScenesUntilTheServerAnswers) {
    auto& gm = startSignedIn();
    http.autoAnswer = [](const platform::HttpRequest&) -> std::optional<platform::HttpResponse> {
        return FakeHttp::unsent();
    };
    http.answerLast(FakeHttp::unsent());
    world.stepSeconds(1);
    ASSERT_TRUE(bannerShown());
    engine::SceneObject* shown = banner();
    gm.SelectActivity(7);  // another scene, and more reads that fail
    world.stepSeconds(3);
    EXPECT_GT(loaded.size(), 1u);
    EXPECT_TRUE(bannerShown());
    EXPECT_EQ(banner(), shown);
    EXPECT_EQ(world.findBehaviours<helpers::ConnectionBanner>().size(), 1u);
    http.autoAnswer = nullptr;
    world.stepSeconds(31);  // every read's next try, at the longest pause
    while (auto* sent = http.pending("api/app/v1/")) {
        http.answer(sent->id, FakeHttp::ok("{}"));
        world.step(1.f / 60);
    }
    EXPECT_FALSE(bannerShown());
}

}  // namespace
}  // namespace kest::testing
