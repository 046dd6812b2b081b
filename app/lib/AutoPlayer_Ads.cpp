// What the automatic player knows to do here: watch every video offered.
#include "app/lib/AutoPlayer.h"

namespace paddock::app {

bool AutoPlayer::ActAds() { return false; }

}  // namespace paddock::app
