// A menu widget that shows part of the saved profile (a statistic, a shop entry, a skill
// row, a reward entry) and redraws itself from a fresh load when the menu refreshes.
#pragma once

namespace kv {

class MenuRefreshable {
 public:
  virtual ~MenuRefreshable() = default;
  virtual void refreshData() = 0;
};

}  // namespace kv
