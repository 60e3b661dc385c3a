// The demo's lost answer: the named request is handled, then its answer breaks off; only once.
#include "running_server.hpp"

#include <gtest/gtest.h>

namespace kest::devserver::testing {
namespace {

const std::string form = "application/x-www-form-urlencoded";

TEST(DevServerLostAnswer, TheNextAnswerToTheNamedPathBreaksOffAfterItWasHandledAndOnlyThatOne) {
    RunningServer server;
    auto client = server.client();
    ASSERT_TRUE(client.Post("/demo/lose-answer", "path=api/app/v1/fbLogin", form));
    auto lost = client.Post("/api/app/v1/fbLogin", "fb_id=7&os_id=test&name=a&email=&photo=", form);
    EXPECT_FALSE(lost) << "the answer arrived whole";
    // Handled all the same: the member it signed in is known, and the next answer is whole.
    auto next = client.Post("/api/app/v1/fbLogin", "fb_id=7&os_id=test&name=a&email=&photo=", form);
    ASSERT_TRUE(next);
    EXPECT_EQ(jsonBody(next)["retCode"], 0);

    auto refused = client.Post("/demo/lose-answer", "path=/etc/passwd", form);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
}

}  // namespace
}  // namespace kest::devserver::testing
