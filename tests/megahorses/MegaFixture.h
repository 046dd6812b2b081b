// The small two-track game with the collection screen at hand: presses go through the
// interface's click routing, as a player's would, so a covered or hidden control fails.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "megahorses/Collaction_pnl.h"
#include "megahorses/GiftBox_pnl.h"
#include "megahorses/MegaHorseBox.h"
#include "platform/UI.h"
#include "tests/support/GameFixture.h"

namespace megatest {

using namespace ::platform;
using paddock::AchivemantBox;
using paddock::Collaction_pnl;
using paddock::GameManager;
using paddock::GiftBox_pnl;
using paddock::MagaHores;
using paddock::MapManagment;
using paddock::MegaHores_pnl;
using paddock::MegaHorseBox;
using paddock::MegaHorseUnlock_pnl;

class MegaFixture : public paddock::test::GameFixture {
 protected:
  // Starts the game and puts the first-start privacy notice away.
  void Start() {
    StartGame();
    // The notice opened by itself: it takes no tap for its first moments.
    Run(TapGuard::kDefaultSeconds);
    if (ui().Privacy_pnl && ui().Privacy_pnl->activeSelf()) {
      ASSERT_TRUE(Click(Named(ui().Privacy_pnl, "Accept")));
    }
    ui().Hand->SetActive(false);
  }

  bool Click(Button* b) { return b && world->Service<UIService>().Click(*b); }
  void Frame() { world->Tick(paddock::test::kFrame); }

  static Button* Named(GameObject* root, const std::string& name) {
    for (Button* b : root->GetComponentsInChildren<Button>(true))
      if (b->gameObject()->name == name) return b;
    return nullptr;
  }

  Collaction_pnl& collection() { return *ui().Collaction_pnl->GetComponent<Collaction_pnl>(); }
  GiftBox_pnl& giftBox() { return *ui().GiftBox_Pnl->GetComponent<GiftBox_pnl>(); }
  MegaHores_pnl& megaPanel() { return *ui().MegaHores_Pnl->GetComponent<MegaHores_pnl>(); }
  MegaHorseUnlock_pnl& claimPanel() { return *ui().MegaHoresUnlock_pnl; }
  MagaHores& mega(int t, int i) { return track(t).mapData.MagaHoresList[static_cast<size_t>(i)]; }
  AchivemantBox& achievement(int t) {
    return *collection().AchivementParent->GetChild(t)->GetComponent<AchivemantBox>();
  }
  MegaHorseBox& megaBlock(int t) { return *collection().MegaHoresParent->GetChild(t)->GetComponent<MegaHorseBox>(); }
  bool HandShown() { return ui().Hand->activeSelf(); }

  // Every mega horse's parts, track by track.
  std::vector<int> Parts() {
    std::vector<int> out;
    for (MapManagment* m : gm().AllMapList)
      for (const MagaHores& h : m->mapData.MagaHoresList) out.push_back(h.CurrantValue());
    return out;
  }

  std::map<std::string, PrefValue> Saved() {
    std::map<std::string, PrefValue> out;
    store.ForEach([&](const std::string& k, const PrefValue& v) { out.emplace(k, v); });
    return out;
  }

  // From the main screen: the collection, with the gift-box panel on top when boxes are held.
  void OpenCollection() {
    ASSERT_TRUE(Click(ui().GiftBox_Btn));
    Frame();
  }
  // Opens a box from the shown gift-box panel and continues: past the mega-horse panel if it
  // gave a part, past the reward panel if it paid coins instead.
  void OpenBox() {
    ASSERT_TRUE(Click(giftBox().Opan_btn));
    if (ui().MegaHores_Pnl->activeSelf()) {
      ASSERT_TRUE(Click(megaPanel().Con_btn));
    }
    if (ui().GetReward_pnl->activeSelf()) {
      ASSERT_TRUE(Click(Named(ui().GetReward_pnl, "Collect")));
    }
    Frame();
  }
  // Brings the gift-box panel back over the shown collection.
  void GiftAgain() {
    if (!ui().GiftBox_Pnl->activeSelf()) {
      ASSERT_TRUE(Click(Named(ui().Collaction_pnl, "Gift_btn")));
    }
  }
};

}  // namespace megatest
