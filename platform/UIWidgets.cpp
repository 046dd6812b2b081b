/*
 * Holds the state and arithmetic behind the interface widgets: shared sprites, guards against
 * stray taps, values kept in a range, and scrolling content. Sliders and scrollbars show
 * themselves by writing the anchors of their rects, and each VisualsCurrent repeats the sums of
 * its UpdateVisuals, so the two must change together. In ScrollRect, DragBy moves the content and
 * raises a flag, then Sync carries the position to the scrollbar, or a changed scrollbar value to
 * the content. Remember records what was measured, and Unchanged compares against it so that a
 * view at rest is not measured again.
 */
#include "platform/UIWidgets.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "platform/UIService.h"

namespace platform {

const Sprite* Sprite::Named(std::string_view name) {
  static std::mutex mutex;
  static std::deque<Sprite> sprites;  // deque: pointers into it stay valid
  static std::map<std::string, const Sprite*, std::less<>> byName;
  // Held over both lookup and insertion, so two threads asking for the same new name get one
  // sprite.
  std::lock_guard lock(mutex);
  auto it = byName.find(name);
  if (it != byName.end()) return it->second;
  sprites.push_back(Sprite{std::string(name)});
  byName.emplace(std::string(name), &sprites.back());
  return &sprites.back();
}

Image* Selectable::image() const {
  // A target that is not an Image gives null; the object's own Image is not tried in its place.
  if (targetGraphic) return dynamic_cast<Image*>(targetGraphic);
  return GetComponent<Image>();
}

// ---------------------------------------------------------------- TapGuard

void TapGuard::OnEnable() {
  const UIService* ui = world().FindService<UIService>();
  const bool byPress = ui && ui->pressing();
  // The condition reads as (always || !byPress). Enabled at time 10 with 0.3 seconds, the guard
  // ends at 10.3; the -1 clears what an earlier opening left. With no UIService the panel counts
  // as opened by itself.
  until_ = always || !byPress ? world().time() + seconds : -1;
}

bool TapGuard::Guarding() const { return isActiveAndEnabled() && world().time() < until_; }

// ---------------------------------------------------------------- Toggle

void Toggle::SetIsOn(bool value) {
  if (value == isOn_) return;
  // Stored before the event, so handlers read the new state, and one that sets the same value
  // again stops at the test above.
  isOn_ = value;
  onValueChanged.Invoke(value);
}

void Toggle::SetIsOnWithoutNotify(bool value) { isOn_ = value; }

// ---------------------------------------------------------------- Slider

float Slider::Clamp(float v) const {
  // Should the minimum lie above the maximum, the minimum wins.
  auto clamp = [this](float x) { return x < min_ || min_ > max_ ? min_ : (x > max_ ? max_ : x); };
  // With a range of 0 to 2.5, an input of 2.5 rounds to 3 and is brought back to 2.5, so a
  // whole-number slider can still hold a fraction.
  v = clamp(v);
  // Rounding may step past a bound that is not itself whole; the range wins.
  if (wholeNumbers) v = clamp(std::round(v));
  return v;
}

// Clamped on reading too, because wholeNumbers is a public field and may change without value_
// being adjusted.
float Slider::value() const { return Clamp(value_); }

float Slider::normalizedValue() const {
  if (std::fabs(max_ - min_) < 1e-9f) return 0;
  return mathf::Clamp01((value() - min_) / (max_ - min_));
}

void Slider::Set(float v, bool notify) {
  // NaN fails every comparison in Clamp, so it would pass through and be stored.
  if (std::isnan(v)) return;
  float before = value();
  value_ = Clamp(v);
  if (notify && value_ != before) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::SetMinValue(float v) {
  if (std::isnan(v) || v == min_) return;
  float before = value();
  min_ = v;
  // The old value is lost: with a range of 0 to 10 and value 2, a minimum of 5 makes it 5, and it
  // stays 5 when the minimum returns to 0.
  value_ = Clamp(value_);
  if (value_ != before) onValueChanged.Invoke(value_);
}

void Slider::SetMaxValue(float v) {
  if (std::isnan(v) || v == max_) return;
  float before = value();
  max_ = v;
  value_ = Clamp(value_);
  if (value_ != before) onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
  float t = normalizedValue();
  if (fillRect) {
    fillRect->anchorMin = {0, 0};
    fillRect->anchorMax = {t, 1};
  }
  if (handleRect) {
    handleRect->anchorMin = {t, 0};
    handleRect->anchorMax = {t, 1};
  }
}

bool Slider::VisualsCurrent() const {
  float t = normalizedValue();
  return (!fillRect || (fillRect->anchorMin.Holds({0, 0}) && fillRect->anchorMax.Holds({t, 1}))) &&
         (!handleRect || (handleRect->anchorMin.Holds({t, 0}) && handleRect->anchorMax.Holds({t, 1})));
}

void Slider::OnCloned(const CloneMap& map) {
  // The base call remaps targetGraphic; without it the copy would keep pointing at the original's
  // graphic.
  Selectable::OnCloned(map);
  map.Remap(fillRect);
  map.Remap(handleRect);
}

// ---------------------------------------------------------------- Scrollbar

void Scrollbar::UpdateVisuals() {
  if (!handleRect) return;
  float s = mathf::Clamp01(size);
  // The left edge travels only over the share the handle leaves free: value 0.5 and size 0.2 give
  // 0.4 to 0.6, and value 1 gives 0.8 to 1.
  float left = mathf::Clamp01(value) * (1 - s);
  handleRect->anchorMin = {left, 0};
  handleRect->anchorMax = {left + s, 1};
}

bool Scrollbar::VisualsCurrent() const {
  if (!handleRect) return true;
  float s = mathf::Clamp01(size);
  float left = mathf::Clamp01(value) * (1 - s);
  return handleRect->anchorMin.Holds({left, 0}) && handleRect->anchorMax.Holds({left + s, 1});
}

// ---------------------------------------------------------------- ScrollRect

RectTransform* ScrollRect::view() const { return viewport ? viewport : GetComponent<RectTransform>(); }

// The outputs are written only on success, so callers must test the result before reading them.
bool ScrollRect::Extents(float& contentLeft, float& contentWidth, float& viewLeft, float& viewWidth) const {
  RectTransform* v = view();
  if (!content || !v) return false;
  Vector3 corners[4];
  content->GetWorldCorners(corners);
  float x0 = v->transform().InverseTransformPoint(corners[0]).x;
  float x1 = v->transform().InverseTransformPoint(corners[2]).x;
  contentLeft = std::min(x0, x1);
  contentWidth = std::fabs(x1 - x0);
  Rect vr = v->rect();
  viewLeft = vr.x;
  viewWidth = vr.width;
  return true;
}

float ScrollRect::horizontalNormalizedPosition() const {
  float cl, cw, vl, vw;
  if (!Extents(cl, cw, vl, vw) || cw - vw <= 0) return 0;
  // With the view at 0, 100 wide, and the content at -50, 300 wide, this is 50 / 200 = 0.25.
  return mathf::Clamp01((vl - cl) / (cw - vw));
}

namespace {
// Moves `target` by `dx` units along the x axis of `frame`.
void ShiftAlong(const Transform& frame, Transform& target, float dx) {
  // Subtracting the transformed origin cancels the frame's position and leaves the offset with its
  // rotation and scale.
  Vector3 d = frame.TransformPoint({dx, 0, 0}) - frame.TransformPoint({0, 0, 0});
  target.SetPosition(target.position() + d);
}
}  // namespace

void ScrollRect::SetHorizontalNormalizedPosition(float t) {
  float cl, cw, vl, vw;
  if (!Extents(cl, cw, vl, vw)) return;
  float range = cw - vw;
  // The inverse of horizontalNormalizedPosition: 0.25 over a range of 200 puts the left edge at
  // -50. Content that fits is aligned with the view's left edge.
  float left = range > 0 ? vl - mathf::Clamp01(t) * range : vl;
  ShiftAlong(view()->transform(), content->transform(), left - cl);
}

void ScrollRect::DragBy(float screenDx) {
  float cl, cw, vl, vw;
  if (!horizontal || !Extents(cl, cw, vl, vw) || cw - vw <= 0) return;
  const Transform& vt = view()->transform();
  float dx = vt.InverseTransformPoint({screenDx, 0, 0}).x - vt.InverseTransformPoint({0, 0, 0}).x;
  // For a view at 0 and a range of 200 the left edge stays within -200 to 0, so a drag of -30 from
  // -190 stops at -200.
  float left = mathf::Clamp(cl + dx, vl - (cw - vw), vl);
  ShiftAlong(vt, content->transform(), left - cl);
  dragged_ = true;
}

void ScrollRect::Stamp(Link& l) {
  l.version = l.obj->transform.version();
  if (l.rect) {
    const RectTransform& r = *l.rect;
    l.fields[0] = r.anchorMin;
    l.fields[1] = r.anchorMax;
    l.fields[2] = r.pivot;
    l.fields[3] = r.anchoredPosition;
    l.fields[4] = r.sizeDelta;
  }
  if (l.canvas) l.canvasRect = l.canvas->canvasRect();
}

bool ScrollRect::LinksHold() const {
  if (linksStructure_ == world().structureVersion()) return true;
  // The tree changed somewhere in the world: the links hold while each chain still runs
  // through the same objects from its start up (each the live parent of the one before) and
  // the rect and canvas of any object whose tree changed are those linked.
  size_t i = 0;
  for (const RectTransform* from : {content, view()})
    for (const GameObject* o = from->gameObject(); o; o = o->parent(), ++i) {
      // Stored pointers are only compared here, not followed, as their objects may be gone. The
      // index runs on across both chains, so content and view must come in the order Remember
      // uses; shared ancestors appear twice.
      if (i >= links_.size() || links_[i].obj != o) return false;
      Link& l = links_[i];
      if (o->treeVersion() != l.tree) {
        if (l.rect != o->GetComponent<RectTransform>() || l.canvas != o->GetComponent<Canvas>()) return false;
        l.tree = o->treeVersion();
      }
    }
  // Links left over mean a chain has become shorter.
  if (i != links_.size()) return false;
  linksStructure_ = world().structureVersion();
  return true;
}

bool ScrollRect::Unchanged() const {
  if (!remembered_ || linkedContent_ != content || linkedView_ != view() || linkedBar_ != horizontalScrollbar ||
      dragged_)
    return false;
  const Scrollbar& bar = *horizontalScrollbar;
  if (bar.value != lastScrollbarValue_ || std::memcmp(&bar.size, &linkedSize_, sizeof(float)) != 0) return false;
  // Must come before the loop, which follows the stored object, rect and canvas pointers.
  if (!LinksHold()) return false;
  // Comparing bytes lets a NaN field match its own stamp, where == would report a change each
  // time.
  auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
  for (const Link& l : links_) {
    if (l.obj->transform.version() != l.version) return false;
    if (const RectTransform* r = l.rect)
      if (!same(Vector2(r->anchorMin), l.fields[0]) || !same(Vector2(r->anchorMax), l.fields[1]) ||
          !same(Vector2(r->pivot), l.fields[2]) || !same(Vector2(r->anchoredPosition), l.fields[3]) ||
          !same(Vector2(r->sizeDelta), l.fields[4]))
        return false;
    if (l.canvas && !same(l.canvas->canvasRect(), l.canvasRect)) return false;
  }
  return true;
}

void ScrollRect::Remember() {
  // The chains are walked again only when a reference or the tree changed; otherwise the existing
  // links just get fresh stamps.
  if (!remembered_ || linkedContent_ != content || linkedView_ != view() || !LinksHold()) {
    links_.clear();
    for (const RectTransform* from : {content, view()})
      for (const GameObject* o = from->gameObject(); o; o = o->parent()) {
        Link l;
        l.obj = o;
        l.rect = o->GetComponent<RectTransform>();
        l.canvas = o->GetComponent<Canvas>();
        l.tree = o->treeVersion();
        links_.push_back(l);
      }
    linksStructure_ = world().structureVersion();
    linkedContent_ = content;
    linkedView_ = view();
  }
  for (Link& l : links_) Stamp(l);
  linkedBar_ = horizontalScrollbar;
  linkedSize_ = horizontalScrollbar->size;
  remembered_ = true;
}

bool ScrollRect::AtRest() const {
  if (!content) return true;
  // Without a scrollbar Sync only forgets a drag.
  return horizontalScrollbar ? Unchanged() : !dragged_;
}

void ScrollRect::Sync() {
  if (!content) return;
  // A view at rest: measuring it again would find what the last Sync found.
  if (horizontalScrollbar && Unchanged()) return;
  if (horizontalScrollbar) {
    Scrollbar& bar = *horizontalScrollbar;
    // A drag wins over a scrollbar value set since the last Sync, which is overwritten.
    if (dragged_) {
      bar.value = horizontalNormalizedPosition();
    } else if (bar.value != lastScrollbarValue_) {
      bar.value = mathf::Clamp01(bar.value);
      SetHorizontalNormalizedPosition(bar.value);
    }
    float cl, cw, vl, vw;
    // A view of 100 over content of 300 gives a third; content that fits gives a full-length
    // handle.
    if (Extents(cl, cw, vl, vw)) bar.size = cw > vw ? vw / cw : 1;
    lastScrollbarValue_ = bar.value;
    // Runs after the content has been moved and the bar written, or the next Sync would take its
    // own changes for new ones.
    if (view()) Remember();
  }
  dragged_ = false;
}

}  // namespace platform
