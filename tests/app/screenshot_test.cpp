// The picture of the game: drawn off-screen from the shipped content, it must show the
// track, the horses and the floating coin label where the game puts them; the screenshot
// mode must give the same bytes for the same seed and seconds, without a display.
#include "app/lib/Screenshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app/lib/Headless.h"
#include "app/lib/Session.h"
#include "app/lib/Window.h"
#include "core/GameManager.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "race/FinishPoint.h"
#include "race/HoresController.h"
#include "support/OffscreenGame.h"
#include "tracks/MapManagment.h"

using namespace paddock;
using namespace paddock::app;
using platform::Vector2;
using platform::Vector3;
using platform::sdl::Picture;

namespace {

struct Rgb {
  float r, g, b;
};

Rgb At(const Picture& p, int x, int y) {
  uint32_t c = p.At(std::clamp(x, 0, p.width - 1), std::clamp(y, 0, p.height - 1));
  return {static_cast<float>((c >> 16) & 0xff), static_cast<float>((c >> 8) & 0xff), static_cast<float>(c & 0xff)};
}

float Distance(Rgb a, Rgb b) {
  return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

// How far a pixel is from any lit or shaded version of a colour.
float FromShadesOf(Rgb p, platform::Color c) {
  float best = 1e9f;
  for (float k = 0.5f; k <= 1.15f; k += 0.05f)
    best = std::min(best, Distance(p, {std::min(255.0f, c.r * 255 * k), std::min(255.0f, c.g * 255 * k),
                                       std::min(255.0f, c.b * 255 * k)}));
  return best;
}

// Nearest match of a colour's shades in a square around a point.
float NearestShade(const Picture& p, Vector2 at, int radius, platform::Color c) {
  float best = 1e9f;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      best = std::min(best, FromShadesOf(At(p, static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy), c));
  return best;
}

// The screen point of a world point as the picture shows it (y down).
Vector2 OnPicture(const platform::Camera& cam, Vector3 world) {
  Vector3 s = cam.WorldToScreenPoint(world);
  return {s.x, kScreenshotHeight - s.y};
}

const platform::GameObject* LiveCoinLabel(platform::World& world) {
  platform::GameObject* canvas = world.Find("Canvas");
  if (!canvas) return nullptr;
  for (const platform::GameObject* c : canvas->children())
    if (c->activeInHierarchy() && c->name.find("EarningCoins") != std::string::npos) return c;
  return nullptr;
}

class GamePicture : public testing::Test, protected test::OffscreenGame {
 protected:
  void SetUp() override {
    platform::Debug::Quiet(true);
    const std::string error = Open("idle");  // closes the privacy notice, touches nothing else
    ASSERT_TRUE(error.empty()) << error;
  }
  void TearDown() override { platform::Debug::Quiet(false); }
};

TEST_F(GamePicture, ShowsTheTrackTheHorsesAndTheCoinLabelWhereTheGamePutsThem) {
  platform::World& world = session->world();
  // Play until a horse crosses the line and its coin label appears.
  const platform::GameObject* label = nullptr;
  for (int f = 0; f < 60 * 90 && !label; ++f) {
    session->Step(kFrameTime);
    view->Advance(world, kFrameTime);
    label = LiveCoinLabel(world);
  }
  ASSERT_TRUE(label) << "no horse finished a lap in 90 s";
  view->Draw(world);
  const Picture pic = video->ReadPixels();

  std::set<uint32_t> colours(pic.pixels.begin(), pic.pixels.end());
  EXPECT_GT(colours.size(), 200u) << "a real picture, not a blank one";

  const platform::Camera* cam = platform::Camera::MainOf(world);
  ASSERT_TRUE(cam);
  const MapManagment* track = GameManager::inst->CurrantMap;
  ASSERT_TRUE(track);
  const scenes::TrackDef& def = session->content().tracks[0];

  // The lane: points on the course read as the course's colour, not the turf's.
  int laneChecked = 0;
  for (const platform::GameObject* w : track->Targets) {
    Vector2 s = OnPicture(*cam, w->transform.position());
    if (s.y < 150 || s.y > 680 || s.x < 10 || s.x > kScreenshotWidth - 10) continue;  // under the bars
    SCOPED_TRACE(testing::Message() << w->name << " at " << s.x << "," << s.y);
    Rgb p = At(pic, static_cast<int>(s.x), static_cast<int>(s.y));
    bool horseThere = false;
    for (const HoresController* h : track->mapData.AllHoresList)
      horseThere = horseThere || Vector3::Distance(h->transform().position(), w->transform.position()) < 3;
    if (horseThere) continue;
    EXPECT_LT(FromShadesOf(p, def.courseColor), FromShadesOf(p, def.groundColor));
    ++laneChecked;
  }
  EXPECT_GE(laneChecked, 4);

  // Every horse in view is drawn in its template's colour where the camera sees it.
  int horsesChecked = 0;
  for (const HoresController* h : track->mapData.AllHoresList) {
    const auto& tmpl = session->content().Template(h->gameObject()->tag);
    Vector2 s = OnPicture(*cam, h->transform().position() + Vector3{0, tmpl.bodySize.y * 0.6f, 0});
    if (s.y < 150 || s.y > 680 || s.x < 10 || s.x > kScreenshotWidth - 10) continue;
    SCOPED_TRACE(testing::Message() << h->gameObject()->tag << " at " << s.x << "," << s.y);
    EXPECT_LT(NearestShade(pic, s, 4, tmpl.bodyColor), 30);
    ++horsesChecked;
  }
  EXPECT_GE(horsesChecked, 1);

  // The label stands over the finish line, five units up, in gold.
  const platform::GameObject* finish = track->gameObject()->transform.Find("FinishPoint")
                                           ? track->gameObject()->transform.Find("FinishPoint")->gameObject
                                           : nullptr;
  ASSERT_TRUE(finish);
  const Vector2 over = OnPicture(*cam, finish->transform.position() + Vector3{0, FinishPoint::kLabelHeight, 0});
  const auto* rt = label->GetComponent<platform::RectTransform>();
  ASSERT_TRUE(rt);
  platform::Rect r = rt->ScreenRect();
  const Vector2 centre{r.center().x, kScreenshotHeight - r.center().y};
  EXPECT_NEAR(centre.x, over.x, 4);
  EXPECT_NEAR(centre.y, over.y, 4);
  int gold = 0;
  for (int y = static_cast<int>(kScreenshotHeight - r.yMax()); y < kScreenshotHeight - r.y; ++y)
    for (int x = static_cast<int>(r.x); x < r.xMax(); ++x) {
      Rgb p = At(pic, x, y);
      gold += p.r > 200 && p.g > 160 && p.b < 110;
    }
  EXPECT_GT(gold, 20) << "the amount is written in gold";
}

// ---------------------------------------------------------------- the program

struct ProgramRun {
  int exitCode;
  std::string err;
};

// Runs the program with no display, so nothing here can lean on one.
ProgramRun Paddock(const std::string& args) {
  const std::string errFile =
      (std::filesystem::temp_directory_path() / ("paddock-err-" + std::to_string(::getpid()))).string();
  const std::string cmd =
      "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(PADDOCK_BINARY) + " " + args + " >/dev/null 2>" + errFile;
  int status = std::system(cmd.c_str());
  std::ifstream in(errFile);
  std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(errFile);
  return {WEXITSTATUS(status), err};
}

std::string Bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ScreenshotMode : public testing::Test {
 protected:
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("paddock-shot-" + std::to_string(::getpid()) + "-" +
                                                testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(ScreenshotMode, SameSeedAndSecondsGiveTheSameBytesWithoutADisplay) {
  for (const char* name : {"a.png", "b.png"}) {
    ProgramRun r = Paddock("--screenshot " + (dir / name).string() + " --seconds 6 --seed 7 --autoplay idle");
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  ProgramRun later = Paddock("--screenshot " + (dir / "later.png").string() + " --seconds 7 --seed 7 --autoplay idle");
  ASSERT_EQ(later.exitCode, 0) << later.err;
  const std::string a = Bytes(dir / "a.png"), b = Bytes(dir / "b.png"), c = Bytes(dir / "later.png");
  ASSERT_GT(a.size(), 1000u);
  EXPECT_EQ(a.substr(1, 3), "PNG");
  EXPECT_TRUE(a == b) << "two runs, two different pictures";
  EXPECT_TRUE(a != c) << "a second later the horses have moved";
}

TEST_F(ScreenshotMode, AnUnwritablePathFailsWithAMessage) {
  ProgramRun r = Paddock("--screenshot " + (dir / "no" / "such" / "dir" / "x.png").string() + " --seconds 0.1");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

TEST(WindowMode, WithoutADisplayNamesTheWaysToRunAnyway) {
  const auto data = std::filesystem::temp_directory_path() / ("paddock-nodisplay-" + std::to_string(::getpid()));
  ProgramRun r = Paddock("--data-dir " + data.string() + " --seconds 1");
  std::filesystem::remove_all(data);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("xvfb-run"), std::string::npos) << r.err;
}

}  // namespace
