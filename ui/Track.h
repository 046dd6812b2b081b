// The tappable ground of a track: a tap makes every horse on it sprint for a while, with a
// buzz and a neigh, on any track, current or not.
#pragma once

#include "core/Engine.h"

namespace paddock {

class MapManagment;

class Track : public Component {
 public:
  MapManagment* mapManagment = nullptr;

  void OnMouseDown() override;
  void OnCloned(const CloneMap& map) override { map.Remap(mapManagment); }

  static constexpr int kVibrateMilliseconds = 50;
  static constexpr int32_t kFastRunSeconds = 7;
};

}  // namespace paddock
