/*
 * Loads wait in a list until Step, whose clock sums the frame times, finds them due and posts a
 * filled or failed answer to the service. Show raises the overlay, Step runs down a rewarded
 * video, and the close control ends the show through CloseShown. The overlay and the banner strip
 * are each built at first need and then switched on and off, so an active overlay is also the
 * record that an ad is showing.
 */
#include "platform/AdsSimulated.h"

#include <algorithm>
#include <cmath>

#include "platform/UI.h"

namespace platform {

namespace {

constexpr const char* kNoFill = "No fill.";
constexpr const char* kAlreadyShowing = "Another ad is already showing.";
constexpr Vector2 kOverlayReference{1080, 1920};
constexpr Color kBackdrop{0.02f, 0.02f, 0.04f, 1};
constexpr Color kBannerColor{0.93f, 0.93f, 0.9f, 1};
constexpr Color kCloseColor{0.3f, 0.3f, 0.34f, 1};
constexpr Color kEarnedColor{1, 0.84f, 0.2f, 1};

// With both anchors at one point, `size` is the widget's own size; with anchors {0, 0} and {1, 1}
// and a zero size it fills its parent.
GameObject* Widget(World& world, GameObject* parent, const char* name, Vector2 anchorMin, Vector2 anchorMax,
                   Vector2 position, Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
  GameObject* obj = world.CreateObject(name, parent);
  auto* rt = obj->AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->anchoredPosition = position;
  rt->sizeDelta = size;
  rt->pivot = pivot;
  return obj;
}

GameObject* Root(World& world, const char* name, int sortingOrder, Vector2 reference, float match) {
  GameObject* root = Widget(world, nullptr, name, {0, 0}, {1, 1}, {}, {});
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = sortingOrder;
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->referenceResolution = reference;
  scaler->matchWidthOrHeight = match;
  world.DontDestroyOnLoad(root);
  return root;
}

Text* Label(World& world, GameObject* parent, const char* name, Vector2 anchor, Vector2 size, std::string text,
            int fontSize, Color color = Color::white()) {
  auto* t = Widget(world, parent, name, anchor, anchor, {}, size)->AddComponent<Text>();
  t->text = std::move(text);
  t->fontSize = fontSize;
  t->color = color;
  // Labels take no presses, so the "X" on the close control does not cover the button beneath it.
  t->raycastTarget = false;
  return t;
}

}  // namespace

// The generator is seeded from config_, not from the moved-from parameter, which works because
// config_ is declared before rng_. Settings out of range are clamped: a fill rate of 1.3 becomes
// 1, a latency of -2 becomes 0.
SimulatedAdsProvider::SimulatedAdsProvider(AdsService& service, SimulatedAdsConfig config)
    : service_(service), config_(std::move(config)), rng_(config_.seed) {
  config_.fillRate = std::clamp(config_.fillRate, 0.0, 1.0);
  config_.latencySeconds = std::max(0.0, config_.latencySeconds);
  config_.rewardedVideoSeconds = std::max(0.0, config_.rewardedVideoSeconds);
}

void SimulatedAdsProvider::Retire() {
  // The widgets call back into this provider: they go with it.
  World& world = service_.world();
  if (overlay_) world.Destroy(overlay_);
  if (banner_) world.Destroy(banner_);
  overlay_ = banner_ = nullptr;
  close_ = nullptr;
  title_ = countdown_ = earnedText_ = nullptr;
}

GameObject* SimulatedAdsProvider::overlay() const { return overlay_ && overlay_->activeSelf() ? overlay_ : nullptr; }

GameObject* SimulatedAdsProvider::banner() const { return banner_ && banner_->activeSelf() ? banner_ : nullptr; }

// Even with zero latency the answer waits for a Step. With the default 1.5 seconds, a load made at
// clock 2.0 is due at 3.5.
void SimulatedAdsProvider::Load(const std::shared_ptr<Ad>& ad) {
  loads_.push_back({ad, ad->format(), now_ + config_.latencySeconds});
}

void SimulatedAdsProvider::Show(const std::shared_ptr<Ad>& ad) {
  if (overlay()) {
    service_.PostFailedToShow(ad, kAlreadyShowing);
    return;
  }
  if (!overlay_) BuildOverlay();
  showing_ = ad;
  showingFormat_ = ad->format();
  earned_ = false;
  remaining_ = showingFormat_ == AdFormat::Rewarded ? static_cast<float>(config_.rewardedVideoSeconds) : 0;
  title_->text = showingFormat_ == AdFormat::Rewarded ? "Rewarded video" : "Advertisement";
  // The texts are set before the overlay is switched on, since a reused overlay still holds those
  // of the last show.
  RefreshCountdown();
  overlay_->SetActive(true);
  service_.PostOpening(ad);
}

void SimulatedAdsProvider::Destroy(Ad& ad) {
  if (ad.format() != AdFormat::Banner) return;
  // The strip comes down only for the ad it belongs to. Once an ad's last owner has let go it can
  // no longer be locked, so an expired reference counts as a match too.
  if (bannerAd_.lock().get() == &ad || bannerAd_.expired()) {
    if (banner_) banner_->SetActive(false);
    bannerAd_.reset();
  }
}

void SimulatedAdsProvider::Step(float dt) {
  now_ += dt;
  // Answers in the order the loads were made; each draws its fill when it falls due.
  for (size_t i = 0; i < loads_.size();) {
    if (loads_[i].due > now_) {
      ++i;
      continue;
    }
    // Copied before the erase, which shifts the later entries down; `i` stays put because the next
    // load now sits there.
    PendingLoad load = loads_[i];
    loads_.erase(loads_.begin() + static_cast<std::ptrdiff_t>(i));
    std::shared_ptr<Ad> ad = load.ad.lock();
    // A banner destroyed while it loaded never shows.
    if (!ad || ad->state() == Ad::State::Destroyed) continue;
    // At a rate of 1 nothing is drawn from the generator. At 0.9 a draw of 0.95 fails the load and
    // 0.3 fills it.
    bool filled = config_.fillRate >= 1 || rng_.value() < config_.fillRate;
    if (!filled) {
      service_.PostFailedToLoad(ad, kNoFill);
      continue;
    }
    service_.PostLoaded(ad);
    if (load.format == AdFormat::Banner) {
      if (!banner_) BuildBanner();
      banner_->SetActive(true);
      bannerAd_ = ad;
    }
  }

  if (overlay() && showingFormat_ == AdFormat::Rewarded && !earned_) {
    remaining_ = std::max(0.0f, remaining_ - dt);
    if (remaining_ <= 0) {
      earned_ = true;
      service_.PostUserEarnedReward(showing_, config_.reward);
    }
    RefreshCountdown();
  }
}

void SimulatedAdsProvider::CloseShown() {
  if (!overlay()) return;
  // Copied first, because HideOverlay resets showing_. A second press finds no active overlay and
  // posts nothing.
  AdRef ad = showing_;
  HideOverlay();
  service_.PostClosed(ad);
}

void SimulatedAdsProvider::HideOverlay() {
  overlay_->SetActive(false);
  showing_.reset();
  remaining_ = 0;
}

// Both texts sit at the same spot, so at most one may be active; an interstitial shows neither.
// Rounding up turns 4.2 seconds into "Reward in 5", and the last fraction of a second still reads
// 1.
void SimulatedAdsProvider::RefreshCountdown() {
  const bool counting = showingFormat_ == AdFormat::Rewarded && !earned_;
  countdown_->gameObject()->SetActive(counting);
  earnedText_->gameObject()->SetActive(showingFormat_ == AdFormat::Rewarded && earned_);
  if (counting) countdown_->text = "Reward in " + std::to_string(static_cast<int>(std::ceil(remaining_)));
}

// When the widgets are destroyed from elsewhere their pointers are dropped, and the next Show or
// filled banner load builds new ones.
void SimulatedAdsProvider::OnObjectDestroyed(GameObject& obj) {
  if (&obj == overlay_) {
    overlay_ = nullptr;
    title_ = countdown_ = earnedText_ = nullptr;
    close_ = nullptr;
  }
  if (&obj == banner_) banner_ = nullptr;
}

void SimulatedAdsProvider::BuildOverlay() {
  World& world = service_.world();
  overlay_ = Root(world, "AdOverlay", kOverlaySortingOrder, kOverlayReference, 0.5f);
  // The backdrop takes every press, so nothing of the game can be touched while an ad shows.
  Widget(world, overlay_, "Backdrop", {0, 0}, {1, 1}, {}, {})->AddComponent<Image>()->color = kBackdrop;
  title_ = Label(world, overlay_, "AdTitle", {0.5f, 0.62f}, {1000, 140}, "", 80);
  countdown_ = Label(world, overlay_, "Countdown", {0.5f, 0.48f}, {1000, 120}, "", 64);
  earnedText_ = Label(world, overlay_, "Earned", {0.5f, 0.48f}, {1000, 120}, "Reward earned!", 64, kEarnedColor);

  GameObject* close = Widget(world, overlay_, "Close", {1, 1}, {1, 1}, {-90, -90}, {120, 120});
  auto* img = close->AddComponent<Image>();
  img->color = kCloseColor;
  img->sprite = Sprite::Named("button");
  close_ = close->AddComponent<Button>();
  close_->onClick.AddListener([this] { CloseShown(); });
  Label(world, close, "Label", {0.5f, 0.5f}, {120, 120}, "X", 60);
  overlay_->SetActive(false);
}

void SimulatedAdsProvider::BuildBanner() {
  World& world = service_.world();
  // Sized in device-independent pixels, as the banner size is given: a 320 x 50 strip on a
  // 360-wide phone screen, whatever the window's pixels.
  banner_ = Root(world, "AdBanner", kBannerSortingOrder, {kBannerReferenceWidth, kBannerReferenceHeight}, 0);
  const AdSize size = AdSize::Banner();
  GameObject* strip = Widget(world, banner_, "Banner", {0.5f, 0}, {0.5f, 0}, {},
                             {static_cast<float>(size.width), static_cast<float>(size.height)}, {0.5f, 0});
  strip->AddComponent<Image>()->color = kBannerColor;
  // A tap visits the advertiser and comes back.
  strip->AddComponent<Button>()->onClick.AddListener([this] {
    if (bannerAd_.expired()) return;
    service_.PostOpening(bannerAd_);
    service_.PostClosed(bannerAd_);
  });
  Label(world, strip, "Label", {0.5f, 0.5f}, {300, 40}, "Test Ad", 18, Color{0.2f, 0.2f, 0.2f, 1});
  banner_->SetActive(false);
}

}  // namespace platform
