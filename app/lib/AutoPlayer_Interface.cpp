// What the automatic player knows to do here: level the player up, buy and select tracks.
#include "app/lib/AutoPlayer.h"

namespace paddock::app {

bool AutoPlayer::ActInterface() { return false; }

}  // namespace paddock::app
