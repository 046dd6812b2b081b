// Animation events of the interface: a clip calls these by name when it ends.
#pragma once

#include "core/Engine.h"

namespace paddock {

class AnimationEvent : public Component {
 public:
  AnimationEvent() {
    BindCall("Desable_Obj", &AnimationEvent::Desable_Obj);
    BindCall("Destroid_obj", &AnimationEvent::Destroid_obj);
  }
  // Hides its own object; it can be shown again.
  void Desable_Obj() { gameObject()->SetActive(false); }
  // Removes its own object at the end of the frame.
  void Destroid_obj() { world().Destroy(gameObject()); }
};

}  // namespace paddock
