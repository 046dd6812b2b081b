// A save can be edited by hand or damaged. Before the game scene starts, the values that
// would crash, hang or corrupt play are checked once: each bad one is logged with its key and
// replaced by a safe value; everything else is left exactly as stored.
#pragma once

namespace paddock {

class GameManager;

// Runs at the start of the game scene, before any track rebuilds its horses.
void CheckSave(const GameManager& gm);

}  // namespace paddock
