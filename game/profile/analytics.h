// The game's analytics events: each operation builds one event with a fixed name and
// fixed parameters and hands it to the analytics service. Nothing is queued, retried
// or stored here, and nothing fails towards the caller.
#pragma once
#include <string>

namespace kv {

class Analytics {
 public:
  static void eventLevelStart();
  // wayToEnd: "success", "time out", "deads" or "Resign"; timeLeft is truncated.
  static void eventLevelEnd(const std::string& wayToEnd, int stars, int deads, float timeLeft, int level);
  static void eventLevelUp(int level);
  // product: the shop entry's group and id joined by "_".
  static void eventEcommerce(const std::string& product, int price, int previousWalletStatus, int level);
  // type: "Waiting Time" or "Random reward"; status: "Completed", "Skipped", "Failed", "Cancelled".
  static void eventAds(const std::string& type, const std::string& status, int level);
  static void triggerEvent(const std::string& eventName);
  static void eventSignUp();
  static void eventLogin();
  // The per-instance form, for binding to controls.
  void triggerEventFromEditor(const std::string& eventName) { triggerEvent(eventName); }
};

}  // namespace kv
