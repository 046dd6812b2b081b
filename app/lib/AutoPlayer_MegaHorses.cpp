// What the automatic player knows to do here: open the collection when boxes are held (and
// now and then to look for claims and full bonuses), open every gift box, continue from the
// mega-horse panel, claim complete mega horses and bank full speed bonuses.
#include <charconv>

#include "app/lib/AutoPlayer.h"
#include "megahorses/Collaction_pnl.h"
#include "megahorses/GiftBox_pnl.h"
#include "megahorses/MegaHorseBox.h"
#include "platform/UI.h"
#include "ui/UiManager.h"

namespace paddock::app {

using namespace ::platform;

namespace {
// A player looks in on the collection about once a minute even without boxes to open.
constexpr double kLookEvery = 60;

// The box count the main screen shows.
int BoxesHeld(const UiManager& ui) {
  if (!ui.GiftBox_txt) return 0;
  const std::string& s = ui.GiftBox_txt->text;
  int n = 0;
  std::from_chars(s.data(), s.data() + s.size(), n);
  return n;
}

Button* NamedButton(Sight& sight, const World& world, GameObject* root, std::string_view name) {
  for (Button* b : sight.Buttons(world, root))
    if (b->gameObject()->name == name) return b;
  return nullptr;
}

template <class T>
std::vector<T*> Boxes(Sight& sight, const World& world, GameObject* parent) {
  std::vector<T*> out;
  if (!parent) return out;
  for (GameObject* child : parent->children())
    if (T* box = sight.Get<T>(world, child)) out.push_back(box);
  return out;
}
}  // namespace

bool AutoPlayer::ActMegaHorses() {
  UiManager& ui = *UiManager::inst;
  if (ui.MegaHoresUnlock_pnl && Shown(ui.MegaHoresUnlock_pnl->gameObject()))
    return Press(ui.MegaHoresUnlock_pnl->Get_btn);
  if (Shown(ui.MegaHores_Pnl)) {
    auto* p = sight_.Get<MegaHores_pnl>(world(), ui.MegaHores_Pnl);
    return p && Press(p->Con_btn);
  }
  if (Shown(ui.GiftBox_Pnl)) {
    // With no box left the panel is closed like any other.
    auto* g = sight_.Get<GiftBox_pnl>(world(), ui.GiftBox_Pnl);
    return g && BoxesHeld(ui) > 0 && Press(g->Opan_btn);
  }
  if (Shown(ui.Collaction_pnl)) {
    auto* c = sight_.Get<Collaction_pnl>(world(), ui.Collaction_pnl);
    if (!c) return false;
    if (BoxesHeld(ui) > 0 && Press(NamedButton(sight_, world(), c->gameObject(), "Gift_btn"))) return true;
    if (Shown(c->Achivement_pnl)) {
      for (AchivemantBox* box : Boxes<AchivemantBox>(sight_, world(), c->AchivementParent))
        if (Press(box->Get_btn)) return true;
      // Nothing left to bank: look at the mega horses before leaving.
      return Press(NamedButton(sight_, world(), c->gameObject(), "MegaHores_btn"));
    }
    if (Shown(c->MegaHores_pnl)) {
      for (MegaHorseBox* box : Boxes<MegaHorseBox>(sight_, world(), c->MegaHoresParent))
        for (const Hores& row : box->Hores)
          if (Press(row.Claim_btn)) return true;
      const bool ready = c->Achivement_btn && !c->Achivement_btn->gameObject()->children().empty() &&
                         Shown(c->Achivement_btn->gameObject()->GetChild(0));
      if (ready && Press(c->Achivement_btn)) return true;
    }
    return false;
  }
  // The main screen.
  static double nextLook = 0;
  const double now = world().time();
  if (now + kLookEvery < nextLook) nextLook = 0;  // a new run
  if (BoxesHeld(ui) > 0 || now >= nextLook) {
    if (Press(ui.GiftBox_Btn)) {
      nextLook = now + kLookEvery;
      return true;
    }
  }
  return false;
}

}  // namespace paddock::app
