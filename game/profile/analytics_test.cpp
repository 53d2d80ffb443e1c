/*
 * Calls each analytics operation in turn and compares the complete log of the recording service
 * with a hand-written list. Because whole vectors are compared, a missing, extra or reordered
 * event fails the test, and so does a parameter with another name, position or integer width.
 */
#include "game/profile/analytics.h"

#include <gtest/gtest.h>

#include "game/profile/profile_test_support.h"

namespace kv {
namespace {

using P = AnalyticsParam;
using testing::ProfileTest;
namespace n = analytics_names;

class AnalyticsTest : public ProfileTest {};

TEST_F(AnalyticsTest, EachOperationSendsOneEventWithItsParametersInOrder) {
  Analytics::eventLevelStart();
  Analytics::eventLevelEnd("time out", 2, 3, 12.9f, 7);
  // A negative time has to be cut toward zero, giving -2; rounding down would give -3.
  Analytics::eventLevelEnd("Resign", 0, 0, -2.7f, 1);
  Analytics::eventLevelUp(8);
  Analytics::eventEcommerce("marble_2", 500, 1200, 4);
  Analytics::eventAds("Waiting Time", "Skipped", 3);
  Analytics::triggerEvent("Tutorial_started");
  // The per-instance form needs an object and must log the same kind of event as the static call
  // above.
  Analytics().triggerEventFromEditor("Tutorial_completed");
  Analytics::eventSignUp();
  Analytics::eventLogin();
  // Level-up is the one entry whose level is a 32-bit parameter.
  std::vector<AnalyticsEvent> expected = {
      {n::kLevelStart, {}},
      {n::kLevelEnd,
       {P::ofText("Way_to_end", "time out"), P::ofInt64(n::kParamLevel, 7), P::ofInt64("Stars", 2),
        P::ofInt64("Deads", 3), P::ofInt64("TimeLeft", 12)}},
      {n::kLevelEnd,
       {P::ofText("Way_to_end", "Resign"), P::ofInt64(n::kParamLevel, 1), P::ofInt64("Stars", 0),
        P::ofInt64("Deads", 0), P::ofInt64("TimeLeft", -2)}},
      {n::kLevelUp, {P::ofInt32(n::kParamLevel, 8)}},
      {n::kSpendVirtualCurrency,
       {P::ofText("Shop_product", "marble_2"), P::ofInt64("Price", 500), P::ofInt64("Previous_wallet_status", 1200),
        P::ofInt64(n::kParamLevel, 4)}},
      {"AdsVideo", {P::ofText("Type", "Waiting Time"), P::ofText("Status", "Skipped"), P::ofInt64(n::kParamLevel, 3)}},
      {"Tutorial_started", {}},
      {"Tutorial_completed", {}},
      {n::kSignUp, {}},
      {n::kLogin, {}},
  };
  EXPECT_EQ(analytics_->events, expected);
}

}  // namespace
}  // namespace kv
