#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/lib/AutoPlayerSight.h"
#include "boosts/Bonus_Coin.h"
#include "platform/MemoryPrefStore.h"
#include "platform/UI.h"

using namespace platform;

namespace {

// The player's sight keeps what it found between looks; after every kind of change it must
// still answer exactly what the plain look-ups answer, whether the change was inside the
// subtree it remembers or elsewhere in the world.
TEST(AutoPlayerSight, AnswersAsThePlainLookUpsThroughEveryChange) {
  MemoryPrefStore store;
  ScopedPrefs prefs{store};
  World world;
  GameObject* early = world.CreateObject("Early");  // removed late on, with what is under it
  world.CreateObject("Spare", early);
  GameObject* canvas = world.CreateObject("Canvas");
  GameObject* panel = world.CreateObject("Shop_pnl", canvas);
  GameObject* ok = world.CreateObject("Ok", panel);
  ok->AddComponent<Button>();
  GameObject* row = world.CreateObject("Row", panel);
  GameObject* elsewhere = world.CreateObject("Track");
  GameObject* made = nullptr;  // the object the changes make and remove
  world.Tick(1.0f / 60);

  paddock::app::Sight sight;
  auto check = [&](const char* what) {
    for (const char* name : {"Canvas", "Buy", "Coin", "Shop_pnl"})
      EXPECT_EQ(sight.Find(world, name), world.Find(name)) << what << ", " << name;
    for (GameObject* obj : {canvas, panel, ok, row, elsewhere}) {
      std::vector<GameObject*> panels, coins;
      for (GameObject* child : obj->children()) {
        if (child->name.ends_with("_pnl") || child->name.ends_with("_Pnl") || child->name.ends_with("_panel"))
          panels.push_back(child);
        if (child->GetComponent<paddock::Bonus_Coin>()) coins.push_back(child);
      }
      EXPECT_EQ(sight.Panels(world, obj), panels) << what << ", " << obj->name;
      EXPECT_EQ(sight.ChildrenWith<paddock::Bonus_Coin>(world, obj), coins) << what << ", " << obj->name;
    }
    for (GameObject* obj : {canvas, panel, ok, row}) {
      EXPECT_EQ(sight.Get<Button>(world, obj), obj->GetComponent<Button>()) << what << ", " << obj->name;
      std::vector<Button*> shown;
      for (Button* b : obj->GetComponentsInChildren<Button>(true))
        if (b->gameObject()->activeInHierarchy()) shown.push_back(b);
      EXPECT_EQ(sight.Buttons(world, obj), shown) << what << ", " << obj->name;
    }
  };
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"nothing", [] {}},
      {"an object made elsewhere", [&] { world.CreateObject("Coin", elsewhere); }},
      {"a button added deep in the panel",
       [&] {
         made = world.CreateObject("Buy", row);
         made->AddComponent<Button>();
       }},
      {"a button added to an object already asked about", [&] { row->AddComponent<Button>(); }},
      {"a button hidden", [&] { ok->SetActive(false); }},
      {"a button moved out of the panel", [&] { made->SetParent(elsewhere); }},
      {"sibling places swapped", [&] { row->SetSiblingIndex(0); }},
      {"a button's component removed", [&] { world.Destroy(row->GetComponent<Button>()); }},
      {"a button's object removed", [&] { world.Destroy(made); }},
      {"a second canvas before the first",
       [&] {
         canvas->SetActive(false);
         world.CreateObject("Canvas");
       }},
      // The world fills the gap a removal leaves with its last object: one made since the
      // last look lands among the objects looked at before.
      {"a coin made and an early object removed in one frame",
       [&] {
         world.CreateObject("Coin", canvas)->AddComponent<paddock::Bonus_Coin>();
         world.Destroy(early->children().front());
       }},
      {"the shown canvas removed, the first shown again",
       [&] {
         world.Destroy(world.Find("Canvas"));
         canvas->SetActive(true);
       }},
      {"two shown coins, the first removed",
       [&] {
         made = world.CreateObject("Coin", panel);
         world.Destroy(world.Find("Coin"));
       }},
      {"a panel and a bonus coin made under the canvas",
       [&] {
         world.CreateObject("Offer_panel", canvas);
         world.CreateObject("Coin", canvas)->AddComponent<paddock::Bonus_Coin>();
       }},
      {"a coin's component removed",
       [&] { world.Destroy(canvas->children().back()->GetComponent<paddock::Bonus_Coin>()); }},
      {"a panel and a coin moved between parents",
       [&] {
         world.CreateObject("Old_pnl", canvas)->SetParent(early);
         made->SetParent(canvas);
       }},
      {"a whole subtree removed", [&] { world.Destroy(early); }},
  };
  for (const Change& change : changes) {
    change.apply();
    world.Tick(1.0f / 60);  // destruction happens at the end of the frame
    check(change.what);
  }
}

// Bonus coins and labels come and go for hours: the sight's table of answers grows, is
// emptied when it holds too many, and meets new objects at dead ones' addresses, and answers
// as GetComponent all along.
TEST(AutoPlayerSight, AnswersForThousandsOfObjectsComingAndGoing) {
  MemoryPrefStore store;
  ScopedPrefs prefs{store};
  World world;
  paddock::app::Sight sight;
  std::vector<GameObject*> objects;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 2500; ++i) {
      GameObject* obj = world.CreateObject("Coin");
      if ((i + round) % 3 == 0) obj->AddComponent<Button>();
      if ((i + round) % 5 == 0) obj->AddComponent<paddock::Bonus_Coin>();
      objects.push_back(obj);
    }
    for (GameObject* obj : objects) {
      ASSERT_EQ(sight.Get<Button>(world, obj), obj->GetComponent<Button>()) << round;
      ASSERT_EQ(sight.Get<paddock::Bonus_Coin>(world, obj), obj->GetComponent<paddock::Bonus_Coin>()) << round;
    }
    std::vector<GameObject*> kept;
    for (size_t i = 0; i < objects.size(); ++i) {
      if (i % 2 == static_cast<size_t>(round % 2))
        world.Destroy(objects[i]);
      else
        kept.push_back(objects[i]);
    }
    world.Tick(1.0f / 60);
    objects = std::move(kept);
  }
}

// A player's sight remembers its world's index of names; a world that ends takes the index
// with it, and a sight used again on a new world (even one made at the same address) looks
// there afresh.
TEST(AutoPlayerSight, OutlivesTheWorldItLookedAt) {
  MemoryPrefStore store;
  ScopedPrefs prefs{store};
  paddock::app::Sight sight;
  for (const char* name : {"Canvas", "AdOverlay"}) {
    World world;
    GameObject* obj = world.CreateObject(name);
    EXPECT_EQ(sight.Find(world, name), obj);
    EXPECT_EQ(sight.Find(world, name == std::string("Canvas") ? "AdOverlay" : "Canvas"), nullptr);
  }
}

}  // namespace
