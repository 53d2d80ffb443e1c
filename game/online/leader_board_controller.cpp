/*
 * Fills the panel through chained requests to the game service: a page of scores, then the users
 * behind it, then one row for each score. onEnable asks for the top of the board, and that answer
 * decides whether a second page around the player follows. Each callback holds a weak pointer to
 * showing_ and checks it before using the panel, so an answer that outlives its showing is
 * dropped. watchReplay relies on the same token, and fetching_ admits one download at a time.
 */
#include "game/online/leader_board_controller.h"

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "game/online/leader_board_player.h"
#include "game/online/play_games_controller.h"
#include "game/replay/replay.h"
#include "game/replay/replay_watch.h"
#include "game/shell/localization_manager.h"

namespace kv {

void LeaderBoardController::onEnable() {
  // Replacing the token expires the weak pointers held by requests of the previous showing.
  showing_ = std::make_shared<int>(0);
  // A dropped replay answer returns before it clears this flag, so it is cleared here; otherwise
  // "Watch" would stay refused after the panel is shown again.
  fetching_ = false;
  if (watchNotice) watchNotice->gameObject().setActive(false);
  // 1.
  for (Transform* child : std::vector<Transform*>(rowParent().transform().children()))
    if (child->gameObject().name != "PanelConnect") world().destroy(&child->gameObject());
  if (emptyNotice) emptyNotice->setActive(false);
  // 2.
  if (prefs().getInt("sync", 0) != 1) {
    if (panelConnect) panelConnect->setActive(true);
    return;
  }
  // 3.
  if (panelConnect) panelConnect->setActive(false);
  auto* s = gameService(world());
  if (!s) return;
  std::weak_ptr<int> alive = showing_;
  s->loadScores(PlayGamesController::LEADERBOARD_XP, GsLeaderboardStart::Top, 3, GsCollection::Public,
                GsTimeSpan::AllTime, [this, alive](GsScorePage page) {
                  if (alive.expired() || !page.valid) return;
                  // An empty board says so rather than showing nothing.
                  if (emptyNotice) emptyNotice->setActive(page.scores.empty());
                  // 0 stands for a player without a score on this board.
                  playerRank = page.playerScore ? int(page.playerScore->rank) : 0;
                  LoadUsersAndDisplay(page);
                  // Ranks 1 to 3 are already in the first page and 0 has no place to centre on, so
                  // both stop here. Rank 4 is the first to ask for the second page.
                  if (playerRank < 4) return;
                  auto* svc = gameService(world());
                  if (!svc) return;
                  svc->loadScores(PlayGamesController::LEADERBOARD_XP, GsLeaderboardStart::PlayerCentered, 5,
                                  GsCollection::Public, GsTimeSpan::AllTime, [this, alive](GsScorePage around) {
                                    if (alive.expired() || !around.valid) return;
                                    if (separator) instantiate(world(), separator, &rowParent().transform());
                                    LoadUsersAndDisplay(around);
                                  });
                });
}

void LeaderBoardController::LoadUsersAndDisplay(const GsScorePage& lb) {
  auto* s = gameService(world());
  if (!s) return;
  std::vector<std::string> ids;
  for (auto& sc : lb.scores) ids.push_back(sc.userId);
  std::weak_ptr<int> alive = showing_;
  // The page is captured by copy, because the reference passed in need not last until the users
  // arrive.
  s->loadUsers(ids, [this, alive, lb](std::vector<GsUserProfile> users) {
    if (alive.expired()) return;
    // Empty when the page carries no score of the player, and then no row is tinted.
    const std::string me = lb.playerScore ? lb.playerScore->userId : std::string();
    for (auto& sc : lb.scores) {
      const GsUserProfile* profile = nullptr;
      // Users are matched by id, so their order and any gaps in the answer do not matter. A score
      // whose user is absent still gets a row, named "**unk_" and the id.
      for (auto& u : users)
        if (u.id == sc.userId) profile = &u;
      GameObject* row = leaderBoardPlayerTemplate
                            ? instantiate(world(), leaderBoardPlayerTemplate, &rowParent().transform())
                            : nullptr;
      if (!row) continue;
      row->name = "Row" + std::to_string(sc.rank);  // one name a row: a path finds it
      if (auto* p = row->getComponent<LeaderBoardPlayer>()) {
        p->updateData(std::to_string(sc.rank), profile ? profile->name : "**unk_" + sc.userId, sc.formatted);
        p->userId = sc.userId;
      }
      if (profile && !me.empty() && profile->id == me)
        if (auto* bg = row->getComponent<UiImage>()) bg->color = userColor;
    }
    logInfo("Leaderboard loading: " + lb.title + " count = " + std::to_string(lb.scores.size()));
  });
}

// A key without a text is shown as it is, so the notice is never blank for a known key. Without a
// notice object nothing happens.
void LeaderBoardController::say(const std::string& key) {
  if (!watchNotice) return;
  const std::string text = localized(key);
  watchNotice->text = text.empty() ? key : text;
  watchNotice->gameObject().setActive(true);
}

void LeaderBoardController::watchReplay(const std::string& userId) {
  auto* s = gameService(world());
  // Tested before fetching_ is set, so a request that cannot start does not block the next one.
  if (!s || userId.empty()) return say("replay_fetch_failed");
  // A second press is ignored and leaves the first one's notice standing.
  if (fetching_) return;
  fetching_ = true;
  say("replay_fetching");
  std::weak_ptr<int> alive = showing_;
  s->loadReplay(PlayGamesController::LEADERBOARD_XP, userId,
                [this, alive, userId](GsStatus status, std::optional<std::string> bytes) {
                  if (alive.expired()) return;
                  // Cleared before the result is examined, so every outcome below allows another
                  // "Watch".
                  fetching_ = false;
                  if (status != GsStatus::Success) return say("replay_fetch_failed");
                  // Success without bytes means that no replay is kept, which is a different
                  // notice from a failed fetch.
                  if (!bytes) return say("replay_none");
                  // The bytes are another machine's word: the decoder checks them whole.
                  std::string err;
                  auto replay = decodeReplay(*bytes, &err);
                  ReplayWatch* watch = ReplayWatch::of(world());
                  if (!watch) err = "no watch mode here";
                  // The order matters: the replay and the watch mode are both tested before
                  // start() uses them. All three failures end in the same notice, and the reason
                  // goes to the log.
                  if (!replay || !watch || !watch->start(world(), std::move(*replay), err)) {
                    logWarn("leaderboard: the replay of " + userId + " cannot be watched: " + err);
                    return say("replay_unplayable");
                  }
                  if (watchNotice) watchNotice->gameObject().setActive(false);
                });
}

}  // namespace kv
