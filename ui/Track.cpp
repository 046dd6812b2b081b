#include "ui/Track.h"

#include "platform/Device.h"
#include "race/HoresController.h"
#include "tracks/MapManagment.h"
#include "ui/AudioManager.h"

namespace paddock {

void Track::OnMouseDown() {
  Handheld::Vibrate(kVibrateMilliseconds);
  if (AudioManager::Inst) AudioManager::Inst->SPlay(AudioManager::kHorseNeighing);
  if (!mapManagment) return;
  // A copy: nothing here should add or remove horses, but the list is not ours to walk.
  const std::vector<HoresController*> horses = mapManagment->mapData.AllHoresList;
  for (HoresController* h : horses)
    if (h) h->FastRun(kFastRunSeconds);
}

}  // namespace paddock
