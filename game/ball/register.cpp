/*
 * Tells the component registry which ball and course types exist and which of their members scene
 * data can set. Each chain pairs a text key with a pointer to a member, so the registry can fill
 * an object without knowing its class. The ball's mesh list is the one entry that needs its own
 * loader: it goes through a local helper that turns each spec into a shared mesh and reports
 * failure through an error string. One method is also registered by name, so that an animation
 * clip can call it.
 */
#include "game/ball/register.h"

#include "engine/content/builtin.h"
#include "engine/ui/events.h"

#include "game/ball/ball_effects.h"
#include "game/ball/player_collision_detection.h"
#include "game/ball/player_controller.h"
#include "game/course/hazards/add_item.h"
#include "game/course/hazards/checkpoint.h"
#include "game/course/hazards/dissapear.h"
#include "game/course/hazards/electric.h"
#include "game/course/hazards/fast.h"
#include "game/course/hazards/lift_platform.h"
#include "game/course/hazards/pasarela.h"
#include "game/course/hazards/pickup_controller.h"
#include "game/course/hazards/plat15.h"
#include "game/course/hazards/push_platform.h"

namespace kv {
namespace {

// Mesh specs as a MeshFilter takes them, built once at load.
bool meshList(std::vector<std::shared_ptr<const Mesh>>& out, const Json& j, std::string& e) {
  // The type check comes before the list is touched, so a value that is not a list leaves the
  // previous meshes in place.
  if (!j.is_array()) {
    e = "expected a list";
    return false;
  }
  // Clearing first makes a repeated load replace the list instead of adding to it. An empty list
  // is valid and leaves no meshes.
  out.clear();
  for (size_t i = 0; i < j.size(); ++i) {
    auto m = meshFromSpec(j[i], e);
    // A bad spec ends the load instead of being skipped, because position carries meaning: the
    // ball pairs meshes[0] with "_ICO" names and meshes[1] with "_UV", and a gap would shift later
    // meshes down.
    if (!m) {
      // The zero-based index goes in front of the reason already in e. If the third spec fails,
      // the message starts with "[2]: " and out still holds the first two meshes, so a caller must
      // go by the return value, not by the list's size.
      e = "[" + std::to_string(i) + "]: " + e;
      return false;
    }
    out.push_back(std::move(m));
  }
  return true;
}

}  // namespace

// The quoted keys are a contract with the scene data, separate from the C++ names. A member can be
// renamed freely if its key stays, but a changed key no longer matches data written with the old
// one, so odd spellings such as "lowesPointOffset" must be kept.
void registerBallComponents(ComponentRegistry& reg) {
  using P = PlayerController;
  // Only set-up values and scene references are listed. Public round state such as timeLeft,
  // totalItems, paused and noLifeToStake is left out, since the running round and its set-up calls
  // write it.
  reg.add<P>()
      .field("developerMode", &P::developerMode)
      .field("materials", &P::materials)
      .custom("meshes", [](P& p, const Json& j, LoadContext&, std::string& e) { return meshList(p.meshes, j, e); })
      .field("theCamera", &P::theCamera)
      .field("speedForce", &P::speedForce)
      .field("jumpForce", &P::jumpForce)
      .field("speedBoosterForce", &P::speedBoosterForce)
      .field("speedUpTime", &P::speedUpTime)
      .field("shieldTime", &P::shieldTime)
      .field("shieldRecoverTime", &P::shieldRecoverTime)
      .field("lowesPointOffset", &P::lowesPointOffset)
      .field("checkPointTimeLeft", &P::checkPointTimeLeft)
      .field("maxSpeed", &P::maxSpeed)
      .field("rollingDrag", &P::rollingDrag)
      .field("xtraTime", &P::xtraTime)
      .field("timeText", &P::timeText)
      .field("countText", &P::countText)
      .field("livesText", &P::livesText)
      .field("winText", &P::winText)
      .field("debugText", &P::debugText)
      .field("speedText", &P::speedText)
      .field("boosterSpeedText", &P::boosterSpeedText)
      .field("boosterJumpText", &P::boosterJumpText)
      .field("boosterShieldText", &P::boosterShieldText)
      .field("GemsBar", &P::GemsBar)
      .field("TimeBar", &P::TimeBar)
      .field("resultCanvas", &P::resultCanvas)
      .field("pauseMenu", &P::pauseMenu)
      .field("shieldPanel", &P::shieldPanel)
      .field("shieldHint", &P::shieldHint)
      .field("shieldBar", &P::shieldBar)
      .field("shieldTxt", &P::shieldTxt)
      .field("speedPanel", &P::speedPanel)
      .field("speedHint", &P::speedHint)
      .field("speedBar", &P::speedBar)
      .field("speedTxt", &P::speedTxt)
      .field("boosterJumpButton", &P::boosterJumpButton)
      .field("boosterSpeedButton", &P::boosterSpeedButton)
      .field("boosterShieldButton", &P::boosterShieldButton)
      .field("jumpFX", &P::jumpFX)
      .field("speedFX", &P::speedFX)
      .field("deadElectricFX", &P::deadElectricFX)
      .field("deadElectricFX2", &P::deadElectricFX2)
      .field("leftPad", &P::leftPad)
      .field("shieldAnim", &P::shieldAnim)
      .field("shieldLabel", &P::shieldLabel);
  // BallEffect is registered as a plain struct, with its name passed as text, because it is a
  // piece of data and not a component attached to an object.
  reg.addStruct<BallEffect>("BallEffect")
      .field("id", &BallEffect::id)
      .field("trail", &BallEffect::trail)
      .field("burst", &BallEffect::burst);
  reg.add<BallEffects>()
      .field("effects", &BallEffects::effects)
      .field("fullTrailSpeed", &BallEffects::fullTrailSpeed)
      .field("minTrailSpeed", &BallEffects::minTrailSpeed)
      .field("trailOffset", &BallEffects::trailOffset)
      .field("jumpDistance", &BallEffects::jumpDistance);
  reg.add<PlayerCollisionDetection>().field("activatedAndTouched", &PlayerCollisionDetection::activatedAndTouched);
  reg.add<ShieldController>();

  reg.add<Electric>()
      .field("electricity", &Electric::electricity)
      .field("timeOn", &Electric::timeOn)
      .field("timeOff", &Electric::timeOff)
      .field("on", &Electric::on);
  reg.add<Dissapear>()
      .field("hideSpeed", &Dissapear::hideSpeed)
      .field("offset", &Dissapear::offset)
      .field("startColor", &Dissapear::startColor)
      .field("endColor", &Dissapear::endColor)
      .field("triangles", &Dissapear::triangles)
      .field("contador", &Dissapear::contador);
  reg.add<Fast>().field("magnitude", &Fast::magnitude);
  reg.add<Pasarela>()
      .field("rotateDelay", &Pasarela::rotateDelay)
      .field("rotateSpeed", &Pasarela::rotateSpeed)
      .field("pasarelas", &Pasarela::pasarelas);
  reg.add<Plat15>().field("anim", &Plat15::anim).field("animColor", &Plat15::animColor);
  // No fields are bound here; the platform's link to its data is the method name below, which must
  // match the name used in the clip.
  reg.add<PushPlatform>();
  // The pusher's sweep clip calls this at the moment of the thump.
  registerMethod<PushPlatform>("playSound", &PushPlatform::playSound);
  reg.add<LiftPlatform>();
  reg.add<Checkpoint>()
      .field("fxs", &Checkpoint::fxs)
      .field("cubes", &Checkpoint::cubes)
      .field("colorOff", &Checkpoint::colorOff)
      .field("colorOn", &Checkpoint::colorOn)
      .field("timeToLerp", &Checkpoint::timeToLerp);
  reg.add<PickupController>()
      .field("turnSpeed", &PickupController::turnSpeed)
      .field("moveDistance", &PickupController::moveDistance)
      .field("initFloatingSpeed", &PickupController::initFloatingSpeed)
      .field("finalFloatingSpeed", &PickupController::finalFloatingSpeed)
      .field("normalRotation", &PickupController::normalRotation)
      .field("itemFxs", &PickupController::itemFxs);
  reg.add<CoinController>();
  reg.add<AddItem>().field("item", &AddItem::item);
}

}  // namespace kv
