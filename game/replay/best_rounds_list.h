// The profile panel's list of best rounds: the best kept replay of each level (level,
// score, the round's length and its date), each with a "Watch" button. Rebuilt from
// replays/ each time it is shown, so a round just won is there at once.
#pragma once
#include <string>

#include "engine/content/registry.h"
#include "engine/core/object.h"
#include "game/replay/replay_store.h"

namespace kv {

class UiText;
class ReplayWatchButton;

// One row, filled by BestRoundsList.
class BestRoundRow final : public Component {
  KV_COMPONENT(BestRoundRow)
 public:
  UiText* level = nullptr;
  UiText* score = nullptr;
  UiText* time = nullptr;
  UiText* date = nullptr;
  ReplayWatchButton* watch = nullptr;

  void fill(const ReplayEntry& e);
  // "1:05": a round's length in whole seconds.
  static std::string lengthText(double seconds);
  // "2027-01-04": the day a round was recorded (UTC).
  static std::string dateText(int64_t utcTicks);
};

class BestRoundsList final : public Component {
  KV_COMPONENT(BestRoundsList)
 public:
  TemplateRef rowTemplate;             // a row carrying BestRoundRow
  GameObject* content = nullptr;       // the rows go under it; this object when unset
  GameObject* emptyNotice = nullptr;   // shown while no round is kept

  void onEnable() override;
  int rowCount() const { return rows_; }

 private:
  int rows_ = 0;
};

}  // namespace kv
