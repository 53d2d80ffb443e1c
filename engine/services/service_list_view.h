// The network game service's own views (achievements, a leaderboard): a titled list of
// rows drawn over the game with a close button; Escape closes it too. The rows are
// filled by the service from its answers.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace kv {

class Button;

struct ServiceListRow {
  std::string left;   // e.g. "1. Ann"
  std::string right;  // e.g. "1200"
  bool highlight = false;  // the player's own row
};

class ServiceListView final : public Component {
  KV_COMPONENT(ServiceListView)
 public:
  // nullptr when the world has no UI. `empty` is shown when there are no rows.
  static ServiceListView* open(World& world, const std::string& title, const std::vector<ServiceListRow>& rows,
                               const std::string& empty, const std::string& close);
  void onFrame() override;
  void close();
  const std::vector<ServiceListRow>& rows() const { return rows_; }
  Button* closeButton() const { return close_; }

 private:
  std::vector<ServiceListRow> rows_;
  Button* close_ = nullptr;
};

}  // namespace kv
