/*
 * Takes a logging push backend through start, handler, end of set-up and display mode in that
 * order, then checks that each call left its line in the captured log and that the handler is
 * kept.
 */
#include <gtest/gtest.h>

#include "backends/push/logging_push.hpp"
#include "support/log_capture.hpp"

TEST(LoggingPush, LogsTheSetUpAndKeepsTheHandler) {
    kest::testing::LogCapture log;
    kest::backends::LoggingPush push;
    push.startInit("push-1");
    push.handleNotificationOpened([](const std::string&) {});
    push.endInit();
    push.setInFocusDisplaying(kest::platform::InFocusDisplay::Notification);
    EXPECT_TRUE(log.hasPrefix("push: start with app id push-1"));
    EXPECT_TRUE(log.has("push: handler for opened notifications registered"));
    EXPECT_TRUE(log.has("push: set-up finished"));
    EXPECT_TRUE(log.has("push: in-focus display notification"));
    EXPECT_TRUE(push.hasOpenedHandler());
}
