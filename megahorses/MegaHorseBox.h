// Claiming mega horses: the block of rows that lists one track's mega horses on the
// collection screen, and the claim panel that pays the gift and puts the horse on its track.
//
// A row shows the part count while its mega horse is collecting, an active claim button
// once it is complete, and an inactive claim button after the claim.
#pragma once

#include <string>
#include <vector>

#include "core/Engine.h"

namespace paddock {

class MapManagment;

// One row of a MegaHorseBox.
struct Hores {
  Text* MapName_txt = nullptr;
  Image* Hores_ic = nullptr;
  Text* Value_txt = nullptr;
  Button* Claim_btn = nullptr;
  // The picture last looked up for the row's icon, by name: the lookup walks every sprite
  // name, and the rows are refreshed every frame the collection is open.
  std::string iconName;
  const Sprite* icon = nullptr;
};

class MegaHorseBox : public Component {
 public:
  void Awake() override;
  MapManagment* mapManagment = nullptr;  // set each time the collection opens
  // One row per mega horse of the track, in list order; never more rows than mega horses.
  std::vector<::paddock::Hores> Hores;
  const Sprite* GetBtn_Active_Spr = nullptr;
  const Sprite* GetBtn_Deactive_Spr = nullptr;

  // A row's claim button reads the first until its mega horse is claimed, then the second.
  static constexpr const char* kClaimCaption = "CLAIM";
  static constexpr const char* kClaimedCaption = "CLAIMED";

  void Update() override;
  // Opens the claim panel for mega horse `no` of the track.
  void Claim_btn_press(int32_t no);
  void OnCloned(const CloneMap& map) override;
};

class MegaHorseUnlock_pnl : public Component {
 public:
  void Awake() override;
  int32_t No = 0;
  int32_t Pricevalue = 0;
  Image* Horse_ic = nullptr;
  Text* Pricevalue_txt = nullptr;
  Button* Get_btn = nullptr;
  MapManagment* mapManagment = nullptr;

  // The collection panel's closing animation; the scene's clip closes this panel.
  static constexpr const char* kPopupClose = "Popup_Close";

  void OnEnable() override;
  // Completes the claim.
  void Get_btn_press();
};

}  // namespace paddock
