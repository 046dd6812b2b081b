// What the automatic player knows to do here: open gift boxes, claim mega horses, bank speed bonuses.
#include "app/lib/AutoPlayer.h"

namespace paddock::app {

bool AutoPlayer::ActMegaHorses() { return false; }

}  // namespace paddock::app
