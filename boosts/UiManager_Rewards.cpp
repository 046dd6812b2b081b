// The reward message panel that bonus coins and gift boxes with nothing to fill open.
#include <limits>

#include "platform/UI.h"
#include "ui/UiManager.h"

namespace paddock {

void UiManager::GetReward(const std::string& Value, const std::string& Msg) {
  if (RewardValue_txt) RewardValue_txt->text = Value + " Coins";
  if (RewardMsg_txt) RewardMsg_txt->text = Msg;
  if (!GetReward_pnl) return;
  // The panel that pays (the gift-box panel) may be open: the message goes over it.
  GetReward_pnl->SetSiblingIndex(std::numeric_limits<int>::max());
  GetReward_pnl->SetActive(true);
}

}  // namespace paddock
