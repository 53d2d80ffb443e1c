/*
 * Answers the game's requests for accounts, saved games, achievements, scores and events from a
 * database on the device. A request is queued through later() and run by animate() on a later
 * frame, where it checks the configured fault, the account and the store before it calls back. The
 * signed-in user and avatar mirror what the store records, so loadSignedIn() must follow a change
 * of that record. Sign-ins that need the player's choice wait in one shared list until the chooser
 * answers. The world has to be known, through attach() or animate(), before the chooser can open.
 */
#include "engine/services/local_game_service.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>

#include "engine/core/log.h"
#include "engine/ui/font.h"

namespace kv {

// An empty text means no fault, while an unknown word gives no value, so a caller can tell a
// misspelt fault from none. The match is case-sensitive, and the words must stay in step with
// gsFaultName().
std::optional<GsFault> parseGsFault(const std::string& t) {
  if (t.empty() || t == "none") return GsFault::None;
  if (t == "offline") return GsFault::Offline;
  if (t == "timeout") return GsFault::Timeout;
  if (t == "internal") return GsFault::Internal;
  if (t == "auth") return GsFault::Auth;
  if (t == "slow") return GsFault::Slow;
  return std::nullopt;
}

const char* gsFaultName(GsFault f) {
  switch (f) {
    case GsFault::None: return "none";
    case GsFault::Offline: return "offline";
    case GsFault::Timeout: return "timeout";
    case GsFault::Internal: return "internal";
    case GsFault::Auth: return "auth";
    case GsFault::Slow: return "slow";
  }
  // Reached for a value outside the enum. The switch has no default, so a compiler can warn when a
  // new fault is missing from it.
  return "none";
}

// The last comma splits the text, so a name may hold commas itself: "A, B,MAIL" splits into "A, B"
// and "MAIL". Both outputs are written before they are checked and so may hold rejected text when
// this returns false; error is set on failure alone.
bool parseGsAccount(const std::string& text, std::string& name, std::string& email, std::string& error) {
  size_t comma = text.rfind(',');
  if (comma == std::string::npos) {
    error = "the account must be NAME,EMAIL";
    return false;
  }
  name = trimSpaces(text.substr(0, comma));
  email = trimSpaces(text.substr(comma + 1));
  if (auto e = checkAccountName(name); !e.empty()) {
    error = e;
    return false;
  }
  if (auto e = checkAccountEmail(email); !e.empty()) {
    error = e;
    return false;
  }
  return true;
}

// The prefix is 12 characters long, so a longer text is one that names a leaderboard. animate()
// cuts the id off at the same 12.
bool isGsStartView(const std::string& t) {
  return t.empty() || t == "chooser" || t == "achievements" || (t.rfind("leaderboard:", 0) == 0 && t.size() > 12);
}

// ---- the avatar picture

Image makeAvatar(const std::string& name, const std::string& email, int size) {
  // Keeps the buffer between 8 and 512 pixels a side, whatever the caller asks for; a size of 0
  // gives 8.
  size = std::clamp(size, 8, 512);
  Image img;
  img.width = img.height = size;
  img.pixels.assign(static_cast<size_t>(size) * size * 4, 0);
  const Color c = avatarColor(email);
  const float r = size * 0.5f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Distances are taken from pixel centres, hence the half. At size 8 the radius is 4: pixel
      // (0,3) lies 3.54 from the centre, so its alpha is 0.46, stored as 118, while the corner
      // pixel lies 4.95 away and gets 0.
      float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
      float a = std::clamp(r - d, 0.f, 1.f);  // a smooth rim
      uint8_t* p = img.at(x, y);
      p[0] = static_cast<uint8_t>(c.r * 255);
      p[1] = static_cast<uint8_t>(c.g * 255);
      p[2] = static_cast<uint8_t>(c.b * 255);
      p[3] = static_cast<uint8_t>(a * 255);
    }
  // The letter from the UI's font, scaled from its atlas; without a font the disc stays plain.
  static FontAtlas* font = new FontAtlas();  // made once, for every avatar of the run
  if (!font->ok()) return img;
  std::u32string cps = decodeUtf8(avatarInitial(name));
  if (cps.empty()) return img;
  const Glyph& g = font->glyph(cps[0], true);
  const UiTexture& tex = font->texture();
  // The sampling below reads one byte per texel as coverage, so an atlas with more channels cannot
  // be used and the plain disc is returned.
  if (!g.valid || tex.channels != 1 || tex.width <= 0) return img;
  // Scales from baked pixels so that the full bake size would fill 62% of the picture: at size
  // 100, a glyph half as tall as the bake size is drawn 31 pixels tall.
  const float k = size * 0.62f / FontAtlas::kBakeSize;
  const float gw = (g.x1 - g.x0) * k, gh = (g.y1 - g.y0) * k;
  if (gw <= 0 || gh <= 0) return img;
  const float left = (size - gw) * 0.5f, top = (size - gh) * 0.5f;
  // Blends the four nearest texels. Texel centres lie at halves, hence the 0.5 taken off: in an
  // atlas 4 texels wide, u = 0.5 gives 1.5, halfway between texels 1 and 2. Neighbours beyond the
  // atlas repeat its edge.
  auto cover = [&](float u, float v) {
    float fx = u * tex.width - 0.5f, fy = v * tex.height - 0.5f;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    auto at = [&](int x, int y) {
      x = std::clamp(x, 0, tex.width - 1);
      y = std::clamp(y, 0, tex.height - 1);
      return tex.pixels[static_cast<size_t>(y) * tex.width + x] / 255.f;
    };
    return (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty) + (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
  };
  for (int y = std::max(0, int(top)); y < std::min(size, int(std::ceil(top + gh))); ++y)
    for (int x = std::max(0, int(left)); x < std::min(size, int(std::ceil(left + gw))); ++x) {
      // The loop bounds are rounded outwards, so a border pixel's centre can fall outside the
      // glyph's box; it is skipped, as it would sample beyond the glyph in the atlas.
      float sx = (x + 0.5f - left) / gw, sy = (y + 0.5f - top) / gh;
      if (sx < 0 || sx > 1 || sy < 0 || sy > 1) continue;
      float a = cover(g.u0 + sx * (g.u1 - g.u0), g.v0 + sy * (g.v1 - g.v0));
      uint8_t* p = img.at(x, y);
      // Moves each colour channel towards white by the coverage: 100 at half coverage becomes 177.
      // Alpha is left alone, so the disc keeps its rim.
      for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<uint8_t>(p[ch] + (255 - p[ch]) * a);
    }
  return img;
}

// ---- the service

LocalGameService::LocalGameService(GameServiceConfig config) : config_(std::move(config)), views_(*this) {
  // Without a path the database is opened as ":memory:", and retryStore() then makes no further
  // attempts.
  const std::string path = config_.databasePath.empty() ? ":memory:" : config_.databasePath;
  // A store that fails to open does not stop the service from being made: faultStatus() turns
  // requests into InternalError until a retry succeeds.
  if (!store_.open(path, {config_.readOnly, 2000})) noteClosedStore();
  if (config_.scriptedAccount) {
    // A scripted run starts signed out unless its own account is signed in already.
    auto id = store_.findAccountByEmail(config_.scriptedAccount->second);
    auto in = store_.signedInAccount();
    // The record is cleared when someone is signed in and the scripted account is either unknown
    // to the store or a different one. This has to come before loadSignedIn(), which would
    // otherwise load the other player.
    if (in && (!id || *in != *id)) store_.setSignedInAccount(std::nullopt);
  }
  loadSignedIn();
}

LocalGameService::~LocalGameService() = default;

// Milliseconds since the system clock's epoch, unless a replacement clock was set. Saved games and
// scores are stamped with this, whereas delays use realTime_.
int64_t LocalGameService::now() const {
  if (nowMs_) return nowMs_();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The gate for store requests: a configured fault wins over the state of the store, and Success
// means the request may go on. Slow passes like None, because its effect is the delay added in
// later().
GsStatus LocalGameService::faultStatus() const {
  switch (config_.fault) {
    case GsFault::Offline: return GsStatus::Offline;
    case GsFault::Timeout: return GsStatus::Timeout;
    case GsFault::Internal: return GsStatus::InternalError;
    case GsFault::Auth: return GsStatus::AuthenticationError;
    case GsFault::None:
    case GsFault::Slow: break;
  }
  return store_.isOpen() ? GsStatus::Success : GsStatus::InternalError;
}

// Clears the mirror first, so every early return leaves the player signed out.
void LocalGameService::loadSignedIn() {
  user_.reset();
  avatar_ = {};
  auto id = store_.signedInAccount();
  if (!id) return;
  user_ = store_.account(*id);
  if (!user_) {
    // The record names an account that no longer exists; clearing it keeps the next load from
    // meeting it again.
    store_.setSignedInAccount(std::nullopt);
    return;
  }
  std::string err;
  // The remade picture stays in memory and is not written back, so it is made again at the next
  // load.
  if (user_->avatarPng.empty() ||
      !decodeImage(user_->avatarPng.data(), user_->avatarPng.size(), avatar_, &err, 512 * 512)) {
    // A missing or unreadable picture is made again from the account.
    avatar_ = makeAvatar(user_->name, user_->email);
  }
}

// Under the Auth fault the player looks signed out although user_ is still set. Requests ask here
// rather than read user_, so they then find no account.
std::optional<int64_t> LocalGameService::account() const {
  if (!user_ || config_.fault == GsFault::Auth) return std::nullopt;
  return user_->id;
}

bool LocalGameService::isOnline() const { return config_.fault != GsFault::Offline; }
bool LocalGameService::isSignedIn() const { return account().has_value(); }

std::optional<GsUser> LocalGameService::localUser() const {
  if (!account()) return std::nullopt;
  return GsUser{std::to_string(user_->id), user_->name, user_->email};
}

// Points into the service's own picture, which loadSignedIn() and signOut() replace, so a caller
// should not count on its content past a change of account.
const Image* LocalGameService::localUserAvatar() const { return account() && !avatar_.empty() ? &avatar_ : nullptr; }

// Notes the frame of asking, so that animate() can hold the answer back until a later one, and the
// earliest time: with the Slow fault and slowSeconds 2, a request made at 10 s is due at 12 s.
// Before a world is known the frame counts as 0.
void LocalGameService::later(std::function<void()> run) {
  Pending p;
  p.frame = world_ ? world_->time().frameCount : 0;
  p.due = realTime_ + (config_.fault == GsFault::Slow ? config_.slowSeconds : 0);
  p.run = std::move(run);
  pending_.push_back(std::move(p));
}

// Every failure is logged and sets the next retry, but the notice for the player is made for the
// first one alone, so repeated trouble does not nag.
void LocalGameService::noteClosedStore() {
  logWarn("game service: " + store_.error() + "; every request fails until it can be opened");
  nextRetry_ = realTime_ + kRetrySeconds;
  if (told_) return;
  told_ = true;
  storeNotice_ = StoreNotice{store_.trouble(), store_.path(), store_.error()};
}

std::optional<LocalGameService::StoreNotice> LocalGameService::takeStoreNotice() {
  auto n = std::move(storeNotice_);
  // Moving from an optional leaves it holding a value, so it must be reset or the notice would be
  // handed out again.
  storeNotice_.reset();
  return n;
}

void LocalGameService::retryStore() {
  // A full disk, a lock or a read-only folder goes away by itself or by the player's
  // hand: the database is tried again now and then, with a short wait for a lock so a
  // frame never stalls on it.
  if (store_.isOpen() || config_.databasePath.empty() || realTime_ < nextRetry_) return;
  const GsStoreTrouble t = store_.trouble();
  if (t == GsStoreTrouble::Damaged || t == GsStoreTrouble::Newer) return;  // waits for the player, not for time
  // Set before the attempt, so a failed one also waits the full interval and is not repeated every
  // frame.
  nextRetry_ = realTime_ + kRetrySeconds;
  if (!store_.open(config_.databasePath, {config_.readOnly, 20})) return;
  logInfo("game service: the database can be used again");
  // The recorded sign-in could not be read while the store was closed.
  loadSignedIn();
}

void LocalGameService::animate(World& world, float) {
  world_ = &world;
  views_.setWorld(&world);
  // Unscaled time, so a paused or slowed game still gets its answers and retries. It advances
  // before both are checked against it.
  realTime_ += world.time().unscaledDeltaTime;
  retryStore();
  const long frame = world.time().frameCount;
  // Due requests are moved out before any runs, because a handler may ask for something new and so
  // grow pending_ during the walk. What it asks for carries this frame's number and waits for the
  // next.
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();)
    if (it->frame < frame && it->due <= realTime_ + 1e-9) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  for (auto& p : due) {
    // One failing handler must not keep the others due this frame from running.
    try {
      p.run();
    } catch (const std::exception& e) {
      logError(std::string("game service: an answer's handler failed: ") + e.what());
    } catch (...) {
      logError("game service: an answer's handler failed");
    }
  }
  // Trouble met by this frame's calls closes the database as trouble at opening would:
  // the player is told, and it is tried again until the cause is gone.
  if (!due.empty() && store_.takeTroubleInUse() != GsStoreTrouble::None) noteClosedStore();
  // Waits for a named scene and the third frame, and happens once. The flag is set before the view
  // is opened.
  if (!shownAtStart_ && !config_.showAtStart.empty() && !world.sceneName().empty() && frame >= 3) {
    shownAtStart_ = true;
    const std::string& v = config_.showAtStart;
    // Goes through the ordinary sign-in, so the chooser appears only if no account is signed in
    // and none is scripted.
    if (v == "chooser") signIn([](bool, std::string) {});
    else if (v == "achievements") showAchievementsUI();
    else if (v.rfind("leaderboard:", 0) == 0) showLeaderboardUI(v.substr(12));
  }
}

void LocalGameService::pollInput(World& world) {
  // The chooser lies over a view when both are open, so it takes the back key first.
  chooser_.pollInput(world);
  views_.pollInput(world);
}

// Gives the service its world before the first animate(), so a view asked for in between has one
// to open in.
void LocalGameService::attach(World& world) {
  world_ = &world;
  views_.setWorld(&world);
}

void LocalGameService::objectDestroyed(GameObject& o) {
  views_.objectDestroyed(o);
  chooser_.objectDestroyed(o);
}

void LocalGameService::sceneLoaded(World& world, const std::string&) {
  views_.sceneLoaded();
  // Whoever asked to sign in still waits (the session outlives scenes): the chooser
  // comes back in the new scene.
  if (!signInWaiting_.empty()) chooser_.reopen(world);
}

void LocalGameService::setViewTexts(GsViewTexts texts) {
  // The chooser must get its copy first, since the next line moves the texts away.
  chooser_.setTexts(texts);
  views_.setTexts(std::move(texts));
}

// ---- sign-in

void LocalGameService::finishSignIn(bool ok, const std::string& failure) {
  // Empties the list before anything is queued, so each waiting callback is answered once. On
  // success user_ must already be set, which signInAs() has made sure of.
  auto waiting = std::move(signInWaiting_);
  signInWaiting_.clear();
  if (ok) logInfo("game service: signed in as " + user_->name);
  else logWarn("game service: sign-in failed: " + failure);
  // Answered on a later frame than the choice, like every answer.
  for (auto& cb : waiting)
    later([cb, ok, failure] {
      if (cb) cb(ok, ok ? std::string() : failure);
    });
}

// The store is written first and then read back, so true means the account really exists. For an
// id without an account, loadSignedIn() clears the record again and this returns false.
bool LocalGameService::signInAs(int64_t id) {
  if (!store_.setSignedInAccount(id)) return false;
  loadSignedIn();
  return user_.has_value();
}

// Tries the cheapest way first: an account already signed in, then the scripted one, which is
// created if needed, then the chooser. The lambda is mutable because the callback may have to move
// on into the waiting list.
void LocalGameService::signIn(SignInCallback done) {
  later([this, done = std::move(done)]() mutable {
    auto fail = [&](const std::string& why) {
      logWarn("game service: sign-in failed: " + why);
      if (done) done(false, why);
    };
    switch (config_.fault) {
      case GsFault::Offline: return fail("offline");
      case GsFault::Timeout: return fail("timeout");
      case GsFault::Internal: return fail("internal error");
      case GsFault::Auth: return fail("authentication error");
      default: break;
    }
    if (!store_.isOpen()) return fail("the account store is unavailable");
    if (!user_) loadSignedIn();  // the store is the truth (another part may have signed in)
    if (user_) {
      if (done) done(true, {});
      return;
    }
    if (config_.scriptedAccount) {
      auto& [name, email] = *config_.scriptedAccount;
      auto id = store_.findAccountByEmail(email);
      // The account is looked up by email, so a later run on the same database finds the one made
      // here instead of adding another.
      if (!id) {
        auto made = store_.createAccount(name, email, encodePng(makeAvatar(name, email)));
        if (made.status != GsStatus::Success) return fail("cannot create the scripted account: " + made.error);
        id = made.id;
      }
      if (!signInAs(*id)) return fail("cannot record the sign-in");
      logInfo("game service: signed in as " + user_->name);
      if (done) done(true, {});
      return;
    }
    if (!config_.chooser || !world_) return fail("no account is signed in and there is no window to choose one in");
    // Several callers may ask while the chooser is open; they share it and get the same answer
    // from finishSignIn().
    signInWaiting_.push_back(std::move(done));
    if (!chooser_.isOpen()) openChooser();
  });
}

// Ids go to the chooser as text and are turned back into numbers when one is picked. Each way out
// except a rejected new account ends in finishSignIn(), so no caller is left waiting.
void LocalGameService::openChooser() {
  std::vector<AccountChooser::Entry> list;
  for (auto& a : store_.accounts()) list.push_back({std::to_string(a.id), a.name, a.email});
  logInfo("game service: the account chooser is open");
  chooser_.open(
      *world_, std::move(list),
      [this](const std::string& id) {
        // An id that cannot be read leaves 0, and signInAs() then decides whether such an account
        // exists.
        int64_t n = 0;
        try {
          n = std::stoll(id);
        } catch (...) {
        }
        if (signInAs(n)) finishSignIn(true, {});
        else finishSignIn(false, "the account could not be signed in");
      },
      [this](const std::string& name, const std::string& email) { return createFromChooser(name, email); },
      [this] { finishSignIn(false, "canceled"); });
}

// An empty result means the account was made and signed in. Any other text is the reason it was
// not, and the waiting sign-ins stay unanswered so that the player can try again.
std::string LocalGameService::createFromChooser(const std::string& name, const std::string& email) {
  std::string n = trimSpaces(name), e = trimSpaces(email);
  if (auto err = checkAccountName(n); !err.empty()) return err;
  if (auto err = checkAccountEmail(e); !err.empty()) return err;
  auto made = store_.createAccount(n, e, encodePng(makeAvatar(n, e)));
  if (made.status != GsStatus::Success) return made.error.empty() ? "The account could not be saved." : made.error;
  if (!signInAs(made.id)) return "The account could not be signed in.";
  finishSignIn(true, {});
  return {};
}

// Takes effect at once, unlike the queued requests. Those already queued look the account up when
// they run, so they find nobody signed in unless a new sign-in comes first.
void LocalGameService::signOut() {
  // An open chooser is closed first, and its waiting callers are told that the sign-in was
  // canceled.
  if (chooser_.isOpen()) {
    chooser_.close();
    finishSignIn(false, "canceled");
  }
  if (user_) logInfo("game service: signed out");
  store_.setSignedInAccount(std::nullopt);
  user_.reset();
  avatar_ = {};
}

// ---- saved games

void LocalGameService::openSavedGame(const std::string& name, OpenCallback done) {
  later([this, name, done = std::move(done)] {
    GsSavedGame game;
    game.name = name;
    GsStatus s = faultStatus();
    if (s == GsStatus::Success) {
      if (auto id = account()) s = store_.openSavedGame(*id, name, game, now());
      else s = GsStatus::AuthenticationError;
    }
    if (s != GsStatus::Success) {
      // Drops whatever the store may have filled in before it failed, so the caller gets an
      // unopened game with just its name.
      game = {};
      game.name = name;
    }
    if (done) done(s, game);
  });
}

void LocalGameService::readSavedGame(const GsSavedGame& game, ReadCallback done) {
  later([this, game, done = std::move(done)] {
    std::optional<std::vector<uint8_t>> bytes;
    GsStatus s = faultStatus();
    if (s == GsStatus::Success) {
      // Checked before the account, so a game that was not opened answers BadInput even when
      // nobody is signed in.
      if (!game.isOpen) s = GsStatus::BadInput;
      else if (auto id = account()) s = store_.readSavedGame(*id, game.name, bytes);
      else s = GsStatus::AuthenticationError;
    }
    // A failed read hands over no bytes. Success may still come without any, so callers must check
    // both.
    if (s != GsStatus::Success) bytes.reset();
    if (done) done(s, std::move(bytes));
  });
}

void LocalGameService::commitSavedGame(const GsSavedGame& game, std::vector<uint8_t> bytes, GsSavedGameChange change,
                                       StatusCallback done) {
  later([this, game, bytes = std::move(bytes), change = std::move(change), done = std::move(done)] {
    GsStatus s = faultStatus();
    if (s == GsStatus::Success) {
      // The whole game is passed on, so the store can tell a commit based on an old version and
      // answer Conflict. The account is the one signed in when this runs, not when the commit was
      // asked for.
      if (auto id = account()) s = store_.commitSavedGame(*id, game, bytes, change, now());
      else s = GsStatus::AuthenticationError;
    }
    if (s == GsStatus::Conflict) logWarn("game service: commit of '" + game.name + "' is based on an old version; the stored one is kept");
    if (done) done(s);
  });
}

// ---- achievements, scores, events

void LocalGameService::reportProgress(const std::string& achievementId, double percent, DoneCallback done) {
  later([this, achievementId, percent, done = std::move(done)] {
    GsStatus s = faultStatus();
    if (s == GsStatus::Success) {
      if (auto id = account()) s = store_.reportProgress(*id, achievementId, percent, now());
      else s = GsStatus::AuthenticationError;
    }
    if (done) done(s == GsStatus::Success);
  });
}

void LocalGameService::incrementAchievement(const std::string& achievementId, int steps, DoneCallback done) {
  later([this, achievementId, steps, done = std::move(done)] {
    GsStatus s = faultStatus();
    if (s == GsStatus::Success) {
      // A total that was never set goes to the store as 0.
      auto it = totalSteps_.find(achievementId);
      int64_t total = it == totalSteps_.end() ? 0 : it->second;
      if (auto id = account()) s = store_.incrementAchievement(*id, achievementId, steps, total, now());
      else s = GsStatus::AuthenticationError;
    }
    if (done) done(s == GsStatus::Success);
  });
}

void LocalGameService::loadAchievements(AchievementsCallback done) {
  later([this, done = std::move(done)] {
    GsStatus s = faultStatus();
    std::vector<GsAchievement> list;
    if (s == GsStatus::Success) {
      if (auto id = account()) list = store_.achievements(*id);
      else s = GsStatus::AuthenticationError;
    }
    // Fills in totals the store does not have: a stored 0 with 50 known here becomes 50, while a
    // stored 30 stays.
    for (auto& a : list)
      if (a.totalSteps == 0)
        if (auto it = totalSteps_.find(a.id); it != totalSteps_.end()) a.totalSteps = it->second;
    if (done) done(s, std::move(list));
  });
}

void LocalGameService::reportScore(const std::string& leaderboardId, int64_t score, DoneCallback done) {
  later([this, leaderboardId, score, done = std::move(done)] {
    GsStatus s = faultStatus();
    if (s == GsStatus::Success) {
      if (auto id = account()) s = store_.postScore(leaderboardId, *id, score, now());
      else s = GsStatus::AuthenticationError;
    }
    if (done) done(s == GsStatus::Success);
  });
}

void LocalGameService::reportScoreWithReplay(const std::string& leaderboardId, int64_t score,
                                             const std::string& replay, DoneCallback done) {
  later([this, leaderboardId, score, replay, done = std::move(done)] {
    GsStatus s = faultStatus();
    if (s == GsStatus::Success) {
      if (auto id = account()) {
        s = store_.postScore(leaderboardId, *id, score, now());
        // The replay is kept only after its score was accepted. Failing to keep it is logged, but
        // the caller is still told true, because the score itself is in.
        if (s == GsStatus::Success && !replay.empty()) {
          GsStatus k = store_.keepReplay(leaderboardId, *id, score, std::vector<uint8_t>(replay.begin(), replay.end()));
          if (k != GsStatus::Success) logWarn(std::string("game service: the replay was not kept: ") + gsStatusName(k));
        }
      } else {
        s = GsStatus::AuthenticationError;
      }
    }
    if (done) done(s == GsStatus::Success);
  });
}

void LocalGameService::loadReplay(const std::string& leaderboardId, const std::string& userId, ReplayCallback done) {
  later([this, leaderboardId, userId, done = std::move(done)] {
    GsStatus s = faultStatus();
    // Somebody must be signed in, although the replay asked for may belong to another account.
    if (s == GsStatus::Success && !account()) s = GsStatus::AuthenticationError;
    std::optional<std::string> bytes;
    if (s == GsStatus::Success) {
      int64_t who = 0;
      const auto [end, ec] = std::from_chars(userId.data(), userId.data() + userId.size(), who);
      // The whole text must be a number, so "12x" and an empty id are turned down. They answer
      // Success without bytes, as if no replay were kept.
      if (ec == std::errc() && end == userId.data() + userId.size()) {
        std::optional<std::vector<uint8_t>> kept;
        s = store_.replayOf(leaderboardId, who, kept);
        if (kept) bytes = std::string(kept->begin(), kept->end());
      }
    }
    if (done) done(s, std::move(bytes));
  });
}

void LocalGameService::loadScores(const std::string& leaderboardId, GsLeaderboardStart start, int rowCount,
                                  GsCollection collection, GsTimeSpan span, PageCallback done) {
  // Every account on the device counts as the player's circle, so the social collection
  // holds the same scores as the public one.
  (void)collection;
  later([this, leaderboardId, start, rowCount, span, done = std::move(done)] {
    GsScorePage page;
    // Set before any check, so a page that fails to load still has its title.
    page.title = views_.leaderboardTitle(leaderboardId);
    GsStatus s = faultStatus();
    std::optional<int64_t> id = account();
    if (s == GsStatus::Success && !id) s = GsStatus::AuthenticationError;
    if (s == GsStatus::Success) {
      auto rows = store_.scores(leaderboardId, start, rowCount, span, id, now());
      if (rows.status == GsStatus::Success) {
        page.valid = true;
        page.scores = std::move(rows.scores);
        for (auto& sc : page.scores) sc.formatted = formatScore(sc.value);
        if (rows.player) {
          // The player's row is a separate copy from the list, so it needs its own formatting. It
          // is absent when the store returns none.
          page.playerScore = *rows.player;
          page.playerScore->formatted = formatScore(rows.player->value);
        }
      } else {
        s = rows.status;
      }
    }
    // The page carries no status, just valid, so the log is where the reason can be found.
    if (!page.valid) logWarn(std::string("game service: scores of '") + leaderboardId + "' not loaded: " + gsStatusName(s));
    if (done) done(std::move(page));
  });
}

void LocalGameService::loadUsers(const std::vector<std::string>& ids, UsersCallback done) {
  later([this, ids, done = std::move(done)] {
    std::vector<GsUserProfile> out;
    if (faultStatus() == GsStatus::Success)
      for (const std::string& id : ids) {
        // At most 18 digits always fit in 64 bits, whose largest value has 19, so the conversion
        // below cannot throw. Signs, letters and empty ids are skipped.
        if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos) continue;
        // Unknown accounts are left out and an id asked for twice is listed once, so the answer
        // can be shorter than the request and must be matched by id. Nobody needs to be signed in.
        if (auto a = store_.account(std::stoll(id)))
          if (std::none_of(out.begin(), out.end(), [&](auto& u) { return u.id == id; })) out.push_back({id, a->name});
      }
    if (done) done(std::move(out));
  });
}

// There is no callback, so a failed count shows up in the log alone.
void LocalGameService::incrementEvent(const std::string& eventId, unsigned steps) {
  later([this, eventId, steps] {
    GsStatus s = faultStatus();
    if (s == GsStatus::Success) {
      if (auto id = account()) s = store_.incrementEvent(*id, eventId, steps);
      else s = GsStatus::AuthenticationError;
    }
    if (s != GsStatus::Success) logWarn("game service: event '" + eventId + "' not counted: " + gsStatusName(s));
  });
}

// ---- views

void LocalGameService::showAchievementsUI() {
  if (world_) views_.setWorld(world_);
  views_.showAchievements();
}

void LocalGameService::showLeaderboardUI(const std::string& leaderboardId) {
  if (world_) views_.setWorld(world_);
  views_.showLeaderboard(leaderboardId);
}

LocalGameService& installGameService(World& world, GameServiceConfig config) {
  // A world that already has the service keeps it as it is, and the new configuration is ignored.
  if (auto* existing = world.service<LocalGameService>()) return *existing;
  // The world takes ownership, so the reference returned here must not outlive it.
  auto& s = world.addSystem(std::make_unique<LocalGameService>(std::move(config)));
  world.setService<GameService>(&s);
  s.attach(world);
  return s;
}

}  // namespace kv
