/*
 * Draws small widget trees into an off-screen picture and compares the pixels read back with
 * colours worked out by hand. Most tests build widgets with the fixture's helpers and call Draw,
 * which ticks the world, clears the target and runs UiRenderer. Text fitting is checked on
 * TextCache directly, and the named sprites are drawn through a Painter without any world. Pixels
 * are written as 0xAARRGGBB, with rows counted from the top.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/Animator.h"
#include "platform/Effects.h"
#include "platform/UI.h"
#include "platform/sdl/Painter.h"
#include "platform/sdl/Sprites.h"
#include "platform/sdl/TextCache.h"
#include "platform/sdl/UiRenderer.h"
#include "platform/sdl/Video.h"

using namespace platform;
using namespace platform::sdl;

namespace {

constexpr int kW = 270;  // a quarter of the reference resolution, so a canvas unit is 0.25 px
constexpr int kH = 480;

// A canvas over a quarter-size screen, with helpers to place widgets in reference units.
class UiRendererTest : public ::testing::Test {
 protected:
  // The order matters: the text cache and the interface renderer are built on the video's
  // renderer, and the members are declared so that they are destroyed before it.
  void SetUp() override {
    std::string error;
    video = Video::OpenOffscreen(kW, kH, error);
    ASSERT_TRUE(video) << error;
    text = std::make_unique<TextCache>(video->renderer());
    ASSERT_TRUE(text->ok()) << text->error();
    ui = std::make_unique<UiRenderer>(video->renderer(), *text);
    canvas = world.CreateObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>()->referenceResolution = {1080, 1920};
  }
  // The centre is an offset from the parent's middle in canvas units, with y up, while pixels
  // count y down. A box at {0, 600} on the canvas is therefore centred 150 px above the middle, at
  // row 90.
  GameObject* Box(GameObject* parent, const char* name, Vector2 center, Vector2 size) {
    GameObject* go = world.CreateObject(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchoredPosition = center;
    rt->sizeDelta = size;
    return go;
  }
  Image* ImageBox(GameObject* parent, const char* name, Vector2 center, Vector2 size, Color c) {
    auto* img = Box(parent, name, center, size)->AddComponent<Image>();
    img->color = c;
    return img;
  }
  Picture Draw() {
    // The tick comes first so that changes a test has just made are part of the frame. The target
    // is then painted opaque black, which makes repeated calls independent and gives the tests
    // 0xff000000 as the untouched colour.
    world.Tick(1.0f / 60);
    Painter(video->renderer()).FillScreenRect(0, 0, kW, kH, {0, 0, 0});
    ui->Draw(world, kW, kH);
    return video->ReadPixels();
  }
  // Counts pixels inside a screen rectangle (y down) that differ from `background`.
  static int CountNot(const Picture& p, int x0, int y0, int x1, int y1, uint32_t background) {
    int n = 0;
    // The right and bottom bounds are not counted, so 0, 0, kW, kH covers the whole picture.
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += p.At(x, y) != background;
    return n;
  }

  World world{WorldConfig{.screenWidth = kW, .screenHeight = kH}};
  std::unique_ptr<Video> video;
  std::unique_ptr<TextCache> text;
  std::unique_ptr<UiRenderer> ui;
  GameObject* canvas = nullptr;
};

TEST_F(UiRendererTest, DrawsShownWidgetsInTreeOrderAndSkipsHiddenOnes) {
  Image* panel = ImageBox(canvas, "Panel", {0, 0}, {800, 800}, {1, 0, 0});
  ImageBox(panel->gameObject(), "Inner", {0, 0}, {400, 400}, {0, 0, 1});
  Image* hidden = ImageBox(canvas, "Hidden", {0, 0}, {200, 200}, {0, 1, 0});
  hidden->gameObject()->SetActive(false);
  Picture p = Draw();
  EXPECT_EQ(p.At(kW / 2, kH / 2), 0xff0000ffu) << "the child draws over its parent";
  // The panel reaches 100 px from the middle and the inner box 50 px, so 75 px falls on the panel
  // alone and 105 px on neither.
  EXPECT_EQ(p.At(kW / 2 + 75, kH / 2), 0xffff0000u) << "the parent shows around the child (100 px vs 200 px)";
  EXPECT_EQ(p.At(kW / 2 + 105, kH / 2), 0xff000000u) << "nothing outside the panel";
  hidden->gameObject()->SetActive(true);
  EXPECT_EQ(Draw().At(kW / 2, kH / 2), 0xff00ff00u) << "a later sibling draws on top once shown";
}

TEST_F(UiRendererTest, TranslucentWidgetsBlendOverWhatIsBelow) {
  ImageBox(canvas, "Back", {0, 0}, {800, 800}, {1, 1, 1});
  ImageBox(canvas, "Dim", {0, 0}, {1080, 1920}, {0, 0, 0, 0.5f});
  Picture p = Draw();
  const uint32_t c = p.At(kW / 2, kH / 2);
  // White under half black gives 255 * 0.5 = 127.5; the margin leaves room for rounding.
  EXPECT_NEAR((c >> 16) & 0xff, 128, 2);
  EXPECT_EQ(c >> 24, 0xffu) << "the picture stays opaque";
}

TEST_F(UiRendererTest, AVeilDarkensWhatIsUnderItAndNothingAbove) {
  // A panel's screen-wide veil is not blended: what lies under it is drawn darker instead.
  // The picture must be the one blending would give.
  ImageBox(canvas, "Under", {-200, 0}, {400, 400}, {1, 1, 1});
  ImageBox(canvas, "Veil", {0, 0}, {1080, 1920}, {0, 0, 0, 0.5f});
  ImageBox(canvas, "Veil2", {0, 0}, {1080, 1920}, {0, 0, 0, 0.5f});
  ImageBox(canvas, "Over", {200, 0}, {400, 400}, {1, 0, 0});
  ImageBox(canvas, "Tint", {0, 600}, {400, 400}, {0, 0, 1, 0.5f});  // translucent but not black: blended
  Picture p = Draw();
  // 200 units to the left is 50 px, the middle of the white box. Its 255 is halved twice, to about
  // 64.
  const uint32_t under = p.At(kW / 2 - 50, kH / 2);
  EXPECT_NEAR((under >> 16) & 0xff, 64, 2) << "two veils of one half: a quarter left";
  EXPECT_EQ(p.At(kW / 2 + 50, kH / 2), 0xffff0000u) << "drawn after the veils: untouched";
  EXPECT_NEAR(p.At(kW / 2, kH / 2 - 150) & 0xff, 128, 2) << "a blue tint over black blends to half blue";
  // Collect works out the brightness without painting. The two veils multiply to 0.5 * 0.5 = 0.25,
  // and the small blue tint must not count towards it.
  ui->Collect(world, kW, kH);
  EXPECT_FLOAT_EQ(ui->worldBrightness(), 0.25f) << "the world under both veils";
}

TEST_F(UiRendererTest, FoldingAVeilGivesThePictureBlendingWould) {
  ImageBox(canvas, "Back", {0, 0}, {1080, 1920}, {0.2f, 0.6f, 0.9f});
  Image* button = ImageBox(canvas, "Button", {-150, 300}, {500, 260}, {0.98f, 0.65f, 0.12f});
  button->sprite = Sprite::Named("button");
  GameObject* label = Box(canvas, "Label", {0, -300}, {800, 200});
  label->AddComponent<Text>()->text = "Welcome back";
  // What lies under this veil keeps 1 - 0.55 = 0.45 of its colour, so the back's blue of 0.9 ends
  // near 0.405. Plain, sprite and text widgets are all placed under it, since each has to be
  // darkened the same way. The panel is the veil's child, comes after it and keeps its full
  // colour.
  Image* veil = ImageBox(canvas, "Veil", {0, 0}, {1080, 1920}, {0, 0, 0, 0.55f});
  Image* panel = ImageBox(veil->gameObject(), "Body", {0, 0}, {600, 500}, {0.13f, 0.16f, 0.24f});
  panel->sprite = Sprite::Named("panel");
  const Picture folded = Draw();
  // Folding is on by default, so the first picture used it; the same scene is now drawn with real
  // blending for comparison.
  ui->foldVeils = false;
  const Picture blended = Draw();
  int worst = 0;
  for (size_t i = 0; i < folded.pixels.size(); ++i)
    for (int shift : {0, 8, 16}) {
      // Compares blue, green and red one at a time; a difference of the whole packed numbers would
      // let a one-step change in red outweigh everything else.
      const int a = (folded.pixels[i] >> shift) & 0xff, b = (blended.pixels[i] >> shift) & 0xff;
      worst = std::max(worst, std::abs(a - b));
    }
  EXPECT_LE(worst, 2) << "only rounding may differ";
}

TEST_F(UiRendererTest, FilledImagesShowOnlyTheirShareFromTheLeft) {
  Image* bar = ImageBox(canvas, "Bar", {0, 0}, {800, 100}, {1, 1, 0});
  bar->type = Image::Type::Filled;
  bar->fillAmount = 0.25f;
  Picture p = Draw();
  // The bar spans 200 px from x = 35; a quarter of it ends at x = 85.
  EXPECT_EQ(p.At(40, kH / 2), 0xffffff00u);
  // The probes stay 3 px away from the end at x = 85, so that rounding at the edge can't decide
  // the result.
  EXPECT_EQ(p.At(82, kH / 2), 0xffffff00u);
  EXPECT_EQ(p.At(88, kH / 2), 0xff000000u);
  bar->fillAmount = 0;
  EXPECT_EQ(Draw().At(40, kH / 2), 0xff000000u);
}

TEST_F(UiRendererTest, TextStaysInsideItsBoxAndTakesItsColour) {
  GameObject* box = Box(canvas, "Label", {0, 0}, {600, 120});
  auto* t = box->AddComponent<Text>();
  t->text = "$ 1.25K";
  t->fontSize = 60;
  t->color = {1, 1, 0};
  Picture p = Draw();
  // The box: 150 x 30 px around the middle.
  const int x0 = kW / 2 - 75, x1 = kW / 2 + 75, y0 = kH / 2 - 15, y1 = kH / 2 + 15;
  EXPECT_GT(CountNot(p, x0, y0, x1, y1, 0xff000000u), 40) << "the label is drawn";
  // The 3 px margin allows for soft edges. The two strips span the full width above and below the
  // box; the areas to its left and right are not checked.
  EXPECT_EQ(CountNot(p, 0, 0, kW, y0 - 3, 0xff000000u), 0) << "nothing above the box";
  EXPECT_EQ(CountNot(p, 0, y1 + 3, kW, kH, 0xff000000u), 0) << "nothing below the box";
  bool yellow = false;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) yellow = yellow || p.At(x, y) == 0xffffff00u;
  // One pixel of the exact colour is enough, as the edges of letters may be mixed with the black
  // behind them.
  EXPECT_TRUE(yellow);
}

TEST_F(UiRendererTest, LongTextWrapsOrShrinksToFitItsBox) {
  const std::string words = "Watch a short video to double your reward";
  // The last two arguments are the width and height of the box in pixels. With 1000 px to spare
  // the text needs no break.
  TextLayout one = text->Fit(words, 20, false, 1000, 100);
  EXPECT_EQ(one.lineCount, 1);
  // At 150 px wide the text must break, but 200 px of height leaves room for the lines at the full
  // size of 20.
  TextLayout wrapped = text->Fit(words, 20, false, 150, 200);
  EXPECT_GT(wrapped.lineCount, 1);
  EXPECT_LE(wrapped.width, 150);
  EXPECT_LE(wrapped.height, 200);
  EXPECT_EQ(wrapped.pixelSize, 20);
  // The same width with a height of 30 can't hold the wrapped lines at size 20, so the size has to
  // drop, though not below half of what was asked.
  TextLayout squeezed = text->Fit(words, 20, false, 150, 30);
  EXPECT_LT(squeezed.pixelSize, 20) << "too little room: smaller, never past the box when it can help it";
  EXPECT_GE(squeezed.pixelSize, 10);
  // Empty text gives no lines at all, not one blank line.
  EXPECT_TRUE(text->Fit("", 20, false, 100, 100).lines.empty());
}

TEST_F(UiRendererTest, EffectsOnTheInterfaceDrawAsSparkles) {
  GameObject* fx = Box(canvas, "Coins_PS", {0, 0}, {100, 100});
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->color = {1, 0.8f, 0};
  ps->Stop();
  EXPECT_EQ(CountNot(Draw(), 0, 0, kW, kH, 0xff000000u), 0) << "nothing while it is stopped";
  ps->Play();
  // Gives the effect a tenth of a second to send out particles before the frame is drawn.
  world.Tick(0.1f);
  EXPECT_GT(CountNot(Draw(), 0, 0, kW, kH, 0xff000000u), 0);
}

TEST(Sprites, EveryNamedPictureDrawsInsideItsWidgetEvenWhenTurned) {
  std::string error;
  auto video = Video::OpenOffscreen(200, 200, error);
  ASSERT_TRUE(video) << error;
  // The list includes no_such_picture, which KnownSprite rejects below. It goes through the same
  // checks, so an unknown name must still draw something visible within its widget.
  const char* names[] = {"button",      "button_active", "button_inactive", "panel",  "slider",
                         "slider_fill", "toggle",        "check",           "coin",   "star",
                         "gear",        "padlock",       "frame",           "clover", "sun",
                         "cactus",      "snowflake",     "crown",           "trophy", "horse",
                         "gift",        "horseshoe",     "boost",           "badge",  "row",
                         "track",       "thunder_icon",  "no_such_picture", ""};
  for (const char* name : names) {
    for (float turn : {0.0f, 30.0f}) {
      SCOPED_TRACE(testing::Message() << "\"" << name << "\" turned " << turn);
      Painter painter(video->renderer());
      painter.FillScreenRect(0, 0, 200, 200, {0, 0, 0});
      // A 100 px square around the middle, turned about it.
      const float c = std::cos(turn * kDeg2Rad) * 100, s = std::sin(turn * kDeg2Rad) * 100;
      // The frame is a corner and two edge vectors in screen pixels. Unturned, it starts at the
      // bottom left, (50, 150), with (100, 0) to the right and (0, -100) upwards. The corner plus
      // half of both edges is (100, 100) for any turn, so the square spins about the middle.
      Frame f{{100 - c * 0.5f + s * 0.5f, 100 + s * 0.5f + c * 0.5f}, {c, -s}, {-s, -c}};
      DrawSprite(painter, name, f, {0.9f, 0.5f, 0.2f});
      Picture p = video->ReadPixels();
      int inside = 0, outside = 0;
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
          const bool lit = p.At(x, y) != 0xff000000u;
          // Half the diagonal of a 100 px square is about 71 px, so a limit of 80 holds the widget
          // at any angle and leaves a few pixels for soft edges.
          const bool near = std::abs(x - 100) < 80 && std::abs(y - 100) < 80;
          (near ? inside : outside) += lit;
        }
      EXPECT_GT(inside, 200);
      EXPECT_EQ(outside, 0);
    }
  }
  EXPECT_TRUE(KnownSprite("coin"));
  EXPECT_TRUE(KnownSprite("thunder_icon"));
  EXPECT_FALSE(KnownSprite("no_such_picture"));
}

}  // namespace
