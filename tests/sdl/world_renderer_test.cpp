/*
 * Renders simple meshes off-screen and checks single pixels whose place follows from the
 * projection. A frame runs in a fixed order: Begin takes the view, Draw queues triangles for it,
 * and Flush paints and empties the queue. Other tests stop before Flush and ask Project, Visible
 * or queuedTriangles directly. Lighting is set flat for the fixture, so a mesh colour should reach
 * the picture unchanged unless a test alters the light.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Camera.h"
#include "platform/sdl/Mesh.h"
#include "platform/sdl/Painter.h"
#include "platform/sdl/Video.h"
#include "platform/sdl/WorldRenderer.h"

using namespace platform;
using namespace platform::sdl;

namespace {

constexpr int kW = 270;
constexpr int kH = 480;
// Opaque, and different from the colours of the test meshes, so an untouched pixel can be told
// from a drawn one.
constexpr uint32_t kClear = 0xff102030;

// These take one channel out of a 0xAARRGGBB pixel and ignore alpha.
uint8_t R(uint32_t p) { return (p >> 16) & 0xff; }
uint8_t G(uint32_t p) { return (p >> 8) & 0xff; }
uint8_t B(uint32_t p) { return p & 0xff; }

// A camera at the origin looking down +z, unless a test moves it, and an off-screen target.
class WorldRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    video = Video::OpenOffscreen(kW, kH, error);
    ASSERT_TRUE(video) << error;
    renderer.lighting.hazeMax = 0;  // exact colours
    // Full ambient and no diffuse light give a brightness of 1 whichever way a face points.
    renderer.lighting.ambient = 1;
    renderer.lighting.diffuse = 0;
  }
  // Position, rotation and field of view keep their defaults; the pixel sums in the tests count on
  // a vertical field of view of 60 degrees.
  View Ahead() const {
    View v;
    v.width = kW;
    v.height = kH;
    return v;
  }
  // The draws come as a callback because they must run between Begin and Flush: Draw needs the
  // view to drop what lies outside it. The target is cleared on each call, so one test can render
  // several pictures.
  Picture Render(const std::function<void()>& queue, const View& view) {
    Painter(video->renderer())
        .FillScreenRect(0, 0, kW, kH, {R(kClear) / 255.0f, G(kClear) / 255.0f, B(kClear) / 255.0f});
    renderer.Begin(view);
    queue();
    renderer.Flush(video->renderer());
    return video->ReadPixels();
  }
  std::unique_ptr<Video> video;
  WorldRenderer renderer;
};

// A cube with sides of 1 about its own origin, so drawn at z = 5 its near face is at 4.5.
Mesh Cube(Color c, Layer layer = Layer::Solid) {
  Mesh m;
  m.layer = layer;
  m.AddBox({}, {1, 1, 1}, Quaternion::identity(), c, true);
  return m;
}

TEST(WorldProjection, AgreesWithTheEngineCamera) {
  World world(WorldConfig{.screenWidth = 540, .screenHeight = 960});
  GameObject* obj = world.CreateObject("cam");
  obj->tag = Camera::kMainCameraTag;
  auto* cam = obj->AddComponent<Camera>();
  cam->fieldOfView = 50;
  obj->transform.SetPosition({3, 12, -20});
  obj->transform.LookAt({1, 0, 2});
  WorldRenderer r;
  View v;
  v.position = obj->transform.position();
  v.rotation = obj->transform.rotation();
  v.fieldOfView = cam->fieldOfView;
  v.width = 540;
  v.height = 960;
  r.Begin(v);
  // The first point is the one the camera looks at, so it belongs in the middle of the screen; the
  // others spread to the sides, up and into the distance.
  const Vector3 points[] = {{1, 0, 2}, {-6, 0, 10}, {8, 2, -4}, {0, 5, 30}, {12, 0, 0}};
  for (Vector3 p : points) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
    Vector2 s;
    float depth;
    ASSERT_TRUE(r.Project(p, s, depth));
    Vector3 e = cam->WorldToScreenPoint(p);
    EXPECT_NEAR(s.x, e.x, 0.01f);
    EXPECT_NEAR(s.y, 960 - e.y, 0.01f);  // our screen runs y down
    EXPECT_NEAR(depth, e.z, 1e-3f);
  }
  Vector2 s;
  float depth;
  // Project must refuse a point 2 units behind the camera, as dividing by a negative depth would
  // give a mirrored position that looks valid.
  EXPECT_FALSE(r.Project(v.position - obj->transform.forward() * 2, s, depth)) << "behind the camera";
}

TEST_F(WorldRendererTest, DrawsAFacingBoxInItsColourAndLeavesTheRestAlone) {
  Mesh red = Cube({1, 0, 0});
  Picture p = Render([&] { renderer.Draw(red, {0, 0, 5}, Quaternion::identity()); }, Ahead());
  EXPECT_EQ(p.At(kW / 2, kH / 2), 0xffff0000u);
  EXPECT_EQ(p.At(5, 5), kClear);
  EXPECT_EQ(p.At(kW - 5, kH - 5), kClear);
  // The box's near face spans 1 unit at depth 4.5: its edge lies f/4.5/2 pixels from the middle.
  const float f = kH * 0.5f / std::tan(30 * kDeg2Rad);
  const int half = static_cast<int>(f * 0.5f / 4.5f);
  EXPECT_EQ(p.At(kW / 2 + half - 2, kH / 2), 0xffff0000u);
  EXPECT_EQ(p.At(kW / 2 + half + 3, kH / 2), kClear);
}

TEST_F(WorldRendererTest, NearerSolidsCoverFartherOnesWhateverTheOrder) {
  Mesh red = Cube({1, 0, 0}), blue = Cube({0, 0, 1});
  for (bool nearFirst : {true, false}) {
    SCOPED_TRACE(nearFirst ? "near queued first" : "far queued first");
    Picture p = Render(
        [&] {
          if (nearFirst) renderer.Draw(red, {0, 0, 4}, Quaternion::identity());
          renderer.Draw(blue, {0, 0, 9}, Quaternion::identity(), {4, 4, 1});
          if (!nearFirst) renderer.Draw(red, {0, 0, 4}, Quaternion::identity());
        },
        Ahead());
    // The near face of the red cube, at depth 3.5, reaches about 59 px from the middle. The blue
    // one, 4 units high at depth 8.5, reaches about 98 px, so the probe at 90 px sees blue alone.
    EXPECT_EQ(p.At(kW / 2, kH / 2), 0xffff0000u);
    EXPECT_EQ(p.At(kW / 2, kH / 2 + 90), 0xff0000ffu) << "the far box shows around the near one";
  }
}

TEST_F(WorldRendererTest, GroundLayersStayUnderSolidsAndKeepTheirOrder) {
  // Coplanar turf and lane: the lane is queued after the turf and must win; a solid box
  // queued before both still stands on top.
  Mesh turf, lane;
  turf.layer = Layer::Ground;
  turf.AddGroundRect({-20, 0}, {20, 40}, 0, 4, {0, 1, 0}, {0, 1, 0});
  lane.layer = Layer::Course;
  lane.AddGroundRect({-1, 0}, {1, 40}, 0, 4, {1, 1, 0}, {1, 1, 0});
  Mesh box = Cube({1, 0, 0});
  View v = Ahead();
  v.position = {0, 3, -2};
  v.rotation = Quaternion::Euler(20, 0, 0);
  Picture p = Render(
      [&] {
        // The calls run opposite to the order wanted in the picture: box, lane, turf. The layers
        // must put turf at the bottom, then the lane, then the solid box. Turf and lane share the
        // same height, so depth could not settle it between them.
        renderer.Draw(box, {-3, 0.5f, 8}, Quaternion::identity());
        renderer.Draw(lane, {}, Quaternion::identity());
        renderer.Draw(turf, {}, Quaternion::identity());
      },
      v);
  Vector2 s;
  float depth;
  // Project uses the view given to Begin, so the same view is set again to find the pixel where
  // each world point was drawn.
  renderer.Begin(v);
  ASSERT_TRUE(renderer.Project({0, 0, 10}, s, depth));
  EXPECT_EQ(p.At(static_cast<int>(s.x), static_cast<int>(s.y)), 0xffffff00u) << "lane over turf";
  ASSERT_TRUE(renderer.Project({6, 0, 10}, s, depth));
  EXPECT_EQ(p.At(static_cast<int>(s.x), static_cast<int>(s.y)), 0xff00ff00u) << "turf";
  // The box is centred at z = 8, so 7.5 is the middle of the face towards the camera.
  ASSERT_TRUE(renderer.Project({-3, 0.5f, 7.5f}, s, depth));
  EXPECT_EQ(p.At(static_cast<int>(s.x), static_cast<int>(s.y)), 0xffff0000u) << "box over the ground";
}

TEST_F(WorldRendererTest, CullsBackFacesAndClipsAtTheNearPlane) {
  // A single quad seen from behind draws nothing; seen from the front, it does.
  Mesh quad;
  quad.AddQuad({-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {1, 1, 1}, {0, 0, -1});
  Picture front = Render([&] { renderer.Draw(quad, {0, 0, 3}, Quaternion::identity()); }, Ahead());
  EXPECT_EQ(front.At(kW / 2, kH / 2), 0xffffffffu);
  // A half turn points the quad's front away while its outline stays the same, so facing alone
  // decides whether it is drawn.
  Picture back = Render([&] { renderer.Draw(quad, {0, 0, 3}, Quaternion::Euler(0, 180, 0)); }, Ahead());
  EXPECT_EQ(back.At(kW / 2, kH / 2), kClear);

  // A floor running from behind the camera to far ahead: only the part in front is drawn,
  // and it reaches the bottom of the picture without wrapping round.
  Mesh floor;
  floor.layer = Layer::Ground;
  // The corners at z = -50 are behind the camera at z = 0. Projected as they are they would land
  // on the wrong side, so the floor has to be cut at the near plane first.
  floor.AddQuad({-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}, {0, 0.5f, 0}, Vector3::up());
  View v = Ahead();
  v.position = {0, 1, 0};
  Picture p = Render([&] { renderer.Draw(floor, {}, Quaternion::identity()); }, v);
  EXPECT_EQ(p.At(kW / 2, kH - 2), 0xff008000u);
  EXPECT_EQ(p.At(kW / 2, 2), kClear) << "nothing above the horizon";
  // Flush has emptied the queue, so nothing carries over into the next frame.
  EXPECT_EQ(renderer.queuedTriangles(), 0u);
}

TEST_F(WorldRendererTest, SkipsWhatLiesOutsideTheView) {
  Mesh red = Cube({1, 0, 0});
  View v = Ahead();
  renderer.Begin(v);
  EXPECT_TRUE(renderer.Visible({0, 0, 10}, 1));
  EXPECT_FALSE(renderer.Visible({0, 0, -10}, 1));
  EXPECT_FALSE(renderer.Visible({100, 0, 10}, 1));
  // At depth 10 the right edge of the view is at 10 * 135 / 415.7 = 3.25. A sphere at 4.5 with
  // radius 2 reaches in to 2.5 and must be kept, though its centre is outside.
  EXPECT_TRUE(renderer.Visible({4.5f, 0, 10}, 2)) << "straddling the edge (at x = 3.25)";
  // Draw does the same check itself, so a caller need not ask Visible first.
  renderer.Draw(red, {100, 0, 10}, Quaternion::identity());
  EXPECT_EQ(renderer.queuedTriangles(), 0u);
}

TEST_F(WorldRendererTest, LightsEachFaceOnce) {
  renderer.lighting.ambient = 0.5f;
  renderer.lighting.diffuse = 0.5f;
  renderer.lighting.sunDirection = {0, 0, 1};  // shining along the view: faces toward us are lit fully
  Mesh white = Cube({1, 1, 1});
  Picture p = Render([&] { renderer.Draw(white, {0, 0, 5}, Quaternion::identity()); }, Ahead());
  // The near face looks straight into the light: 0.5 + 0.5 * 1 = 1, full white. With the light
  // from above the diffuse part is 0, and 0.5 gives 0x80.
  EXPECT_EQ(p.At(kW / 2, kH / 2), 0xffffffffu);
  renderer.lighting.sunDirection = {0, -1, 0};  // from above: the face toward us gets ambient only
  p = Render([&] { renderer.Draw(white, {0, 0, 5}, Quaternion::identity()); }, Ahead());
  EXPECT_EQ(p.At(kW / 2, kH / 2), 0xff808080u);
}

}  // namespace
