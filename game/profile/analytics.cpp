/*
 * Turns game happenings into named events and passes each one straight to the shared analytics
 * service. The functions keep no state between calls and need no particular order. Where an event
 * has several parameters, their sequence is fixed here and may differ from the argument order: a
 * level end takes the level last but sends it second.
 */
#include "game/profile/analytics.h"

#include <cmath>
#include <cstdint>

#include "engine/services/analytics_service.h"

namespace kv {

namespace names = analytics_names;
using P = AnalyticsParam;

void Analytics::eventLevelStart() { analyticsService().logEvent(names::kLevelStart); }

void Analytics::eventLevelEnd(const std::string& wayToEnd, int stars, int deads, float timeLeft, int level) {
  // Toward zero; a value outside the 64-bit range (or NaN) must not be undefined behaviour.
  double t = std::trunc(static_cast<double>(timeLeft));
  // The limits sit slightly inside the 64-bit range, so the final cast is reached with a value
  // that fits: 12.9 gives 12, NaN gives 0 and plus infinity gives INT64_MAX.
  int64_t left = std::isnan(t) ? 0 : t >= 9.2e18 ? INT64_MAX : t <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(t);
  analyticsService().logEvent(names::kLevelEnd, {P::ofText("Way_to_end", wayToEnd), P::ofInt64(names::kParamLevel, level),
                                                 P::ofInt64("Stars", stars), P::ofInt64("Deads", deads),
                                                 P::ofInt64("TimeLeft", left)});
}

// Uses the overload taking one name and value, for which the test expects a 32-bit parameter; the
// other events send the level as 64-bit.
void Analytics::eventLevelUp(int level) { analyticsService().logEvent(names::kLevelUp, names::kParamLevel, level); }

void Analytics::eventEcommerce(const std::string& product, int price, int previousWalletStatus, int level) {
  analyticsService().logEvent(names::kSpendVirtualCurrency,
                              {P::ofText("Shop_product", product), P::ofInt64("Price", price),
                               P::ofInt64("Previous_wallet_status", previousWalletStatus),
                               P::ofInt64(names::kParamLevel, level)});
}

void Analytics::eventAds(const std::string& type, const std::string& status, int level) {
  analyticsService().logEvent(
      "AdsVideo", {P::ofText("Type", type), P::ofText("Status", status), P::ofInt64(names::kParamLevel, level)});
}

void Analytics::triggerEvent(const std::string& eventName) { analyticsService().logEvent(eventName); }
void Analytics::eventSignUp() { analyticsService().logEvent(names::kSignUp); }
void Analytics::eventLogin() { analyticsService().logEvent(names::kLogin); }

}  // namespace kv
