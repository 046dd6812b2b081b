// The bonus amount by player level and the bonus coin that flies across the screen.
#include "core/GameManager.h"

namespace paddock {

int32_t GameManager::Bonus() const { return 20; }

void GameManager::GanaretBonusCoin() {}

}  // namespace paddock
