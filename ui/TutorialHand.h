// The pointing hand of the tutorial. Other components move the stage on and show or hide
// the hand; this one only places it, each frame while it is shown: over the control the
// stage asks for, turned to point at it, with its pointer (child 0) hidden while a panel
// covers that control.
//
// Stage  target                                       turn   pointer shown
//   0    over waypoint 3 of the first track            kept   unless collection; unless settings
//   1    the track level-up button                     200    unless collection or gift box; unless settings
//   2    the player level-up button                    -30    as stage 1
//   3    the gift-box button                           -30    unless settings
//   4    the gift-box panel's open button              0      exactly while the gift-box panel shows
//   5    the mega-horse panel's continue button        0      kept
//   6    the gift-box button                           0      unless settings
//   7    the collection's achievements tab button      0      collection shown, gift box hidden
//   8    the first track's achievement button          0      and the achievements tab shown
//   9    the first mega horse's claim button           0      and the mega-horse tab shown
//  10    the claim panel's confirm button              0      as stage 9
//  11+   kept                                          kept   hidden
//
// Whatever the stage, the pointer also waits hidden while an open panel covers its target
// or the target is not shown, so it is never drawn over a panel.
#pragma once

#include "core/Engine.h"

namespace paddock {

class TutorialHand : public Component {
 public:
  RectTransform* canvasRectT = nullptr;
  Canvas* canvas = nullptr;
  int32_t temp = 0;

  void Start() override;
  void Update() override;

  // The point of the interface drawn over a point of the 3D scene, as a world position of
  // the interface.
  Vector3 worldToUISpace(const Canvas& parentCanvas, Vector3 worldPos) const;

  static constexpr float kLevelUpTurn = 200;
  static constexpr float kPlayerLevelTurn = -30;

  // True when an open panel lies over `target`, an object of the interface; a null target
  // is a point of the 3D scene, which every open panel covers.
  static bool Covered(const GameObject* target);
  // Moves the stage on where the step the hand asks for is already done (early, out of
  // order, or before a restart), as if the player had done it now. Run every frame.
  static void CatchUp();

 private:
  void PointAt(const GameObject* target, float turn);
  // Puts the hand at a world position of the interface and turns it, each when given.
  void Place(const Vector3* position, const float* turn);
  void ShowPointer(bool shown);

  const GameObject* target_ = nullptr;  // what the pointer points at this frame
  // The last Place, and the hand's world version right after it.
  struct Placed {
    Vector3 position{};
    float turn = 0;
    bool moves = false, turns = false;
  };
  Placed last_;
  bool placed_ = false;
  uint64_t placedVersion_ = 0;
};

}  // namespace paddock
