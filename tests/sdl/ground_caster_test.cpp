/*
 * Checks the colours that GroundCaster computes for flat shapes on the ground, pixel by pixel. A
 * test adds shapes to the caster, WorldRenderer turns a ground point into a screen position, and
 * PixelFor gives the colour there; full ambient light with no diffuse light or haze lets the
 * shape's colour through unchanged. One test instead draws the whole picture and compares it with
 * the same quads drawn as triangles. The renderer works from the view last passed to Begin, so a
 * changed view needs another Begin before projecting or drawing.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/sdl/GroundCaster.h"
#include "platform/sdl/Mesh.h"
#include "platform/sdl/Video.h"
#include "platform/sdl/WorldRenderer.h"

using namespace platform;
using namespace platform::sdl;

namespace {

constexpr int kW = 200;
constexpr int kH = 300;

// Looking straight down from 20 m (the picture spans about 15 m by 23 m); exact colours.
class GroundCasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.position = {0, 20, 0};
    view.rotation = Quaternion::Euler(90, 0, 0);
    view.width = kW;
    view.height = kH;
    lighting.ambient = 1;
    lighting.diffuse = 0;
    lighting.hazeMax = 0;
    renderer.Begin(view);
  }
  uint32_t At(Vector3 ground) {
    Vector2 s;
    float depth;
    EXPECT_TRUE(renderer.Project(ground, s, depth));
    // Truncating to whole pixels is harmless at about 13 pixels a metre, since the tested points
    // lie well away from shape edges.
    return caster.PixelFor(view, lighting, static_cast<int>(s.x), static_cast<int>(s.y));
  }
  View view;
  Lighting lighting;
  GroundCaster caster;
  WorldRenderer renderer;  // only to find where a ground point shows
};

TEST_F(GroundCasterTest, LaterShapesCoverEarlierOnesAndRingsHaveHoles) {
  caster.Add(GroundShape::Rect({-50, -50}, {50, 50}, {0, 1, 0}));
  GroundShape ring;
  // Both loops run the same way round, so the hole can't depend on reversed winding. The point
  // (4.5, 0) is inside the outer loop only and is red; the origin is inside both and shows the
  // field.
  ring.loops = {{{-6, -6}, {6, -6}, {6, 6}, {-6, 6}}, {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}}};
  ring.color = {1, 0, 0};
  caster.Add(ring);
  EXPECT_EQ(At({0, 0, 0}), 0xff00ff00u) << "the ring's hole shows the field";
  EXPECT_EQ(At({4.5f, 0, 0}), 0xffff0000u);
  EXPECT_EQ(At({-4.5f, 0, 1}), 0xffff0000u);
  EXPECT_EQ(At({0, 0, 5}), 0xffff0000u);
  EXPECT_EQ(At({7, 0, 0}), 0xff00ff00u);
}

TEST_F(GroundCasterTest, PatternsAlternateByPeriod) {
  GroundShape stripes = GroundShape::Rect({-20, -20}, {20, 20}, {1, 1, 1});
  stripes.pattern = GroundShape::Pattern::StripesZ;
  stripes.alternate = {0, 0, 0};
  // The period is the width of one stripe, not of a pair: z = -11 and -7 differ, while -11 and -3
  // match. The changing x shows that it plays no part.
  stripes.period = 4;
  caster.Add(stripes);
  EXPECT_EQ(At({0, 0, -11}), 0xffffffffu);
  EXPECT_EQ(At({5, 0, -7}), 0xff000000u);
  EXPECT_EQ(At({-5, 0, -3}), 0xffffffffu);
  caster.Clear();
  GroundShape checker = GroundShape::Rect({-4, -4}, {4, 4}, {1, 1, 1});
  checker.pattern = GroundShape::Pattern::Checker;
  checker.alternate = {0, 0, 0};
  // One step of 2 along x changes the colour, and a second step along z changes it back.
  checker.period = 2;
  caster.Add(checker);
  EXPECT_EQ(At({-3, 0, -3}), 0xffffffffu);
  EXPECT_EQ(At({-1, 0, -3}), 0xff000000u);
  EXPECT_EQ(At({-1, 0, -1}), 0xffffffffu);
}

TEST_F(GroundCasterTest, MatchesTheSameShapeDrawnAsTriangles) {
  // A slanted view: the span boundaries must fall where the triangle rasteriser puts edges.
  view.position = {2, 9, -14};
  view.rotation = Quaternion::Euler(30, -10, 0);
  GroundShape quad = GroundShape::Rect({-3, -2}, {4, 5}, {1, 1, 1});
  caster.Add(GroundShape::Rect({-60, -60}, {60, 60}, {0, 0, 0}));
  caster.Add(quad);
  std::string error;
  auto video = Video::OpenOffscreen(kW, kH, error);
  ASSERT_TRUE(video) << error;
  caster.Draw(video->renderer(), view, lighting);
  // Both methods draw to the same target, so this picture must be read before the triangles go
  // over it.
  Picture cast = video->ReadPixels();
  Mesh m;
  m.layer = Layer::Ground;
  m.AddQuad({-60, 0, -60}, {60, 0, -60}, {60, 0, 60}, {-60, 0, 60}, {0, 0, 0}, Vector3::up());
  m.AddQuad({-3, 0, -2}, {4, 0, -2}, {4, 0, 5}, {-3, 0, 5}, {1, 1, 1}, Vector3::up());
  renderer.lighting = lighting;
  renderer.Begin(view);
  renderer.Draw(m, {}, Quaternion::identity());
  renderer.Flush(video->renderer());
  Picture tris = video->ReadPixels();
  int white = 0, differ = 0;
  for (size_t i = 0; i < cast.pixels.size(); ++i) {
    white += cast.pixels[i] == 0xffffffffu;
    differ += cast.pixels[i] != tris.pixels[i];
  }
  // Without enough white, two pictures that both missed the quad would agree and prove nothing.
  EXPECT_GT(white, 500);
  // The allowance grows with the quad: at 2000 white pixels, fewer than 100 may differ.
  EXPECT_LT(differ, white / 20) << "only edge pixels may disagree";
}

TEST_F(GroundCasterTest, ShowsSkyAboveTheHorizonAndHazeBeyondEveryShape) {
  view.position = {0, 2, 0};
  view.rotation = Quaternion::identity();  // level: the horizon crosses the middle
  caster.Add(GroundShape::Rect({-10, 0}, {10, 30}, {1, 0, 0}));
  const uint32_t sky = caster.PixelFor(view, lighting, kW / 2, 5);
  const uint32_t near = caster.PixelFor(view, lighting, kW / 2, kH - 5);
  // Two rows under the horizon, a camera 2 m up sees ground more than 200 m away, far past the
  // shape's end at 30 m. The row near the bottom sees ground under 4 m away.
  const uint32_t beyond = caster.PixelFor(view, lighting, kW / 2, kH / 2 + 2);
  EXPECT_EQ(near, 0xffff0000u);
  EXPECT_NE(sky, near);
  EXPECT_NE(beyond, near) << "far past the shape: haze";
  EXPECT_EQ(caster.PixelFor(view, lighting, 2, kH - 5), near);
}

}  // namespace
