// The interface service: lays out the canvases, walks the widgets in drawing order, and
// routes presses to them before the world sees them.
//
// Drawing order: canvases by sortingOrder (equal orders by creation), and inside a canvas
// parents before children and earlier siblings before later ones, so later siblings and
// deeper children draw on top.
//
// Click routing. A press goes to the topmost drawn graphic under the point that has
// raycastTarget on. If it belongs to a widget (the nearest enabled Selectable on its object
// or above it) that is interactable, that widget holds the press; a widget that is not
// interactable takes nothing and the press falls through to the next graphic below. Any
// other graphic (a panel's backdrop, a label) takes the press and does nothing with it, so
// a panel shields what lies behind it. When nothing takes the press the world gets it. A
// press on a panel whose TapGuard is guarding is taken and goes nowhere.
// A Button or Toggle fires on release, when the release lands on the same widget and the
// pointer did not turn the press into a drag of a ScrollRect on the way. Sliders and
// scrollbars follow the pointer while pressed.
#pragma once

#include <functional>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/UIRect.h"
#include "platform/UIWidgets.h"
#include "platform/World.h"

namespace platform {

class Animator;
class ParticleSystem;

// One thing to draw: a graphic, or a particle effect that lives on an interface object
// (its particles are local to `transform`).
struct UIDrawable {
  const Graphic* graphic = nullptr;
  const ParticleSystem* particles = nullptr;
  const Transform* transform = nullptr;
  const Canvas* canvas = nullptr;
  Vector3 corners[4];  // as RectTransform::GetWorldCorners: screen pixels
  Rect bounds;         // axis-aligned bounds of the corners
  // The graphic's colour with the alpha of the animators above it, dimmed when it shows a
  // widget that is not interactable.
  Color color;
  bool clipped = false;
  Rect clip;  // screen rect to cut the drawing to, when clipped
};

class UIService : public EngineService {
 public:
  // Pixels a press must travel before it becomes a drag of a scroll view.
  static constexpr float kDragThreshold = 10;

  explicit UIService(World& world);
  ~UIService() override;

  void LateStep(float /*dt*/) override { Layout(); }
  bool HandlePointer(const PointerEvent& e) override;
  int inputOrder() const override { return 0; }
  void OnObjectDestroyed(GameObject& obj) override;

  void Register(Canvas* canvas);
  void Unregister(Canvas* canvas);

  // Places every canvas and widget, and keeps the driven widgets (slider fills, scrollbar
  // handles, scroll views) in step with their values.
  void Layout();
  // Every graphic and particle effect that is drawn, in drawing order.
  void ForEachDrawable(const std::function<void(const UIDrawable&)>& fn);

  struct Route {
    bool taken = false;            // the interface keeps the press from the world
    Selectable* target = nullptr;  // the interactable widget that holds it, if any
    ScrollRect* scroll = nullptr;  // the scroll view a drag of it would move
  };
  // Where a press at that screen point would go.
  Route RouteAt(Vector2 screenPoint);

  // A press and release at one point, through the same routing as the pointer: true when a
  // Button or Toggle fired. It goes no further than the interface.
  bool ClickAt(Vector2 screenPoint);
  // Presses a widget as a player would: only if it is shown, interactable and not covered
  // at the point pressed. True when it fired.
  bool Click(Selectable& widget);
  // A screen point where a press would reach the widget, if there is one.
  bool FindClickPoint(const Selectable& widget, Vector2& out);
  // True while a Button or Toggle fires for a press: what opens then opens at the player's
  // own request.
  bool pressing() const { return firing_ > 0; }
  // Every pass lays out the whole interface, its order made again after each change to the
  // tree, as before passes learnt to lay out only what changed: what those must match.
  void SetWholePasses(bool whole) { wholePasses_ = whole; }
  // Runs a key's action as the player's own: what it opens opens at their request, and a
  // panel that takes no tap yet does not hold a key back.
  template <class F>
  void ByKey(F&& action) {
    ++firing_;
    ++keys_;
    action();
    --keys_;
    --firing_;
  }

 private:
  struct Press {
    bool active = false;
    Vector2 start, last;
    Selectable* target = nullptr;
    ScrollRect* scroll = nullptr;
    bool dragging = false;
  };
  // What the interface needs from an object's components, as places in its component list.
  // It is worked out once for each distinct list of component types and shared by every
  // object with that list: a type test per component per frame costs more than the rest of
  // the walk together, and a copy per object costs hundreds of bytes for each floating label.
  struct Parts {
    std::vector<const std::type_info*> types;
    int rect = -1;   // the first RectTransform
    int image = -1;  // the first Image
    bool mask = false;
    struct Drawn {
      int index = -1;
      bool graphic = false;  // a Graphic; otherwise a ParticleSystem
    };
    std::vector<Drawn> drawn;  // in component order
    std::vector<int> animators, selectables, toggles, sliders, scrollbars, scrollRects;
  };
  template <class T>
  static T* Part(const GameObject& obj, int index) {
    return static_cast<T*>(obj.components()[static_cast<size_t>(index)].get());
  }
  struct WalkState;
  const Parts& PartsOf(const GameObject& obj);
  // The active root canvases in drawing order, into `out`.
  void SortedRoots(std::vector<Canvas*>& out) const;
  void LayoutTree(GameObject& obj, const Rect& parentRect);
  // The layout walk laid flat: rebuilt when the tree or the set of root canvases changes,
  // so that a frame with an unchanged interface walks an array instead of the tree and
  // looks no object up.
  struct LayoutEntry {
    GameObject* obj = nullptr;
    const Parts* parts = nullptr;
    Canvas* root = nullptr;         // set on a root canvas's entry, which places the canvas
    RectTransform* rect = nullptr;  // the parts' rect, at hand
    int parent = -1;                // entry whose rect this one lays out in
    int end = 0;                    // one past the last entry of this object's subtree
    bool drives = false;            // has sliders, scrollbars or scroll views to keep in step
    bool fresh = true;              // new in the order since the last pass over everything
  };
  void BuildLayoutOrder(const std::vector<Canvas*>& roots);
  // What changed since a settled pass, into dirty_ (entries whose subtrees need their steps
  // again; none: a pass would change nothing). False when a whole pass is needed: the tree,
  // the root canvases or the screen changed, the last pass did not settle, or more fields
  // were written than are kept. Otherwise everything outside dirty_ is as the last pass left
  // it: each shown object's transform, every rect's fields, the closed objects right below
  // shown ones, the driven widgets. Places the root canvases on the way, as a pass would.
  // The shown objects' transforms are read only when more watched transforms moved than
  // Transform keeps.
  bool FindChanges(const std::vector<Canvas*>& roots);
  // A change to the interface trees made in the order in place: each subtree made is spliced
  // in, each one gone cut out, every kept list and place moved along; what the full pass after
  // a rebuild would lay out (the new subtrees, the closed objects on the way down to a change,
  // an object whose components changed) goes into dirty_. False, with the order untouched,
  // when the changes are more than are worth splicing one by one.
  bool Remap(const std::vector<Canvas*>& roots);
  bool SpliceChanges(const std::vector<Canvas*>& roots);
  // What changed below the entry `at` of `obj`, whose tree changed since the order was
  // current, into pending_; false when that grows past kMaxSplices.
  bool DiffTree(int at, GameObject& obj);
  // Appends the entries of a subtree made afresh, its places counted from the start of `out`.
  void AppendFresh(std::vector<LayoutEntry>& out, GameObject& obj, int parent);
  // Splices in the subtrees of pending_[first, last), made side by side at one place.
  void SpliceIn(size_t first, size_t last);
  void CutOut(int from, int to);
  // The entry whose rect holds that field, or -1.
  int EntryOfField(const void* field);
  // The entry of the object with that transform, or -1.
  int EntryOfTransform(const Transform* t);
  // The pass's steps for entries [from, to), adding to watched_, frontier_ and drivers_;
  // clears `settled` for a write the steps after it would not lay out. False when a step
  // changed the tree.
  // Which closed objects a pass lays out: none (they catch up when shown), those new in the
  // order (placed at once after a change to the tree), or all (the screen changed).
  enum class Closed { None, New, All };
  bool LayEntries(size_t from, size_t to, Closed closed, bool& settled);
  void LayoutByTree(const std::vector<Canvas*>& roots);
  // Appends `obj`'s subtree; `oldAt` is its entry in the previous order, or -1, and
  // `current` the structure version at which that order was current. `root` is set for a
  // root canvas.
  void AppendLayout(GameObject& obj, int parent, int oldAt, uint64_t current, Canvas* root);
  void Walk(GameObject& obj, const Canvas& canvas, WalkState st, const std::function<void(const UIDrawable&)>& fn);
  // One object of a walk: draws what it shows and leaves in `st` what its children inherit.
  void Visit(GameObject& obj, const Parts& parts, const Canvas& canvas, WalkState& st,
             const std::function<void(const UIDrawable&)>& fn);
  std::vector<WalkState> walkStates_;  // per layout entry, during a walk
  bool walking_ = false;
  Selectable* NearestSelectable(GameObject* obj);
  // Inside a panel that takes no press yet.
  static bool Guarded(const GameObject* obj);
  ScrollRect* NearestScrollRect(GameObject* obj);
  // What a hit test reads of a drawn graphic that takes presses.
  struct HitTarget {
    const Graphic* graphic;
    Vector3 corners[4];
    bool clipped;
    Rect clip;
  };
  // The drawn graphics that take presses, in drawing order: one walk serves every point
  // tested while nothing changes in between (the probes of one FindClickPoint).
  void CollectTargets(std::vector<HitTarget>& out);
  // Where a press at `p` would go, among `targets`.
  Route RouteIn(const std::vector<HitTarget>& targets, Vector2 p);
  void Fire(Selectable& s);
  void Follow(Selectable& s, Vector2 p);

  World& world_;
  int firing_ = 0;
  int keys_ = 0;
  std::vector<Canvas*> canvases_;
  Press press_;
  // Every distinct list of component types seen, by a hash of the list: an object's parts
  // are found from its components alone, so no record is kept per object.
  std::unordered_map<uint64_t, std::vector<std::unique_ptr<Parts>>> shapes_;
  std::vector<LayoutEntry> layoutOrder_;
  std::vector<Rect> layoutRects_;  // per entry, filled during a pass
  std::vector<Canvas*> layoutRoots_;
  std::vector<int> layoutRootAt_;      // each root canvas's entry
  std::vector<LayoutEntry> oldOrder_;  // the previous order, during a rebuild
  std::vector<Canvas*> roots_;         // this pass's, kept to spare an allocation per pass
  // The root canvases' treeVersion() when the order was built: changes elsewhere in the world
  // (horses, effects on the tracks) leave the interface's own trees, and so the order, alone.
  std::vector<uint64_t> layoutRootTrees_;
  uint64_t layoutVersion_ = 0;
  bool layoutBuilt_ = false;
  int layoutScreenWidth_ = 0, layoutScreenHeight_ = 0;  // the screen of the last layout
  // What the last pass leaves for FindChanges, in entry order: each shown object's transform
  // with its version after its step, the closed objects right below shown ones (a change of
  // activation below them shows nothing), the shown entries with driven widgets; and the
  // count of field writes after the pass. Good only when every field the pass wrote was laid
  // out after the write in the same pass (or waits closed) and no tree changed: then the
  // next pass starts from a settled interface.
  struct Watched {
    const Transform* transform;
    uint64_t version;
    int entry;
  };
  std::vector<Watched> watched_, freshWatched_;
  std::vector<int> frontier_, drivers_, freshFrontier_, freshDrivers_;
  std::vector<int> dirty_;
  std::vector<uint64_t> dirtyBits_;
  void NoteInputsSeen();
  uint64_t quietInputs_ = 0;
  uint64_t quietMoves_ = 0;   // Transform::watchedMoves() after the pass
  uint64_t quietActive_ = 0;  // GameObject::activeChanges() after the pass
  uint64_t layoutWork_ = 0;   // passes that found something to lay out
  bool quietKnown_ = false;
  // Entries by an address of theirs (a rect's first field, an object's transform), for the
  // fields written and the transforms moved since the last pass: an open-addressed table,
  // built when first needed after the order changed.
  // A splice of the order: `count` entries made at `at`, or (negative) -count cut out there.
  struct Splice {
    int at, count;
    // Where the entry at `entry` before the splice is after it; -1 when it was cut out.
    int Moved(int entry) const {
      if (entry < at) return entry;
      if (count >= 0) return entry + count;
      return entry < at - count ? -1 : entry + count;
    }
  };
  // An entry's place is kept with the number of splices it has been moved through: it is
  // brought up to date when looked up, since between two passes only a few are looked up.
  struct AddressIndex {
    struct Slot {
      uintptr_t key = 0;  // 0: empty
      int entry = -1;     // -1: gone
      uint32_t splices = 0;
    };
    std::vector<Slot> slots;
    uintptr_t mask = 0;
    size_t used = 0;
    bool known = false;
    void Reserve(size_t n);
    void Add(uintptr_t key, int entry, uint32_t splices);
    int Find(uintptr_t key, const std::vector<Splice>& splices);
  };
  AddressIndex fieldsAt_, transformsAt_;
  // The splices since the address tables were built (both are made again when it grows long).
  std::vector<Splice> splices_;
  static constexpr size_t kKeptSplices = 64;
  // Phase one of a remap: each subtree made (obj set, inserted before the old entry `at`) or
  // run of old entries cut out ([at, to)), in order of place.
  struct Pending {
    int at, to;
    GameObject* obj;
    int parent;
  };
  std::vector<Pending> pending_;
  size_t pendingSplices_ = 0;  // subtrees made side by side count as one
  static constexpr size_t kMaxSplices = 32;
  std::vector<LayoutEntry> made_;  // a subtree's entries while it is spliced in
  // During a remap: the entries to lay out (see Remap), and whether each is a subtree made.
  struct Mark {
    int entry;
    bool made;
  };
  std::vector<Mark> marks_;
  bool wholePasses_ = false;
  // Filled during one walk: check marks of toggles that are off, graphics of widgets that
  // are not interactable.
  std::vector<const Graphic*> hidden_, dimmed_;
};

}  // namespace platform
