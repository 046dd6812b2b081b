// Interface placement: rectangles, the canvas and its size scaler.
//
// A UI object's GameObject::transform is its placement in canvas world space. For every
// canvas that space is the screen in pixels (origin bottom-left, z 0): the root canvas's
// transform sits at the screen centre with the scale factor as its scale, so the units of
// everything below it are canvas units and TransformPoint gives screen pixels. A canvas
// with a world camera is placed the same way: our renderer draws the interface over the 3D
// view in both cases, so the camera changes nothing in placement.
//
// Layout rule. The transform is the truth for where an object is; anchors, pivot,
// anchoredPosition and sizeDelta say how it follows its parent's rect:
//   - when anchoredPosition (or the anchor point it is measured from: the anchors, the
//     pivot, the parent's rect) changes, the object is placed from it again;
//   - when game code moves the transform (SetPosition, an animation), the new place is
//     taken back into anchoredPosition as an offset from the anchors.
// So a screen resize moves every object with its anchors and keeps positions set by game
// code as offsets from those anchors. Layout runs when a canvas starts, in the interface
// service's late step, before each pointer event and each drawing walk, and on demand for
// one object and its parents when its placement is read (GetWorldCorners, ScreenRect, the
// screen-point conversion). Objects that are not active in the hierarchy (closed panels) are
// laid out in the late step only when the tree or the screen size changed; otherwise they
// catch up in the frame they show. A rect whose inputs (its parent's rect, its fields, its
// transform) are as the last layout left them is not laid out again: that step would change
// nothing. And a pass that finds nothing it reads changed since a pass that itself wrote
// nothing (the tree, the screen, the count of field writes, each shown transform's version,
// the closed objects below shown ones, the driven widgets) is skipped whole.
#pragma once

#include <algorithm>
#include <cstring>

#include "platform/Object.h"

namespace platform {

class Camera;
class Canvas;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Lower edges inclusive, upper edges exclusive, so abutting rects never share a point.
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  // Empty when the two do not meet.
  static Rect Intersect(const Rect& a, const Rect& b);
  constexpr bool operator==(const Rect&) const = default;
};

// The axis-aligned bounds of four corners (GetWorldCorners gives them).
inline Rect CornerBounds(const Vector3 c[4]) {
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, c[i].x);
    x1 = std::max(x1, c[i].x);
    y0 = std::min(y0, c[i].y);
    y1 = std::max(y1, c[i].y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// A placement field of a RectTransform. It reads as a Vector2 (and its x and y as floats),
// is written whole, and a write that changes its bits moves layoutInputs(): a layout pass
// that finds that count where it left it knows no rect's fields were edited, without
// reading them.
class LayoutVector {
 public:
  // A coordinate reads as a float; it is written only with the whole vector.
  class Coord {
   public:
    constexpr operator float() const { return v_; }

   private:
    friend class LayoutVector;
    constexpr explicit Coord(float v) : v_(v) {}
    float v_;
  };
  Coord x, y;

  constexpr LayoutVector(Vector2 v) : x(v.x), y(v.y) {}
  constexpr LayoutVector(const LayoutVector&) = default;
  LayoutVector& operator=(Vector2 v) {
    if (!Holds(v)) {
      x.v_ = v.x;
      y.v_ = v.y;
      written_[inputs_ % kKept] = this;
      ++inputs_;
    }
    return *this;
  }
  LayoutVector& operator=(const LayoutVector& o) { return *this = Vector2(o); }
  constexpr operator Vector2() const { return {x.v_, y.v_}; }
  constexpr Vector2 get() const { return {x.v_, y.v_}; }
  constexpr bool operator==(const Vector2& o) const { return x.v_ == o.x && y.v_ == o.y; }
  // The same bits: what a write of `v` would leave unchanged.
  bool Holds(Vector2 v) const {
    return std::memcmp(&v.x, &x.v_, sizeof(float)) == 0 && std::memcmp(&v.y, &y.v_, sizeof(float)) == 0;
  }

  // Moves on with every change of any rect's placement field. One count for every world:
  // worlds run on one thread, and a write in another world costs at most one pass that finds
  // nothing to do.
  static uint64_t layoutInputs() { return inputs_; }
  // The field whose change moved the count from `n`, for the last kKept changes: a layout
  // pass lays out again only what they touched.
  static constexpr uint64_t kKept = 256;
  static const void* Written(uint64_t n) { return written_[n % kKept]; }

 private:
  static inline uint64_t inputs_ = 0;
  static inline const void* written_[kKept] = {};
};
static_assert(sizeof(LayoutVector) == sizeof(Vector2));

class RectTransform : public Component {
 public:
  RectTransform() = default;
  RectTransform(const RectTransform& other);

  // Kept together and in this order: the layout pass finds the rect of a written field by
  // its address.
  LayoutVector anchorMin{Vector2{0.5f, 0.5f}};
  LayoutVector anchorMax{Vector2{0.5f, 0.5f}};
  LayoutVector pivot{Vector2{0.5f, 0.5f}};
  LayoutVector anchoredPosition{Vector2{}};
  LayoutVector sizeDelta{Vector2{100, 100}};

  // The local rect around the pivot, in this object's own units (canvas units).
  Rect rect() const;
  // The same, given the parent's rect.
  Rect RectIn(const Rect& parentRect) const {
    float w = (anchorMax.x - anchorMin.x) * parentRect.width + sizeDelta.x;
    float h = (anchorMax.y - anchorMin.y) * parentRect.height + sizeDelta.y;
    return {-pivot.x * w, -pivot.y * h, w, h};
  }
  // Lower-left, upper-left, upper-right, lower-right, in canvas world space.
  void GetWorldCorners(Vector3 out[4]) const;
  // The axis-aligned bounds of the world corners: screen pixels.
  Rect ScreenRect() const;
  // Brings this object's placement (and its parents') up to date now.
  void ForceUpdate();

  // The root canvas above this object, or null when it is not under one.
  Canvas* rootCanvas() const;

  void Awake() override;

 private:
  friend class UIService;
  enum class Track : uint8_t { Fresh, Born, Tracked };
  // One layout step for this object alone; the parent must be current.
  void SyncLocal();
  void SyncLocal(const Rect& parentRect);
  // The layout pass's step: SyncLocal in `parentRect`, then this object's own rect in it.
  // SyncLocal is skipped when nothing it reads changed since the pass last ran it: the
  // parent's rect, anchors and pivot (compared bit for bit), anchoredPosition (against what
  // SyncLocal last applied) and the transform (its version).
  Rect Lay(const Rect& parentRect) {
    if (!Laid(parentRect)) Relay(parentRect);
    return RectIn(parentRect);
  }
  // With all of these as they were, SyncLocal would find nothing moved, edited or re-anchored
  // and write nothing: the transform unchanged means its position is the one last applied.
  // Bit for bit, so that a change between 0 and -0 or to a NaN is a change too.
  bool Laid(const Rect& pr) const {
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    return laidValid_ && laidTransform_ == transform().version() && same(pr, laidParent_) &&
           same(anchorMin, laidAnchorMin_) && same(anchorMax, laidAnchorMax_) && same(pivot, laidPivot_) &&
           same(anchoredPosition, appliedAnchored_);
  }
  void Relay(const Rect& parentRect);
  // This object's rect, walking from its outermost canvas down; with `sync`, laying out each
  // level on the way (ForceUpdate). False when it is not under a canvas.
  bool ChainRect(bool sync, Rect& own) const;
  static bool ChainRectOf(const GameObject* obj, bool sync, Rect& out);

  Track track_ = Track::Fresh;
  Vector2 appliedLocal_{};
  Vector2 appliedAnchored_{};
  Vector2 appliedRef_{};
  // What Lay last ran SyncLocal from. A SyncLocal in another parent rect (a placement read
  // on demand while the parent was elsewhere) makes it stale.
  bool laidValid_ = false;
  Rect laidParent_{};
  Vector2 laidAnchorMin_{}, laidAnchorMax_{}, laidPivot_{};
  uint64_t laidTransform_ = 0;
};

// The rect of `obj` in its own local space, as its children see it. False when `obj` is
// not under a canvas.
bool RectOf(const GameObject& obj, Rect& out);
// The rect of the parent of `obj`; false when there is none under a canvas.
bool ParentRectOf(const GameObject& obj, Rect& out);

class CanvasScaler : public Component {
 public:
  Vector2 referenceResolution{1080, 1920};
  // 0 matches the width, 1 the height; between them the scale blends in log space.
  float matchWidthOrHeight = 0;

  float ScaleFor(int screenWidth, int screenHeight) const;
};

class Canvas : public Component {
 public:
  // Null: an overlay canvas. See the top of this file for what a camera changes.
  Camera* worldCamera = nullptr;
  int sortingOrder = 0;

  // From the CanvasScaler on the same object, 1 without one.
  float scaleFactor() const;
  // A canvas below another canvas draws as part of that one.
  bool isRootCanvas() const;
  // The canvas's own rect: the screen divided by the scale factor, around its centre.
  Rect canvasRect() const;
  // Places the root canvas over the screen.
  void SyncRoot();

  void Awake() override;
  void OnEnable() override;
  // Lays the scene's interface out before the first Update reads a widget's position.
  void Start() override;
  void OnDisable() override;

 private:
  friend class UIService;
  uint64_t serial_ = 0;  // creation order, to break ties between equal sorting orders
  // What scaleFactor() last found, and from what.
  mutable const CanvasScaler* scaler_ = nullptr;
  mutable uint64_t scalerVersion_ = 0;
  mutable bool scalerKnown_ = false, scaleKnown_ = false;
  mutable int scaleWidth_ = 0, scaleHeight_ = 0;
  mutable Vector2 scaleReference_{};
  mutable float scaleMatch_ = 0, scale_ = 1;
  // What SyncRoot last placed the canvas from: with the same screen, scale and placement
  // (its world version), placing it again would write the same values.
  bool rootPlaced_ = false;
  int placedWidth_ = 0, placedHeight_ = 0;
  float placedScale_ = 0;
  uint64_t placedVersion_ = 0;
};

// Clips the drawing and the hit tests of everything below it to its rect.
class RectMask2D : public Component {};

class RectTransformUtility {
 public:
  // The point of `rect`'s local space under the screen point; false when the rect is
  // degenerate (zero scale) and no point lies under it.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* cam,
                                                 Vector2& localPoint);
  // Whether the screen point lies inside the rect (rotation and scale included).
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* cam = nullptr);
};

}  // namespace platform
