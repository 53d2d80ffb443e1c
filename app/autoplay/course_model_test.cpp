// The course model on hand-made graphs: pieces join where their connectors meet, routes
// take the shorter way through each piece's middle, and an unjoined piece has no route.
#include "app/autoplay/course_model.h"

#include <gtest/gtest.h>

namespace kv::app::autoplay {
namespace {

CourseGraph::Node piece(Vec3 centre, std::vector<Vec3> connectors) {
  CourseGraph::Node n;
  n.centre = centre;
  n.connectors = std::move(connectors);
  return n;
}

// 0 ─ 1 ─ 2 along x (1 is a short straight); 0 ─ 3 ─ 2 a long way round; 4 stands alone,
// its connector 1 m off piece 2's.
CourseGraph fixture() {
  CourseGraph g;
  g.nodes = {piece({0, 0, 0}, {{2, 0, 0}, {0, 0, 2}}),
             piece({4, 0, 0}, {{2, 0, 0}, {6, 0, 0}}),
             piece({8, 0, 0}, {{6, 0, 0}, {8, 0, 2}, {10, 0, 0}}),
             // Its connectors are 2 cm off the others': close enough to meet.
             piece({4, 0, 12}, {{0, 0, 2.02f}, {8, 0, 2.02f}}),
             piece({12, 0, 0}, {{11, 0, 0}})};
  g.join();
  return g;
}

TEST(CourseModel, JoinsPiecesWhereConnectorsMeet) {
  CourseGraph g = fixture();
  auto joined = [&](int a, int b) {
    for (const auto& e : g.edges[a])
      if (e.to == b) return true;
    return false;
  };
  EXPECT_TRUE(joined(0, 1));
  EXPECT_TRUE(joined(1, 0));
  EXPECT_TRUE(joined(1, 2));
  EXPECT_TRUE(joined(0, 3));
  EXPECT_TRUE(joined(3, 2));
  EXPECT_FALSE(joined(0, 2));
  EXPECT_TRUE(g.edges[4].empty()) << "1 m apart is no joint";
}

TEST(CourseModel, RoutesTheShortWayThroughEachPieceMiddle) {
  CourseGraph g = fixture();
  auto pts = g.route(0, 2, {0, 0, 0});
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0].p, Vec3(2, 0, 0));
  EXPECT_EQ(pts[0].node, 0);
  EXPECT_EQ(pts[1].p, Vec3(4, 0, 0)) << "through the middle of the piece between";
  EXPECT_EQ(pts[1].node, 1);
  EXPECT_EQ(pts[2].p, Vec3(6, 0, 0));
  EXPECT_EQ(pts[2].node, 1);
  EXPECT_TRUE(g.route(0, 4, {0, 0, 0}).empty()) << "no way to a piece that is not joined";
  EXPECT_TRUE(g.route(-1, 2, {0, 0, 0}).empty());
  EXPECT_EQ(g.nearest({11.5f, 0, 0.5f}), 4);
}

TEST(CourseModel, LanePointsCountOnlyOnTheLaneOrPastIt) {
  Vec3 axis{0, 0, 1};
  Waypoint entry{{1, 0, 0}, 0, Waypoint::kEntry, axis}, exit{{1, 0, 5}, 0, Waypoint::kExit, axis},
      plain{{0, 0, 0}, 0};
  struct Case {
    const Waypoint& wp;
    Vec3 ball;
    bool reached;
  } cases[] = {
      {plain, {0.5f, 0, 0.5f}, true},      {plain, {0.9f, 0, 0}, false},
      {entry, {1.1f, 0, -0.3f}, true},     {entry, {0.5f, 0, 0}, false},  // beside the lane: on the strip
      {entry, {1, 0, -1}, false},          {exit, {1, 0, 5.1f}, true},
      {exit, {0.2f, 0, 4.5f}, false},      {exit, {3, 0, 6}, true},  // past it along the axis
  };
  for (const Case& c : cases)
    EXPECT_EQ(reached(c.wp, c.ball), c.reached) << c.ball.x << "," << c.ball.z << " lane " << int(c.wp.lane);
}

}  // namespace
}  // namespace kv::app::autoplay
