// A horse's tuning under its template's field names: what the content's horse template gives
// and the running horse reads. The template (scenes' HorseTemplateDef) and HoresController are
// both this record and more, so each field and its default is declared once.
#pragma once

#include <cstdint>

namespace paddock {

struct HorseTuning {
  bool IsFastHores = false;
  float TargetRadios = 2;        // slow-phase arrival radius
  float RandomTargetRadios = 1;  // slow-phase spread of each destination along x and z
  int32_t poscounter = 0;        // first waypoint; must be a waypoint of every track
};

}  // namespace paddock
