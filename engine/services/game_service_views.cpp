/*
 * Builds two overlays in code, the read-only list view (achievements or a leaderboard) and the
 * account chooser, each as a fresh object tree under a veil of its own. A list view is put up with
 * a loading status before its data is asked for, and the answer then fills the rows; a generation
 * counter tells an answer for the present view from one for a view gone since. The chooser
 * rebuilds its whole tree whenever it changes page, so what must outlast a page lives in its
 * members and not in the widgets. Both get their world from pollInput() and drop their widget
 * pointers when the overlay is destroyed, and those null pointers are what the other methods test
 * before acting.
 */
#include "engine/services/game_service_views.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/log.h"
#include "engine/input/register.h"
#include "engine/services/game_service_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/icon.h"
#include "engine/ui/panel_builder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text_field.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace kv {
namespace {

constexpr int kSortingOrder = 1100;  // above the game's panels and its adverts
// The distance from one row's top to the next, gap included: setRows() draws a row 10 units lower
// than this, so 86 high.
constexpr float kRowHeight = 96;
constexpr int kLeaderboardRows = 10;

const Color kVeil{0.01f, 0.02f, 0.06f, 0.88f};
const Color kPanel{0.10f, 0.13f, 0.24f, 1};
const Color kRow{0.16f, 0.20f, 0.34f, 1};
const Color kRowMine{0.26f, 0.42f, 0.78f, 1};
const Color kAccent{1, 0.8f, 0.25f, 1};
const Color kSoft{0.78f, 0.83f, 0.95f, 1};

using panel::child;
using panel::image;
using panel::label;
using panel::place;
using panel::stretch;

// A canvas of its own over everything, with a veil that takes every press meant for the
// game below.
GameObject* overlayRoot(World& w, const char* name) { return panel::overlayRoot(w, name, kSortingOrder, kVeil); }

// `pos` is counted from `anchor`, a corner or edge point of the parent with y going up: anchor {1,
// 1} with pos {-90, -90} lies inward from the top right corner.
Button* button(World& w, GameObject* parent, const char* name, const std::string& text, Vec2 size, Vec2 pos,
               Vec2 anchor, Color bg, Color fg) {
  GameObject* b = child(w, name, parent);
  place(b, size, pos, anchor);
  image(b, bg, "rounded", true);
  auto* btn = b->addComponent<Button>();
  GameObject* t = child(w, "Label", b);
  stretch(t, {18, 8});
  label(t, text, 44, true, TextAnchor::MiddleCenter, fg);
  return btn;
}

// Latin letters of the three languages: lower to upper case.
char32_t upper(char32_t c) {
  // In ASCII, as in the Latin-1 range below, the capital lies 32 code points lower.
  if (c >= 'a' && c <= 'z') return c - 32;
  // 0xF7 is the division sign in the middle of the letters and has no capital. 0xFF stays out of
  // the range because its capital is 0x178, not 32 lower.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  // The four code points left out have no capital next to them; the pair rule would turn 0x131,
  // the dotless i, into the dotted capital 0x130.
  if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Pairs: upper even and lower odd, except 0x139..0x148 and 0x179..0x17E (upper odd).
    bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // Examples: 0x105 is odd in an ordinary pair and gives 0x104; 0x142 lies in 0x139..0x148,
    // where the even one is lower case, and gives 0x141. A capital fails the test and falls
    // through unchanged.
    if (oddUpper ? (c % 2 == 0) : (c % 2 == 1)) return c - 1;
  }
  return c;
}

}  // namespace

// The address is hashed with 32-bit FNV-1a and the hash picks a hue, so an account has the same
// colour on every run without storing it.
Color avatarColor(const std::string& email) {
  uint32_t h = 2166136261u;
  // ASCII capitals are folded to lower case first, so an address typed in another letter case
  // keeps its colour, just as the store counts it as the same address. The multiplication wraps at
  // 32 bits by design.
  for (unsigned char c : email) h = (h ^ (c >= 'A' && c <= 'Z' ? c + 32 : c)) * 16777619u;
  // A hue from the hash, at a saturation and value that keep white letters readable.
  float hue = float(h % 360) / 60.f, s = 0.6f, v = 0.78f;
  // HSV to RGB: the whole part of hue (0..5) picks a sixth of the colour circle and f is the way
  // through it. A hash remainder of 90 gives hue 1.5, so i = 1, f = 0.5, q = 0.78 * (1 - 0.3) =
  // 0.546 and p = 0.312: the green {0.546, 0.78, 0.312}.
  int i = static_cast<int>(hue) % 6;
  float f = hue - std::floor(hue), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p, 1};
    case 1: return {q, v, p, 1};
    case 2: return {p, v, t, 1};
    case 3: return {p, q, v, 1};
    case 4: return {t, p, v, 1};
    default: return {v, p, q, 1};
  }
}

// Takes the first character that is not a space, a tab or U+FFFD, the mark for undecodable text.
// It works on code points, not bytes, so an accented first letter stays whole; a name with nothing
// usable gives "?".
std::string avatarInitial(const std::string& name) {
  for (char32_t c : decodeUtf8(name))
    if (c != ' ' && c != '\t' && c != 0xFFFD) return utf8Of(upper(c));
  return "?";
}

// ---- GameServiceViews

GameServiceViews::GameServiceViews(GameService& service) : service_(service) {}
GameServiceViews::~GameServiceViews() = default;

// Replaces both name tables completely. The order of the achievements is kept in a list of its
// own, since the map sorts by id. A view already open keeps the rows it has; the new names show
// the next time one is built.
void GameServiceViews::setDisplayNames(GsDisplayNames names) {
  leaderboardNames_.clear();
  achievementNames_.clear();
  for (auto& [id, title] : names.leaderboards) leaderboardNames_[id] = title;
  for (auto& [id, title] : names.achievements) achievementNames_[id] = title;
  achievementOrder_.clear();
  for (auto& [id, title] : names.achievements) achievementOrder_.push_back(id);
}

// An id without a title, or with an empty one, is shown as the id itself, so a row never lacks its
// text for want of a name.
std::string GameServiceViews::achievementTitle(const std::string& id) const {
  auto it = achievementNames_.find(id);
  return it != achievementNames_.end() && !it->second.empty() ? it->second : id;
}

std::string GameServiceViews::leaderboardTitle(const std::string& id) const {
  auto it = leaderboardNames_.find(id);
  return it != leaderboardNames_.end() && !it->second.empty() ? it->second : id;
}

// Makes the frame both views share, with an empty status line and an empty list for setStatus()
// and setRows() to fill. world_ must be set: the show methods test it before they call this.
GameObject* GameServiceViews::build(const std::string& title, const std::string& icon) {
  // Only one view exists at a time. The old one has to go before overlay_, list_ and status_ are
  // overwritten below, as close() finds it through overlay_.
  close();
  World& w = *world_;
  GameObject* root = overlayRoot(w, "GameServiceView");
  GameObject* panel = child(w, "Panel", root);
  place(panel, {1320, 960});
  image(panel, kPanel, "rounded", true);

  GameObject* ic = child(w, "Icon", panel);
  place(ic, {96, 96}, {110, -90}, {0, 1});
  auto* uic = ic->addComponent<UiIcon>();
  uic->icon = icon;
  uic->color = kAccent;
  GameObject* t = child(w, "Title", panel);
  place(t, {900, 100}, {640, -90}, {0, 1});
  label(t, title, 70, true, TextAnchor::MiddleLeft);
  Button* closeBtn = button(w, panel, "Close", iconText("close"), {110, 110}, {-90, -90}, {1, 1}, {1, 1, 1, 0.12f},
                            {1, 1, 1, 1});
  closeBtn->onClick.addListener([this] { close(); });
  closeBtn->defaultFocus = true;

  GameObject* st = child(w, "Status", panel);
  place(st, {1160, 60}, {0, -190}, {0.5f, 1});
  status_ = label(st, "", 40, false, TextAnchor::MiddleCenter, kSoft);

  GameObject* view = child(w, "List", panel);
  auto* vrt = view->addComponent<RectTransform>();
  vrt->anchorMin = {0, 0};
  vrt->anchorMax = {1, 1};
  // Stretched over the 1320 x 960 panel, less these amounts: the list is 1200 wide and 660 high.
  // Ten leaderboard rows need 960, so the content below scrolls.
  vrt->sizeDelta = {-120, -300};
  vrt->initialAnchoredPosition = {0, -110};
  vrt->hasInitialPosition = true;
  GameObject* content = child(w, "Content", view);
  auto* crt = content->addComponent<RectTransform>();
  // The content hangs from the top edge of the list and is as wide as it. Its height starts at 0
  // and is set by setRows(), so it grows downwards.
  crt->anchorMin = {0, 1};
  crt->anchorMax = {1, 1};
  crt->pivot = {0.5f, 1};
  crt->sizeDelta = {0, 0};
  crt->hasInitialPosition = true;  // at its anchors, whatever the parent's pivot
  auto* scroll = view->addComponent<ScrollRect>();
  scroll->content = crt;
  list_ = content;

  overlay_ = root;
  rows_.clear();
  w.finishBuilding(*root);
  if (auto* ui = w.service<UiSystem>()) ui->setFocus(nullptr);
  return root;
}

void GameServiceViews::setStatus(const std::string& s) {
  if (status_) status_->text = s;
}

std::string GameServiceViews::statusText() const { return status_ ? status_->text : std::string(); }

std::vector<std::string> GameServiceViews::rowTexts() const { return rows_; }

// Replaces all rows and records their texts for rowTexts(). Does nothing when no view is up.
void GameServiceViews::setRows(const std::vector<Row>& rows) {
  if (!list_ || !world_) return;
  World& w = *world_;
  // A copy of the child list, so that the loop does not walk the parent's own list while its
  // children are being destroyed.
  const std::vector<Transform*> old = list_->transform().children();
  for (auto* c : old) w.destroy(&c->gameObject());
  rows_.clear();
  auto* crt = list_->getComponent<RectTransform>();
  // The scrollable height follows the row count: 12 rows make 12 * 96 = 1152.
  crt->sizeDelta = {0, kRowHeight * float(rows.size())};
  float y = 0;
  for (const Row& r : rows) {
    GameObject* row = child(w, "Row", list_);
    auto* rt = row->addComponent<RectTransform>();
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 1};
    rt->sizeDelta = {0, kRowHeight - 10};
    rt->initialAnchoredPosition = {0, -y};
    rt->hasInitialPosition = true;
    y += kRowHeight;
    image(row, r.highlight ? kRowMine : kRow, "rounded", true);
    // Puts one text in a column given by x0..x1 as fractions of the row's width, 24 units narrower
    // than the column so that neighbours do not touch.
    auto add = [&](const char* name, const std::string& s, float x0, float x1, TextAnchor a, Color c, bool bold) {
      GameObject* o = child(w, name, row);
      auto* t = o->addComponent<RectTransform>();
      t->anchorMin = {x0, 0};
      t->anchorMax = {x1, 1};
      t->sizeDelta = {-24, -16};
      t->hasInitialPosition = true;
      label(o, s, 44, bold, a, c);
    };
    Color text = r.dim ? Color{0.62f, 0.66f, 0.78f, 1} : Color{1, 1, 1, 1};
    // A Row's badge colour is fully transparent by default, which means no badge. With one, the
    // left column holds the circle and its "Left" text stays empty.
    if (r.badge.a > 0) {
      GameObject* b = child(w, "Badge", row);
      place(b, {70, 70}, {56, 0}, {0, 0.5f});
      image(b, r.badge, "circle");
      GameObject* bt = child(w, "Icon", b);
      stretch(bt, {10, 10});
      label(bt, r.badgeText, 40, true, TextAnchor::MiddleCenter, {1, 1, 1, 1});
      add("Left", "", 0, 0.1f, TextAnchor::MiddleCenter, text, true);
    } else {
      add("Left", r.left, 0, 0.12f, TextAnchor::MiddleCenter, r.highlight ? kAccent : text, true);
    }
    add("Middle", r.middle, r.badge.a > 0 ? 0.1f : 0.12f, 0.72f, TextAnchor::MiddleLeft, text, r.highlight);
    add("Right", r.right, 0.72f, 1, TextAnchor::MiddleRight, r.highlight ? kAccent : kSoft, true);
    w.finishBuilding(*row);
    // A row with a badge has no left text, so its icon text stands in. A leaderboard line reads
    // like "3 | Name | 12,345".
    std::string line = r.left.empty() ? r.badgeText : r.left;
    rows_.push_back(line + " | " + r.middle + " | " + r.right);
  }
}

// Two requests in a chain: the scores first, then the profiles of the users in them, because a
// score carries only a user id. The rows appear once both answers are in.
void GameServiceViews::showLeaderboard(const std::string& leaderboardId) {
  if (!world_) {
    logWarn("game service: no world to show the leaderboard in");
    return;
  }
  build(leaderboardTitle(leaderboardId), "leaderboard");
  setStatus(texts_.loading);
  // Taken after build(), whose close() moves the counter too. Taken earlier, the number would be
  // out of date at once and the answer would be dropped.
  const uint64_t gen = ++generation_;
  service_.loadScores(
      leaderboardId, GsLeaderboardStart::Top, kLeaderboardRows, GsCollection::Public, GsTimeSpan::AllTime,
      [this, gen](GsScorePage page) {
        // The view may have been closed, or replaced by another, while the request ran; its answer
        // must not fill the new view.
        if (gen != generation_ || !overlay_) return;
        if (!page.valid) {
          setStatus(texts_.failed);
          return;
        }
        // The player may rank below the rows of the page. Their id is then added to the request,
        // so that their name can be found for the extra row.
        std::vector<std::string> ids;
        for (auto& s : page.scores) ids.push_back(s.userId);
        bool playerShown = false;
        if (page.playerScore)
          for (auto& s : page.scores) playerShown |= s.userId == page.playerScore->userId;
        if (page.playerScore && !playerShown) ids.push_back(page.playerScore->userId);
        // The page is captured by value because this second callback may run after the first one
        // has returned and its argument is gone.
        service_.loadUsers(ids, [this, gen, page, playerShown](std::vector<GsUserProfile> users) {
          // Tested again, as the view can also have closed between the two answers.
          if (gen != generation_ || !overlay_) return;
          auto nameOf = [&](const std::string& id) {
            for (auto& u : users)
              if (u.id == id) return u.name;
            // A user the service sent no profile for still gets a row, named "?".
            return std::string("?");
          };
          std::vector<Row> rows;
          auto rowOf = [&](const GsScore& s) {
            Row r;
            r.left = std::to_string(s.rank);
            bool mine = page.playerScore && page.playerScore->userId == s.userId;
            r.middle = nameOf(s.userId) + (mine ? "  (" + texts_.you + ")" : "");
            r.right = s.formatted;
            r.highlight = mine;
            return r;
          };
          for (auto& s : page.scores) rows.push_back(rowOf(s));
          // A player outside the page is set off by a dim "..." row: at rank 57 the list is ten
          // rows, the gap, then row 57, twelve in all.
          if (page.playerScore && !playerShown) {
            Row gap;
            gap.left = "...";
            gap.dim = true;
            rows.push_back(gap);
            rows.push_back(rowOf(*page.playerScore));
          }
          setStatus(rows.empty() ? texts_.empty : "");
          setRows(rows);
        });
      });
}

// Merges the game's own list of achievements with what the service reports. One the service knows
// nothing of is shown locked, not left out.
void GameServiceViews::showAchievements() {
  if (!world_) {
    logWarn("game service: no world to show the achievements in");
    return;
  }
  build(texts_.achievements, "emoji_events");
  setStatus(texts_.loading);
  const uint64_t gen = ++generation_;
  service_.loadAchievements([this, gen](GsStatus status, std::vector<GsAchievement> list) {
    if (gen != generation_ || !overlay_) return;
    if (status != GsStatus::Success) {
      setStatus(texts_.failed);
      return;
    }
    // The game's known achievements in its order, then any others the service holds.
    std::vector<GsAchievement> shown;
    // Ids already placed by the game's order, so the second loop adds only the service's others
    // and shows no achievement twice.
    std::set<std::string> seen;
    for (auto& id : achievementOrder_) {
      GsAchievement a;
      a.id = id;
      for (auto& s : list)
        if (s.id == id) a = s;
      shown.push_back(a);
      seen.insert(id);
    }
    for (auto& s : list)
      if (!seen.count(s.id)) shown.push_back(s);
    std::vector<Row> rows;
    int unlocked = 0;
    for (auto& a : shown) {
      Row r;
      r.middle = achievementTitle(a.id);
      if (a.unlocked) {
        ++unlocked;
        r.badge = kAccent;
        r.badgeText = iconText("emoji_events");
        r.right = texts_.unlocked;
      } else {
        r.badge = {0.35f, 0.38f, 0.48f, 1};
        r.badgeText = iconText("lock");
        r.dim = true;
        // The most exact progress wins: steps out of a total, then a percentage, then a bare step
        // count, and the word for locked when there is none. The percentage is rounded down, so
        // 99.6 reads 99% and a locked row does not claim 100%.
        if (a.totalSteps > 0) r.right = std::to_string(a.currentSteps) + " / " + std::to_string(a.totalSteps);
        else if (a.percent > 0) r.right = std::to_string(static_cast<int>(std::floor(a.percent))) + "%";
        else if (a.currentSteps > 0) r.right = std::to_string(a.currentSteps);
        else r.right = texts_.locked;
      }
      rows.push_back(r);
    }
    setStatus(rows.empty() ? texts_.empty
                           : std::to_string(unlocked) + " / " + std::to_string(rows.size()) + "  " + texts_.unlocked);
    setRows(rows);
  });
}

// May be called with no view open. Moving the counter on makes the answers still under way miss
// their test; the pointers are cleared because they point into the destroyed tree.
void GameServiceViews::close() {
  ++generation_;
  if (overlay_ && world_) world_->destroy(overlay_);
  overlay_ = nullptr;
  list_ = nullptr;
  status_ = nullptr;
  rows_.clear();
}

// Keeps world_ up to date on each call, open or not: without it or setWorld(), the show methods
// only log a warning.
void GameServiceViews::pollInput(World& world) {
  world_ = &world;
  if (!overlay_) return;
  if (Input* in = world.service<Input>(); in && in->backPressed()) {
    // Consumed before closing, so that the same key press is not also taken as a back press by the
    // game underneath.
    in->consumeBack();
    close();
  }
}

// Covers an overlay destroyed by someone other than close(). The list and the status line lie
// inside it, so their pointers go with it. The address test ignores other objects, including an
// old overlay whose notice comes after a new one is up.
void GameServiceViews::objectDestroyed(GameObject& o) {
  if (&o == overlay_) {
    overlay_ = nullptr;
    list_ = nullptr;
    status_ = nullptr;
    rows_.clear();
    ++generation_;
  }
}

// Only forgets the view, without a destroy() call as in close(): the pointers belong to the scene
// before.
void GameServiceViews::sceneLoaded() {
  overlay_ = nullptr;
  list_ = nullptr;
  status_ = nullptr;
  rows_.clear();
  ++generation_;
}

// ---- AccountChooser

AccountChooser::AccountChooser() = default;
AccountChooser::~AccountChooser() = default;

// Starts afresh: texts and complaints of an earlier opening are cleared. If a chooser is still up,
// build() replaces it and its cancel callback is not called.
void AccountChooser::open(World& world, std::vector<Entry> accounts, PickFn pick, CreateFn create, CancelFn cancel) {
  world_ = &world;
  accounts_ = std::move(accounts);
  pick_ = std::move(pick);
  create_ = std::move(create);
  cancel_ = std::move(cancel);
  creating_ = accounts_.empty();
  typedName_.clear();
  typedEmail_.clear();
  error_.clear();
  build();
}

void AccountChooser::reopen(World& world) {
  world_ = &world;
  // Forgotten before build(), which would otherwise destroy an object of the scene that is gone.
  // The page, the accounts and the callbacks are members and carry over.
  overlay_ = nullptr;
  build();
}

void AccountChooser::showList() {
  // Read before build() destroys the fields, so going back to the list and into the creator again
  // finds the typed text still there. The pointers are null when the list is already showing.
  if (name_) typedName_ = name_->text();
  if (email_) typedEmail_ = email_->text();
  creating_ = false;
  error_.clear();
  build();
}

void AccountChooser::showCreator() {
  creating_ = true;
  error_.clear();
  build();
}

std::string AccountChooser::errorText() const { return error_; }

// Draws the list or the creator, as creating_ says, in place of the present overlay. The field
// pointers are cleared first, because on the list page nothing sets them again.
void AccountChooser::build() {
  if (!world_) return;
  if (overlay_) world_->destroy(overlay_);
  overlay_ = nullptr;
  name_ = email_ = nullptr;
  errorLabel_ = nullptr;
  World& w = *world_;
  GameObject* root = overlayRoot(w, "AccountChooser");
  GameObject* panel = child(w, "Panel", root);
  // The list scrolls past five accounts; the add and cancel buttons stay below it.
  const float listH = 120.f * float(std::clamp<size_t>(accounts_.size(), 1, 5));
  // Title area, list and button area: three accounts give 190 + 360 + 170 = 720, and five or more
  // stop at 190 + 600 + 170 = 960. The clamp also leaves one row's height for an empty list.
  const float height = creating_ ? 860 : 190 + listH + 170;
  place(panel, {1100, height});
  image(panel, {0.97f, 0.97f, 0.99f, 1}, "rounded", true);
  const Color ink{0.12f, 0.13f, 0.2f, 1};

  GameObject* ic = child(w, "Icon", panel);
  place(ic, {80, 80}, {90, -80}, {0, 1});
  auto* uic = ic->addComponent<UiIcon>();
  uic->icon = creating_ ? "person_add" : "account_circle";
  uic->color = {0.2f, 0.4f, 0.85f, 1};
  GameObject* t = child(w, "Title", panel);
  place(t, {820, 90}, {560, -80}, {0, 1});
  label(t, creating_ ? texts_.newAccount : texts_.chooseAccount, 60, true, TextAnchor::MiddleLeft, ink);

  if (!creating_) {
    GameObject* view = child(w, "List", panel);
    place(view, {1000, listH}, {0, -170 - listH / 2}, {0.5f, 1});
    GameObject* content = child(w, "Content", view);
    auto* crt = content->addComponent<RectTransform>();
    crt->anchorMin = {0, 1};
    crt->anchorMax = {1, 1};
    crt->pivot = {0.5f, 1};
    crt->sizeDelta = {0, 120.f * float(accounts_.size())};
    crt->hasInitialPosition = true;
    view->addComponent<ScrollRect>()->content = crt;
    // Rows are 104 high at steps of 120: the first is placed at -8 - 52 = -60, the next at -180,
    // which leaves 16 between them.
    float y = -8;
    size_t index = 0;
    for (const Entry& a : accounts_) {
      GameObject* row = child(w, "Account", content);
      place(row, {960, 104}, {0, y - 52}, {0.5f, 1});
      image(row, {0.9f, 0.92f, 0.97f, 1}, "rounded", true);
      auto* btn = row->addComponent<Button>();
      // The index is captured by value, so each button keeps its own number while the loop counts
      // on.
      btn->onClick.addListener([this, index] { pick(index); });
      if (index == 0) btn->defaultFocus = true;
      GameObject* av = child(w, "Avatar", row);
      place(av, {80, 80}, {60, 0}, {0, 0.5f});
      image(av, avatarColor(a.email), "circle");
      GameObject* letter = child(w, "Letter", av);
      stretch(letter, {8, 8});
      label(letter, avatarInitial(a.name), 46, true);
      GameObject* n = child(w, "Name", row);
      place(n, {760, 50}, {500, 18}, {0, 0.5f});
      label(n, a.name, 42, true, TextAnchor::MiddleLeft, ink);
      GameObject* e = child(w, "Email", row);
      place(e, {760, 40}, {500, -24}, {0, 0.5f});
      label(e, a.email, 32, false, TextAnchor::MiddleLeft, {0.35f, 0.37f, 0.45f, 1});
      y -= 120;
      ++index;
    }
    Button* add = button(w, panel, "Add", iconText("person_add") + "  " + texts_.addAccount, {520, 100}, {310, 80},
                         {0, 0}, {0.9f, 0.92f, 0.97f, 1}, {0.2f, 0.4f, 0.85f, 1});
    add->onClick.addListener([this] { showCreator(); });
    Button* c = button(w, panel, "Cancel", texts_.cancel, {300, 100}, {-190, 80}, {1, 0}, {1, 1, 1, 0},
                       {0.2f, 0.4f, 0.85f, 1});
    c->onClick.addListener([this] { cancel(); });
  } else {
    // Makes a caption with an input box under it and returns the field. The starting text is set
    // here, before the caller adds its listeners, so filling in the form cannot clear a complaint
    // that is to be shown again.
    auto field = [&](const char* name, const std::string& caption, const std::string& value, float y, size_t max,
                     const char* icon) {
      GameObject* cap = child(w, "Caption", panel);
      place(cap, {900, 50}, {0, y}, {0.5f, 1});
      label(cap, caption, 36, true, TextAnchor::MiddleLeft, {0.35f, 0.37f, 0.45f, 1});
      GameObject* box = child(w, name, panel);
      place(box, {900, 100}, {0, y - 90}, {0.5f, 1});
      image(box, {0.9f, 0.92f, 0.97f, 1}, "rounded", true);
      auto* f = box->addComponent<TextField>();
      f->maxBytes = max;
      f->placeholder = iconText(icon) + "  " + caption;
      GameObject* tx = child(w, "Text", box);
      stretch(tx, {28, 10});
      f->textComponent = label(tx, "", 44, false, TextAnchor::MiddleLeft, ink);
      f->textComponent->bestFit = true;
      f->setText(value);
      return f;
    };
    // 64 and 254 bytes are the store's limits for a name and an address, so the form does not take
    // more than can be stored.
    name_ = field("NameField", texts_.name, typedName_, -180, 64, "person");
    email_ = field("EmailField", texts_.email, typedEmail_, -400, 254, "mail");
    name_->defaultFocus = true;
    // A complaint goes as soon as the field it was about changes.
    name_->onValueChanged.addListener([this](const std::string&) { setError({}); });
    email_->onValueChanged.addListener([this](const std::string&) { setError({}); });
    name_->onEndEdit.addListener([this](const std::string&) {
      if (email_) email_->select();
    });
    // Ending the e-mail entry submits the form like the Create button. create() does nothing once
    // the chooser is closed, so a late call is harmless.
    email_->onEndEdit.addListener([this](const std::string&) { create(); });
    GameObject* err = child(w, "Error", panel);
    place(err, {900, 60}, {0, -640}, {0.5f, 1});
    // Starts with error_, so a complaint still standing when the chooser is rebuilt by reopen() is
    // visible again.
    errorLabel_ = label(err, error_, 34, false, TextAnchor::MiddleLeft, {0.8f, 0.1f, 0.1f, 1});
    Button* ok = button(w, panel, "Create", texts_.create, {320, 100}, {-210, 80}, {1, 0}, {0.2f, 0.4f, 0.85f, 1},
                        {1, 1, 1, 1});
    ok->onClick.addListener([this] { create(); });
    Button* back = button(w, panel, "Back", accounts_.empty() ? texts_.cancel : texts_.back, {300, 100}, {-560, 80},
                          {1, 0}, {1, 1, 1, 0}, {0.2f, 0.4f, 0.85f, 1});
    back->onClick.addListener([this] {
      // Without accounts there is no list to return to, so this button is labelled as cancel and
      // acts as one.
      if (accounts_.empty()) cancel();
      else showList();
    });
  }
  overlay_ = root;
  w.finishBuilding(*root);
  if (auto* ui = w.service<UiSystem>()) ui->setFocus(creating_ && name_ ? static_cast<Selectable*>(name_) : nullptr);
}

// Ignored when closed, on the creator page or with an index past the end.
void AccountChooser::pick(size_t index) {
  if (!overlay_ || creating_ || index >= accounts_.size()) return;
  std::string id = accounts_[index].id;
  // The id and the callback are copied and the chooser closed before the call, so the callback may
  // call open() again, which replaces accounts_ and pick_, without pulling away what is in use.
  auto fn = pick_;
  close();
  if (fn) fn(id);
}

// The form says each problem in the player's words; the service's own (English) answer
// is kept for the log only.
std::string AccountChooser::problemText(const std::string& name, const std::string& email) const {
  switch (accountNameProblem(name)) {
    case AccountTextProblem::None: break;
    case AccountTextProblem::Empty: return texts_.nameMissing;
    case AccountTextProblem::TooLong: return texts_.nameTooLong;
    default: return texts_.nameNotText;
  }
  // Spaces around the address do not count against it here; create() still passes the text on as
  // typed.
  switch (accountEmailProblem(trimSpaces(email))) {
    case AccountTextProblem::None: return {};
    case AccountTextProblem::Empty: return texts_.emailMissing;
    case AccountTextProblem::TooLong: return texts_.emailTooLong;
    default: return texts_.emailNotValid;
  }
}

// The text is kept in error_ as well as in the label, because the label exists only on the creator
// page and is lost at each rebuild.
void AccountChooser::setError(const std::string& text) {
  error_ = text;
  if (errorLabel_) errorLabel_->text = text;
}

// Checks the texts locally first, so create_ is not called for input the form can explain itself.
// The chooser stays open on any failure, with the typed text in place.
void AccountChooser::create() {
  if (!overlay_ || !creating_ || !name_ || !email_) return;
  if (std::string problem = problemText(name_->text(), email_->text()); !problem.empty()) return setError(problem);
  // An empty answer means success. A missing callback counts as a failure, so the form does not
  // close as if an account had been made.
  std::string err = create_ ? create_(name_->text(), email_->text()) : "cannot create accounts";
  if (err.empty()) {
    close();
    return;
  }
  logWarn("account chooser: " + err);
  // Compared by content with the store's own message, so create_ must hand that text on unchanged;
  // any other wording shows the general failure.
  setError(err == kAccountEmailTaken ? texts_.emailTaken : texts_.createFailed);
}

// The test of overlay_ makes a second cancel do nothing, so the callback runs at most once per
// opening. As in pick(), it is copied and called after closing, so it may open the chooser again.
void AccountChooser::cancel() {
  if (!overlay_) return;
  auto fn = cancel_;
  close();
  if (fn) fn();
}

// Leaves the accounts, the callbacks and the typed texts as they are and tells no one; open()
// resets them.
void AccountChooser::close() {
  if (overlay_ && world_) world_->destroy(overlay_);
  overlay_ = nullptr;
  name_ = email_ = nullptr;
  errorLabel_ = nullptr;
}

void AccountChooser::pollInput(World& world) {
  world_ = &world;
  if (!overlay_) return;
  Input* in = world.service<Input>();
  if (!in || !in->backPressed()) return;
  in->consumeBack();
  // Back goes one step at a time: from the creator to the list when there is one, otherwise out of
  // the chooser with the cancel callback.
  if (creating_ && !accounts_.empty()) showList();
  else cancel();
}

// An overlay destroyed from outside leaves the chooser closed with none of its callbacks called.
// The fields and the error label lie inside it, so their pointers must go too.
void AccountChooser::objectDestroyed(GameObject& o) {
  if (&o == overlay_) {
    overlay_ = nullptr;
    name_ = email_ = nullptr;
    errorLabel_ = nullptr;
  }
}

}  // namespace kv
