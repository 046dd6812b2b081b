// The player level-up, track buying and selection, and the outside links of the main screen.
#include "ui/UiManager.h"

namespace paddock {

void UiManager::MainLevelUp_btn_press() {}
void UiManager::OpanLevelUp_Pnl() {}
void UiManager::MapUnlock_btn_press(int32_t) {}
void UiManager::SelectedMap(int32_t) {}
void UiManager::NotEnufeCoinsActive(const std::string&, int64_t, const std::string&) {}
void UiManager::RateUS_btn_press() {}
void UiManager::Privacy_btn_press() {}
void UiManager::TOs_btn_press() {}
void UiManager::UpdateGame() {}

}  // namespace paddock
