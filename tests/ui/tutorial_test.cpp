// A new player led from stage 0 to stage 10 on the shipped content. The player acts only by
// pressing what the screen shows; where a step needs coins or gift boxes that would take a
// long time to earn, the test hands them over and says so.
#include <cmath>
#include <functional>
#include <optional>

#include "megahorses/Collaction_pnl.h"
#include "megahorses/GiftBox_pnl.h"
#include "megahorses/MagaHores.h"
#include "megahorses/MegaHorseBox.h"
#include "platform/Camera.h"
#include "platform/UI.h"
#include "support/GameFixture.h"
#include "ui/LevelUp_pnl.h"
#include "ui/TutorialHand.h"

namespace paddock::test {
namespace {

float AngleBetween(float a, float b) { return std::abs(std::remainder(a - b, 360.0f)); }

class TutorialTest : public GameFixture {
 protected:
  void SetUp() override {
    content = scenes::LoadGameContent(PADDOCK_SOURCE_DIR "/content");
    settings = scenes::LoadSettings(PADDOCK_SOURCE_DIR "/content");
  }

  int Stage() { return GameManager::GameTutorial(); }
  GameObject& hand() { return *ui().Hand; }
  bool PointerShown() { return hand().GetChild(0)->activeSelf(); }
  Collaction_pnl& shelf() { return *ui().Collaction_pnl->GetComponent<Collaction_pnl>(); }
  GiftBox_pnl& gift() { return *ui().GiftBox_Pnl->GetComponent<GiftBox_pnl>(); }

  // Offers and rewards come and go while the player follows the hand; a player closes
  // whatever covers the control it wants.
  void DismissOthers(const Button* wanted) {
    for (GameObject* c : world->Find("Canvas")->children()) {
      if (!c->activeSelf() || !(c->name.ends_with("_pnl") || c->name.ends_with("_Pnl"))) continue;
      if (wanted->gameObject()->transform.parent() && IsUnder(wanted->gameObject(), c)) continue;
      for (const char* name : {"Close", "Ok", "Accept", "Collect"})
        if (Button* close = Named(c, name); close && world->Service<UIService>().Click(*close)) break;
    }
    Run(kFrame);
  }
  static bool IsUnder(const GameObject* obj, const GameObject* root) {
    for (; obj; obj = obj->parent())
      if (obj == root) return true;
    return false;
  }
  void Press(Button* b) {
    ASSERT_NE(b, nullptr);
    auto& service = world->Service<UIService>();
    if (!service.Click(*b)) {
      Run(TapGuard::kDefaultSeconds);  // a panel that popped up takes no tap at first
      DismissOthers(b);
      if (!service.Click(*b)) {
        Rect r = b->GetComponent<RectTransform>()->ScreenRect();
        auto route = service.RouteAt(r.center());
        FAIL() << b->gameObject()->name << " could not be pressed: interactable " << b->IsInteractable()
               << ", the press goes to " << (route.target ? route.target->gameObject()->name : std::string("no widget"))
               << "; shown: " << ShownPanels();
      }
    }
    Run(kFrame);
  }
  std::string ShownPanels() {
    std::string out;
    for (GameObject* c : world->Find("Canvas")->children())
      if (c->activeSelf()) out += c->name + " ";
    return out;
  }
  Button* Named(GameObject* under, std::string_view name) {
    for (Button* b : under->GetComponentsInChildren<Button>())
      if (b->gameObject()->name == name) return b;
    return nullptr;
  }
  void RunUntil(const std::function<bool()>& done, double seconds) {
    for (long f = std::lround(seconds / kFrame); f > 0 && !done(); --f) world->Tick(kFrame);
    ASSERT_TRUE(done()) << "not within " << seconds << " s, at stage " << Stage();
  }
  // After a rise: one frame of placing, then the hand's target, turn and pointer.
  void ExpectHand(int stage, Vector3 target, std::optional<float> turn, bool pointer) {
    SCOPED_TRACE(::testing::Message() << "stage " << stage);
    ASSERT_EQ(Stage(), stage);
    Run(kFrame);
    ASSERT_TRUE(hand().activeSelf());
    const Vector3 at = hand().transform.position();
    EXPECT_NEAR(at.x, target.x, 0.5f);
    EXPECT_NEAR(at.y, target.y, 0.5f);
    if (turn) {
      EXPECT_LT(AngleBetween(hand().transform.eulerAngles().z, *turn), 0.01f) << hand().transform.eulerAngles().z;
    }
    EXPECT_EQ(PointerShown(), pointer);
  }
  void ExpectHand(int stage, const Component* target, std::optional<float> turn, bool pointer) {
    ASSERT_NE(target, nullptr);
    ExpectHand(stage, target->transform().position(), turn, pointer);
  }
};

TEST_F(TutorialTest, ScriptedPlayerGoesFromStageZeroToTen) {
  StartGame();
  ASSERT_NO_FATAL_FAILURE(Press(Named(ui().Privacy_pnl, "Accept")));

  // 0: the hand hovers over the fourth waypoint of the first track until a horse finishes.
  const Vector3 waypoint = track(0).Targets[3]->transform.position();
  const Canvas* canvas = world->Find("Canvas")->GetComponent<Canvas>();
  ExpectHand(0, hand().GetComponent<TutorialHand>()->worldToUISpace(*canvas, waypoint), 0.0f, true);
  RunUntil([&] { return Stage() == 1; }, 120);

  // 1: the track level-up button, turned 200 degrees; pressing it hides the hand.
  ExpectHand(1, ui().UpdateLevel_btn, 200.0f, true);
  RunUntil([&] { return ui().UpdateLevel_btn->interactable; }, 60);
  ASSERT_NO_FATAL_FAILURE(Press(ui().UpdateLevel_btn));
  EXPECT_FALSE(hand().activeSelf());
  RunUntil([&] { return Stage() == 2; }, 600);

  // 2: the player level-up button; the press hides the hand, closing the panel moves on.
  ExpectHand(2, ui().MainLevelUp_btn, -30.0f, true);
  ASSERT_NO_FATAL_FAILURE(Press(ui().MainLevelUp_btn));
  EXPECT_FALSE(hand().activeSelf());
  ASSERT_NO_FATAL_FAILURE(Press(Named(ui().levelUp_Pnl->gameObject(), "Collect")));

  // 3: the gift-box button; it opens the collection, which opens the gift box on top.
  ExpectHand(3, ui().GiftBox_Btn, -30.0f, true);
  ASSERT_NO_FATAL_FAILURE(Press(ui().GiftBox_Btn));

  // 4: the open button of the gift box, pointer shown while the box is.
  ExpectHand(4, gift().Opan_btn, 0.0f, true);
  ASSERT_NO_FATAL_FAILURE(Press(gift().Opan_btn));

  // 5: the mega-horse panel's continue control; closing the panel hides the hand.
  ExpectHand(5, gift().megaHores_Pnl->Con_btn, 0.0f, true);
  ASSERT_NO_FATAL_FAILURE(Press(gift().megaHores_Pnl->Con_btn));
  EXPECT_FALSE(hand().activeSelf());
  ASSERT_NO_FATAL_FAILURE(Press(Named(ui().Collaction_pnl, "Close")));
  // Twenty track level-ups fill the speed slider to 100; the coins are handed over.
  for (int i = 0; i < 20 && Stage() == 5; ++i) {
    GameManager::TotalCoins() = int64_t{track(0).mapData.LevelUpdateValue()};
    Run(kFrame);
    ASSERT_NO_FATAL_FAILURE(Press(ui().UpdateLevel_btn));
  }
  RunUntil([&] { return Stage() == 6; }, 1);

  // 6: the gift-box button again; opening the collection hides the hand until the first
  // track's full speed slider moves the stage on.
  ExpectHand(6, ui().GiftBox_Btn, 0.0f, true);
  ASSERT_NO_FATAL_FAILURE(Press(ui().GiftBox_Btn));
  RunUntil([&] { return Stage() == 7; }, 1);

  // 7: the achievements tab button, inside the collection.
  ExpectHand(7, shelf().Achivement_btn, 0.0f, true);
  ASSERT_NO_FATAL_FAILURE(Press(shelf().Achivement_btn));
  RunUntil([&] { return Stage() == 8; }, 1);

  // 8: the first track's speed-bonus button on the achievements tab.
  const auto* achievement = shelf().AchivementParent->GetChild(0)->GetComponent<AchivemantBox>();
  ExpectHand(8, achievement->Get_btn, 0.0f, true);
  ASSERT_NO_FATAL_FAILURE(Press(achievement->Get_btn));
  EXPECT_FALSE(hand().activeSelf());
  // Four more boxes complete the first mega horse; they are handed over and opened.
  GameManager::GiftBoxCounter() += 4;
  for (int box = 0; box < 4; ++box) {
    ASSERT_NO_FATAL_FAILURE(Press(Named(ui().Collaction_pnl, "Gift_btn")));
    ASSERT_NO_FATAL_FAILURE(Press(gift().Opan_btn));
    ASSERT_NO_FATAL_FAILURE(Press(gift().megaHores_Pnl->Con_btn));
  }
  ASSERT_NO_FATAL_FAILURE(Press(Named(ui().Collaction_pnl, "MegaHores_btn")));
  RunUntil([&] { return Stage() == 9; }, 1);

  // 9: the claim button of the first track's first mega horse.
  const auto* block = shelf().MegaHoresParent->GetChild(0)->GetComponent<MegaHorseBox>();
  ExpectHand(9, block->Hores[0].Claim_btn, 0.0f, true);
  ASSERT_NO_FATAL_FAILURE(Press(block->Hores[0].Claim_btn));

  // 10: the claim panel's confirm button; confirming hides the hand for good.
  ExpectHand(10, ui().MegaHoresUnlock_pnl->Get_btn, 0.0f, true);
  ASSERT_NO_FATAL_FAILURE(Press(ui().MegaHoresUnlock_pnl->Get_btn));
  EXPECT_FALSE(hand().activeSelf());
  Run(2);
  EXPECT_EQ(Stage(), 10);
  EXPECT_FALSE(hand().activeSelf());
  Restart();
  EXPECT_FALSE(ui().Hand->activeSelf());
}

// A player who left in stage 4 comes back to no hand; the box that gives a part brings it
// back on the mega-horse panel's continue control, and in stage 4 the pointer follows the
// gift box alone, settings or not.
TEST_F(TutorialTest, ARestartInStageFourWaitsForTheBoxToShowTheHand) {
  keys::PrivacyAccepted() = "Yes";
  GameManager::GameTutorial() = 4;
  GameManager::GiftBoxCounter() = 1;
  StartGame();
  EXPECT_FALSE(hand().activeSelf());
  ASSERT_NO_FATAL_FAILURE(Press(ui().GiftBox_Btn));
  ASSERT_TRUE(ui().GiftBox_Pnl->activeSelf());
  EXPECT_FALSE(hand().activeSelf()) << "showing the gift box is the rise out of stage 3 only";
  ASSERT_NO_FATAL_FAILURE(Press(gift().Opan_btn));
  ExpectHand(5, gift().megaHores_Pnl->Con_btn, 0.0f, true);

  GameManager::GameTutorial() = 4;
  ui().MegaHores_Pnl->SetActive(false);
  ui().GiftBox_Pnl->SetActive(true);
  ui().Setting_pnl->SetActive(true);
  Run(kFrame);
  EXPECT_FALSE(PointerShown()) << "never drawn over the settings that cover its button";
  ui().Setting_pnl->SetActive(false);
  Run(kFrame);
  EXPECT_TRUE(PointerShown());
}

// A step the hand asks for that is already done (early, out of order, or before a restart)
// moves the stage on as if the player did it now, so the tutorial never waits on a button
// that can do nothing.
TEST_F(TutorialTest, AStepAlreadyDoneMovesTheStageOn) {
  struct Case {
    const char* name;
    int stage;
    bool restart;
    std::function<void()> done;  // the step done before the stage asks for it
    int stageAfter;
    bool handAfter;
  };
  auto claimFirst = [this] {
    MagaHores& m = track(0).mapData.MagaHoresList[0];
    m.CurrantValue() = m.UnloackValue;
    m.IsClailed() = true;
  };
  auto completeAll = [this] {
    for (MapManagment* m : gm().AllMapList)
      for (MagaHores& h : m->mapData.MagaHoresList) h.CurrantValue() = h.UnloackValue;
  };
  auto bankFirst = [this] {
    track(0).mapData.CurrantSpeedBonus() = 10;
    track(0).mapData.CurrantSpeedBonus_sliderValue() = 0;
  };
  auto openCollection = [this](bool achievements) {
    GameManager::GiftBoxCounter() = 0;
    ui().Collaction_pnl->SetActive(true);
    shelf().Achivement_pnl->SetActive(achievements);
    shelf().MegaHores_pnl->SetActive(!achievements);
  };
  const Case cases[] = {
      {"9: the first mega horse claimed early", 9, false, claimFirst, 10, false},
      {"9: claimed, then a restart", 9, true, claimFirst, 10, false},
      {"10: claimed, the hand still up", 10, false, claimFirst, 10, false},
      {"1: the player level-up already due", 1, false, [] { GameManager::LevelPrograss() = 100; }, 2, true},
      // After a restart the hand waits for the next rise, as at every restart in stages 1 to 9.
      {"1: due, then a restart", 1, true, [] { GameManager::LevelPrograss() = 120; }, 2, false},
      {"3: the gift-box panel already open", 3, false,
       [this] {
         GameManager::GiftBoxCounter() = 1;
         ui().GiftBox_Pnl->SetActive(true);
       },
       4, true},
      {"4: no mega horse can take a part", 4, false, completeAll, 5, false},
      {"4: all complete, then a restart", 4, true, completeAll, 5, false},
      {"5: the speed fill full before the stage", 5, true,
       [this] { track(0).mapData.CurrantSpeedBonus_sliderValue() = 100; }, 6, true},
      {"6: the first bonus banked early", 6, false,
       [&, this] {
         bankFirst();
         openCollection(false);
       },
       7, true},
      {"7: banked early, the achievements up", 7, false,
       [&, this] {
         bankFirst();
         openCollection(true);
       },
       8, false},  // and stage 8's banking is done as well
      {"8: banked early, its button grey", 8, false, bankFirst, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys::PrivacyAccepted() = "Yes";
    GameManager::GameTutorial() = c.stage;
    StartGame();
    if (c.restart) {
      c.done();
      Restart();
    } else {
      hand().SetActive(true);  // as the rise into the stage showed it
      c.done();
    }
    Run(0.1);
    EXPECT_EQ(Stage(), c.stageAfter);
    EXPECT_EQ(hand().activeSelf(), c.handAfter);
    world->Quit();
    world.reset();
    store.DeleteAll();
  }
}

// The canvas's panel flags are kept across changes to its tree (a coin label made or gone):
// after each change they are what looking at every child afresh finds.
TEST_F(TutorialTest, TheCanvasPanelsFollowEveryChangeToItsChildren) {
  StartGame();
  GameObject& canvas = *ui().Hand->parent();
  World& w = canvas.world();
  GameObject* plain = nullptr;
  GameObject* guarded = nullptr;
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"a plain child made", [&] { plain = w.CreateObject("plain", &canvas); }},
      {"a panel made", [&] { (guarded = w.CreateObject("guarded", &canvas))->AddComponent<TapGuard>(); }},
      {"a guard added to a plain child", [&] { plain->AddComponent<TapGuard>(); }},
      {"a guard removed", [&] { w.Destroy(plain->GetComponent<TapGuard>()); }},
      {"a panel gone and a plain child made in its place",
       [&] {
         w.Destroy(guarded);
         guarded = w.CreateObject("after", &canvas);
       }},
      {"children reordered", [&] { plain->SetSiblingIndex(0); }},
  };
  Run(kFrame);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    Run(kFrame);
    const std::vector<UiManager::Panel>& kept = ui().PanelsOf(canvas);
    ASSERT_EQ(kept.size(), canvas.children().size());
    for (size_t i = 0; i < kept.size(); ++i)
      EXPECT_EQ(kept[i].guarded, canvas.children()[i]->GetComponent<TapGuard>() != nullptr)
          << canvas.children()[i]->name;
  }
}

// The cover check keeps which panels could lie over a target until the canvas's tree
// changes: after every change, and between frames too, it answers as a fresh look would.
TEST_F(TutorialTest, TheCoverCheckFollowsEveryPanelShownHiddenMadeOrMoved) {
  StartGame();
  GameObject& canvas = *ui().Hand->parent();
  World& w = canvas.world();
  auto fresh = [&canvas](const GameObject* target) {
    const GameObject* own = target;
    while (own && own->parent() != &canvas) own = own->parent();
    bool above = own == nullptr;
    for (const GameObject* c : canvas.children()) {
      if (c == own) {
        above = true;
        continue;
      }
      if (above && c->activeSelf() && c->GetComponent<TapGuard>()) return true;
    }
    return false;
  };
  for (GameObject* c : canvas.children())
    if (c->GetComponent<TapGuard>()) c->SetActive(false);
  GameObject* panel = nullptr;
  GameObject* widget = w.CreateObject("widget", &canvas);
  GameObject* button = ui().UpdateLevel_btn->gameObject();
  const struct {
    const char* what;
    std::function<void()> change;
    bool frame;  // run a frame after the change
  } steps[] = {
      {"every panel hidden", [] {}, true},
      {"the settings shown", [&] { ui().Setting_pnl->SetActive(true); }, false},
      {"and hidden in the same frame", [&] { ui().Setting_pnl->SetActive(false); }, true},
      {"a panel made over everything", [&] { (panel = w.CreateObject("panel", &canvas))->AddComponent<TapGuard>(); },
       false},
      {"it hidden", [&] { panel->SetActive(false); }, true},
      {"it shown", [&] { panel->SetActive(true); }, true},
      {"it moved under everything", [&] { panel->SetSiblingIndex(0); }, true},
      {"the widget moved into it", [&] { widget->SetParent(panel); }, true},
      {"the widget back on the canvas, above it", [&] { widget->SetParent(&canvas); }, true},
      {"it moved over everything", [&] { panel->SetSiblingIndex(static_cast<int>(canvas.children().size()) - 1); },
       true},
      {"its guard removed", [&] { w.Destroy(panel->GetComponent<TapGuard>()); }, true},
      {"a guard on the widget, which is over nothing", [&] { widget->AddComponent<TapGuard>(); }, true},
      {"the panel gone", [&] { w.Destroy(panel); }, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    if (step.frame) Run(kFrame);
    for (const GameObject* target : std::initializer_list<const GameObject*>{nullptr, widget, button})
      EXPECT_EQ(TutorialHand::Covered(target), fresh(target)) << (target ? target->name : "the scene");
  }
}

// The pointer rules that follow the panels, each at its stage.
TEST_F(TutorialTest, PointerHidesBehindThePanelsOfItsStage) {
  StartGame();
  ui().Privacy_pnl->SetActive(false);
  const struct {
    int stage;
    const char* open;  // the panel shown, or null
    bool pointer;
  } cases[] = {
      {0, nullptr, true},
      {0, "Collaction_pnl", false},
      {0, "Setting_pnl", false},
      {1, "Collaction_pnl", false},
      {1, "GiftBox_Pnl", false},
      {1, "Setting_pnl", false},
      {2, "Setting_pnl", false},
      {3, "Setting_pnl", false},
      // Never over any open panel, whatever its stage's own rule.
      {3, "Collaction_pnl", false},
      {0, "Privacy_pnl", false},
      {2, "GetReward_pnl", false},
      {3, "GetReward_pnl", false},
      {1, nullptr, true},
      {3, nullptr, true},
      {2, nullptr, false},  // its button is hidden until the progress is full
      {4, nullptr, false},
      {4, "GiftBox_Pnl", true},
      {4, "Setting_pnl", false},
      {6, "Setting_pnl", false},
      {7, nullptr, false},
      {11, nullptr, false},
  };
  GameObject* panels[] = {ui().Collaction_pnl, ui().GiftBox_Pnl, ui().Setting_pnl, ui().Privacy_pnl,
                          ui().GetReward_pnl};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stage " << c.stage << " with " << (c.open ? c.open : "nothing"));
    for (GameObject* p : panels) p->SetActive(c.open && p->name == c.open);
    GameManager::GameTutorial() = c.stage;
    hand().SetActive(true);
    Run(kFrame);
    EXPECT_EQ(PointerShown(), c.pointer);
    EXPECT_TRUE(hand().activeSelf());
  }
}

}  // namespace
}  // namespace paddock::test
