// The ball's round rules driven through the real frame loop: staking a life, the clock,
// falls and respawns, electrocution, the ways a round ends, pickups and the boosters.
// Contacts are handed to the components as the physics layer would.
#include <gtest/gtest.h>

#include "game/course/hazards/checkpoint.h"
#include "game/course/hazards/electric.h"
#include "tests/round_ball_support.h"

#if __has_include("engine/render/components.h")
#include "engine/core/mesh.h"
#include "engine/render/components.h"
// The skin test at the end uses MeshFilter, MeshRenderer and the mesh builders, so it is compiled
// only when the render header is found. The other tests need none of them.
#define KV_TEST_HAS_RENDER 1
#endif

namespace kv::testing {
namespace {

// Fractions are cut, not rounded: 59.99 gives "59" and 9.9 gives "0:09". With the flag set,
// seconds are padded to two digits but minutes are not; without it the text is plain seconds, so
// 125 stays "125" instead of becoming "2:05".
TEST(RoundBallTimeText, FormatsMinutesAndSeconds) {
  struct Case {
    float t;
    bool min;
    const char* want;
  } cases[] = {{75.4f, true, "1:15"}, {5, true, "0:05"},   {9.9f, true, "0:09"}, {59.99f, false, "59"},
               {0, true, "0:00"},     {600, true, "10:00"}, {125, false, "125"}, {10, true, "0:10"}};
  for (auto& c : cases) EXPECT_EQ(PlayerController::parseTimeText(c.t, c.min), c.want) << c.t;
}

class RoundBallRules : public RoundTest {
 protected:
  // A round begun with one life left: 100 seconds, two gems, a fall below -40.
  void startOnTheLastLife() {
    // The single life is staked while the ball is built, so the stored count is already 0 during
    // play and the next death ends the round. The profile has to be saved before buildBall,
    // because the ball reads it there.
    PlayerData p;
    p.livesNumber = 1;
    saveProfile(p);
    buildBall();
    ball->setTimeLeft(100);
    ball->setItemsToTake(2);
    ball->setLowestPoint(0);
    start();
  }
};

// The stake is written when the ball starts, before any play: stored lives go from 3 to 2, and the
// round and the life are booked as lost in advance.
TEST_F(RoundBallRules, StartStakesOneLifeAndCountsTheRoundLost) {
  PlayerData p;
  p.livesNumber = 3;
  saveProfile(p);
  buildBall();
  PlayerData s = stored();
  EXPECT_EQ(s.livesNumber, 2);
  EXPECT_EQ(s.statItems["lostRounds"], 1);
  EXPECT_EQ(s.statItems["lostLives"], 1);
  EXPECT_EQ(text(ball->livesText), "3");  // the life in play is shown as still held
  // A fresh profile holds ten of each booster. Later tests count down from this default, so 9
  // means one spent.
  EXPECT_EQ(text(ball->boosterJumpText), "10");
  EXPECT_TRUE(ball->isPaused());
  ASSERT_EQ(analytics_->events.size(), 1u);
}

TEST_F(RoundBallRules, DeveloperRoundStakesNothingAndShowsOpenCounters) {
  saveProfile(PlayerData{});
  canvas = nullptr;
  // Developer mode is a scene value: set before the start frame.
  GameObject* b = world.createObject("Player", nullptr, true);
  b->tag = "Player";
  ball = b->addComponent<PlayerController>();
  ball->developerMode = true;
  ball->boosterJumpText = make("JumpCount");
  // finishBuilding lets the ball read the profile and the following step runs its start. Values
  // that steer the start, such as developerMode, therefore have to be in place before these two
  // calls.
  world.finishBuilding(*b);
  step();
  // A default profile has two lives, so an unchanged 2 shows that nothing was staked.
  EXPECT_EQ(stored().livesNumber, 2);
  EXPECT_EQ(text(ball->boosterJumpText), PlayerController::kUnlimited);
  EXPECT_FLOAT_EQ(ball->getLowestPoint(), -30);
}

TEST_F(RoundBallRules, ClockStartsWithGoAndStopsWhenPaused) {
  saveProfile(PlayerData{});
  buildBall();
  ball->setTimeLeft(60.5f);
  // The half second is cut from the display, although the clock keeps it.
  EXPECT_EQ(text(ball->timeText), "1:00");
  seconds(1);
  // Frames do run during this second, but the clock waits for start(), so the value must be
  // unchanged.
  EXPECT_FLOAT_EQ(ball->getTimeLeft(), 60.5f);  // not started yet
  start();
  seconds(2);
  EXPECT_NEAR(ball->getTimeLeft(), 58.5, 1e-3);
  EXPECT_EQ(text(ball->timeText), "0:58");
  ball->setPaused(true);
  // Pausing sets the time scale of the whole world to 0. The three seconds stepped next therefore
  // take nothing off the clock, and the second after resuming brings it from 58.5 to 57.5.
  EXPECT_EQ(world.time().timeScale, 0);
  seconds(3);
  EXPECT_NEAR(ball->getTimeLeft(), 58.5, 1e-3);
  ball->setPaused(false);
  seconds(1);
  EXPECT_NEAR(ball->getTimeLeft(), 57.5, 1e-3);
}

TEST_F(RoundBallRules, TimeOutWhenTheClockRoundsToZero) {
  saveProfile(PlayerData{});
  buildBall();
  ball->setItemsToTake(3);
  start();
  // No time passes in these frames: the check sees exactly this clock (halves to even).
  for (float left : {1.49f, 0.51f, 1.5f}) {
    // The field is written directly, so each value reaches the check as it stands. 1.49 and 0.51
    // round to 1 and 1.5 rounds to 2, so none of them ends the round.
    ball->timeLeft = left;
    world.frame(0);
    EXPECT_FALSE(ball->isGameOver()) << left;
  }
  // Exactly one half rounds to the even neighbour, 0, which makes it the largest clock value that
  // times out.
  ball->timeLeft = 0.5f;
  world.frame(0);
  EXPECT_TRUE(ball->isGameOver());
  EXPECT_EQ(ball->getWayToEnd(), "time out");
}

TEST_F(RoundBallRules, NothingToTakeEndsAtOnceAndASecondEndIsIgnored) {
  saveProfile(PlayerData{});
  buildBall();
  start();
  ball->setTimeLeft(30);
  // The setter ends the round itself: no frame is run between this call and the checks below.
  ball->setItemsToTake(0);
  EXPECT_TRUE(ball->isGameOver());
  EXPECT_EQ(ball->getWayToEnd(), "success");
  EXPECT_TRUE(ball->isPaused());
  // With the clock at 0 and the pause lifted, the next step has a reason to end the round as a
  // time out. Neither that nor the explicit GameOver may replace the way recorded first.
  ball->timeLeft = 0;
  ball->setPaused(false);
  step();
  ball->GameOver();
  EXPECT_EQ(ball->getWayToEnd(), "success");
  // Refused ends are counted too, which is why the counter passes one while the recorded way stays
  // the same.
  EXPECT_GE(ball->endRequests(), 2);
}

// Stand-ins for the result screen and the pause menu, recording what the ball hands over.
class FakeResult : public Component, public RoundResultTarget {
  KV_COMPONENT(FakeResult)
 public:
  void setValues(int items, int coins, int total, float left, float totalTime, int falls,
                 const std::string& way) override {
    // The order is gems taken, coins, gems to take, falls; the resign test compares against an
    // array in this order.
    got = {items, coins, total, falls};
    timeLeft = left;
    this->totalTime = totalTime;
    this->way = way;
    // Counting the calls reveals a second hand-over even if it carried the same values.
    ++calls;
  }
  void setScore() override { ++scores; }
  std::array<int, 4> got{};
  float timeLeft = 0, totalTime = 0;
  std::string way;
  int calls = 0, scores = 0;
};
class FakeMenu : public Component, public RoundEndAction {
  KV_COMPONENT(FakeMenu)
 public:
  void endAction() override { ++ends; }
  int ends = 0;
};

TEST_F(RoundBallRules, ResignHandsTheRoundToTheResultScreenOnce) {
  saveProfile(PlayerData{});
  buildBall();
  GameObject* result = make("ResultPanel");
  // Hidden here so that the later activeSelf check proves the ball showed it. The receiving
  // component sits on a child, so the ball has to look below resultCanvas to find it.
  result->setActive(false);
  GameObject* panel = make("Panel", &result->transform());
  auto* fake = panel->addComponent<FakeResult>();
  auto* menu = make("PauseMenu")->addComponent<FakeMenu>();
  ball->resultCanvas = result;
  ball->pauseMenu = &menu->gameObject();
  ball->setTimeLeft(90);
  ball->setItemsToTake(4);
  start();
  GameObject* coin = make("Coin(Clone)");
  coin->tag = "Coin";
  ball->onTriggerEnter(with(coin));
  seconds(1);
  // The argument selects the way to end: 0 is recorded as "Resign".
  ball->GameOver(0);  // the round screen's resign control
  EXPECT_TRUE(result->activeSelf());
  EXPECT_EQ(fake->way, "Resign");
  // No gem, one coin, four gems to take and no falls.
  EXPECT_EQ(fake->got, (std::array<int, 4>{0, 1, 4, 0}));
  // One of the 90 seconds was played. The total handed over stays 90, so the screen gets both the
  // time left and the time given.
  EXPECT_NEAR(fake->timeLeft, 89, 0.05f);
  EXPECT_FLOAT_EQ(fake->totalTime, 90);
  EXPECT_EQ(fake->scores, 1);
  EXPECT_EQ(menu->ends, 1);
  EXPECT_TRUE(ball->isPaused());
  EXPECT_EQ(world.time().timeScale, 0);
  // Whatever comes after is ignored: time out, the last gem, another resign.
  ball->timeLeft = 0;
  // All four gems taken would normally mean success, but the round has already ended as a
  // resignation.
  ball->setGottenItems(4);
  ball->setCountText();
  ball->GameOver();
  EXPECT_EQ(fake->calls, 1);
  EXPECT_EQ(ball->getWayToEnd(), "Resign");
}

TEST_F(RoundBallRules, FallRespawnsAtTheCheckpointAndCostsALife) {
  PlayerData p;
  p.livesNumber = 3;
  saveProfile(p);
  buildBall();
  ball->setTimeLeft(100);
  ball->setItemsToTake(2);
  ball->setLowestPoint(0);  // warning at -20, respawn at -40
  ball->setCheckPoint(5, 2, 5);
  start();
  // A height of -25 lies between the two limits, so the warning text appears and no fall is
  // counted.
  ball->transform().setPosition({0, -25, 0});
  step();
  EXPECT_EQ(text(ball->winText), "checkpoint");
  EXPECT_EQ(ball->getDeads(), 0);
  // The limit itself counts as a fall: exactly -40 is enough.
  ball->transform().setPosition({0, -40, 0});
  step();
  EXPECT_EQ(ball->getDeads(), 1);
  EXPECT_TRUE(ball->isLoadingCheckPoint());
  EXPECT_EQ(ball->transform().position(), Vec3(5, 2, 5));
  // The first countdown runs from two: "2!" at once, "1!" after 1.5 seconds, "go" after 2.1 and an
  // empty text after 3.1, when loading is over.
  EXPECT_EQ(text(ball->winText), "2!");
  EXPECT_EQ(stored().livesNumber, 1);  // 3, one staked, one lost
  EXPECT_EQ(stat("voidFalls"), 1);
  // The display adds the life in play to the stored count, so 1 on disk is shown as 2.
  EXPECT_EQ(text(ball->livesText), "2");
  seconds(1.5);
  EXPECT_EQ(text(ball->winText), "1!");
  seconds(0.6);
  EXPECT_EQ(text(ball->winText), "go");
  seconds(1);
  EXPECT_FALSE(ball->isLoadingCheckPoint());
  EXPECT_EQ(text(ball->winText), "");
  // Later countdowns run from one second.
  ball->transform().setPosition({0, -41, 0});
  step();
  EXPECT_EQ(text(ball->winText), "go");
  seconds(1.1);
  EXPECT_FALSE(ball->isLoadingCheckPoint());
  // The second fall uses up the last stored life, but the staked one is still in play, so the ball
  // respawns once more instead of ending the round.
  EXPECT_EQ(ball->getDeads(), 2);
}

TEST_F(RoundBallRules, LosingTheLastLifeEndsWithDeadsAndGivesTheLifeBack) {
  startOnTheLastLife();
  EXPECT_EQ(stored().livesNumber, 0);
  // The stored count is already 0, so this fall would take it to -1. The ending gives one life
  // back, which is why 0 is expected again below.
  ball->transform().setPosition({0, -50, 0});
  step();
  EXPECT_TRUE(ball->isGameOver());
  EXPECT_EQ(ball->getWayToEnd(), "deads");
  EXPECT_EQ(stored().livesNumber, 0);
  EXPECT_EQ(ball->getDeads(), 1);
}

// What others store during the round (the course generator adapts the difficulty
// after the ball was made; the result counters) survives every save of the ball.
TEST_F(RoundBallRules, TheBallsSavesKeepWhatOthersStoredMeanwhile) {
  PlayerData p;
  p.livesNumber = 2;
  saveProfile(p);
  GameObject* b = world.createObject("Player", nullptr, true);
  b->tag = "Player";
  ball = b->addComponent<PlayerController>();
  world.finishBuilding(*b);  // the ball has read the profile
  // This change is stored after the ball read the profile and before it starts. If the ball wrote
  // its earlier copy back whole, the difficulty of 3 and the losing count of 4 would be lost at
  // its first save.
  PlayerData adapted = stored();
  adapted.difficulty = 3;
  adapted.roundsWining = 0;
  adapted.roundsLosing = 4;
  saveProfile(adapted);  // as the course generator does when it starts
  step();                // the ball starts: stakes a life
  // Run after each kind of save the ball makes; the message names the save that dropped the
  // values.
  auto kept = [&](const char* after) {
    PlayerData s = stored();
    EXPECT_EQ(s.difficulty, 3) << after;
    EXPECT_EQ(s.roundsLosing, 4) << after;
  };
  kept("staking a life");
  EXPECT_EQ(stored().livesNumber, 1);
  ball->setTimeLeft(100);
  ball->setItemsToTake(2);
  ball->setLowestPoint(0);
  start();
  step();
  ball->speedBooster();
  kept("a speed booster");
  ball->shield();
  kept("a shield");
  ball->jumpBooster();
  kept("a jump");
  EXPECT_EQ(stored().boosterSpeed, 9);
  EXPECT_EQ(stored().boosterShield, 9);
  // Two lives at first, one staked: this fall brings the stored count to 0 and the next one ends
  // the round, so both the save of an ordinary fall and the out-of-lives save are covered.
  ball->transform().setPosition({0, -50, 0});
  step();
  kept("a fall");
  EXPECT_EQ(stat("voidFalls"), 1);
  seconds(4);  // back on the course
  ball->transform().setPosition({0, -50, 0});
  step();
  ASSERT_TRUE(ball->isGameOver());
  EXPECT_EQ(ball->getWayToEnd(), "deads");
  kept("the out-of-lives save");
  EXPECT_EQ(stored().livesNumber, 0);
}

TEST_F(RoundBallRules, TimeOutInTheFrameOfTheLastLifeKeepsTimeOutAndTheLife) {
  startOnTheLastLife();
  ball->transform().setPosition({0, -50, 0});
  // Two endings are due in the same frame: the height is past the fall limit on the last life, and
  // 0.2 rounds to 0. A frame of zero length keeps both values exactly as set.
  ball->timeLeft = 0.2f;
  world.frame(0);
  EXPECT_EQ(ball->getWayToEnd(), "time out");
  EXPECT_EQ(stored().livesNumber, 0);  // never left negative
}

TEST_F(RoundBallRules, ElectrocutionRespawnsUnlessShielded) {
  PlayerData p;
  p.livesNumber = 5;
  saveProfile(p);
  buildBall();
  ball->setTimeLeft(100);
  ball->setItemsToTake(2);
  start();
  GameObject* surface = world.createObject("ElectricFloor", nullptr, true);
  auto* electric = surface->addComponent<Electric>();
  // Ten seconds of current outlast the whole test, so the surface cannot switch off between the
  // contacts.
  electric->timeOn = 10;
  world.finishBuilding(*surface);
  step();
  ASSERT_TRUE(electric->on);

  // The shield call is a toggle: this one raises it and the next one, after the shielded contact,
  // lowers it.
  ball->shield();
  ASSERT_TRUE(ball->isShield());
  electric->onContactStay(with(&ball->gameObject()));
  EXPECT_FALSE(ball->IsDying());
  EXPECT_EQ(round::scripted().shakes, 0);
  ball->shield();  // off again

  electric->onContactStay(with(&ball->gameObject()));
  EXPECT_TRUE(ball->IsDying());
  EXPECT_EQ(round::scripted().shakes, 1);
  step();
  // A contact during dying shakes the camera again but must not start a second death; getDeads is
  // still 1 after the delay.
  electric->onContactStay(with(&ball->gameObject()));  // still touching while dying
  EXPECT_EQ(round::scripted().shakes, 2);
  // The death is only booked when the dying phase of about two seconds is over, together with the
  // respawn.
  seconds(2.1);
  EXPECT_EQ(ball->getDeads(), 1);
  EXPECT_EQ(stat("electricDeath"), 1);
  EXPECT_FALSE(ball->IsDying());
}

TEST_F(RoundBallRules, ElectrifiedSurfaceWithoutItsSoundSaysSoAndKeepsCycling) {
  saveProfile(PlayerData{});
  buildBall();
  GameObject* surface = world.createObject("ElectricFloor", nullptr, true);
  auto* electric = surface->addComponent<Electric>();
  electric->timeOn = 0.5f;
  electric->timeOff = 0.5f;
  world.finishBuilding(*surface);
  step();
  EXPECT_TRUE(electric->on);
  // The surface has no sound attached, so each switch logs a warning: "play" when it turns on and
  // "stop" when it turns off. The counts add up over the test, hence 2 for the second "play".
  EXPECT_EQ(warnings("Electrified platform (play): ElectricFloor - "), 1);
  seconds(0.6);
  EXPECT_FALSE(electric->on);
  EXPECT_EQ(warnings("Electrified platform (stop): ElectricFloor - "), 1);
  seconds(0.5);
  EXPECT_TRUE(electric->on) << "the cycle goes on without its sound";
  EXPECT_EQ(warnings("Electrified platform (play): ElectricFloor - "), 2);
}

TEST_F(RoundBallRules, HintShowingWithoutAnimatorFallsBackToTheGrandparentsFirstChild) {
  saveProfile(PlayerData{});
  buildBall();
  start();
  // The hint is the first child of the object holding the jump text; the fallback is the first
  // child one level further up. The test depends on this layout made by buildBall.
  Transform* holder = ball->boosterJumpText->transform().parent();
  GameObject* hint = &holder->child(0)->gameObject();
  GameObject* fallback = &holder->parent()->child(0)->gameObject();
  ASSERT_NE(fallback, hint);
  // Hidden first, so that its becoming active can only come from the fallback path.
  fallback->setActive(false);

  ball->jumpBooster();  // the hint is hidden: it is the one shown
  EXPECT_TRUE(hint->activeSelf());
  EXPECT_EQ(warnings("No hintObject on the parent"), 0);
  EXPECT_FALSE(fallback->activeSelf());

  ball->jumpBooster();  // now showing, and it has no animator
  EXPECT_EQ(warnings("No hintObject on the parent"), 1);
  EXPECT_TRUE(fallback->activeSelf());
  EXPECT_FALSE(round::getBool(fallback, "fadeOut"));
}

TEST_F(RoundBallRules, PickupsCountAndReachTheSavedProfile) {
  PlayerData p;
  // The skill has to be in the profile before buildBall, since the ball takes its profile from the
  // store while it is built.
  p.skills.push_back(Skill(8, 100, "time", 5));
  p.skills.back().setLevel(1);
  saveProfile(p);
  buildBall();
  ball->setTimeLeft(50);
  ball->setItemsToTake(2);
  start();
  GameObject* gem = make("Item_Gem(Clone)");
  gem->tag = "PickUp";
  GameObject* time = make("Item_Time(Clone)");
  time->tag = "Time";
  GameObject* coin = make("Coin(Clone)");
  coin->tag = "Coin";
  GameObject* blue = make("CrystalBlue(Clone)");
  blue->tag = "Crystal";
  GameObject* plain = make("Crystal(Clone)");
  plain->tag = "Crystal";

  ball->onTriggerEnter(with(time));
  EXPECT_NEAR(ball->getTimeLeft(), 70, 1e-3);  // 15 + skill 8
  ball->onTriggerEnter(with(coin));
  ball->onTriggerEnter(with(blue));
  ball->onTriggerEnter(with(plain));
  ball->onTriggerEnter(with(gem));
  EXPECT_EQ(text(ball->countText), "1/2");
  EXPECT_FLOAT_EQ(round::fill(ball->GemsBar), 0.5f);
  EXPECT_FALSE(ball->isGameOver());
  EXPECT_EQ(ball->getGottenCoins(), 1);
  EXPECT_EQ(stat("I_time"), 1);
  EXPECT_EQ(stat("I_coin"), 1);
  // Both crystals carry the same tag, so the tag alone cannot tell them apart. Only the blue one
  // may count here.
  EXPECT_EQ(stat("crystalBlue"), 1);
  EXPECT_EQ(stat("I_gem"), 1);
  // One vibration for each of the five pickups so far.
  EXPECT_EQ(round::scripted().vibrations, 5);

  // The last gem ends the round first; its statistics are still saved.
  ball->onTriggerEnter(with(gem));
  EXPECT_TRUE(ball->isGameOver());
  EXPECT_EQ(ball->getWayToEnd(), "success");
  EXPECT_EQ(stat("I_gem"), 2);
}

TEST_F(RoundBallRules, TouchingTheActiveCheckpointOnlyMovesTheRespawnPoint) {
  saveProfile(PlayerData{});
  buildBall();
  start();
  // The Checkpoint component sits on the piece while the tagged trigger is its child, so the ball
  // has to get from the touched object up to the component. Both are returned because the test
  // touches one and inspects the other.
  auto pad = [&](const char* name, Vec3 at) {
    GameObject* piece = world.createObject(name, nullptr, true);
    auto* cp = piece->addComponent<Checkpoint>();
    GameObject* trig = world.createObject("Trigger", &piece->transform());
    trig->tag = "Checkpoint";
    trig->transform().setPosition(at);
    world.finishBuilding(*piece);
    return std::pair{cp, trig};
  };
  auto [a, ta] = pad("CheckA", {10, 0, 0});
  auto [b, tb] = pad("CheckB", {20, 0, 0});
  step();
  ball->onTriggerEnter(with(ta));
  EXPECT_TRUE(a->isActive());
  // The respawn point lies three units above the trigger, so the ball drops onto the pad.
  EXPECT_EQ(ball->getCheckpoint(), Vec3(10, 3, 0));
  // Moving the trigger makes the second touch visible: the respawn point must follow to x = 11,
  // while the enter sound stays at one.
  ta->transform().setPosition({11, 0, 0});
  ball->onTriggerEnter(with(ta));
  EXPECT_EQ(soundCount("CheckA:checkpointEnter"), 1);
  EXPECT_EQ(ball->getCheckpoint(), Vec3(11, 3, 0));
  ball->onTriggerEnter(with(tb));
  // Only one of the two pads is active at a time: entering the second switches the first off.
  EXPECT_FALSE(a->isActive());
  EXPECT_TRUE(b->isActive());
}

TEST_F(RoundBallRules, ShieldRunsItsTimeThenWaitsTheRecovery) {
  saveProfile(PlayerData{});
  buildBall();
  start();
  ball->shield();
  EXPECT_TRUE(ball->isShield());
  EXPECT_EQ(stored().boosterShield, 9);
  // The checks at 4.9 and 5.1 seconds bracket a shield time of five seconds. The recovery is
  // bracketed the same way around ten seconds.
  seconds(4.9);
  EXPECT_TRUE(ball->isShield());
  seconds(0.2);
  EXPECT_FALSE(ball->isShield());
  EXPECT_TRUE(ball->isShieldWaiting());
  ball->shield();  // refused while recovering
  EXPECT_FALSE(ball->isShield());
  seconds(9.8);
  EXPECT_TRUE(ball->isShieldWaiting());
  seconds(0.3);
  EXPECT_FALSE(ball->isShieldWaiting());
  ball->shield();
  EXPECT_TRUE(ball->isShield());
  // Three presses were made after the first activation period began its count, but the refused one
  // costs nothing: 10 goes to 9 and then to 8.
  EXPECT_EQ(stored().boosterShield, 8);
}

TEST_F(RoundBallRules, ShieldSwitchedOffEarlyWaitsLessByWhatWasLeft) {
  saveProfile(PlayerData{});
  buildBall();
  start();
  ball->shield();
  seconds(1);
  ball->shield();  // off with about 4 s left: the wait is 10 - 4
  EXPECT_TRUE(ball->isShieldWaiting());
  // After one second of use the wait is about six seconds, so it still holds at 5.8 and is over at
  // 6.2.
  seconds(5.8);
  EXPECT_TRUE(ball->isShieldWaiting());
  seconds(0.4);
  EXPECT_FALSE(ball->isShieldWaiting());
}

TEST_F(RoundBallRules, SpeedBoostRunsItsTimeAndASecondPressSpendsWithoutLengthening) {
  saveProfile(PlayerData{});
  buildBall();
  start();
  step();  // the first running step clears the set-up counter
  ball->speedBooster();
  step();
  EXPECT_TRUE(ball->isSpeedOn());
  EXPECT_TRUE(round::fxPlaying(ball->speedFX));
  EXPECT_TRUE(ball->speedPanel->activeSelf());
  // Two seconds in, the second press is spent, yet the boost still ends about four seconds after
  // the first one: on at 3.9, off at 4.1. Had it been lengthened, it would still be running at the
  // last check.
  seconds(2);
  ball->speedBooster();
  EXPECT_EQ(stored().boosterSpeed, 8);
  EXPECT_EQ(stat("speedUsed"), 2);
  seconds(1.9);
  EXPECT_TRUE(ball->isSpeedOn());
  seconds(0.2);
  EXPECT_FALSE(ball->isSpeedOn());
  EXPECT_FALSE(round::fxPlaying(ball->speedFX));
  EXPECT_FALSE(ball->speedPanel->activeSelf());
}

TEST_F(RoundBallRules, BoosterWithNothingLeftDisablesItsButton) {
  PlayerData p;
  p.boosterJump = 0;
  p.boosterSpeed = 0;
  p.boosterShield = 0;
  saveProfile(p);
  buildBall();
  start();
  ball->jumpBooster();
  ball->speedBooster();
  ball->shield();
  // A press with an empty stock starts no effect and leaves the matching button disabled.
  EXPECT_FALSE(round::interactable(ball->boosterJumpButton));
  EXPECT_FALSE(round::interactable(ball->boosterSpeedButton));
  EXPECT_FALSE(round::interactable(ball->boosterShieldButton));
  EXPECT_FALSE(ball->isSpeedOn());
  EXPECT_FALSE(ball->isShield());
}

TEST_F(RoundBallRules, TutorialNeverSpendsBoosters) {
  saveProfile(PlayerData{});
  canvas = make("Canvas");
  GameObject* b = world.createObject("Player", nullptr, true);
  b->tag = "Player";
  ball = b->addComponent<PlayerController>();
  // Tutorial mode is set before the ball is finished and started, because the start is where a
  // life would be staked.
  ball->setTutorialMode(true);
  ball->shieldAnim = make("Shield", &b->transform());
  world.finishBuilding(*b);
  step();
  start();
  ball->speedBooster();
  ball->shield();
  PlayerData s = stored();
  EXPECT_EQ(s.boosterSpeed, 10);
  EXPECT_EQ(s.boosterShield, 10);
  EXPECT_EQ(s.livesNumber, 2);
  // The shield still works in the tutorial; only the spending is left out.
  EXPECT_TRUE(ball->isShield());
}


#ifdef KV_TEST_HAS_RENDER

TEST_F(RoundBallRules, SelectedSkinPicksTheBallsLookAndMesh) {
  PlayerData p;
  p.shopElements = {ShopElementData("gold", "marble_skins", false), ShopElementData("lava", "marble_skins", true)};
  saveProfile(p);
  GameObject* b = world.createObject("Player", nullptr, true);
  b->tag = "Player";
  auto* filter = b->addComponent<MeshFilter>();
  auto* look = b->addComponent<MeshRenderer>();
  // A name that neither skin uses, so a look left unchanged would be noticed.
  look->material.name = "scene";
  ball = b->addComponent<PlayerController>();
  Material gold, lava;
  gold.name = "ball_gold";
  lava.name = "ball_lava_UV";
  lava.smoothness = 0.2f;
  // Materials and meshes are parallel lists: the selected skin, lava, is entry 1 in both, and its
  // look and its mesh must be applied together.
  ball->materials = {gold, lava};
  ball->meshes = {std::make_shared<Mesh>(meshes::sphere(0.5f)), std::make_shared<Mesh>(meshes::box(Vec3(1)))};
  world.finishBuilding(*b);
  // No step has run yet, so the skin is already applied while the ball is being finished, before
  // its start.
  EXPECT_EQ(look->material.name, "ball_lava_UV");
  EXPECT_FLOAT_EQ(look->material.smoothness, 0.2f);
  ASSERT_TRUE(filter->mesh);
  EXPECT_NEAR(filter->mesh->bounds().size().x, 1, 1e-4);  // entry 1: the box
}
#endif

}  // namespace
}  // namespace kv::testing
