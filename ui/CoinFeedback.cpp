#include "ui/CoinFeedback.h"

#include <algorithm>

#include "core/GameManager.h"
#include "platform/Effects.h"
#include "platform/UI.h"
#include "ui/AudioManager.h"
#include "ui/UiManager.h"

namespace paddock {

namespace {
// Where each coin starts around the middle, and how high its path bows: fixed, so that the
// game's random numbers are never drawn for a picture.
constexpr Vector2 kSpread[] = {{0, 0}, {-70, 40}, {60, 70}, {-40, -60}, {80, -30}, {-90, -10}, {30, 100}, {10, -90}};
constexpr float kBow = 180;
}  // namespace

void CoinFeedback::Start() {
  lastTotal_ = GameManager::TotalCoins();
  // What shows already when the game opens was paid before: only a change is a payment.
  effectWasPlaying_ = coinEffect && coinEffect->isPlaying();
  rewardWasOpen_ = rewardPanel && rewardPanel->activeSelf();
  for (RectTransform* c : coins)
    if (c) c->gameObject()->SetActive(false);
}

void CoinFeedback::OnCloned(const CloneMap& map) {
  map.Remap(coinEffect);
  map.Remap(rewardPanel);
  map.Remap(counter);
  map.Remap(coins);
}

void CoinFeedback::Launch() {
  AudioManager::Effect(AudioManager::kCoins);
  if (sinceLaunch_ < kMergeSeconds) return;
  sinceLaunch_ = 0;
  if (UiManager::inst) UiManager::inst->CountCoinsUp(lastTotal_, kCountSeconds);
  if (coins.empty() || !counter) return;
  RectTransform* layer = coins[0]->gameObject()->parent()->GetComponent<RectTransform>();
  Vector2 local;
  if (!layer ||
      !RectTransformUtility::ScreenPointToLocalPointInRectangle(*layer, counter->ScreenRect().center(), nullptr, local))
    return;
  // The coins are anchored at the middle of the layer, so the middle is (0, 0).
  from_ = {};
  to_ = local;
  flight_ = 0;
}

void CoinFeedback::Update() {
  const float dt = Time::deltaTime();
  sinceLaunch_ += dt;
  const bool effectPlaying = coinEffect && coinEffect->isPlaying();
  const bool rewardOpen = rewardPanel && rewardPanel->activeSelf();
  // Within one call, so two signs in one frame make one sound.
  if ((effectPlaying && !effectWasPlaying_) || (rewardOpen && !rewardWasOpen_)) {
    if (sinceLaunch_ >= kMergeSeconds) Launch();
  }
  effectWasPlaying_ = effectPlaying;
  rewardWasOpen_ = rewardOpen;
  lastTotal_ = GameManager::TotalCoins();

  if (flight_ < 0) return;
  flight_ += dt;
  bool any = false;
  for (size_t i = 0; i < coins.size(); ++i) {
    RectTransform* c = coins[i];
    const float t = (flight_ - kStagger * static_cast<float>(i)) / kFlightSeconds;
    const bool shown = t >= 0 && t < 1;
    if (c->gameObject()->activeSelf() != shown) c->gameObject()->SetActive(shown);
    if (!shown) {
      any = any || t < 0;
      continue;
    }
    any = true;
    // Slow away from the start, fast into the counter, along a bow.
    const float e = t * t;
    const Vector2 start = from_ + kSpread[i % std::size(kSpread)];
    Vector2 p = start + (to_ - start) * e;
    p.y += kBow * 4 * t * (1 - t);
    c->anchoredPosition = p;
    const float s = 1 - 0.4f * t;
    c->transform().SetLocalScale({s, s, 1});
  }
  if (!any) flight_ = -1;
}

}  // namespace paddock
