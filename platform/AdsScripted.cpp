/*
 * Stands in for an ad network with answers chosen by settings or given by hand, and records loads,
 * shows and destroys for counting. Loads are answered at once or wait until Fill or Fail picks
 * them; shows play a script or wait for Open, EarnReward, Close or FailShow. Answers are only
 * posted, so the game hears of them when the service delivers.
 */
#include "platform/AdsScripted.h"

#include <algorithm>

namespace platform {

void ScriptedAdsProvider::Load(const std::shared_ptr<Ad>& ad) {
  records_.push_back({Call::Load, ad->format(), ad->adUnitId()});
  // With both flags set, filling wins.
  if (autoFill)
    service_.PostLoaded(ad);
  else if (autoFail)
    service_.PostFailedToLoad(ad, "No fill.");
  else
    loads_.push_back(ad);
}

void ScriptedAdsProvider::Show(const std::shared_ptr<Ad>& ad) {
  records_.push_back({Call::Show, ad->format(), ad->adUnitId()});
  showing_ = ad;
  switch (showScript) {
    case ShowScript::Manual:
      return;
    case ShowScript::Watch:
      // All three are posted at once and delivered in this order; the reward has to come before
      // Close, which forgets the ad.
      Open();
      EarnReward();
      Close();
      return;
    case ShowScript::CloseEarly:
      Open();
      Close();
      return;
    case ShowScript::FailToShow:
      FailShow();
      return;
  }
}

// A waiting load stays in loads_, so PendingLoads still counts it while the game holds the ad.
void ScriptedAdsProvider::Destroy(Ad& ad) { records_.push_back({Call::Destroy, ad.format(), ad.adUnitId()}); }

int ScriptedAdsProvider::Count(Call call, AdFormat format) const {
  return static_cast<int>(std::count_if(records_.begin(), records_.end(),
                                        [&](const Record& r) { return r.call == call && r.format == format; }));
}

int ScriptedAdsProvider::PendingLoads(AdFormat format) const {
  int n = 0;
  for (const AdRef& ref : loads_)
    if (auto ad = ref.lock(); ad && ad->format() == format) ++n;
  return n;
}

// Answers the oldest waiting load that matches, skipping ads nobody holds. With two banners
// waiting, Fill for banners answers the first and leaves the second. False means nothing matched.
template <class Match>
bool ScriptedAdsProvider::Answer(Match match, bool filled, std::string message) {
  for (auto it = loads_.begin(); it != loads_.end(); ++it) {
    auto ad = it->lock();
    if (!ad || !match(*ad)) continue;
    loads_.erase(it);
    if (filled)
      service_.PostLoaded(ad);
    else
      service_.PostFailedToLoad(ad, std::move(message));
    return true;
  }
  return false;
}

bool ScriptedAdsProvider::Fill(AdFormat format) {
  return Answer([format](const Ad& a) { return a.format() == format; }, true, {});
}
bool ScriptedAdsProvider::Fail(AdFormat format, std::string message) {
  return Answer([format](const Ad& a) { return a.format() == format; }, false, std::move(message));
}
bool ScriptedAdsProvider::Fill(const Ad& ad) {
  return Answer([&ad](const Ad& a) { return &a == &ad; }, true, {});
}
bool ScriptedAdsProvider::Fail(const Ad& ad, std::string message) {
  return Answer([&ad](const Ad& a) { return &a == &ad; }, false, std::move(message));
}

void ScriptedAdsProvider::Open() {
  if (auto ad = showing_.lock()) service_.PostOpening(ad);
}

void ScriptedAdsProvider::EarnReward() {
  if (auto ad = showing_.lock()) service_.PostUserEarnedReward(ad, reward);
}

void ScriptedAdsProvider::Close() {
  if (auto ad = showing_.lock()) service_.PostClosed(ad);
  // A second Close, or a FailShow after it, then posts nothing.
  showing_.reset();
}

void ScriptedAdsProvider::FailShow(std::string message) {
  if (auto ad = showing_.lock()) service_.PostFailedToShow(ad, std::move(message));
  showing_.reset();
}

}  // namespace platform
