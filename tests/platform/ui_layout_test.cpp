#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "platform/Camera.h"
#include "platform/UI.h"
#include "platform/UIService.h"

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Placement {
  Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
};

// A canvas over a 1080 by 1920 screen at scale 1, and rects to place on it.
struct CanvasStage {
  CanvasStage() {
    canvasObj = world.CreateObject("Canvas");
    canvas = canvasObj->AddComponent<Canvas>();
    scaler = canvasObj->AddComponent<CanvasScaler>();
  }

  RectTransform* Box(const char* name, GameObject* parent, Placement p) {
    GameObject* go = world.CreateObject(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = p.anchorMin;
    rt->anchorMax = p.anchorMax;
    rt->pivot = p.pivot;
    rt->anchoredPosition = p.anchoredPosition;
    rt->sizeDelta = p.sizeDelta;
    return rt;
  }

  World world;
  GameObject* canvasObj = nullptr;
  Canvas* canvas = nullptr;
  CanvasScaler* scaler = nullptr;
};

class UILayout : public ::testing::Test, public CanvasStage {};

void ExpectRect(Rect actual, Rect expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
  EXPECT_NEAR(actual.width, expected.width, 1e-3f);
  EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

TEST(CanvasScalerTest, BlendsWidthAndHeightInLogSpace) {
  struct Case {
    int w, h;
    float match;
    float scale;
  };
  const Case cases[] = {
      {1080, 1920, 0, 1}, {540, 960, 0, 0.5f},    {540, 960, 1, 0.5f},
      {1080, 2400, 0, 1}, {1080, 2400, 1, 1.25f}, {2160, 1920, 0.5f, std::sqrt(2.0f)},
      {1080, 1920, 7, 1},  // the match factor is clamped
      {0, 1920, 0, 1},     // a window with no size keeps scale 1 instead of 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " match " << c.match);
    CanvasScaler s;
    s.matchWidthOrHeight = c.match;
    EXPECT_NEAR(s.ScaleFor(c.w, c.h), c.scale, 1e-4f);
  }
}

// The canvas keeps its scale between frames; each input that changes it is still seen.
TEST(CanvasScalerTest, TheScaleFollowsTheScalerItsSettingsAndTheScreen) {
  World world;
  world.SetScreenSize(540, 960);
  GameObject* obj = world.CreateObject("Canvas");
  auto* canvas = obj->AddComponent<Canvas>();
  EXPECT_EQ(canvas->scaleFactor(), 1) << "no scaler yet";
  auto* scaler = obj->AddComponent<CanvasScaler>();
  EXPECT_NEAR(canvas->scaleFactor(), 0.5f, 1e-6f) << "a scaler added later";
  world.SetScreenSize(1080, 2400);
  EXPECT_NEAR(canvas->scaleFactor(), 1, 1e-6f) << "the screen changed";
  scaler->matchWidthOrHeight = 1;
  EXPECT_NEAR(canvas->scaleFactor(), 1.25f, 1e-5f) << "the match factor changed";
  scaler->referenceResolution = {1080, 1200};
  EXPECT_NEAR(canvas->scaleFactor(), 2, 1e-5f) << "the reference resolution changed";
  world.Destroy(scaler);
  world.Tick(1.0f / 60);
  EXPECT_EQ(canvas->scaleFactor(), 1) << "the scaler is gone";
}

TEST_F(UILayout, AnchorsAndPivotPlaceAgainstTheParentRect) {
  struct Case {
    const char* what;
    Placement p;
    Rect screen;  // on a 1080x1920 screen at scale 1
  };
  const Case cases[] = {
      {"centred", {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}}, {490, 935, 100, 50}},
      {"top-right corner", {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}}, {970, 1850, 100, 50}},
      {"bottom-left, pivot centre", {{0, 0}, {0, 0}, {.5f, .5f}, {60, 30}, {100, 50}}, {10, 5, 100, 50}},
      {"stretched with margins", {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -40}}, {20, 20, 1040, 1880}},
      {"bottom bar", {{0, 0}, {1, 0}, {.5f, 0}, {0, 0}, {0, 200}}, {0, 0, 1080, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* rt = Box(c.what, canvasObj, c.p);
    ExpectRect(rt->ScreenRect(), c.screen);
  }
}

TEST_F(UILayout, ChildrenFollowAStretchedParentAndTheScaleFactor) {
  RectTransform* bar = Box("bar", canvasObj, {{0, 0}, {1, 0}, {.5f, 0}, {0, 0}, {0, 200}});
  RectTransform* button = Box("button", bar->gameObject(), {{1, .5f}, {1, .5f}, {1, .5f}, {-20, 0}, {160, 100}});
  ExpectRect(button->ScreenRect(), {900, 50, 160, 100});

  // Half the reference size: the same layout at half scale.
  world.SetScreenSize(540, 960);
  world.Tick(kFrame);
  EXPECT_NEAR(canvas->scaleFactor(), 0.5f, 1e-6f);
  ExpectRect(button->ScreenRect(), {450, 25, 80, 50});
}

TEST_F(UILayout, SetPositionPutsThePivotAtTheScreenPointAndSurvivesLayout) {
  world.SetScreenSize(540, 960);  // scale 0.5, so canvas units and pixels differ
  RectTransform* hand = Box("hand", canvasObj, {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {80, 80}});
  world.Tick(kFrame);
  hand->transform().SetPosition({100, 700, 0});
  world.Tick(kFrame);
  ExpectRect(hand->ScreenRect(), {80, 680, 40, 40});
  // The move is taken back into anchoredPosition, in canvas units from the centre anchor.
  EXPECT_NEAR(hand->anchoredPosition.x, (100 - 270) / 0.5f, 1e-3f);
  EXPECT_NEAR(hand->anchoredPosition.y, (700 - 480) / 0.5f, 1e-3f);
}

TEST_F(UILayout, AScreenResizeKeepsGamePositionsAsOffsetsFromTheAnchors) {
  RectTransform* corner = Box("corner", canvasObj, {{0, 0}, {0, 0}, {.5f, .5f}, {0, 0}, {10, 10}});
  RectTransform* topRight = Box("topRight", canvasObj, {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 100}});
  world.Tick(kFrame);
  corner->transform().SetPosition({100, 200, 0});  // game code places it
  world.Tick(kFrame);

  // A taller phone: the canvas grows by 480 units at the same scale.
  world.SetScreenSize(1080, 2400);
  world.Tick(kFrame);
  Vector3 p = corner->transform().position();
  EXPECT_NEAR(p.x, 100, 1e-3f);
  EXPECT_NEAR(p.y, 200, 1e-3f);
  ExpectRect(topRight->ScreenRect(), {1080 - 10 - 100, 2400 - 10 - 100, 100, 100});

  // A bigger screen: offsets from the anchors grow with the scale.
  world.SetScreenSize(2160, 4800);
  world.Tick(kFrame);
  p = corner->transform().position();
  EXPECT_NEAR(p.x, 200, 1e-3f);
  EXPECT_NEAR(p.y, 400, 1e-3f);

  // And editing anchoredPosition afterwards still places it.
  corner->anchoredPosition = {5, 5};
  world.Tick(kFrame);
  EXPECT_NEAR(corner->transform().position().x, 10, 1e-3f);
  EXPECT_NEAR(corner->transform().position().y, 10, 1e-3f);
}

// The tutorial hand: it takes a button's world position in its Update.
class FollowTarget : public Component {
 public:
  Transform* target = nullptr;
  void Update() override { transform().SetPosition(target->position()); }
};

TEST_F(UILayout, WidgetsArePlacedBeforeTheFirstUpdateReadsThem) {
  RectTransform* button = Box("UpdateLevel_btn", canvasObj, {{1, 0}, {1, 0}, {1, 0}, {-40, 40}, {200, 100}});
  RectTransform* hand = Box("Hand", canvasObj, {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {50, 50}});
  hand->gameObject()->AddComponent<FollowTarget>()->target = &button->transform();
  world.Tick(kFrame);
  Vector3 p = hand->transform().position();
  EXPECT_NEAR(p.x, 1040, 1e-3f);
  EXPECT_NEAR(p.y, 40, 1e-3f);
}

TEST_F(UILayout, AClonePlacedRightAfterInstantiateStaysWhereItWasPut) {
  // The floating coin label: a template elsewhere under the canvas, cloned under the canvas
  // and moved to a screen point in the same step.
  RectTransform* holder = Box("holder", canvasObj, {{0, 1}, {0, 1}, {0, 1}, {30, -30}, {300, 300}});
  RectTransform* label = Box("label", holder->gameObject(), {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {10, 10}, {120, 40}});
  world.Tick(kFrame);

  GameObject* copy = world.Instantiate(*label->gameObject(), canvasObj);
  copy->transform.SetPosition({300, 400, 0});
  GameObject* placed = world.Instantiate(*label->gameObject(), {600, 800, 0}, Quaternion::identity(), canvasObj);
  GameObject* plain = world.Instantiate(*label->gameObject(), canvasObj);
  world.Tick(kFrame);

  EXPECT_NEAR(copy->transform.position().x, 300, 1e-3f);
  EXPECT_NEAR(copy->transform.position().y, 400, 1e-3f);
  EXPECT_NEAR(placed->transform.position().x, 600, 1e-3f);
  // Left alone, a clone takes its anchoredPosition under its new parent.
  EXPECT_NEAR(plain->transform.position().x, 540 + 10, 1e-3f);
  EXPECT_NEAR(plain->transform.position().y, 960 + 10, 1e-3f);
}

// Closed panels are not laid out every frame; what changed while one was closed shows when
// it opens, and the panels and widgets around it are laid out as before.
TEST_F(UILayout, AClosedPanelIsPlacedWhenItOpens) {
  RectTransform* panel = Box("panel", canvasObj, {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}});
  RectTransform* ok = Box("Ok", panel->gameObject(), {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 100}});
  RectTransform* after = Box("after", canvasObj, {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {10, 10}});
  panel->gameObject()->SetActive(false);
  world.Tick(kFrame);
  // Built closed, it is placed at once: game code may read where its buttons are.
  EXPECT_NEAR(ok->transform().position().x, 1070, 1e-3f);
  EXPECT_NEAR(ok->transform().position().y, 1910, 1e-3f);

  ok->anchoredPosition = {-50, -40};
  world.Tick(kFrame);
  after->anchoredPosition = {7, 9};  // a sibling after the closed panel still follows edits
  world.Tick(kFrame);
  EXPECT_NEAR(after->transform().position().x, 7, 1e-3f);
  EXPECT_NEAR(after->transform().position().y, 9, 1e-3f);

  world.SetScreenSize(1080, 2400);
  world.Tick(kFrame);
  ok->anchoredPosition = {-60, -30};  // edited again after the resize, still closed
  world.Tick(kFrame);
  panel->gameObject()->SetActive(true);
  world.Tick(kFrame);
  EXPECT_NEAR(ok->transform().position().x, 1080 - 60, 1e-3f);
  EXPECT_NEAR(ok->transform().position().y, 2400 - 30, 1e-3f);
  EXPECT_NEAR(after->transform().position().y, 9, 1e-3f);
}

// A settled interface is not laid out again from scratch each frame; whatever a layout step
// reads that changes must still move what depends on it, in the very next frame.
TEST(UILayoutChanges, EveryChangeALayoutStepReadsIsLaidOutInTheNextFrame) {
  struct Scene {
    RectTransform *panel, *corner, *fill, *side, *handle, *closed, *closedChild, *inPlain, *barHandle;
    GameObject* plain;
    Slider* slider;
    Scrollbar* scrollbar;
  };
  struct Case {
    const char* what;
    std::function<void(CanvasStage&, Scene&)> change;
    RectTransform* Scene::*watched;
    Vector2 at;  // the watched object's pivot on the screen afterwards
  };
  const Case cases[] = {
      {"anchoredPosition edited",
       [](CanvasStage&, Scene& s) {
         s.panel->anchoredPosition = {100, 0};
       },
       &Scene::corner,
       {840, 1060}},
      // More writes in one frame than the layout keeps track of one by one.
      {"anchoredPosition edited among many writes",
       [](CanvasStage&, Scene& s) {
         s.panel->anchoredPosition = {100, 0};
         for (int i = 0; i < 600; ++i) s.side->anchoredPosition = {static_cast<float>(i % 2), 500};
       },
       &Scene::corner,
       {840, 1060}},
      {"parent resized: a corner child",
       [](CanvasStage&, Scene& s) {
         s.panel->sizeDelta = {600, 200};
       },
       &Scene::corner,
       {840, 1060}},
      {"parent resized: a stretched child",
       [](CanvasStage&, Scene& s) {
         s.panel->sizeDelta = {600, 200};
       },
       &Scene::fill,
       {240, 860}},
      {"parent re-anchored",
       [](CanvasStage&, Scene& s) {
         s.panel->anchorMin = {0, 0};
         s.panel->anchorMax = {0, 0};
       },
       &Scene::corner,
       {200, 100}},
      {"parent's pivot edited",
       [](CanvasStage&, Scene& s) {
         s.panel->pivot = {0, 0};
       },
       &Scene::fill,
       {540, 960}},
      {"parent moved by game code",
       [](CanvasStage&, Scene& s) {
         s.panel->transform().SetPosition({640, 960, 0});
       },
       &Scene::corner,
       {840, 1060}},
      {"screen resized",
       [](CanvasStage& t, Scene&) { t.world.SetScreenSize(2160, 3840); },
       &Scene::corner,
       {1480, 2120}},
      {"scaler's reference changed",
       [](CanvasStage& t, Scene&) {
         t.scaler->referenceResolution = {540, 960};
       },
       &Scene::corner,
       {940, 1160}},
      {"slider's value set", [](CanvasStage&, Scene& s) { s.slider->SetValue(0.5f); }, &Scene::handle, {540, 460}},
      {"slider's range set",
       [](CanvasStage& t, Scene& s) {
         s.slider->SetValue(1);
         for (int i = 0; i < 3; ++i) t.world.Tick(kFrame);
         s.slider->SetMaxValue(2);
       },
       &Scene::handle,
       {540, 460}},
      // A plain field of the widget, written by nobody but the game: the value it shows rounds.
      {"slider switched to whole numbers",
       [](CanvasStage& t, Scene& s) {
         s.slider->SetValue(0.6f);
         for (int i = 0; i < 3; ++i) t.world.Tick(kFrame);
         s.slider->wholeNumbers = true;
       },
       &Scene::handle,
       {640, 460}},
      {"scrollbar's value set", [](CanvasStage&, Scene& s) { s.scrollbar->value = 1; }, &Scene::barHandle, {620, 260}},
      {"a field copied from another rect's",
       [](CanvasStage&, Scene& s) { s.panel->anchoredPosition = s.side->anchoredPosition; },
       &Scene::corner,
       {740, 1560}},
      // A plain object passes its parent's rect on as seen from where it sits: its child keeps
      // its place on the screen however the plain object moves.
      {"a plain parent moved by game code",
       [](CanvasStage&, Scene& s) {
         s.plain->transform.SetLocalPosition({100, 50, 0});
       },
       &Scene::inPlain,
       {540, 960}},
      // More moves in one frame than the layout keeps track of one by one.
      {"a plain parent moved among many moves",
       [](CanvasStage&, Scene& s) {
         s.plain->transform.SetLocalPosition({100, 50, 0});
         for (int i = 0; i < 600; ++i) s.side->transform().SetLocalPosition({static_cast<float>(i % 2), 500, 0});
       },
       &Scene::inPlain,
       {540, 960}},
      {"the canvas moved by game code",
       [](CanvasStage& t, Scene&) {
         t.canvasObj->transform.SetPosition({0, 0, 0});
       },
       &Scene::corner,
       {740, 1060}},
      {"a closed child of a shown panel edited, then shown",
       [](CanvasStage& t, Scene& s) {
         s.corner->gameObject()->SetActive(false);
         for (int i = 0; i < 3; ++i) t.world.Tick(kFrame);
         s.panel->sizeDelta = {600, 200};
         for (int i = 0; i < 3; ++i) t.world.Tick(kFrame);
         s.corner->gameObject()->SetActive(true);
       },
       &Scene::corner,
       {840, 1060}},
      {"moved under another parent",
       [](CanvasStage&, Scene& s) { s.corner->gameObject()->SetParent(s.side->gameObject(), false); },
       &Scene::corner,
       {640, 1510}},
      {"resized while closed, then shown",
       [](CanvasStage& t, Scene& s) {
         s.closed->sizeDelta = {500, 300};
         t.world.Tick(kFrame);
         s.closed->gameObject()->SetActive(true);
       },
       &Scene::closedChild,
       {790, 1110}},
      // A placement read while the parent was briefly elsewhere places the child there; the
      // parent's return must bring the child back.
      {"read on demand in a passing parent rect",
       [](CanvasStage&, Scene& s) {
         s.panel->sizeDelta = {600, 200};
         s.corner->ScreenRect();
         s.panel->sizeDelta = {400, 200};
       },
       &Scene::corner,
       {740, 1060}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CanvasStage t;
    const Vector2 centre{.5f, .5f}, topRight{1, 1};
    Scene s{};
    s.panel = t.Box("panel", t.canvasObj, {centre, centre, centre, {0, 0}, {400, 200}});
    s.corner = t.Box("corner", s.panel->gameObject(), {topRight, topRight, topRight, {0, 0}, {50, 50}});
    s.fill = t.Box("fill", s.panel->gameObject(), {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {-20, -20}});
    s.side = t.Box("side", t.canvasObj, {centre, centre, centre, {0, 500}, {200, 100}});
    RectTransform* bar = t.Box("bar", t.canvasObj, {centre, centre, centre, {0, -500}, {200, 20}});
    s.handle = t.Box("handle", bar->gameObject(), {{0, 0}, {0, 1}, centre, {0, 0}, {10, 0}});
    s.slider = bar->gameObject()->AddComponent<Slider>();
    s.slider->handleRect = s.handle;
    s.closed = t.Box("closed", t.canvasObj, {centre, centre, centre, {0, 0}, {300, 300}});
    s.closedChild = t.Box("closedChild", s.closed->gameObject(), {topRight, topRight, topRight, {0, 0}, {20, 20}});
    s.closed->gameObject()->SetActive(false);
    s.plain = t.world.CreateObject("plain", t.canvasObj);
    s.inPlain = t.Box("inPlain", s.plain, {centre, centre, centre, {0, 0}, {40, 40}});
    RectTransform* track = t.Box("track", t.canvasObj, {centre, centre, centre, {0, -700}, {200, 20}});
    s.barHandle = t.Box("barHandle", track->gameObject(), {{0, 0}, {0, 1}, centre, {0, 0}, {0, 0}});
    s.scrollbar = track->gameObject()->AddComponent<Scrollbar>();
    s.scrollbar->handleRect = s.barHandle;
    // Long enough for the interface to settle: the frames after it find nothing to lay out.
    for (int i = 0; i < 5; ++i) t.world.Tick(kFrame);

    c.change(t, s);
    t.world.Tick(kFrame);
    Vector3 p = (s.*c.watched)->transform().position();
    EXPECT_NEAR(p.x, c.at.x, 1e-3f);
    EXPECT_NEAR(p.y, c.at.y, 1e-3f);
  }
}

// The layout pass keeps its order of objects across changes to the tree, taking over the
// parts that did not change. After each change every object must sit where laying its chain
// out afresh puts it. The steps run one after another on one tree.
TEST(UILayoutChanges, AfterEachChangeToTheTreeEveryObjectIsWhereAFreshLayoutPutsIt) {
  CanvasStage t;
  const Vector2 centre{.5f, .5f}, topRight{1, 1};
  auto panel = [&](const char* name, GameObject* parent, Vector2 pos, Vector2 size) {
    RectTransform* p = t.Box(name, parent, {centre, centre, centre, pos, size});
    // Children in the corner and along the edge follow the panel's size.
    t.Box("corner", p->gameObject(), {topRight, topRight, topRight, {-5, -5}, {30, 30}});
    t.Box("edge", p->gameObject(), {{0, 0}, {1, 0}, {0, 0}, {0, 10}, {-10, 20}});
    return p->gameObject();
  };
  GameObject* a = panel("a", t.canvasObj, {-200, 0}, {300, 200});
  GameObject* b = panel("b", t.canvasObj, {200, 0}, {200, 400});
  GameObject* c = panel("c", t.canvasObj, {0, 500}, {500, 100});
  GameObject* plain = t.world.CreateObject("plain", c);
  panel("inner", plain, {0, 0}, {120, 60});
  GameObject* other = nullptr;

  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"a copy put between two siblings", [&] { t.world.Instantiate(*a, t.canvasObj)->SetSiblingIndex(1); }},
      {"a sibling destroyed", [&] { t.world.Destroy(b); }},
      {"a child moved under another parent", [&] { a->GetChild(0)->SetParent(c, false); }},
      {"siblings reordered", [&] { c->GetChild(0)->SetSiblingIndex(2); }},
      {"a plain object given a rect of its own",
       [&] {
         auto* rt = plain->AddComponent<RectTransform>();
         rt->sizeDelta = {400, 300};
       }},
      {"many copies at the front at once",
       [&] {
         for (int i = 0; i < 20; ++i) {
           GameObject* copy = t.world.Instantiate(*c, t.canvasObj);
           copy->SetSiblingIndex(0);
           copy->GetComponent<RectTransform>()->sizeDelta = {100.0f + 10 * i, 100};
         }
       }},
      {"another root canvas",
       [&] {
         other = t.world.CreateObject("Other");
         other->AddComponent<Canvas>()->sortingOrder = -1;
         panel("o", other, {0, 0}, {250, 250});
       }},
      {"the first canvas's panel resized",
       [&] {
         a->GetComponent<RectTransform>()->sizeDelta = {600, 600};
       }},
      {"the other canvas gone",
       [&] {
         t.world.Destroy(other);
         other = nullptr;  // freed at the end of this frame
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    t.world.Tick(kFrame);
    std::vector<RectTransform*> rects;
    for (GameObject* root : {t.canvasObj, other})
      if (root && !root->destroyed())
        for (RectTransform* rt : root->GetComponentsInChildren<RectTransform>()) rects.push_back(rt);
    for (RectTransform* rt : rects) {
      const Vector3 laid = rt->transform().position();
      rt->ForceUpdate();
      const Vector3 fresh = rt->transform().position();
      EXPECT_NEAR(laid.x, fresh.x, 1e-3f) << rt->gameObject()->name;
      EXPECT_NEAR(laid.y, fresh.y, 1e-3f) << rt->gameObject()->name;
    }
  }
}

// After a change to the tree the pass lays out the closed objects that are new (those laid out
// before catch up when shown): an object made closed, or under a closed panel, is placed at once,
// where laying its chain out afresh puts it.
TEST(UILayoutChanges, AnObjectMadeClosedIsPlacedAtOnce) {
  const Vector2 centre{.5f, .5f}, topRight{1, 1};
  const struct {
    const char* what;
    bool underClosedPanel;
  } cases[] = {{"made and closed at once", false}, {"made under a closed panel", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CanvasStage t;
    RectTransform* closed = t.Box("closed", t.canvasObj, {centre, centre, centre, {-150, 220}, {300, 200}});
    closed->gameObject()->SetActive(false);
    for (int i = 0; i < 5; ++i) t.world.Tick(kFrame);

    GameObject* parent = c.underClosedPanel ? closed->gameObject() : t.canvasObj;
    RectTransform* made = t.Box("made", parent, {topRight, topRight, topRight, {-5, -7}, {30, 20}});
    if (!c.underClosedPanel) made->gameObject()->SetActive(false);
    t.world.Tick(kFrame);
    const Vector3 laid = made->transform().position();
    made->ForceUpdate();
    const Vector3 fresh = made->transform().position();
    EXPECT_NEAR(laid.x, fresh.x, 1e-3f);
    EXPECT_NEAR(laid.y, fresh.y, 1e-3f);
    EXPECT_GT(std::fabs(fresh.x) + std::fabs(fresh.y), 1.0f) << "a placement away from the origin";
  }
}

// Passes that splice the order and lay out only what a change can move must leave every
// object, shown or closed, and every drawn corner exactly where a pass over the whole
// interface, its order made again after each change to the tree, leaves them. Two worlds
// built alike take the same steps, one on whole passes; each frame they are compared bit for
// bit. The steps run one after another on one tree, the floating labels' way included.
TEST(UILayoutChanges, SplicedPassesLeaveEverythingWhereWholePassesDo) {
  struct Stage : CanvasStage {
    explicit Stage(bool whole) {
      world.Service<UIService>().SetWholePasses(whole);
      auto panel = [&](const char* name, GameObject* parent, Vector2 pos, Vector2 size) {
        const Vector2 c{.5f, .5f}, tr{1, 1};
        RectTransform* p = Box(name, parent, {c, c, c, pos, size});
        Box("corner", p->gameObject(), {tr, tr, tr, {-5, -5}, {30, 30}});
        Box("edge", p->gameObject(), {{0, 0}, {1, 0}, {0, 0}, {0, 10}, {-10, 20}});
        p->gameObject()->AddComponent<Image>();
        return p->gameObject();
      };
      shown = panel("shown", canvasObj, {-200, 0}, {300, 200});
      label = panel("label", canvasObj, {0, -300}, {120, 40});
      label->SetActive(false);  // a template waits hidden
      closed = panel("closed", canvasObj, {200, 300}, {260, 260});
      closed->SetActive(false);
      GameObject* plain = world.CreateObject("plain", closed);
      inner = panel("inner", plain, {10, 10}, {80, 60});
      RectTransform* bar = Box("bar", canvasObj, {centre(), centre(), centre(), {0, -600}, {200, 20}});
      RectTransform* handle = Box("handle", bar->gameObject(), {{0, 0}, {0, 1}, centre(), {0, 0}, {10, 0}});
      slider = bar->gameObject()->AddComponent<Slider>();
      slider->handleRect = handle;
      last = panel("last", canvasObj, {0, 700}, {500, 100});
    }
    static Vector2 centre() { return {.5f, .5f}; }
    // A floating label: a copy of the template shown right after it, placed at a point.
    GameObject* Float(Vector2 at) {
      GameObject* copy = world.Instantiate(*label, canvasObj);
      copy->SetSiblingIndex(label->GetSiblingIndex() + 1);
      copy->transform.SetPosition({at.x, at.y, 0});
      copy->SetActive(true);
      floats.push_back(copy);
      return copy;
    }
    void Rise() {
      for (GameObject* f : floats) f->transform.SetPosition(f->transform.position() + Vector3{0, 3, 0});
    }
    void Drop(size_t i) {
      world.Destroy(floats[i]);
      floats.erase(floats.begin() + static_cast<std::ptrdiff_t>(i));
    }
    GameObject *shown, *label, *closed, *inner, *last;
    Slider* slider;
    std::vector<GameObject*> floats;
  };
  struct Step {
    const char* what;
    std::function<void(Stage&)> change;
  };
  const Step steps[] = {
      {"a label made",
       [](Stage& s) {
         s.Float({100, 200});
       }},
      {"a label rising", [](Stage&) {}},
      {"a burst of labels at one place",
       [](Stage& s) {
         for (int i = 0; i < 40; ++i) s.Float({10.0f * i, 500});
       }},
      // More moves in one frame than the layout keeps track of one by one.
      {"labels rising among many moves",
       [](Stage& s) {
         for (int i = 0; i < 600; ++i) s.last->transform.SetLocalPosition({static_cast<float>(i % 2), 700, 0});
       }},
      {"a label gone while a sibling after it is edited",
       [](Stage& s) {
         s.Drop(3);
         s.last->GetComponent<RectTransform>()->sizeDelta = {420, 90};
       }},
      {"labels gone here and there, one made",
       [](Stage& s) {
         s.Drop(30);
         s.Drop(12);
         s.Drop(0);
         s.Float({700, 900});
       }},
      {"made and gone in one frame",
       [](Stage& s) {
         GameObject* f = s.Float({50, 50});
         s.floats.pop_back();
         s.world.Destroy(f);
       }},
      {"a closed copy and a closed new object under a shown panel",
       [](Stage& s) {
         s.world.Instantiate(*s.label, s.shown);
         const Vector2 tr{1, 1};
         s.Box("made", s.shown, {tr, tr, tr, {-5, -7}, {30, 20}})->gameObject()->SetActive(false);
       }},
      {"a copy under a closed panel", [](Stage& s) { s.world.Instantiate(*s.label, s.closed)->SetActive(true); }},
      {"a copy under an object inside the closed panel",
       [](Stage& s) { s.world.Instantiate(*s.shown, s.inner)->SetSiblingIndex(0); }},
      {"the closed panel shown", [](Stage& s) { s.closed->SetActive(true); }},
      {"a copy of a copy, under a copy",
       [](Stage& s) {
         GameObject* a = s.world.Instantiate(*s.shown, s.canvasObj);
         a->SetSiblingIndex(1);
         GameObject* b = s.world.Instantiate(*s.label, a);
         b->SetActive(true);
         s.world.Instantiate(*b, a->GetChild(0));
       }},
      {"a shown panel moved under the closed one and back out at another place",
       [](Stage& s) {
         s.shown->SetParent(s.inner, false);
         s.shown->SetParent(s.canvasObj, false);
         s.shown->SetSiblingIndex(2);
       }},
      {"the panel holding the copies hidden, a copy made under it",
       [](Stage& s) {
         s.closed->SetActive(false);
         s.world.Instantiate(*s.label, s.inner->GetChild(0))->SetActive(true);
       }},
      {"a plain object given a rect, a slider's value set",
       [](Stage& s) {
         s.inner->parent()->AddComponent<RectTransform>()->sizeDelta = {200, 120};
         s.slider->SetValue(0.75f);
       }},
      {"the closed panel shown again", [](Stage& s) { s.closed->SetActive(true); }},
      {"all labels gone",
       [](Stage& s) {
         while (!s.floats.empty()) s.Drop(s.floats.size() - 1);
       }},
  };
  Stage spliced(false), whole(true);
  auto objects = [](Stage& s) {
    std::vector<GameObject*> all;
    std::function<void(GameObject*)> walk = [&](GameObject* o) {
      all.push_back(o);
      for (GameObject* c : o->children()) walk(c);
    };
    walk(s.canvasObj);
    return all;
  };
  auto drawn = [](Stage& s) {
    std::vector<Vector3> corners;
    s.world.Service<UIService>().ForEachDrawable(
        [&](const UIDrawable& d) { corners.insert(corners.end(), d.corners, d.corners + 4); });
    return corners;
  };
  auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(spliced);
    step.change(whole);
    for (int frame = 0; frame < 3; ++frame) {
      spliced.Rise();
      whole.Rise();
      spliced.world.Tick(kFrame);
      whole.world.Tick(kFrame);
      const std::vector<GameObject*> a = objects(spliced), b = objects(whole);
      ASSERT_EQ(a.size(), b.size());
      for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i]->name);
        EXPECT_TRUE(same(a[i]->transform.position(), b[i]->transform.position()));
        const auto *ra = a[i]->GetComponent<RectTransform>(), *rb = b[i]->GetComponent<RectTransform>();
        ASSERT_EQ(ra == nullptr, rb == nullptr);
        if (ra) {
          EXPECT_TRUE(same(Vector2(ra->anchoredPosition), Vector2(rb->anchoredPosition)));
        }
      }
      const std::vector<Vector3> da = drawn(spliced), db = drawn(whole);
      ASSERT_EQ(da.size(), db.size());
      EXPECT_EQ(std::memcmp(da.data(), db.data(), da.size() * sizeof(Vector3)), 0);
    }
  }
}

// Placement read on demand walks from the outermost canvas down; a plain object or a canvas
// inside the canvas on the way, and chains of any depth, place as the layout pass does.
TEST_F(UILayout, ReadingAPlacementThroughMixedAndDeepParents) {
  GameObject* holder = world.CreateObject("holder", canvasObj);  // no rect of its own
  holder->transform.SetLocalPosition({10, 20, 0});
  RectTransform* inner = Box("inner", holder, {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-100, -200}});
  inner->gameObject()->AddComponent<Canvas>();  // a canvas inside the canvas draws as part of it
  RectTransform* button = Box("button", inner->gameObject(), {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}});
  ExpectRect(inner->ScreenRect(), {50, 100, 980, 1720});
  ExpectRect(button->ScreenRect(), {920, 1760, 100, 50});
  ExpectRect(button->rect(), {-100, -50, 100, 50});
  world.Tick(kFrame);
  ExpectRect(button->ScreenRect(), {920, 1760, 100, 50});

  // Sixty frames inside each other, each two units smaller than its parent.
  GameObject* parent = canvasObj;
  RectTransform* deepest = nullptr;
  for (int i = 0; i < 60; ++i) {
    deepest = Box("frame", parent, {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-2, -2}});
    parent = deepest->gameObject();
  }
  ExpectRect(deepest->ScreenRect(), {60, 60, 960, 1800});
  ExpectRect(deepest->rect(), {-480, -900, 960, 1800});
}

TEST_F(UILayout, ScreenPointToCanvasLocalAndBackIsTheSamePoint) {
  world.SetScreenSize(720, 1280);
  scaler->matchWidthOrHeight = 1;
  auto* canvasRect = canvasObj->AddComponent<RectTransform>();
  RectTransform* label = Box("label", canvasObj, {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {50, 20}});

  const Vector2 points[] = {{360, 640}, {0, 0}, {719, 1279}, {100.5f, 900.25f}};
  for (Vector2 s : points) {
    SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvasRect, s, nullptr, local));
    Vector3 w = canvasRect->transform().TransformPoint({local.x, local.y, 0});
    EXPECT_NEAR(w.x, s.x, 1e-2f);
    EXPECT_NEAR(w.y, s.y, 1e-2f);
    label->transform().SetPosition(w);
    Vector2 c = label->ScreenRect().center();
    EXPECT_NEAR(c.x, s.x, 1e-2f);
    EXPECT_NEAR(c.y, s.y, 1e-2f);
  }
  // The screen centre is the canvas centre: local (0, 0).
  Vector2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvasRect, {360, 640}, nullptr, local));
  EXPECT_NEAR(local.x, 0, 1e-3f);
  EXPECT_NEAR(local.y, 0, 1e-3f);
}

// The floating coin label's placement: a world point to the screen with the main camera,
// then to the canvas and back to the canvas's world space.
TEST_F(UILayout, AWorldPointInFrontOfTheCameraLandsOnTheCanvasCentre) {
  world.SetScreenSize(540, 960);
  GameObject* camObj = world.CreateObject("Main Camera");
  camObj->transform.SetPosition({4, 12, -20});
  camObj->transform.SetEulerAngles({30, 15, 0});
  auto* cam = camObj->AddComponent<Camera>();
  auto* canvasRect = canvasObj->AddComponent<RectTransform>();
  RectTransform* label = Box("EarningCoins", canvasObj, {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {80, 30}});

  auto worldToUISpace = [&](Vector3 worldPos) {
    Vector3 s = cam->WorldToScreenPoint(worldPos);
    Vector2 local;
    EXPECT_TRUE(
        RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvasRect, {s.x, s.y}, canvas->worldCamera, local));
    return std::pair{local, canvasRect->transform().TransformPoint({local.x, local.y, 0})};
  };
  for (Camera* worldCamera : {static_cast<Camera*>(nullptr), cam}) {
    SCOPED_TRACE(worldCamera ? "camera canvas" : "overlay canvas");
    canvas->worldCamera = worldCamera;
    Transform& t = camObj->transform;
    auto [local, onCanvas] = worldToUISpace(t.position() + t.forward() * 30);
    EXPECT_NEAR(local.x, 0, 1e-2f);
    EXPECT_NEAR(local.y, 0, 1e-2f);
    EXPECT_NEAR(onCanvas.x, 270, 1e-2f);
    EXPECT_NEAR(onCanvas.y, 480, 1e-2f);

    Vector3 aside = t.TransformPoint({3, -2, 25});
    Vector3 s = cam->WorldToScreenPoint(aside);
    label->transform().SetPosition(worldToUISpace(aside).second);
    world.Tick(kFrame);
    Vector2 c = label->ScreenRect().center();
    EXPECT_NEAR(c.x, s.x, 1e-2f);
    EXPECT_NEAR(c.y, s.y, 1e-2f);
  }
}

TEST_F(UILayout, ARotatedOrCollapsedRectConvertsPointsExactly) {
  RectTransform* box = Box("box", canvasObj, {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}});
  box->transform().SetLocalEulerAngles({0, 0, 90});
  // Turned a quarter, its long side stands upright.
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*box, {540, 1040}));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*box, {620, 960}));

  box->transform().SetLocalScale({0, 0, 1});  // a pop-in animation's first frame
  Vector2 local;
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*box, {540, 960}, nullptr, local));
}

TEST(RectTest, ContainsAndIntersect) {
  Rect r{0, 0, 10, 10};
  EXPECT_TRUE(r.Contains({0, 0}));
  EXPECT_FALSE(r.Contains({10, 5}));  // upper edges belong to the next rect
  EXPECT_FALSE((Rect{0, 0, -5, 5}).Contains({-1, 1}));
  ExpectRect(Rect::Intersect(r, {5, 5, 10, 10}), {5, 5, 5, 5});
  EXPECT_EQ(Rect::Intersect(r, {20, 20, 5, 5}).width, 0);
}

}  // namespace
