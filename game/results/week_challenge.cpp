/*
 * Paints the saved week onto the menu's widgets. Both panels load the profile afresh, stop before
 * touching a widget if it holds no week, and then read days, stars and rewards from their own
 * loaded copy. Null widgets are skipped, so a scene may wire up only some of them.
 */
#include "game/results/week_challenge.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/ui/icon.h"
#include "game/profile/save_load_manager.h"

namespace kv {

namespace {
// Earned stars are tinted white; the rest keep the dim tint the scene gives them.
const Color kGrey{0.5f, 0.5f, 0.5f, 1};
}  // namespace

std::vector<std::string> WeekChallenge::defaultTypeNames() {
  return {"1-gem",           "1-coin",          "1-time",          "2-crystalBlue",
          "2-crystalGreen",  "3-crystalPurple", "4-crystalYellow", "5-gemHunter"};
}

std::vector<std::string> WeekChallenge::GetChallengeTypeNames() const {
  std::vector<std::string> out;
  out.reserve(challengeTypes.size());
  for (auto& t : challengeTypes) out.push_back(t.type);
  return out;
}

void WeekChallenge::activateStar(UiImage* star) {
  if (star) star->color = Color{1, 1, 1, 1};
}

void WeekChallenge::refreshChallengePanel() {
  playerData = SaveLoadManager::LoadPrefs();
  if (!playerData || !playerData->weekChallenge) return;
  // A reference into playerData, so the profile must not be reloaded while this redraw is still
  // using it.
  const ChallengeObject& W = *playerData->weekChallenge;
  int wd = dayOfWeek(clock().localDate());  // 0 = Sunday
  // Sunday moves from 0 to 7 so that column i stands for day i + 1: Wednesday is 3 and matches
  // index 2, Sunday matches index 6.
  int t = wd == 0 ? 7 : wd;  // Monday 1 ... Sunday 7

  for (size_t i = 0; i < dayChallenges.size() && i < 7; ++i) {
    DayChallenge* col = dayChallenges[i];
    if (!col) continue;
    const auto& D = W.Week()[i];
    bool today = int(i) + 1 == t;
    if (col->bgPanel) {
      // Drawn from the day alone, so a week that replaced an ended one (after its reward
      // was taken) loses the old week's grey; within one week days only move toward
      // gone or completed, so a grey column stays grey.
      col->bgPanel->sprite = today ? currentDayPanel : normalPanel;
      // Grey wins over the highlight: once today is completed its column turns grey but keeps the
      // current-day sprite.
      col->bgPanel->color = (D.Gone() || D.Completed()) ? kGrey : today ? currentDayColor : normalColor;
    }
    if (col->completed) {
      col->completed->sprite = D.Completed() ? completedPanel : nonCompletedPanel;
      // The mark stays hidden for a day still open; a day gone without being completed shows the
      // nonCompletedPanel sprite.
      col->completed->gameObject().setActive(D.Gone() || D.Completed());
    }
    for (size_t j = 0; j < col->challenges.size() && j < 3; ++j) {
      Challenge* line = col->challenges[j];
      if (!line) continue;
      const auto& c = D.Challenges()[j];
      const ChallengeType* kind = nullptr;
      // The first entry with exactly this name wins. With no match, kind stays null and the icon
      // is emptied and made fully transparent.
      for (auto& ct : challengeTypes)
        if (ct.type == c.Type()) {
          kind = &ct;
          break;
        }
      if (line->icon) {
        // The icon is held by its base type, and the two widget classes keep the name in different
        // members, so each is tried; the tint belongs to the base.
        if (auto* glyph = dynamic_cast<UiIcon*>(line->icon)) glyph->icon = kind ? kind->icon : "";
        if (auto* image = dynamic_cast<UiImage*>(line->icon)) image->sprite = kind ? kind->icon : "";
        line->icon->color = kind ? kind->color : Color{1, 1, 1, 0};
      }
      if (line->text) line->text->text = std::to_string(c.CurrentValue()) + "/" + std::to_string(c.GoalValue());
    }
  }

  // Must run before the loop below whitens any star, or white would be stored as the unlit tint.
  // Later redraws find equal sizes and keep the first capture; null stars get a filler so the
  // indices stay aligned.
  if (starsUnlit.size() != stars.size()) {
    starsUnlit.clear();
    for (UiImage* s : stars) starsUnlit.push_back(s ? s->color : Color{1, 1, 1, 1});
  }
  // With 2 stars earned, indices 0 and 1 turn white and index 2 gets its stored tint back.
  for (size_t s = 0; s < stars.size() && s < 3; ++s) {
    if (int(s) < W.Stars()) activateStar(stars[s]);
    else if (stars[s]) stars[s]->color = starsUnlit[s];
  }

  auto num = [](UiText* t, int v) {
    if (t) t->text = std::to_string(v);
  };
  num(exp1, W.getRewardExp(1));
  num(exp2, W.getRewardExp(2));
  num(exp3, W.getRewardExp(3));
  num(coin1, W.getRewardCoins(1));
  num(coin2, W.getRewardCoins(2));
  num(coin3, W.getRewardCoins(3));
}

void ChallengeRewardPanel::onEnable() {
  playerData = SaveLoadManager::LoadPrefs();
  if (!playerData || !playerData->weekChallenge) return;
  const ChallengeObject& W = *playerData->weekChallenge;
  int S = W.Stars();
  // The third star doubles the two-star reward: 0, 1, 2 and 3 stars pay 0, 1, 2 and 4 times the
  // base, so a base of 50 shows 200 at three stars. The products below are widened to 64 bits
  // before multiplying.
  int m = S == 3 ? 4 : S;
  if (expReward) expReward->text = std::to_string(int64_t(W.RewardExperience()) * m);
  if (coinReward) coinReward->text = std::to_string(int64_t(W.RewardCoins()) * m);
  for (size_t s = 0; s < stars.size() && s < 3; ++s)
    if (int(s) < S) WeekChallenge::activateStar(stars[s]);
}

}  // namespace kv
