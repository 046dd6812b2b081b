// The collection screen: an achievements tab with one speed-bonus achievement per track,
// and a mega-horse tab with one block of rows per track. Opening it while gift boxes are
// held opens the gift-box panel on top at once.
//
// An achievement fills by 5 with each track level-up; a full slider lets the player bank
// the track's increase. Every sixth press clears the five stars and raises the increase by
// 5 for the presses after it. The banked bonus is only stored and shown.
#pragma once

#include "core/Engine.h"

namespace paddock {

class MapManagment;

class Collaction_pnl : public Component {
 public:
  void Awake() override;
  GameObject* GiftBox_pnl = nullptr;       // carries the GiftBox_pnl component
  GameObject* AchivementParent = nullptr;  // child i carries the AchivemantBox of track i
  GameObject* MegaHoresParent = nullptr;   // child i carries the MegaHorseBox of track i
  Button* Achivement_btn = nullptr;        // its child 0 is the ready badge
  GameObject* Achivement_pnl = nullptr;    // the achievements tab
  GameObject* MegaHores_pnl = nullptr;     // the mega-horse tab

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

  void Achivment_btn_press();
  void Gift_btn_press();

 private:
  GameObject* Badge() const;
};

class AchivemantBox : public Component {
 public:
  void Awake() override;
  MapManagment* mapManagment = nullptr;  // set each time the collection opens
  Text* MapName_txt = nullptr;
  Text* CurrantBonusSpeed_txt = nullptr;
  Image* Map_ic = nullptr;
  Text* CurrantSpeed_txt = nullptr;
  Slider* CurrantSpeed_Slider = nullptr;
  Slider* CurrantSpeed_Star_Slider = nullptr;
  Button* Get_btn = nullptr;
  const Sprite* GetBtn_Active_Spr = nullptr;
  const Sprite* GetBtn_Deactive_Spr = nullptr;

  void Update() override;
  // Banks the track's increase.
  void Get_btn_press();
  void OnCloned(const CloneMap& map) override;
};

}  // namespace paddock
