// The reward message panel that bonus coins and gift boxes with nothing to fill open.
#include <limits>

#include "platform/UI.h"
#include "ui/UiManager.h"

namespace paddock {

void UiManager::GetReward(const std::string& Value, const std::string& Msg) {
  RewardValue_txt->text = Value + " Coins";
  RewardMsg_txt->text = Msg;
  // The panel that pays (the gift-box panel) may be open: the message goes over it.
  GetReward_pnl->SetSiblingIndex(std::numeric_limits<int>::max());
  GetReward_pnl->SetActive(true);
}

}  // namespace paddock
