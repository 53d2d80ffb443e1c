// The start of a real round as a keyboard player meets it, over several grown courses:
// the first view looks from across the start platform toward its way out, and holding
// "up" rolls the ball that way, onto the course rather than off the back.
#include "engine/core/random.h"
#include "game/camera_controls/camera_controller.h"
#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

class RoundStartView : public RoundSceneTest, public ::testing::WithParamInterface<uint64_t> {};

Vec3 flatUnit(Vec3 v) {
  v.y = 0;
  return glm::length(v) > 1e-6f ? glm::normalize(v) : v;
}

TEST_P(RoundStartView, LooksAlongTheCourseAndUpRollsOntoIt) {
  random().seed(GetParam());
  enterRound();
  PlayerController* b = ball();
  Vec3 start = b->transform().position();
  // The start platform: the gem platform nearest the ball; its way out is its "Entry".
  GameObject* platform = nullptr;
  for (GameObject* p : world_->findAllWithTag("PlatGem"))
    if (!platform || glm::distance(p->transform().position(), start) <
                         glm::distance(platform->transform().position(), start))
      platform = p;
  ASSERT_NE(platform, nullptr);
  Transform* entry = platform->transform().find("Entry");
  ASSERT_NE(entry, nullptr);
  Vec3 out = flatUnit(entry->position() - platform->transform().position());
  auto* cam = world_->findObjectOfType<CameraController>(true);
  ASSERT_NE(cam, nullptr);
  EXPECT_GT(glm::dot(flatUnit(start - cam->transform().position()), out), 0.9f)
      << "the first view must look toward the platform's way out";

  tap(menu()->goButton->transform().path());
  input(*world_).scripted().setKey("up", true);
  frames(45);
  input(*world_).scripted().setKey("up", false);
  Vec3 moved = b->transform().position() - start;
  EXPECT_GT(glm::dot(flatUnit(moved), out), 0.9f) << "up rolls toward the way out";
  EXPECT_EQ(b->getDeads(), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RoundStartView, ::testing::Values(1, 2, 3, 4, 5, 6));

}  // namespace
}  // namespace kv::testing
