// The shipped main screen and panels on a portrait phone: every control can be reached and
// every label stays on the screen.
#include "platform/UI.h"
#include "support/GameFixture.h"
#include "ui/LevelUp_pnl.h"

namespace paddock::test {
namespace {

class InterfaceLayoutTest : public GameFixture {
 protected:
  void SetUp() override {
    content = scenes::LoadGameContent(PADDOCK_SOURCE_DIR "/content");
    settings = scenes::LoadSettings(PADDOCK_SOURCE_DIR "/content");
    StartGame();
    ui().Privacy_pnl->SetActive(false);
    Run(kFrame);
  }
  static bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.xMax() <= outer.xMax() + 0.5f &&
           inner.yMax() <= outer.yMax() + 0.5f;
  }
  RectTransform* TrackRow() {
    return world->Find("Canvas")->transform.Find("TrackRow")->gameObject->GetComponent<RectTransform>();
  }
  // The track row scrolls: what lies beyond its ends is reached by swiping it (checked on its
  // own below), not on the screen as it stands.
  bool InTrackRowOutOfView(GameObject* obj) {
    Transform* row = &TrackRow()->gameObject()->transform;
    for (Transform* t = &obj->transform; t; t = t->parent())
      if (t == row) return !Inside(obj->GetComponent<RectTransform>()->ScreenRect(), TrackRow()->ScreenRect());
    return false;
  }
  // Every shown button under `root` can be pressed, and every shown label lies on the screen.
  void ExpectReachable(GameObject* root) {
    auto& service = world->Service<UIService>();
    const Rect screen{0, 0, static_cast<float>(world->screenWidth()), static_cast<float>(world->screenHeight())};
    for (Button* b : root->GetComponentsInChildren<Button>()) {
      if (!b->IsInteractable() || InTrackRowOutOfView(b->gameObject())) continue;
      Vector2 p;
      EXPECT_TRUE(service.FindClickPoint(*b, p)) << b->gameObject()->name << " cannot be pressed";
    }
    for (Text* t : root->GetComponentsInChildren<Text>()) {
      if (InTrackRowOutOfView(t->gameObject())) continue;
      EXPECT_TRUE(Inside(t->rectTransform()->ScreenRect(), screen)) << t->gameObject()->name << " leaves the screen";
    }
  }
};

TEST_F(InterfaceLayoutTest, EveryTrackButtonFitsTheRow) {
  GameManager::LevelNo() = 1000;  // every track for sale: the buy controls show
  ui().UpdateValue_Map_btn();
  Run(kFrame);
  auto& service = world->Service<UIService>();
  const Rect row = TrackRow()->ScreenRect();
  auto* scroll = TrackRow()->GetComponent<ScrollRect>();
  ASSERT_NE(scroll, nullptr);
  const size_t n = ui().AllLevel_btn_List.size();
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    Button* b = ui().AllLevel_btn_List[i];
    // More tracks than the row shows at once: the row is scrolled to the button, as a swipe does.
    if (!Inside(b->GetComponent<RectTransform>()->ScreenRect(), row)) {
      scroll->SetHorizontalNormalizedPosition(n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0);
      Run(kFrame);
    }
    EXPECT_TRUE(Inside(b->GetComponent<RectTransform>()->ScreenRect(), row));
    Vector2 p;
    EXPECT_TRUE(service.FindClickPoint(*b, p));
    if (i > 0) {
      Button* buy = b->gameObject()->GetChild(4)->GetComponent<Button>();
      EXPECT_TRUE(service.FindClickPoint(*buy, p)) << "the buy control";
    }
  }
}

TEST_F(InterfaceLayoutTest, MainScreenControlsCanBePressed) {
  GameManager::TotalCoins() = 1000000;
  GameManager::LevelPrograss() = 100;
  gm().MainLevelPrograssUp(0);
  Run(kFrame);
  ExpectReachable(world->Find("Canvas"));
}

TEST_F(InterfaceLayoutTest, PanelsShowEveryControlAndLabel) {
  ui().OpanLevelUp_Pnl();
  ui().NotEnufeCoinsActive("Golden Arena", 32000000, "TO PURCHASE THE TRACK YOU NEED:");
  GameObject* panels[] = {ui().levelUp_Pnl->gameObject(), ui().NotEnufeCoins_pnl, ui().RateUs_pnl, ui().Setting_pnl,
                          ui().Privacy_pnl};
  for (GameObject* p : panels) p->SetActive(false);
  for (GameObject* p : panels) {
    SCOPED_TRACE(p->name);
    p->SetActive(true);
    Run(TapGuard::kDefaultSeconds);  // opened from here, not by a tap: it takes none at first
    ExpectReachable(p);
    p->SetActive(false);
  }
}

}  // namespace
}  // namespace paddock::test
