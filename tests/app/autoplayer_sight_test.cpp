#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/lib/AutoPlayerSight.h"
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
    EXPECT_EQ(sight.Find(world, "Canvas"), world.Find("Canvas")) << what;
    EXPECT_EQ(sight.Find(world, "Buy"), world.Find("Buy")) << what;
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
  };
  for (const Change& change : changes) {
    change.apply();
    world.Tick(1.0f / 60);  // destruction happens at the end of the frame
    check(change.what);
  }
}

}  // namespace
