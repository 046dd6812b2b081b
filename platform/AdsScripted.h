// An ads provider for tests: it answers nothing by itself. It records every load, show and
// destroy, and the test answers them when it likes (Fill, Fail, Open, EarnReward, Close,
// FailShow), or sets it to answer on its own. Answers go through the service's queue like
// any provider's, so they reach the game in the next late step.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/Ads.h"

namespace platform {

class ScriptedAdsProvider final : public AdsProvider {
 public:
  enum class Call { Load, Show, Destroy };
  struct Record {
    Call call;
    AdFormat format;
    std::string adUnitId;
  };
  // What a show does without a script: wait for the test, or play out at once.
  enum class ShowScript {
    Manual,
    Watch,       // opening, earned reward, closed
    CloseEarly,  // opening, closed
    FailToShow,
  };

  explicit ScriptedAdsProvider(AdsService& service) : service_(service) {}

  // Loads are answered at once, filled or failed.
  bool autoFill = false;
  bool autoFail = false;
  ShowScript showScript = ShowScript::Manual;
  Reward reward{"coins", 10};

  void Load(const std::shared_ptr<Ad>& ad) override;
  void Show(const std::shared_ptr<Ad>& ad) override;
  void Destroy(Ad& ad) override;

  const std::vector<Record>& records() const { return records_; }
  // How many calls of that kind were made for that format.
  int Count(Call call, AdFormat format) const;
  void ClearRecords() { records_.clear(); }

  // Loads not answered yet, oldest first, for one format.
  int PendingLoads(AdFormat format) const;
  // Answers the oldest unanswered load of that format; false when there is none.
  bool Fill(AdFormat format);
  bool Fail(AdFormat format, std::string message = "No fill.");
  // The same for one ad's load.
  bool Fill(const Ad& ad);
  bool Fail(const Ad& ad, std::string message = "No fill.");

  // The ad on screen (or asked to show) now, if the test has not ended its show.
  std::shared_ptr<Ad> showing() const { return showing_.lock(); }
  void Open();
  void EarnReward();
  void Close();
  void FailShow(std::string message = "Internal error.");

 private:
  // Answers the oldest unanswered load that `match` accepts.
  template <class Match>
  bool Answer(Match match, bool filled, std::string message);

  AdsService& service_;
  std::vector<Record> records_;
  std::deque<AdRef> loads_;
  AdRef showing_;
};

}  // namespace platform
