/*
 * Checks how presses, drags and drawing pass through the interface: which widget a screen point
 * reaches, what it does there, and when the press goes on to the world. A test builds a small
 * canvas tree in a World, queues pointer events and runs Tick to have them handled; `clicks`
 * gathers the names of the buttons that fired, and the spy gathers the presses the interface left.
 * UIService is also asked directly, through Click, FindClickPoint and RouteAt, and must agree with
 * the queued events. UIScrolling adds a masked row of buttons tied to a scrollbar. The expected
 * numbers rest on a screen of 1080 by 1920 where one canvas unit is one pixel.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Animator.h"
#include "platform/Effects.h"
#include "platform/UI.h"

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Stands in for the world's tap on colliders: it takes whatever the interface leaves.
class WorldTapSpy : public EngineService {
 public:
  explicit WorldTapSpy(World&) {}
  int inputOrder() const override { return 200; }
  // Records the Down alone, so a full tap counts once, and claims whatever event reaches it.
  bool HandlePointer(const PointerEvent& e) override {
    if (e.kind == PointerEvent::Kind::Down) taps.push_back(e.position);
    return true;
  }
  std::vector<Vector2> taps;
};

class UIRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    canvasObj = world.CreateObject("Canvas");
    canvas = canvasObj->AddComponent<Canvas>();
    canvasObj->AddComponent<CanvasScaler>();
    // A service exists from the first time it is asked for, so this line is what puts the spy in
    // the path of the presses.
    tap = &world.Service<WorldTapSpy>();
  }

  // A centred box at `pos` (canvas units from the screen centre).
  GameObject* Box(const char* name, GameObject* parent, Vector2 pos, Vector2 size) {
    // With no graphic, a Box neither shows in DrawOrder nor takes a press, however large it is.
    // Tests use it for holders and add the graphic they need.
    GameObject* go = world.CreateObject(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return go;
  }
  GameObject* Panel(const char* name, GameObject* parent, Vector2 pos, Vector2 size) {
    GameObject* go = Box(name, parent, pos, size);
    // The Image is what makes the box drawn and able to stop a press, even with no button on it.
    go->AddComponent<Image>();
    return go;
  }
  Button* MakeButton(const char* name, GameObject* parent, Vector2 pos, Vector2 size = {200, 100}) {
    GameObject* go = Panel(name, parent, pos, size);
    auto* b = go->AddComponent<Button>();
    // The handler keeps the pointer, not a copy of the text, so `name` must outlive the button.
    // String literals do.
    b->onClick.AddListener([this, name] { clicks.push_back(name); });
    return b;
  }
  // Both events wait in the queue until the Tick, so a press and its release are handled within
  // one frame.
  void Tap(Vector2 screen) {
    world.PushPointer({PointerEvent::Kind::Down, screen});
    world.PushPointer({PointerEvent::Kind::Up, screen});
    world.Tick(kFrame);
  }
  // Lists the drawn graphics from back to front. It reads the tree as it stands, so a change shows
  // here without a Tick.
  std::vector<std::string> DrawOrder() {
    std::vector<std::string> names;
    world.Service<UIService>().ForEachDrawable(
        [&](const UIDrawable& d) { names.push_back(d.transform->gameObject->name); });
    return names;
  }

  World world;
  GameObject* canvasObj = nullptr;
  Canvas* canvas = nullptr;
  WorldTapSpy* tap = nullptr;
  std::vector<std::string> clicks;
  // Half of 1080 by 1920. Offsets in canvas units can be added to it directly to get screen
  // points.
  const Vector2 kCentre{540, 960};
};

using Names = std::vector<std::string>;

TEST_F(UIRouting, AClickFiresOnReleaseOverThePressedButton) {
  MakeButton("play", canvasObj, {0, 0});
  Tap(kCentre);
  EXPECT_EQ(clicks, Names{"play"});
  EXPECT_TRUE(tap->taps.empty());

  // Pressed on it, released away from it: no click, and the world saw nothing either.
  world.PushPointer({PointerEvent::Kind::Down, kCentre});
  // The button spans x 440 to 640 and y 910 to 1010, so (10, 10) is well outside it.
  world.PushPointer({PointerEvent::Kind::Up, {10, 10}});
  world.Tick(kFrame);
  EXPECT_EQ(clicks, Names{"play"});
  EXPECT_TRUE(tap->taps.empty());
}

TEST_F(UIRouting, TheTopmostWidgetTakesThePress) {
  MakeButton("under", canvasObj, {0, 0});
  GameObject* parent = MakeButton("over", canvasObj, {0, 0})->gameObject();
  // The child spans x 550 to 630 inside its parent's 440 to 640. The tap at x 590 therefore meets
  // the child, and the one at 490 meets the parent beside it.
  MakeButton("child", parent, {50, 0}, {80, 80});
  Tap(kCentre + Vector2{50, 0});
  Tap(kCentre - Vector2{50, 0});
  EXPECT_EQ(clicks, (Names{"child", "over"}));

  // A canvas with a higher sorting order draws and takes presses on top, whatever its age.
  GameObject* popupCanvas = world.CreateObject("Popup");
  popupCanvas->AddComponent<Canvas>()->sortingOrder = 5;
  MakeButton("popup", popupCanvas, {0, 0});
  // 1 is still below the popup's 5, so raising this canvas must not bring it in front.
  canvas->sortingOrder = 1;
  Tap(kCentre - Vector2{50, 0});
  EXPECT_EQ(clicks.back(), "popup");
  // Back to front: siblings in order of creation, a parent before its child, and the higher
  // sorting order last. The canvases have no graphic and so no entry.
  EXPECT_EQ(DrawOrder(), (Names{"under", "over", "child", "popup"}));
}

// Runs one tap at the centre against different stacks of widgets. A top button that is hidden or
// not interactable must act as if it were absent, while a plain panel must still stop the press.
TEST_F(UIRouting, HiddenOrNonInteractableButtonsLetTheClickFallThrough) {
  struct Case {
    const char* what;
    bool hideTop;
    bool topInteractable;
    bool backdropBelow;
    bool buttonBelow;
    Names clicks;
    size_t worldTaps;
  };
  const Case cases[] = {
      {"shown and interactable", false, true, false, true, {"top"}, 0},
      {"not interactable, a button below", false, false, false, true, {"below"}, 0},
      {"hidden, a button below", true, true, false, true, {"below"}, 0},
      {"not interactable, nothing below", false, false, false, false, {}, 1},
      {"hidden, nothing below", true, true, false, false, {}, 1},
      {"not interactable, a panel below", false, false, true, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a world of its own, so no widget or recorded tap carries over. The fixture's
    // helpers build in the other world, hence the local `button` below.
    World w;
    GameObject* root = w.CreateObject("Canvas");
    root->AddComponent<Canvas>();
    auto& spy = w.Service<WorldTapSpy>();
    Names got;
    auto button = [&](const char* name, GameObject* parent) {
      GameObject* go = w.CreateObject(name, parent);
      // No position is given: the rect sits at the middle of its parent, where the tap lands.
      go->AddComponent<RectTransform>()->sizeDelta = {200, 100};
      go->AddComponent<Image>();
      auto* b = go->AddComponent<Button>();
      b->onClick.AddListener([&got, name] { got.push_back(name); });
      return b;
    };
    // The backdrop has an image and no button, so it swallows the press: no click and no world
    // tap. Without it the same disabled button lets one tap reach the world.
    if (c.backdropBelow) {
      GameObject* backdrop = w.CreateObject("backdrop", root);
      backdrop->AddComponent<RectTransform>()->sizeDelta = {1080, 1920};
      backdrop->AddComponent<Image>();
    }
    // Siblings made later are drawn over earlier ones, so this has to come before `top`.
    if (c.buttonBelow) button("below", root);
    Button* top = button("top", root);
    top->interactable = c.topInteractable;
    top->gameObject()->SetActive(!c.hideTop);

    w.PushPointer({PointerEvent::Kind::Down, kCentre});
    w.PushPointer({PointerEvent::Kind::Up, kCentre});
    w.Tick(kFrame);
    // Checked ahead of the Click further down, which fires the handler again and would add a
    // second "top".
    EXPECT_EQ(got, c.clicks);
    EXPECT_EQ(spy.taps.size(), c.worldTaps);
    // The player's hand goes through the same routing.
    EXPECT_EQ(w.Service<UIService>().Click(*top), c.clicks == Names{"top"});
  }
}

TEST_F(UIRouting, LabelsAndIconsOnAButtonPassThePressToIt) {
  Button* b = MakeButton("buy", canvasObj, {0, 0});
  // The label lies over the middle of the button but has no click handling of its own, so the
  // press has to pass on to the parent.
  GameObject* label = Box("label", b->gameObject(), {0, 0}, {150, 60});
  label->AddComponent<Text>()->text = "$ 100";
  Tap(kCentre);
  EXPECT_EQ(clicks, Names{"buy"});

  // A decoration that opts out of presses does not even shield the world.
  GameObject* glow = Box("glow", canvasObj, {0, 400}, {100, 100});
  glow->AddComponent<Image>()->raycastTarget = false;
  Tap(kCentre + Vector2{0, 400});
  // One tap in total: the earlier one at the centre was taken by the button.
  EXPECT_EQ(tap->taps.size(), 1u);
}

// The automatic player's hand tries a few points of a widget from one walk of the drawn
// graphics: the point it settles on must be one where a press, walked afresh, reaches that
// widget, and it must find none where no press would.
TEST_F(UIRouting, TheClickPointChosenIsWhereAFreshPressReachesTheWidget) {
  struct Case {
    const char* what;
    // Receives both the stage and the target, so a case can cover the target with a sibling drawn
    // after it or with a child of its own.
    std::function<void(GameObject* stage, Button*)> cover;
    bool found;
    bool atCentre;
  };
  const Case cases[] = {
      {"nothing over it", [](GameObject*, Button*) {}, true, true},
      {"a badge of another panel over its middle",
       [this](GameObject* stage, Button*) {
         // Covers x 510 to 570 and y 930 to 990 of a target that spans 440 to 640 and 910 to 1010.
         // The centre is blocked, but there is room around it.
         Panel("badge", stage, {0, 0}, {60, 60});
       },
       true, false},
      {"a label of its own over its middle",
       [this](GameObject*, Button* b) {
         // The same size as the badge, but a child of the target: a press on it climbs to the
         // button, so the centre still counts.
         Panel("label", b->gameObject(), {0, 0}, {60, 60});
       },
       true, true},
      {"a disabled button over its middle",
       [this](GameObject* stage, Button*) {
         Panel("elsewhere", stage, {0, 600}, {100, 100});
         // A panel of this size blocks the centre, as the badge shows. Being a button that is not
         // interactable is what lets the press through.
         MakeButton("grey", stage, {0, 0}, {60, 60})->interactable = false;
       },
       true, true},
      {"a backdrop over all of it",
       [this](GameObject* stage, Button*) {
         // Spans x 340 to 740 and y 810 to 1110, wider than the target on each side, so no point
         // of the target is left.
         Panel("backdrop", stage, {0, 0}, {400, 300});
       },
       false, false},
      {"a backdrop hidden just before",
       [this](GameObject* stage, Button*) {
         Panel("backdrop", stage, {0, 0}, {400, 300})->SetActive(false);
       },
       true, true},
  };
  UIService& ui = world.Service<UIService>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Everything a case makes hangs under this one object, so a single Destroy clears it. Having
    // no graphic, it can fill the screen without taking presses.
    GameObject* stage = Box("stage", canvasObj, {0, 0}, {1080, 1920});
    Button* b = MakeButton("target", stage, {0, 0});
    world.Tick(kFrame);
    world.Tick(kFrame);
    // Comes after frames that ran without the cover, and no Tick follows before the question. The
    // answer must reflect the tree as it is now, not as the last frame drew it.
    c.cover(stage, b);
    Vector2 p;
    EXPECT_EQ(ui.FindClickPoint(*b, p), c.found);
    if (c.found) {
      EXPECT_EQ(ui.RouteAt(p).target, b);
      // Exact comparison works because 540 and 960 have exact float values. A point beside the
      // badge differs in at least one coordinate.
      EXPECT_EQ(p.x == kCentre.x && p.y == kCentre.y, c.atCentre);
    }
    world.Destroy(stage);
    // Destroy takes effect at the end of a frame. Without this Tick the old stage would still be
    // there when the next case builds its own.
    world.Tick(kFrame);
  }
}

TEST_F(UIRouting, APanelShieldsWhatLiesBehindIt) {
  Button* behind = MakeButton("behind", canvasObj, {0, 0});
  GameObject* panel = Panel("panel", canvasObj, {0, 0}, {800, 800});
  // Centred at (840, 1260) on the screen, near a corner of the panel, which spans x 140 to 940 and
  // y 560 to 1360.
  Button* close = MakeButton("close", panel, {300, 300}, {80, 80});
  UIService& ui = world.Service<UIService>();

  Tap(kCentre);
  EXPECT_TRUE(clicks.empty());
  EXPECT_TRUE(tap->taps.empty());
  // The whole of `behind` lies under the panel, so there is no point at which to click it.
  EXPECT_FALSE(ui.Click(*behind));
  EXPECT_TRUE(ui.Click(*close));
  Vector2 p;
  ASSERT_TRUE(ui.FindClickPoint(*close, p));
  EXPECT_NEAR(p.x, 840, 1e-3f);

  panel->SetActive(false);
  // Hiding the panel hides its children too, so `close` can no longer be clicked while `behind`
  // comes free.
  EXPECT_FALSE(ui.Click(*close));
  EXPECT_TRUE(ui.Click(*behind));
  EXPECT_EQ(clicks, (Names{"close", "behind"}));
}

// Opens a guarded panel in three ways and taps it after a delay. Opened by plain code, it ignores
// taps at first; opened by a press or a key, it answers at once, unless `always` keeps the guard
// on. The cases place the end of the guarded time between 0.25 and 0.35 seconds.
TEST_F(UIRouting, APanelThatOpensByItselfTakesNoTapForItsFirstMoments) {
  enum class Opener { Code, Press, Key };
  struct Case {
    const char* name;
    Opener opener;
    bool always;
    double tapAfter;
    bool fires;
  };
  const Case cases[] = {
      {"by itself, at once", Opener::Code, false, 0, false},
      {"by itself, 0.25 s on", Opener::Code, false, 0.25, false},
      {"by itself, 0.35 s on", Opener::Code, false, 0.35, true},
      {"by a press, at once", Opener::Press, false, 0, true},
      {"by a key, at once", Opener::Key, false, 0, true},
      {"a side effect of a press, at once", Opener::Press, true, 0, false},
      {"a side effect of a press, 0.35 s on", Opener::Press, true, 0.35, true},
  };
  Button* behind = MakeButton("behind", canvasObj, {0, 0}, {900, 900});
  GameObject* panel = Panel("panel", canvasObj, {0, 0}, {800, 800});
  auto* guard = panel->AddComponent<TapGuard>();
  MakeButton("ok", panel, {0, 0}, {300, 300});
  panel->SetActive(false);
  // Spans y 1610 to 1710, above both the panel, which ends at 1360, and `behind`, which ends at
  // 1410. Click can reach it in each case.
  Button* opener = MakeButton("opener", canvasObj, {0, 700}, {200, 100});
  // Runs inside the opener's click, so the panel is activated while a press is being handled. That
  // is what sets the Press cases apart from the Code ones.
  opener->onClick.AddListener([panel] { panel->SetActive(true); });
  UIService& ui = world.Service<UIService>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set while the panel is still hidden, so the guard has its mode before the opening it must
    // judge.
    guard->always = c.always;
    clicks.clear();
    tap->taps.clear();
    switch (c.opener) {
      case Opener::Code:
        panel->SetActive(true);
        break;
      case Opener::Press:
        ASSERT_TRUE(ui.Click(*opener));
        break;
      case Opener::Key:
        ui.ByKey([panel] { panel->SetActive(true); });
        break;
    }
    ASSERT_TRUE(panel->activeSelf());
    // The Press cases have just recorded "opener". Dropping it leaves the list to the tap under
    // test.
    clicks.clear();
    // 0.25 s takes 15 frames and 0.35 s takes 21; a delay of 0 runs none, so the tap comes in the
    // first frame after the opening.
    for (double t = 0; t < c.tapAfter; t += kFrame) world.Tick(kFrame);
    Tap(kCentre);
    EXPECT_EQ(clicks, c.fires ? Names{"ok"} : Names{}) << "the tap goes to the panel or nowhere";
    EXPECT_TRUE(tap->taps.empty()) << "never to the world behind";
    EXPECT_FALSE(ui.Click(*behind));
    // Each case needs a fresh opening, since the guarded time starts from there.
    panel->SetActive(false);
  }
}

TEST_F(UIRouting, AToggleFlipsOnClickAndItsMarkShowsOnlyWhileOn) {
  GameObject* go = Panel("sound", canvasObj, {0, 0}, {100, 100});
  auto* t = go->AddComponent<Toggle>();
  GameObject* mark = Panel("mark", go, {0, 0}, {60, 60});
  t->graphic = mark->GetComponent<Image>();
  std::vector<bool> seen;
  t->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });

  // A new toggle is on, so its mark is drawn at first and the first click turns it off.
  EXPECT_EQ(DrawOrder(), (Names{"sound", "mark"}));
  Tap(kCentre);  // a press on the mark reaches the toggle
  EXPECT_EQ(seen, std::vector<bool>{false});
  EXPECT_EQ(DrawOrder(), Names{"sound"});
  EXPECT_TRUE(world.Service<UIService>().Click(*t));
  EXPECT_TRUE(t->isOn());
}

TEST_F(UIRouting, DraggingASliderSetsItsValue) {
  GameObject* go = Panel("volume", canvasObj, {0, 0}, {400, 40});
  auto* s = go->AddComponent<Slider>();
  s->SetMaxValue(10);
  s->wholeNumbers = true;
  // Starts with no size, so the width checked at the end must come from the slider itself.
  GameObject* fill = Box("fill", go, {0, 0}, {0, 0});
  s->fillRect = fill->GetComponent<RectTransform>();

  // The slider spans x 340 to 740. A press at 440 is 100 of 400 units along, which is 2.5 on a
  // range of 10 and rounds to 3.
  world.PushPointer({PointerEvent::Kind::Down, {540 - 100, 960}});
  world.Tick(kFrame);
  EXPECT_FLOAT_EQ(s->value(), 3);  // a quarter of the way, rounded
  // 840 is past the right end at 740. The drag goes on outside the widget and the value stops at
  // the maximum.
  world.PushPointer({PointerEvent::Kind::Move, {540 + 300, 960}});
  world.PushPointer({PointerEvent::Kind::Up, {540 + 300, 960}});
  world.Tick(kFrame);
  EXPECT_FLOAT_EQ(s->value(), 10);
  // The fill covers the slider up to the value.
  EXPECT_NEAR(s->fillRect->ScreenRect().width, 400, 1e-3f);

  s->interactable = false;
  // At x 350 an interactable slider would fall to 0 (0.25, rounded), so the value staying at 10
  // shows the press was ignored.
  world.PushPointer({PointerEvent::Kind::Down, {540 - 190, 960}});
  world.PushPointer({PointerEvent::Kind::Up, {540 - 190, 960}});
  world.Tick(kFrame);
  EXPECT_FLOAT_EQ(s->value(), 10);
}

class UIScrolling : public UIRouting {
 protected:
  void SetUp() override {
    // The base must run first: it makes the canvas that the view is attached to.
    UIRouting::SetUp();
    // A 600-unit window on a row of five 200-unit track buttons.
    view = Panel("view", canvasObj, {0, 0}, {600, 200});
    view->AddComponent<RectMask2D>();
    scroll = view->AddComponent<ScrollRect>();
    GameObject* content = world.CreateObject("content", view);
    auto* crt = content->AddComponent<RectTransform>();
    // Anchor and pivot both sit at the left middle, so at rest the row starts at the window's left
    // edge, x 240, and a wider content grows to the right.
    crt->anchorMin = crt->anchorMax = {0, 0.5f};
    crt->pivot = {0, 0.5f};
    crt->sizeDelta = {1000, 200};
    scroll->content = crt;
    for (int i = 0; i < 5; ++i) {
      Button* b = MakeButton(names[i], content, {0, 0});
      auto* rt = b->GetComponent<RectTransform>();
      rt->anchorMin = rt->anchorMax = {0, 0.5f};
      rt->pivot = {0, 0.5f};
      // Button i covers 200i to 200i + 200 along the row. At rest t1 is at x 240 to 440 on the
      // screen and t5 at 1040 to 1240, past the window's right edge at 840.
      rt->anchoredPosition = {200.0f * i, 0};
      rt->sizeDelta = {200, 200};
    }
    GameObject* barObj = Box("bar", canvasObj, {0, -150}, {600, 20});
    bar = barObj->AddComponent<Scrollbar>();
    scroll->horizontalScrollbar = bar;
    // Lets the view measure the row and fill in the scrollbar before a test reads either.
    world.Tick(kFrame);
  }
  const char* names[5] = {"t1", "t2", "t3", "t4", "t5"};
  GameObject* view = nullptr;
  ScrollRect* scroll = nullptr;
  Scrollbar* bar = nullptr;
};

TEST_F(UIScrolling, ADragMovesTheRowCancelsTheClickAndMovesTheScrollbar) {
  const Vector2 start{540 - 200, 960};  // over t1
  world.PushPointer({PointerEvent::Kind::Down, start});
  world.PushPointer({PointerEvent::Kind::Move, start - Vector2{5, 0}});  // still a click
  // The row can travel 1000 - 600 = 400 units. The 0.5 expected below means it moved 200, so the
  // first 5 units, still within a click, are not part of the drag.
  world.PushPointer({PointerEvent::Kind::Move, start - Vector2{205, 0}});
  world.PushPointer({PointerEvent::Kind::Up, start - Vector2{205, 0}});
  world.Tick(kFrame);
  world.Tick(kFrame);
  EXPECT_TRUE(clicks.empty());
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.5f, 1e-3f);
  EXPECT_NEAR(bar->value, 0.5f, 1e-3f);
  // The share of the row that is visible: 600 / 1000.
  EXPECT_NEAR(bar->size, 0.6f, 1e-3f);

  // The row stops at its ends.
  world.PushPointer({PointerEvent::Kind::Down, start});
  // Asks for far more than the 200 units of travel that remain, so the position must stop at 1.
  world.PushPointer({PointerEvent::Kind::Move, start - Vector2{2000, 0}});
  world.PushPointer({PointerEvent::Kind::Up, start - Vector2{2000, 0}});
  world.Tick(kFrame);
  EXPECT_NEAR(bar->value, 1, 1e-3f);

  // Setting the scrollbar (the main screen does so at start) brings the row back.
  bar->value = 0;
  world.Tick(kFrame);
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0, 1e-3f);
  EXPECT_EQ(bar->value, 0);
  // At x 340 this point is over t1 only when the row is back at its start. Scrolled to the end, it
  // would be over t3.
  Tap(start);
  EXPECT_EQ(clicks, Names{"t1"});
}

TEST_F(UIScrolling, ButtonsScrolledOutOfTheWindowCannotBePressed) {
  UIService& ui = world.Service<UIService>();
  auto* t5 = world.Find("t5")->GetComponent<Button>();
  EXPECT_FALSE(ui.Click(*t5));  // it lies beyond the window's right edge
  Tap({540 + 500, 960});
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(tap->taps.size(), 1u);  // nothing of the interface is drawn there

  // Moves the row left by its full 400 units, which brings t5 to x 640 to 840, just inside the
  // window. The Tick applies it to the row.
  bar->value = 1;
  world.Tick(kFrame);
  EXPECT_TRUE(ui.Click(*t5));
}

// A scroll view at rest is not measured again each frame; each change to what it measures
// shows in the scrollbar's size in the next frame. The steps run one after another.
TEST_F(UIScrolling, TheScrollbarFollowsEveryChangeToWhatTheViewMeasures) {
  auto* content = scroll->content;
  auto* viewRect = view->GetComponent<RectTransform>();
  RectTransform* other = nullptr;
  struct Step {
    const char* what;
    std::function<void()> change;
    // The window's width divided by the content's width on screen, scale included.
    float size;
  };
  const Step steps[] = {
      {"at rest", [] {}, 0.6f},
      {"the content grows",
       [&] {
         // 600 / 2000 = 0.3.
         content->sizeDelta = {2000, 200};
       },
       0.3f},
      {"the view shrinks",
       [&] {
         // 300 / 2000 = 0.15. The next step writes 0.9 to the bar, and the view must put 0.15
         // back.
         viewRect->sizeDelta = {300, 200};
       },
       0.15f},
      {"game code sets the scrollbar's size", [&] { bar->size = 0.9f; }, 0.15f},
      {"another content",
       [&] {
         // 300 / 500 = 0.6. The later steps use `other`, so they depend on this one having run.
         other = Box("other", view, {0, 0}, {500, 200})->GetComponent<RectTransform>();
         scroll->content = other;
       },
       0.6f},
      {"the new content grows",
       [&] {
         other->sizeDelta = {1200, 200};
       },
       0.25f},
      {"game code scales the content",
       [&] {
         // The scale counts as width: 300 / (1200 * 2) = 0.125.
         other->transform().SetLocalScale({2, 1, 1});
       },
       0.125f},
      {"a label made elsewhere on the canvas",
       [&] {
         Box("label", canvasObj, {0, 300}, {100, 40});
       },
       0.125f},
      {"the content moved under a parent twice as wide",
       [&] {
         GameObject* holder = Box("holder", canvasObj, {0, -300}, {100, 100});
         holder->transform.SetLocalScale({2, 1, 1});
         // With false the content keeps its local scale, so the holder's 2 multiplies its own 2:
         // 300 / (1200 * 4) = 0.0625.
         other->gameObject()->SetParent(holder, false);
       },
       0.0625f},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Each change comes to a settled view: frames in which nothing is laid out again.
    for (int i = 0; i < 3; ++i) world.Tick(kFrame);
    step.change();
    world.Tick(kFrame);
    EXPECT_NEAR(bar->size, step.size, 1e-4f);
  }
}

TEST_F(UIRouting, EffectsAndPlainObjectsDrawInTreeOrder) {
  Button* b = MakeButton("TwoX1Min_btn", canvasObj, {0, 0});
  GameObject* fx = world.CreateObject("TwoX1Min_PS", b->gameObject());
  auto* ps = fx->AddComponent<ParticleSystem>();
  // Made after the effect under the same button, so it is drawn over it.
  MakeButton("badge", b->gameObject(), {0, 60}, {40, 40});
  // A graphic on an object with no rect of its own covers its parent's rect.
  GameObject* plain = world.CreateObject("shade", canvasObj);
  // Fills the canvas but takes no presses, so the tap at the end is stopped by the canvas's own
  // image and not by this one.
  plain->AddComponent<Image>()->raycastTarget = false;
  EXPECT_EQ(DrawOrder(), (Names{"TwoX1Min_btn", "TwoX1Min_PS", "badge", "shade"}));
  // The effect leaves the drawn list at once, with no Tick between.
  ps->Stop();
  EXPECT_EQ(DrawOrder(), (Names{"TwoX1Min_btn", "badge", "shade"}));

  // A backdrop on the canvas itself fills the screen and keeps presses from the world.
  canvasObj->AddComponent<Image>();
  Tap({5, 5});
  EXPECT_TRUE(tap->taps.empty());
}

TEST_F(UIRouting, AnimatorAlphaAndDisabledWidgetsChangeTheDrawnColour) {
  GameObject* popup = Panel("popup", canvasObj, {0, 0}, {400, 400});
  auto* anim = popup->AddComponent<Animator>();
  // A clip with a single key at time 0 that holds the alpha at 0.5. Play applies it straight away,
  // as no Tick runs before the colours are read.
  anim->AddState("Fade", AnimationClip{{{0, {}, {1, 1, 1}, 0.5f}}, {}, false});
  anim->Play("Fade");
  Button* b = MakeButton("ok", popup, {0, 0});
  b->interactable = false;
  std::vector<Color> colours;
  world.Service<UIService>().ForEachDrawable([&](const UIDrawable& d) { colours.push_back(d.color); });
  // Stops the test here if a graphic is missing, since the lines below index into the list.
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_FLOAT_EQ(colours[0].a, 0.5f);
  EXPECT_LT(colours[1].r, 1.0f);  // greyed
  // The popup's alpha carries down to its child, and the disabled tint lowers it further, below
  // 0.5.
  EXPECT_LT(colours[1].a, 0.5f);
}

}  // namespace
