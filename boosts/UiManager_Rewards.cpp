// The reward message panel that bonus coins open.
#include "platform/UI.h"
#include "ui/UiManager.h"

namespace paddock {

void UiManager::GetReward(const std::string& Value, const std::string& Msg) {
  if (RewardValue_txt) RewardValue_txt->text = Value + " Coins";
  if (RewardMsg_txt) RewardMsg_txt->text = Msg;
  if (GetReward_pnl) GetReward_pnl->SetActive(true);
}

}  // namespace paddock
