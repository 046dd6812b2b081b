// What the automatic player knows to do here: take every offer, tap bonus coins.
#include "app/lib/AutoPlayer.h"

namespace paddock::app {

bool AutoPlayer::ActBoosts() { return false; }

}  // namespace paddock::app
