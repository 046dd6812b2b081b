// The gift-box panel, which opens one box at a time, and the mega-horse panel that shows
// which mega horse the box gave its part to.
//
// A box adds one part to the first mega horse, in scan order, that is still collecting:
// the first mega horse of every unlocked track, track by track in row order, before any
// second one, and so on. The scan never looks past index (track count - 1), however long a
// track's list is. A box that finds every mega horse complete pays the bonus of the player's
// level in coins instead.
#pragma once

#include "core/Engine.h"

namespace paddock {

struct MagaHores;
class MegaHores_pnl;

class GiftBox_pnl : public Component {
 public:
  void Awake() override;
  Text* Parts_txt = nullptr;
  Text* msg_txt = nullptr;
  Button* Opan_btn = nullptr;
  MegaHores_pnl* megaHores_Pnl = nullptr;

  // The panel is shown.
  void OnEnable() override;
  // Opens one box, if one is held.
  void Opan_btn_press();

  // The mega horse the next box would fill, or null when every mega horse of every
  // unlocked track is complete.
  static MagaHores* NextPartReceiver();

 private:
  // A box that finds no mega horse to fill pays the level's bonus instead.
  void RedeemForCoins();
};

class MegaHores_pnl : public Component {
 public:
  void Awake() override;
  Image* Hores_ic = nullptr;
  Text* Value_txt = nullptr;
  Slider* Value_slider = nullptr;
  Button* Con_btn = nullptr;

  void OnEnable() override;
  void OnDisable() override;
  // Shows what `mega` holds now.
  void Fill(const MagaHores& mega);
};

}  // namespace paddock
