#include "platform/UIRect.h"

#include <cmath>
#include <cstring>

#include "platform/UIService.h"
#include "platform/World.h"

namespace platform {

namespace {

uint64_t gCanvasSerial = 0;

Vector2 XY(Vector3 v) { return {v.x, v.y}; }

// Bit for bit, so that a change between 0 and -0 or to a NaN is a change too.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

Rect Rect::Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

// ---------------------------------------------------------------- rects of objects

bool ParentRectOf(const GameObject& obj, Rect& out) {
  const GameObject* p = obj.parent();
  return p && RectOf(*p, out);
}

bool RectOf(const GameObject& obj, Rect& out) {
  if (auto* canvas = obj.GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
    out = canvas->canvasRect();
    return true;
  }
  if (auto* rt = obj.GetComponent<RectTransform>()) {
    out = rt->rect();
    return true;
  }
  // A plain object inside a canvas passes its parent's rect on, seen from where it sits.
  Rect r;
  if (!ParentRectOf(obj, r)) return false;
  Vector3 lp = obj.transform.localPosition();
  out = {r.x - lp.x, r.y - lp.y, r.width, r.height};
  return true;
}

// ---------------------------------------------------------------- RectTransform

RectTransform::RectTransform(const RectTransform& other)
    : Component(other),
      anchorMin(other.anchorMin),
      anchorMax(other.anchorMax),
      pivot(other.pivot),
      anchoredPosition(other.anchoredPosition),
      sizeDelta(other.sizeDelta) {
  // The copy's transform starts as the original's: remember it, so that a position given
  // to the copy right after cloning (Instantiate with a position, SetPosition) is told
  // apart from the template's own placement.
  if (GameObject* go = other.gameObject()) {
    track_ = Track::Born;
    appliedLocal_ = XY(go->transform.localPosition());
    appliedAnchored_ = other.anchoredPosition;
  }
}

void RectTransform::Awake() {
  if (track_ != Track::Fresh) return;
  track_ = Track::Born;
  appliedLocal_ = XY(transform().localPosition());
  appliedAnchored_ = anchoredPosition;
}

// The rect of `o` laid out from the outermost canvas above it (or itself) down, each level
// once in the one above it, instead of each level asking its parents afresh; with `sync`,
// each level's placement is brought up to date on the way. False when no canvas holds it.
bool RectTransform::ChainRectOf(const GameObject* o, bool sync, Rect& out) {
  if (!o) return false;
  Rect pr;
  if (ChainRectOf(o->parent(), sync, pr)) {
    if (auto* rt = o->GetComponent<RectTransform>()) {
      if (sync) rt->SyncLocal(pr);
      out = rt->RectIn(pr);
    } else {
      Vector3 lp = o->transform.localPosition();
      out = {pr.x - lp.x, pr.y - lp.y, pr.width, pr.height};
    }
    return true;
  }
  auto* root = o->GetComponent<Canvas>();
  if (!root) return false;
  if (sync) root->SyncRoot();
  out = root->canvasRect();
  return true;
}

bool RectTransform::ChainRect(bool sync, Rect& own) const { return ChainRectOf(gameObject(), sync, own); }

Rect RectTransform::rect() const {
  if (Rect own; ChainRect(false, own)) return own;
  return {-pivot.x * sizeDelta.x, -pivot.y * sizeDelta.y, sizeDelta.x, sizeDelta.y};
}

void RectTransform::SyncLocal() {
  if (auto* canvas = GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) return;
  if (Rect pr; ParentRectOf(*gameObject(), pr)) SyncLocal(pr);
}

void RectTransform::SyncLocal(const Rect& pr) {
  if (laidValid_ && !SameBits(pr, laidParent_)) laidValid_ = false;
  Vector2 lo{pr.x + anchorMin.x * pr.width, pr.y + anchorMin.y * pr.height};
  Vector2 hi{pr.x + anchorMax.x * pr.width, pr.y + anchorMax.y * pr.height};
  Vector2 ref{lo.x + (hi.x - lo.x) * pivot.x, lo.y + (hi.y - lo.y) * pivot.y};

  Vector3 lp = transform().localPosition();
  Vector2 local{lp.x, lp.y};
  bool moved = track_ != Track::Fresh && !(local == appliedLocal_);
  bool edited = track_ == Track::Fresh || !(anchoredPosition == appliedAnchored_);
  bool refChanged = track_ != Track::Tracked || !(ref == appliedRef_);
  if (moved && !edited) {
    anchoredPosition = local - ref;
  } else if (edited || refChanged) {
    local = ref + anchoredPosition;
    transform().SetLocalPosition({local.x, local.y, lp.z});
  }
  track_ = Track::Tracked;
  appliedLocal_ = local;
  appliedAnchored_ = anchoredPosition;
  appliedRef_ = ref;
}

void RectTransform::Relay(const Rect& pr) {
  SyncLocal(pr);
  laidValid_ = true;
  laidParent_ = pr;
  laidAnchorMin_ = anchorMin;
  laidAnchorMax_ = anchorMax;
  laidPivot_ = pivot;
  laidTransform_ = transform().version();
}

void RectTransform::ForceUpdate() {
  Rect own;
  ChainRect(true, own);
}

Canvas* RectTransform::rootCanvas() const {
  Canvas* root = nullptr;
  for (GameObject* o = gameObject(); o; o = o->parent())
    if (auto* c = o->GetComponent<Canvas>()) root = c;
  return root;
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
  // Reading a placement brings it up to date, as a layout engine does on demand.
  Rect r;
  if (!ChainRect(true, r)) r = rect();
  const Transform& t = transform();
  out[0] = t.TransformPoint({r.x, r.y, 0});
  out[1] = t.TransformPoint({r.x, r.yMax(), 0});
  out[2] = t.TransformPoint({r.xMax(), r.yMax(), 0});
  out[3] = t.TransformPoint({r.xMax(), r.y, 0});
}

Rect RectTransform::ScreenRect() const {
  Vector3 c[4];
  GetWorldCorners(c);
  return CornerBounds(c);
}

// ---------------------------------------------------------------- canvas

float CanvasScaler::ScaleFor(int screenWidth, int screenHeight) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1;
  float match = mathf::Clamp01(matchWidthOrHeight);
  float logW = std::log2(static_cast<float>(screenWidth) / referenceResolution.x);
  float logH = std::log2(static_cast<float>(screenHeight) / referenceResolution.y);
  float s = std::exp2(logW + (logH - logW) * match);
  return std::isfinite(s) && s > 0 ? s : 1;
}

float Canvas::scaleFactor() const {
  // Read for every rect laid out: the scaler is looked up again only when components came
  // or went at or below the canvas (its tree version), and the scale worked out again only
  // when one of its inputs changed.
  const World& w = world();
  const uint64_t tree = gameObject()->treeVersion();
  if (!scalerKnown_ || scalerVersion_ != tree) {
    scaler_ = GetComponent<CanvasScaler>();
    scalerVersion_ = tree;
    scalerKnown_ = true;
    scaleKnown_ = false;
  }
  if (!scaler_) return 1;
  const int width = w.screenWidth(), height = w.screenHeight();
  if (!scaleKnown_ || width != scaleWidth_ || height != scaleHeight_ ||
      !(scaler_->referenceResolution == scaleReference_) || scaler_->matchWidthOrHeight != scaleMatch_) {
    scale_ = scaler_->ScaleFor(width, height);
    scaleWidth_ = width;
    scaleHeight_ = height;
    scaleReference_ = scaler_->referenceResolution;
    scaleMatch_ = scaler_->matchWidthOrHeight;
    scaleKnown_ = true;
  }
  return scale_;
}

bool Canvas::isRootCanvas() const {
  for (GameObject* p = gameObject()->parent(); p; p = p->parent())
    if (p->GetComponent<Canvas>()) return false;
  return true;
}

Rect Canvas::canvasRect() const {
  float s = scaleFactor();
  float w = world().screenWidth() / s, h = world().screenHeight() / s;
  return {-w * 0.5f, -h * 0.5f, w, h};
}

void Canvas::SyncRoot() {
  if (!isRootCanvas()) return;
  float s = scaleFactor();
  Transform& t = transform();
  const int width = world().screenWidth(), height = world().screenHeight();
  if (rootPlaced_ && width == placedWidth_ && height == placedHeight_ && SameBits(s, placedScale_) &&
      t.WorldVersion() == placedVersion_)
    return;
  t.SetPosition({width * 0.5f, height * 0.5f, 0});
  t.SetRotation(Quaternion::identity());
  t.SetLocalScale({s, s, 1});
  rootPlaced_ = true;
  placedWidth_ = width;
  placedHeight_ = height;
  placedScale_ = s;
  placedVersion_ = t.WorldVersion();
}

void Canvas::Awake() { serial_ = ++gCanvasSerial; }
void Canvas::OnEnable() { world().Service<UIService>().Register(this); }
void Canvas::Start() { world().Service<UIService>().Layout(); }
void Canvas::OnDisable() { world().Service<UIService>().Unregister(this); }

// ---------------------------------------------------------------- conversions

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* /*cam*/, Vector2& localPoint) {
  const_cast<RectTransform&>(rect).ForceUpdate();
  const Transform& t = rect.transform();
  Vector3 s = t.lossyScale();
  if (s.x == 0 || s.y == 0) return false;
  // The screen point looks straight into the canvas; meet the rect's plane along that line.
  Vector3 o = t.InverseTransformPoint({screenPoint.x, screenPoint.y, 0});
  Vector3 d = t.InverseTransformPoint({screenPoint.x, screenPoint.y, 1}) - o;
  // A rect flat in its own plane (no tilt, or no depth scale) needs no intersection.
  Vector3 p = std::fabs(d.z) < 1e-6f ? o : o - d * (o.z / d.z);
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  localPoint = {p.x, p.y};
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                                        const Camera* cam) {
  Vector2 local;
  return ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local) && rect.rect().Contains(local);
}

}  // namespace platform
