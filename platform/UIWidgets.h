// Interface widgets: what is drawn (Graphic, Text, Image) and what can be pressed
// (Button, Toggle, Slider, Scrollbar, ScrollRect). Placement is in UIRect.h, click routing
// and drawing order in UIService.h.
//
// Copies (Instantiate) carry the listeners of their events, as scene bindings are carried
// over to a clone; references to other widgets are pointed at the copy when they lie in the
// copied tree.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Object.h"
#include "platform/UIRect.h"

namespace platform {

// Handlers run in the order added; a handler may add more, which run from the next Invoke.
template <class... Args>
class UIEvent {
 public:
  using Handler = std::function<void(Args...)>;
  void AddListener(Handler h) { handlers_.push_back(std::move(h)); }
  void RemoveAllListeners() { handlers_.clear(); }
  size_t listenerCount() const { return handlers_.size(); }
  void Invoke(Args... args) {
    size_t n = handlers_.size();
    for (size_t i = 0; i < n && i < handlers_.size(); ++i) {
      Handler h = handlers_[i];  // a handler may clear the list while it runs
      h(args...);
    }
  }

 private:
  std::vector<Handler> handlers_;
};

using ButtonClickedEvent = UIEvent<>;
using ToggleEvent = UIEvent<bool>;
using SliderEvent = UIEvent<float>;

class Graphic : public Component {
 public:
  Color color = Color::white();
  // Whether a press on it is taken by the interface (and so hidden from what lies below).
  bool raycastTarget = true;

  RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
};

class Text : public Graphic {
 public:
  enum class Anchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
  };
  std::string text;
  int fontSize = 40;
  Anchor alignment = Anchor::MiddleCenter;
  bool bold = false;
};

// Pictures are named; the renderer draws each name its own way.
struct Sprite {
  std::string name;
  // One shared sprite per name, alive for the whole run, so widgets can hold a plain pointer.
  static const Sprite* Named(std::string_view name);
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Filled };
  const Sprite* sprite = nullptr;
  Type type = Type::Simple;
  // Share of the picture shown from the left, for Filled images.
  float fillAmount = 1;
  // The main-texture offset of its material: scrolling backgrounds move it.
  Vector2 materialOffset{};
};

class Selectable : public Component {
 public:
  bool interactable = true;
  // The graphic that shows the widget's state; null means the Image on the same object.
  Graphic* targetGraphic = nullptr;

  // Interactable, and enabled in an active hierarchy.
  bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
  Image* image() const;
  void OnCloned(const CloneMap& map) override { map.Remap(targetGraphic); }
};

// On a panel: when the panel opens by itself (not from a press on the interface), it takes
// no press for its first `seconds`, so that quick taps meant for what was under it are not
// spent on it. With `always`, it does so however it opened: a panel that pops up as a side
// effect of a press (a reward for it) was not what that press asked for either.
class TapGuard : public Component {
 public:
  static constexpr float kDefaultSeconds = 0.3f;
  float seconds = kDefaultSeconds;
  bool always = false;

  void OnEnable() override;
  // True while a press on the panel goes nowhere.
  bool Guarding() const;

 private:
  double until_ = -1;
};

class Button : public Selectable {
 public:
  ButtonClickedEvent onClick;
  // What a completed click does.
  void Press() { onClick.Invoke(); }
};

class Toggle : public Selectable {
 public:
  ToggleEvent onValueChanged;
  // The check mark: drawn only while the toggle is on.
  Graphic* graphic = nullptr;

  bool isOn() const { return isOn_; }
  // Fires onValueChanged when the state changes.
  void SetIsOn(bool value);
  void SetIsOnWithoutNotify(bool value);
  void Press() { SetIsOn(!isOn_); }
  void OnCloned(const CloneMap& map) override {
    Selectable::OnCloned(map);
    map.Remap(graphic);
  }

 private:
  bool isOn_ = true;
};

// The value always lies between minValue and maxValue: it is clamped when set and again
// when the range changes, and rounded when wholeNumbers is on. Should the minimum be set
// above the maximum, the value sits at the minimum until the range is whole again.
// onValueChanged fires whenever the value changes, also by re-clamping.
class Slider : public Selectable {
 public:
  bool wholeNumbers = false;
  SliderEvent onValueChanged;
  // Filled from the left up to the value: the slider drives this rect's anchors.
  RectTransform* fillRect = nullptr;
  RectTransform* handleRect = nullptr;

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  float value() const;
  // Where the value lies in the range, 0 to 1.
  float normalizedValue() const;
  void SetMinValue(float v);
  void SetMaxValue(float v);
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  void SetNormalizedValue(float t) { SetValue(min_ + (max_ - min_) * mathf::Clamp01(t)); }
  // Points the fill and handle rects at the value; the interface service runs it each frame.
  void UpdateVisuals();
  // Whether UpdateVisuals would leave the fill and handle rects as they are.
  bool VisualsCurrent() const;
  void OnCloned(const CloneMap& map) override;

 private:
  float Clamp(float v) const;
  void Set(float v, bool notify);
  float min_ = 0, max_ = 1, value_ = 0;
};

class Scrollbar : public Selectable {
 public:
  float value = 0;    // 0 to 1: where the handle sits
  float size = 0.2f;  // share of the track the handle covers
  RectTransform* handleRect = nullptr;

  void UpdateVisuals();
  // Whether UpdateVisuals would leave the handle rect as it is.
  bool VisualsCurrent() const;
  void OnCloned(const CloneMap& map) override {
    Selectable::OnCloned(map);
    map.Remap(handleRect);
  }
};

// Horizontal scrolling of `content` inside `viewport` (its own rect when null). A drag that
// starts on it, or on a widget inside it, moves the content and cancels that widget's click.
// Its scrollbar follows the content, and setting the scrollbar's value moves the content.
class ScrollRect : public Component {
 public:
  ScrollRect() = default;
  // A copy has the same references and settings, and syncs with its scrollbar afresh.
  ScrollRect(const ScrollRect& o)
      : Component(o),
        content(o.content),
        viewport(o.viewport),
        horizontalScrollbar(o.horizontalScrollbar),
        horizontal(o.horizontal) {}

  RectTransform* content = nullptr;
  RectTransform* viewport = nullptr;
  Scrollbar* horizontalScrollbar = nullptr;
  bool horizontal = true;

  // 0 shows the content's left end, 1 its right end.
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float t);
  // Moves the content by a screen-pixel distance, within its ends.
  void DragBy(float screenDx);
  // Keeps content and scrollbar in step; the interface service runs it each frame.
  void Sync();
  // Whether Sync would change nothing now: the view at rest, nothing it measures moved.
  bool AtRest() const;
  void OnCloned(const CloneMap& map) override {
    map.Remap(content);
    map.Remap(viewport);
    map.Remap(horizontalScrollbar);
  }

 private:
  RectTransform* view() const;
  // The content's left edge and width, and the viewport's, in the viewport's local units.
  bool Extents(float& contentLeft, float& contentWidth, float& viewLeft, float& viewWidth) const;
  float lastScrollbarValue_ = -1;
  bool dragged_ = false;

  // What the last Sync measured from: every object from the content and from the view up to
  // the top of the tree, with its transform version and placement fields, and the rect of
  // each canvas on the way. While all of it and the scrollbar are as Sync left them, Sync
  // would measure the same extents and write the same values.
  struct Link {
    const GameObject* obj = nullptr;
    const RectTransform* rect = nullptr;
    const Canvas* canvas = nullptr;
    uint64_t version = 0;
    uint64_t tree = 0;  // the object's treeVersion() when its rect and canvas were looked up
    Vector2 fields[5];
    Rect canvasRect;
  };
  bool Unchanged() const;
  // Whether links_ still names the chains from the content and the view up, after changes
  // to the tree anywhere in the world.
  bool LinksHold() const;
  void Remember();
  static void Stamp(Link& link);
  mutable std::vector<Link> links_;
  mutable uint64_t linksStructure_ = 0;  // the world's structure version when the links last held
  const RectTransform* linkedContent_ = nullptr;
  const RectTransform* linkedView_ = nullptr;
  const Scrollbar* linkedBar_ = nullptr;
  float linkedSize_ = 0;
  bool remembered_ = false;
};

}  // namespace platform
