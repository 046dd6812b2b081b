#include "platform/UIService.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/Animator.h"
#include "platform/Effects.h"

namespace platform {

namespace {

// The look of a widget that cannot be pressed: greyed and half transparent.
constexpr Color kDisabledTint{0.784f, 0.784f, 0.784f, 0.502f};

float Cross(Vector2 a, Vector2 b, Vector2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Inside the quad (edges included), whichever way round its corners run.
bool QuadContains(const Vector3 c[4], Vector2 p) {
  Vector2 q[4] = {{c[0].x, c[0].y}, {c[1].x, c[1].y}, {c[2].x, c[2].y}, {c[3].x, c[3].y}};
  float area = Cross(q[0], q[1], q[2]) + Cross(q[0], q[2], q[3]);
  if (std::fabs(area) < 1e-6f) return false;
  bool pos = false, neg = false;
  for (int i = 0; i < 4; ++i) {
    float s = Cross(q[i], q[(i + 1) % 4], p);
    pos |= s > 0;
    neg |= s < 0;
  }
  return !(pos && neg);
}

// An object's placement in world space as one affine map, built top-down during a walk so
// that no corner climbs the parent chain.
struct Affine {
  Vector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, t{};
  Vector3 Linear(Vector3 v) const { return x * v.x + y * v.y + z * v.z; }
  Vector3 Apply(Vector3 p) const { return Linear(p) + t; }
  // This map after `local`, as Transform::TransformPoint composes parent and child.
  Affine Then(const Transform& local) const {
    Quaternion q = local.localRotation();
    Vector3 s = local.localScale();
    return {Linear(q * Vector3{s.x, 0, 0}), Linear(q * Vector3{0, s.y, 0}), Linear(q * Vector3{0, 0, s.z}),
            Apply(local.localPosition())};
  }
};

Affine WorldOf(const GameObject& obj) {
  std::vector<const GameObject*> chain;
  for (const GameObject* o = &obj; o; o = o->parent()) chain.push_back(o);
  Affine m;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) m = m.Then((*it)->transform);
  return m;
}

void CornersOf(const Affine& m, const Rect& r, Vector3 out[4]) {
  out[0] = m.Apply({r.x, r.y, 0});
  out[1] = m.Apply({r.x, r.yMax(), 0});
  out[3] = m.Apply({r.xMax(), r.y, 0});
  // The map is affine, so the fourth corner closes the parallelogram.
  out[2] = out[1] + out[3] - out[0];
}

Color Dim(Color c) {
  return {c.r * kDisabledTint.r, c.g * kDisabledTint.g, c.b * kDisabledTint.b, c.a * kDisabledTint.a};
}

}  // namespace

struct UIService::WalkState {
  Affine parentWorld;
  float alpha = 1;
  bool clipped = false;
  Rect clip;
  Rect parentRect;  // in the parent's local units
};

UIService::UIService(World& world) : world_(world) {}
UIService::~UIService() = default;

const UIService::Parts& UIService::PartsOf(const GameObject& obj) {
  const auto& comps = obj.components();
  uint64_t key = comps.size();
  for (auto& c : comps) key = (key ^ reinterpret_cast<uintptr_t>(&typeid(*c))) * 1099511628211u;
  auto fits = [&](const Parts& p) {
    if (p.types.size() != comps.size()) return false;
    for (size_t i = 0; i < comps.size(); ++i)
      if (&typeid(*comps[i]) != p.types[i]) return false;
    return true;
  };
  std::vector<std::unique_ptr<Parts>>& kin = shapes_[key];
  for (const auto& p : kin)
    if (fits(*p)) return *p;
  {
    auto p = std::make_unique<Parts>();
    for (auto& c : comps) p->types.push_back(&typeid(*c));
    for (size_t i = 0; i < comps.size(); ++i) {
      Component* comp = comps[i].get();
      const int at = static_cast<int>(i);
      if (dynamic_cast<RectTransform*>(comp)) {
        if (p->rect < 0) p->rect = at;
      } else if (auto* g = dynamic_cast<Graphic*>(comp)) {
        p->drawn.push_back({at, true});
        if (dynamic_cast<Image*>(g) && p->image < 0) p->image = at;
      } else if (dynamic_cast<ParticleSystem*>(comp)) {
        p->drawn.push_back({at, false});
      } else if (dynamic_cast<Animator*>(comp)) {
        p->animators.push_back(at);
      } else if (dynamic_cast<RectMask2D*>(comp)) {
        p->mask = true;
      } else if (dynamic_cast<ScrollRect*>(comp)) {
        p->scrollRects.push_back(at);
      } else if (auto* sel = dynamic_cast<Selectable*>(comp)) {
        p->selectables.push_back(at);
        if (dynamic_cast<Toggle*>(sel)) p->toggles.push_back(at);
        if (dynamic_cast<Slider*>(sel)) p->sliders.push_back(at);
        if (dynamic_cast<Scrollbar*>(sel)) p->scrollbars.push_back(at);
      }
    }
    kin.push_back(std::move(p));
  }
  return *kin.back();
}

// The nearest enabled Selectable on the object or above it, as a press handler is found.
Selectable* UIService::NearestSelectable(GameObject* obj) {
  for (; obj; obj = obj->parent())
    for (int i : PartsOf(*obj).selectables)
      if (auto* s = Part<Selectable>(*obj, i); s->enabled()) return s;
  return nullptr;
}

ScrollRect* UIService::NearestScrollRect(GameObject* obj) {
  for (; obj; obj = obj->parent())
    for (int i : PartsOf(*obj).scrollRects)
      if (auto* s = Part<ScrollRect>(*obj, i); s->isActiveAndEnabled()) return s;
  return nullptr;
}

// Visits the drawn graphics and effects at and below `obj`, in drawing order.
void UIService::Walk(GameObject& obj, const Canvas& canvas, WalkState st,
                     const std::function<void(const UIDrawable&)>& fn) {
  if (!obj.activeInHierarchy()) return;
  Visit(obj, PartsOf(obj), canvas, st, fn);
  for (size_t i = 0; i < obj.children().size(); ++i) Walk(*obj.children()[i], canvas, st, fn);
}

void UIService::Visit(GameObject& obj, const Parts& parts, const Canvas& canvas, WalkState& st,
                      const std::function<void(const UIDrawable&)>& fn) {
  // The object's own rect; one without a RectTransform covers the rect it passes on.
  Rect own;
  if (canvas.gameObject() == &obj) {
    own = canvas.canvasRect();
  } else if (parts.rect >= 0) {
    own = Part<RectTransform>(obj, parts.rect)->RectIn(st.parentRect);
  } else {
    Vector3 lp = obj.transform.localPosition();
    own = {st.parentRect.x - lp.x, st.parentRect.y - lp.y, st.parentRect.width, st.parentRect.height};
  }
  Affine world = canvas.gameObject() == &obj ? WorldOf(obj) : st.parentWorld.Then(obj.transform);
  Vector3 corners[4];
  CornersOf(world, own, corners);

  for (int i : parts.animators)
    if (auto* a = Part<Animator>(obj, i); a->isActiveAndEnabled()) st.alpha *= a->alpha();
  if (parts.mask) {
    Rect r = CornerBounds(corners);
    st.clip = st.clipped ? Rect::Intersect(st.clip, r) : r;
    st.clipped = true;
  }
  for (int i : parts.toggles)
    if (auto* t = Part<Toggle>(obj, i); t->isActiveAndEnabled() && t->graphic && !t->isOn())
      hidden_.push_back(t->graphic);
  const Graphic* image = parts.image >= 0 ? Part<Graphic>(obj, parts.image) : nullptr;
  for (int i : parts.selectables) {
    auto* s = Part<Selectable>(obj, i);
    if (!s->isActiveAndEnabled() || s->interactable) continue;
    if (const Graphic* g = s->targetGraphic ? s->targetGraphic : image) dimmed_.push_back(g);
  }

  for (const Parts::Drawn& item : parts.drawn) {
    Component* comp = Part<Component>(obj, item.index);
    if (!comp->isActiveAndEnabled()) continue;
    UIDrawable d;
    d.canvas = &canvas;
    d.transform = &obj.transform;
    d.clipped = st.clipped;
    d.clip = st.clip;
    if (item.graphic) {
      auto* g = static_cast<Graphic*>(comp);
      if (std::find(hidden_.begin(), hidden_.end(), g) != hidden_.end()) continue;
      d.graphic = g;
      std::copy(corners, corners + 4, d.corners);
      d.bounds = CornerBounds(d.corners);
      d.color = g->color;
      d.color.a *= st.alpha;
      if (std::find(dimmed_.begin(), dimmed_.end(), g) != dimmed_.end()) d.color = Dim(d.color);
    } else {
      auto* ps = static_cast<ParticleSystem*>(comp);
      if (ps->particles().empty()) continue;
      d.particles = ps;
      Vector3 at = world.t;
      for (auto& corner : d.corners) corner = at;
      d.bounds = {at.x, at.y, 0, 0};
      d.color = ps->color;
      d.color.a *= st.alpha;
    }
    fn(d);
  }
  st.parentRect = own;
  st.parentWorld = world;
}

// ---------------------------------------------------------------- canvases

void UIService::Register(Canvas* canvas) {
  if (std::find(canvases_.begin(), canvases_.end(), canvas) == canvases_.end()) canvases_.push_back(canvas);
}

void UIService::Unregister(Canvas* canvas) { std::erase(canvases_, canvas); }

void UIService::SortedRoots(std::vector<Canvas*>& roots) const {
  roots.clear();
  for (Canvas* c : canvases_)
    if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
  std::sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) {
    return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->serial_ < b->serial_;
  });
}

void UIService::OnObjectDestroyed(GameObject& obj) {
  std::erase_if(canvases_, [&](Canvas* c) { return c->gameObject() == &obj; });
  if (press_.target && press_.target->gameObject() == &obj) press_.target = nullptr;
  if (press_.scroll && press_.scroll->gameObject() == &obj) {
    press_.scroll = nullptr;
    press_.dragging = false;
  }
}

// ---------------------------------------------------------------- layout

void UIService::LayoutTree(GameObject& obj, const Rect& parentRect) {
  const Parts& parts = PartsOf(obj);
  Rect own;
  if (parts.rect >= 0) {
    own = Part<RectTransform>(obj, parts.rect)->Lay(parentRect);
  } else {
    Vector3 lp = obj.transform.localPosition();
    own = {parentRect.x - lp.x, parentRect.y - lp.y, parentRect.width, parentRect.height};
  }
  for (int i : parts.sliders) Part<Slider>(obj, i)->UpdateVisuals();
  for (int i : parts.scrollbars) Part<Scrollbar>(obj, i)->UpdateVisuals();
  for (int i : parts.scrollRects)
    if (auto* sr = Part<ScrollRect>(obj, i); sr->isActiveAndEnabled()) sr->Sync();
  for (size_t i = 0; i < obj.children().size(); ++i) LayoutTree(*obj.children()[i], own);
}

void UIService::BuildLayoutOrder(const std::vector<Canvas*>& roots) {
  // The last order was current at layoutVersion_: a subtree whose root's tree version is no
  // newer has not changed since, and its entries are taken over as they stand.
  oldOrder_.swap(layoutOrder_);
  layoutOrder_.clear();
  const uint64_t current = layoutBuilt_ ? layoutVersion_ : 0;
  if (!layoutBuilt_) oldOrder_.clear();
  for (Canvas* c : roots) {
    int oldAt = -1;
    for (size_t r = 0; oldAt < 0 && r < layoutRoots_.size() && r < layoutRootAt_.size(); ++r)
      if (layoutRoots_[r] == c) oldAt = layoutRootAt_[r];
    if (oldAt >= static_cast<int>(oldOrder_.size()) || (oldAt >= 0 && oldOrder_[static_cast<size_t>(oldAt)].root != c))
      oldAt = -1;
    AppendLayout(*c->gameObject(), -1, oldAt, current, c);
  }
  oldOrder_.clear();
  layoutRects_.assign(layoutOrder_.size(), Rect{});
  fieldsAt_.known = false;
  transformsAt_.known = false;
  splices_.clear();
  layoutRoots_ = roots;
  layoutRootTrees_.clear();
  layoutRootAt_.clear();
  for (size_t i = 0; i < layoutOrder_.size(); i = static_cast<size_t>(layoutOrder_[i].end)) {
    layoutRootTrees_.push_back(layoutOrder_[i].obj->treeVersion());
    layoutRootAt_.push_back(static_cast<int>(i));
  }
  layoutVersion_ = world_.structureVersion();
  layoutBuilt_ = true;
}

void UIService::AppendLayout(GameObject& obj, int parent, int oldAt, uint64_t current, Canvas* root) {
  const int at = static_cast<int>(layoutOrder_.size());
  if (oldAt >= 0 && obj.treeVersion() <= current) {
    const auto first = oldOrder_.begin() + oldAt, last = oldOrder_.begin() + first->end;
    const int shift = at - oldAt;
    for (auto it = first; it != last; ++it) {
      LayoutEntry e = *it;
      e.parent = it == first ? parent : e.parent + shift;
      e.end += shift;
      layoutOrder_.push_back(e);
    }
    return;
  }
  if (root) {
    layoutOrder_.push_back({&obj, &PartsOf(obj), root, nullptr, -1});
  } else {
    const Parts& parts = PartsOf(obj);
    const bool drives = !parts.sliders.empty() || !parts.scrollbars.empty() || !parts.scrollRects.empty();
    RectTransform* rect = parts.rect >= 0 ? Part<RectTransform>(obj, parts.rect) : nullptr;
    layoutOrder_.push_back({&obj, &parts, nullptr, rect, parent, 0, drives});
  }
  // Children are matched with the old entries of this object's children, which keep their
  // order; a child not found a few siblings ahead is laid out afresh (always correct, only
  // slower), which bounds the search when many are new.
  constexpr int kLookAhead = 8;
  int cursor = oldAt >= 0 ? oldAt + 1 : -1;
  const int oldEnd = oldAt >= 0 ? oldOrder_[static_cast<size_t>(oldAt)].end : -1;
  for (size_t i = 0; i < obj.children().size(); ++i) {
    GameObject& child = *obj.children()[i];
    int match = -1;
    for (int k = cursor, n = 0; k >= 0 && k < oldEnd && n < kLookAhead; k = oldOrder_[static_cast<size_t>(k)].end, ++n)
      if (oldOrder_[static_cast<size_t>(k)].obj == &child) {
        match = k;
        break;
      }
    if (match >= 0) cursor = oldOrder_[static_cast<size_t>(match)].end;
    AppendLayout(child, at, match, current, nullptr);
  }
  layoutOrder_[static_cast<size_t>(at)].end = static_cast<int>(layoutOrder_.size());
}

namespace {
uintptr_t Spread(uintptr_t key) { return static_cast<uintptr_t>((uint64_t{key} * 0x9E3779B97F4A7C15ull) >> 32); }
}  // namespace

void UIService::AddressIndex::Reserve(size_t n) {
  size_t size = 16;
  while (size < 2 * n) size *= 2;
  slots.assign(size, Slot{});
  mask = size - 1;
  used = 0;
}

void UIService::AddressIndex::Add(uintptr_t key, int entry, uint32_t splices) {
  for (uintptr_t i = Spread(key) & mask;; i = (i + 1) & mask)
    if (slots[i].key == 0 || slots[i].key == key) {
      used += slots[i].key == 0;
      slots[i] = {key, entry, splices};
      // Gone entries keep their slots: past three quarters full the table is made again.
      if (4 * used > 3 * slots.size()) known = false;
      return;
    }
}

int UIService::AddressIndex::Find(uintptr_t key, const std::vector<Splice>& splices) {
  for (uintptr_t i = Spread(key) & mask;; i = (i + 1) & mask) {
    Slot& s = slots[i];
    if (s.key == key) {
      for (size_t n = s.splices; n < splices.size() && s.entry >= 0; ++n) s.entry = splices[n].Moved(s.entry);
      s.splices = static_cast<uint32_t>(splices.size());
      return s.entry;
    }
    if (s.key == 0) return -1;
  }
}

int UIService::EntryOfField(const void* field) {
  if (!fieldsAt_.known) {
    fieldsAt_.Reserve(layoutOrder_.size());
    const auto now = static_cast<uint32_t>(splices_.size());
    for (size_t i = 0; i < layoutOrder_.size(); ++i)
      if (const RectTransform* r = layoutOrder_[i].rect)
        fieldsAt_.Add(reinterpret_cast<uintptr_t>(&r->anchorMin), static_cast<int>(i), now);
    fieldsAt_.known = true;
  }
  // The five fields lie one after another, anchorMin first. A slot may still name a rect an
  // object had before its components changed: only an entry whose rect starts there counts.
  const uintptr_t at = reinterpret_cast<uintptr_t>(field);
  for (uintptr_t k = 0; k < 5 && k * sizeof(LayoutVector) <= at; ++k) {
    const uintptr_t key = at - k * sizeof(LayoutVector);
    if (int e = fieldsAt_.Find(key, splices_); e >= 0) {
      const RectTransform* r = layoutOrder_[static_cast<size_t>(e)].rect;
      if (r && reinterpret_cast<uintptr_t>(&r->anchorMin) == key) return e;
    }
  }
  return -1;
}

int UIService::EntryOfTransform(const Transform* t) {
  if (!transformsAt_.known) {
    transformsAt_.Reserve(layoutOrder_.size());
    const auto now = static_cast<uint32_t>(splices_.size());
    for (size_t i = 0; i < layoutOrder_.size(); ++i)
      transformsAt_.Add(reinterpret_cast<uintptr_t>(&layoutOrder_[i].obj->transform), static_cast<int>(i), now);
    transformsAt_.known = true;
  }
  const int e = transformsAt_.Find(reinterpret_cast<uintptr_t>(t), splices_);
  return e >= 0 && &layoutOrder_[static_cast<size_t>(e)].obj->transform == t ? e : -1;
}

// ---------------------------------------------------------------- splicing the order

namespace {
// A burst (the labels of ten thousand horses crossing together) grows a remap's lists far past
// what any other frame needs; they are given back once used, as a rebuilt order gives back
// its own.
template <class T>
void GiveBackIfLarge(std::vector<T>& list) {
  constexpr size_t kKept = 256;
  if (list.capacity() > kKept)
    std::vector<T>().swap(list);
  else
    list.clear();
}
}  // namespace

bool UIService::Remap(const std::vector<Canvas*>& roots) {
  const bool spliced = SpliceChanges(roots);
  GiveBackIfLarge(pending_);
  GiveBackIfLarge(marks_);
  GiveBackIfLarge(made_);
  return spliced;
}

bool UIService::SpliceChanges(const std::vector<Canvas*>& roots) {
  pending_.clear();
  pendingSplices_ = 0;
  marks_.clear();
  for (size_t r = 0; r < roots.size(); ++r) {
    GameObject& root = *roots[r]->gameObject();
    if (root.treeVersion() > layoutVersion_ && !DiffTree(layoutRootAt_[r], root)) return false;
  }
  // From the last place to the first, so that each splice finds the places before it as the
  // old order had them.
  for (size_t n = pending_.size(); n > 0;) {
    const Pending& p = pending_[n - 1];
    if (!p.obj) {
      CutOut(p.at, p.to);
      --n;
      continue;
    }
    // Subtrees made side by side (a burst of labels) go in as one splice.
    size_t first = n - 1;
    while (first > 0 && pending_[first - 1].obj && pending_[first - 1].at == p.at) --first;
    SpliceIn(first, n);
    n = first;
  }
  if (splices_.size() > kKeptSplices) {
    splices_.clear();
    fieldsAt_.known = false;
    transformsAt_.known = false;
  }
  const auto now = static_cast<uint32_t>(splices_.size());
  for (const Mark& m : marks_) {
    const auto from = static_cast<size_t>(m.entry);
    const size_t to = m.made ? static_cast<size_t>(layoutOrder_[from].end) : from + 1;
    for (size_t i = from; i < to; ++i) {
      const LayoutEntry& e = layoutOrder_[i];
      if (fieldsAt_.known && e.rect)
        fieldsAt_.Add(reinterpret_cast<uintptr_t>(&e.rect->anchorMin), static_cast<int>(i), now);
      if (transformsAt_.known)
        transformsAt_.Add(reinterpret_cast<uintptr_t>(&e.obj->transform), static_cast<int>(i), now);
    }
    dirty_.push_back(m.entry);
  }
  layoutRootAt_.clear();
  layoutRootTrees_.clear();
  for (size_t i = 0; i < layoutOrder_.size(); i = static_cast<size_t>(layoutOrder_[i].end)) {
    layoutRootAt_.push_back(static_cast<int>(i));
    layoutRootTrees_.push_back(layoutOrder_[i].obj->treeVersion());
  }
  layoutVersion_ = world_.structureVersion();
  return true;
}

bool UIService::DiffTree(int at, GameObject& obj) {
  // The object itself is kept; its components may have changed, and with them its parts.
  LayoutEntry& e = layoutOrder_[static_cast<size_t>(at)];
  const Parts& parts = PartsOf(obj);
  if (!e.root) {
    RectTransform* rect = parts.rect >= 0 ? Part<RectTransform>(obj, parts.rect) : nullptr;
    const bool reshaped = &parts != e.parts || rect != e.rect;
    e.rect = rect;
    e.drives = !parts.sliders.empty() || !parts.scrollbars.empty() || !parts.scrollRects.empty();
    // A rebuild would lay it out as a new entry: closed, it is placed for what is new below.
    if (reshaped || !obj.activeInHierarchy()) marks_.push_back({at, false});
  } else if (&parts != e.parts) {
    marks_.push_back({at, false});
  }
  e.parts = &parts;
  e.fresh = true;
  // Children are matched with the old entries as a rebuild matches them (AppendLayout).
  constexpr int kLookAhead = 8;
  const int end = e.end;
  int cursor = at + 1;
  for (GameObject* child : obj.children()) {
    int match = -1;
    for (int k = cursor, n = 0; k < end && n < kLookAhead; k = layoutOrder_[static_cast<size_t>(k)].end, ++n)
      if (layoutOrder_[static_cast<size_t>(k)].obj == child) {
        match = k;
        break;
      }
    if (match < 0) {
      pendingSplices_ += pending_.empty() || !pending_.back().obj || pending_.back().at != cursor;
      pending_.push_back({cursor, -1, child, at});
    } else {
      if (match > cursor) {
        ++pendingSplices_;
        pending_.push_back({cursor, match, nullptr, at});
      }
      if (child->treeVersion() > layoutVersion_ && !DiffTree(match, *child)) return false;
      cursor = layoutOrder_[static_cast<size_t>(match)].end;
    }
    if (pendingSplices_ > kMaxSplices) return false;
  }
  if (cursor < end) {
    ++pendingSplices_;
    pending_.push_back({cursor, end, nullptr, at});
  }
  return pendingSplices_ <= kMaxSplices;
}

void UIService::AppendFresh(std::vector<LayoutEntry>& out, GameObject& obj, int parent) {
  const int at = static_cast<int>(out.size());
  const Parts& parts = PartsOf(obj);
  const bool drives = !parts.sliders.empty() || !parts.scrollbars.empty() || !parts.scrollRects.empty();
  RectTransform* rect = parts.rect >= 0 ? Part<RectTransform>(obj, parts.rect) : nullptr;
  out.push_back({&obj, &parts, nullptr, rect, parent, 0, drives});
  for (GameObject* child : obj.children()) AppendFresh(out, *child, at);
  out[static_cast<size_t>(at)].end = static_cast<int>(out.size());
}

namespace {
// Moves the entries named in `list` (in entry order) through a splice; those cut out go.
template <class T, class Entry>
void MoveThrough(std::vector<T>& list, int at, int count, Entry entry) {
  if (count < 0) {
    const int to = at - count;
    std::erase_if(list, [&](T& x) { return entry(x) >= at && entry(x) < to; });
  }
  for (T& x : list)
    if (entry(x) >= at) entry(x) += count;
}
int& Self(int& i) { return i; }
}  // namespace

void UIService::SpliceIn(size_t first, size_t last) {
  const int at = pending_[first].at, parent = pending_[first].parent;
  made_.clear();
  for (size_t p = first; p < last; ++p) AppendFresh(made_, *pending_[p].obj, -1);
  const int count = static_cast<int>(made_.size());
  // An entry whose subtree ends at `at` takes the new one in only if it is on the way up from
  // the parent; an earlier sibling's ends there too and stays.
  for (LayoutEntry& e : layoutOrder_) {
    if (e.parent >= at) e.parent += count;
    if (e.end > at) e.end += count;
  }
  for (int a = parent; a >= 0; a = layoutOrder_[static_cast<size_t>(a)].parent)
    if (layoutOrder_[static_cast<size_t>(a)].end == at) layoutOrder_[static_cast<size_t>(a)].end += count;
  for (LayoutEntry& e : made_) {
    e.parent = e.parent < 0 ? parent : e.parent + at;
    e.end += at;
  }
  layoutOrder_.insert(layoutOrder_.begin() + at, made_.begin(), made_.end());
  layoutRects_.insert(layoutRects_.begin() + at, made_.size(), Rect{});
  MoveThrough(watched_, at, count, [](Watched& w) -> int& { return w.entry; });
  MoveThrough(frontier_, at, count, Self);
  MoveThrough(drivers_, at, count, Self);
  for (Mark& m : marks_)
    if (m.entry >= at) m.entry += count;
  for (int i = 0; i < count; i = made_[static_cast<size_t>(i)].end - at) marks_.push_back({at + i, true});
  splices_.push_back({at, count});
}

void UIService::CutOut(int from, int to) {
  const int count = to - from;
  for (LayoutEntry& e : layoutOrder_) {
    if (e.parent >= to) e.parent -= count;
    if (e.end >= to) e.end -= count;
  }
  layoutOrder_.erase(layoutOrder_.begin() + from, layoutOrder_.begin() + to);
  layoutRects_.erase(layoutRects_.begin() + from, layoutRects_.begin() + to);
  MoveThrough(watched_, from, -count, [](Watched& w) -> int& { return w.entry; });
  MoveThrough(frontier_, from, -count, Self);
  MoveThrough(drivers_, from, -count, Self);
  for (Mark& m : marks_)
    if (m.entry >= to) m.entry -= count;
  splices_.push_back({from, -count});
}

bool UIService::FindChanges(const std::vector<Canvas*>& roots) {
  dirty_.clear();
  const uint64_t inputs = LayoutVector::layoutInputs();
  if (wholePasses_ || !quietKnown_ || !layoutBuilt_ || roots != layoutRoots_ ||
      world_.screenWidth() != layoutScreenWidth_ || world_.screenHeight() != layoutScreenHeight_ ||
      inputs - quietInputs_ > LayoutVector::kKept)
    return false;
  for (size_t r = 0; r < roots.size(); ++r) {
    roots[r]->SyncRoot();
    const Rect cr = roots[r]->canvasRect();
    if (std::memcmp(&cr, &layoutRects_[static_cast<size_t>(layoutRootAt_[r])], sizeof(Rect)) != 0) return false;
  }
  // Changes elsewhere in the world leave the interface's trees, and so the order, alone.
  if (layoutVersion_ != world_.structureVersion() && !Remap(roots)) return false;
  // A field of a rect outside this interface (another world's, one under no canvas) is
  // found nowhere; a rect destroyed since would have changed the tree.
  for (uint64_t n = quietInputs_; n != inputs; ++n)
    if (int at = EntryOfField(LayoutVector::Written(n)); at >= 0) dirty_.push_back(at);
  // Every shown object's transform is watched: the ones that moved since are those kept by
  // Transform (a transform found nowhere here is another world's or outside the interface),
  // and with more moves than it keeps each is read.
  const uint64_t moves = Transform::watchedMoves();
  if (moves - quietMoves_ > Transform::kKeptMoves) {
    for (const Watched& w : watched_)
      if (w.transform->version() != w.version) dirty_.push_back(w.entry);
  } else {
    for (uint64_t n = quietMoves_; n != moves; ++n)
      if (int at = EntryOfTransform(Transform::Moved(n)); at >= 0) dirty_.push_back(at);
  }
  // Nothing opened while no object anywhere was shown or hidden.
  if (GameObject::activeChanges() != quietActive_)
    for (int i : frontier_)
      if (layoutOrder_[static_cast<size_t>(i)].obj->activeInHierarchy()) dirty_.push_back(i);
  for (int i : drivers_) {
    const LayoutEntry& e = layoutOrder_[static_cast<size_t>(i)];
    bool current = true;
    for (int k : e.parts->sliders) current = current && Part<Slider>(*e.obj, k)->VisualsCurrent();
    for (int k : e.parts->scrollbars) current = current && Part<Scrollbar>(*e.obj, k)->VisualsCurrent();
    for (int k : e.parts->scrollRects)
      if (auto* sr = Part<ScrollRect>(*e.obj, k); sr->isActiveAndEnabled()) current = current && sr->AtRest();
    if (!current) dirty_.push_back(i);
  }
  // Many at once (a burst of floating labels, each moved every frame) are put in order by a
  // bit per entry rather than sorted.
  if (dirty_.size() <= 16) {
    std::sort(dirty_.begin(), dirty_.end());
    dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
    return true;
  }
  dirtyBits_.assign((layoutOrder_.size() + 63) / 64, 0);
  for (int i : dirty_) dirtyBits_[static_cast<size_t>(i) / 64] |= uint64_t{1} << (i % 64);
  dirty_.clear();
  for (size_t w = 0; w < dirtyBits_.size(); ++w)
    for (uint64_t bits = dirtyBits_[w]; bits; bits &= bits - 1)
      dirty_.push_back(static_cast<int>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
  return true;
}

bool UIService::LayEntries(size_t from, size_t to, Closed closed, bool& settled) {
  for (size_t i = from; i < to; ++i) {
    LayoutEntry& e = layoutOrder_[i];
    Rect& own = layoutRects_[i];
    const bool fresh = e.fresh;
    if (closed != Closed::None) e.fresh = false;
    if (e.root) {
      e.root->SyncRoot();
      own = e.root->canvasRect();
      continue;
    }
    const bool shown = e.obj->activeInHierarchy();
    if (!shown && layoutOrder_[static_cast<size_t>(e.parent)].obj->activeInHierarchy())
      frontier_.push_back(static_cast<int>(i));
    // A closed object laid out before is as that pass left it, or the per-rect check finds
    // what changed when it is shown; and below it, nothing is new: a new object anywhere
    // below would have had this one walked again (not taken over) when the order was made.
    if (!shown && (closed == Closed::None || (closed == Closed::New && !fresh))) {
      i = static_cast<size_t>(e.end) - 1;
      continue;
    }
    const Rect& parentRect = layoutRects_[static_cast<size_t>(e.parent)];
    if (e.rect) {
      own = e.rect->Lay(parentRect);
    } else {
      Vector3 lp = e.obj->transform.localPosition();
      own = {parentRect.x - lp.x, parentRect.y - lp.y, parentRect.width, parentRect.height};
    }
    if (shown) {
      e.obj->transform.SetWatched(true);
      watched_.push_back({&e.obj->transform, e.obj->transform.version(), static_cast<int>(i)});
      if (e.drives) drivers_.push_back(static_cast<int>(i));
    }
    if (!e.drives) continue;
    const Parts& parts = *e.parts;
    // What a driven widget writes into rects below it is laid out further on in this pass;
    // any other write leaves the next pass to look at every rect again.
    auto below = [&e](const RectTransform* r) {
      if (!r) return true;
      for (const GameObject* o = r->gameObject()->parent(); o; o = o->parent())
        if (o == e.obj) return true;
      return false;
    };
    for (int k : parts.sliders) {
      Slider* s = Part<Slider>(*e.obj, k);
      const uint64_t before = LayoutVector::layoutInputs();
      s->UpdateVisuals();
      if (LayoutVector::layoutInputs() != before && !(below(s->fillRect) && below(s->handleRect))) settled = false;
    }
    for (int k : parts.scrollbars) {
      Scrollbar* b = Part<Scrollbar>(*e.obj, k);
      const uint64_t before = LayoutVector::layoutInputs();
      b->UpdateVisuals();
      if (LayoutVector::layoutInputs() != before && !below(b->handleRect)) settled = false;
    }
    for (int k : parts.scrollRects)
      if (auto* sr = Part<ScrollRect>(*e.obj, k); sr->isActiveAndEnabled()) {
        // It may move objects laid out before it (its content, on its way up).
        const uint64_t before = LayoutVector::layoutInputs(), moves = Transform::watchedMoves();
        sr->Sync();
        if (LayoutVector::layoutInputs() != before || Transform::watchedMoves() != moves) settled = false;
      }
    if (i + 1 < to && layoutVersion_ != world_.structureVersion()) return false;
  }
  return true;
}

namespace {
// Replaces the part of `list` (in entry order) that lies in [from, to) with `fresh`.
template <class T, class Entry>
void ReplaceRange(std::vector<T>& list, std::vector<T>& fresh, int from, int to, Entry entry) {
  auto lo = std::partition_point(list.begin(), list.end(), [&](const T& x) { return entry(x) < from; });
  auto hi = std::partition_point(lo, list.end(), [&](const T& x) { return entry(x) < to; });
  // Mostly the same objects are shown as before: the part is written over in place.
  if (hi - lo == static_cast<std::ptrdiff_t>(fresh.size())) {
    std::copy(fresh.begin(), fresh.end(), lo);
    return;
  }
  const auto at = list.erase(lo, hi);
  list.insert(at, fresh.begin(), fresh.end());
}
}  // namespace

// What the layout reads has been looked at up to now: the next pass starts from here.
void UIService::NoteInputsSeen() {
  quietInputs_ = LayoutVector::layoutInputs();
  quietMoves_ = Transform::watchedMoves();
  quietActive_ = GameObject::activeChanges();
}

void UIService::Layout() {
  std::vector<Canvas*>& roots = roots_;
  SortedRoots(roots);
  bool settled = true;
  if (FindChanges(roots)) {
    // Everything else is as a settled pass left it, and its steps would change nothing:
    // only the subtrees of what changed are laid out, in the order a whole pass would.
    if (dirty_.empty()) {
      // What changed since was all looked at and moves nothing: the next pass starts here.
      NoteInputsSeen();
      return;
    }
    ++layoutWork_;
    quietKnown_ = false;
    size_t covered = 0;
    for (size_t k = 0; k < dirty_.size(); ++k) {
      const size_t from = static_cast<size_t>(dirty_[k]);
      if (from < covered) continue;
      // Subtrees that follow one another are laid out in one go.
      size_t to = static_cast<size_t>(layoutOrder_[from].end);
      for (; k + 1 < dirty_.size() && static_cast<size_t>(dirty_[k + 1]) <= to; ++k)
        if (static_cast<size_t>(dirty_[k + 1]) == to) to = static_cast<size_t>(layoutOrder_[to].end);
      covered = to;
      freshWatched_.clear();
      freshFrontier_.clear();
      freshDrivers_.clear();
      watched_.swap(freshWatched_);
      frontier_.swap(freshFrontier_);
      drivers_.swap(freshDrivers_);
      // Closed objects new in the order are placed at once, as after a rebuild.
      const bool whole = LayEntries(from, to, Closed::New, settled);
      watched_.swap(freshWatched_);
      frontier_.swap(freshFrontier_);
      drivers_.swap(freshDrivers_);
      if (!whole) return LayoutByTree(roots);
      const int f = static_cast<int>(from), t = static_cast<int>(to);
      ReplaceRange(watched_, freshWatched_, f, t, [](const Watched& w) { return w.entry; });
      ReplaceRange(frontier_, freshFrontier_, f, t, [](int i) { return i; });
      ReplaceRange(drivers_, freshDrivers_, f, t, [](int i) { return i; });
    }
    quietKnown_ = settled && layoutVersion_ == world_.structureVersion();
    NoteInputsSeen();
    return;
  }
  ++layoutWork_;
  quietKnown_ = false;
  watched_.clear();
  frontier_.clear();
  drivers_.clear();
  // Hidden objects are most of the interface (closed panels): new ones are laid out when the
  // tree changes, so that they are placed at once, all of them when the screen changes, and
  // otherwise each when shown.
  Closed closed = Closed::None;
  if (!layoutBuilt_ || layoutVersion_ != world_.structureVersion() || roots != layoutRoots_) {
    bool same = layoutBuilt_ && roots == layoutRoots_;
    for (size_t r = 0; same && r < roots.size(); ++r)
      same = roots[r]->gameObject()->treeVersion() == layoutRootTrees_[r];
    // The order a rebuild would give is the one at hand when no interface tree changed.
    if (same)
      layoutVersion_ = world_.structureVersion();
    else
      BuildLayoutOrder(roots);
    closed = Closed::New;
  }
  if (world_.screenWidth() != layoutScreenWidth_ || world_.screenHeight() != layoutScreenHeight_) {
    layoutScreenWidth_ = world_.screenWidth();
    layoutScreenHeight_ = world_.screenHeight();
    closed = Closed::All;
  }
  // The same steps, in the same order, as a recursive walk from each root canvas. Placing a
  // rect or a canvas moves transforms only; what a driven widget runs is checked after it.
  // A step writes its own rect's anchoredPosition (a move by game code taken back), which
  // nothing laid before it reads.
  if (!LayEntries(0, layoutOrder_.size(), closed, settled)) return LayoutByTree(roots);
  quietKnown_ = settled && layoutVersion_ == world_.structureVersion();
  NoteInputsSeen();
}

void UIService::LayoutByTree(const std::vector<Canvas*>& roots) {
  // Nothing in a layout step edits the tree; should one ever, finish by the tree itself.
  layoutBuilt_ = false;
  quietKnown_ = false;
  for (size_t r = 0; r < roots.size(); ++r) {
    Canvas* c = roots[r];
    c->SyncRoot();
    Rect cr = c->canvasRect();
    GameObject& root = *c->gameObject();
    for (size_t k = 0; k < root.children().size(); ++k) LayoutTree(*root.children()[k], cr);
  }
}

void UIService::ForEachDrawable(const std::function<void(const UIDrawable&)>& fn) {
  Layout();
  hidden_.clear();
  dimmed_.clear();
  // A walk started from inside another's callback walks the tree: the per-entry states are
  // the outer walk's.
  if (!layoutBuilt_ || layoutVersion_ != world_.structureVersion() || walking_) {
    std::vector<Canvas*> roots;
    SortedRoots(roots);
    for (Canvas* c : roots) Walk(*c->gameObject(), *c, WalkState{}, fn);
    return;
  }
  // The layout order is the tree as it stands, from the same root canvases in the same
  // order: the walk goes down it instead of the tree, each object's parts at hand. Drawing
  // changes nothing in the tree.
  walkStates_.resize(layoutOrder_.size());
  walking_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{walking_};
  const Canvas* canvas = nullptr;
  for (size_t i = 0; i < layoutOrder_.size(); ++i) {
    const LayoutEntry& e = layoutOrder_[i];
    if (!e.obj->activeInHierarchy()) {
      i = static_cast<size_t>(e.end) - 1;
      continue;
    }
    if (e.root) canvas = e.root;
    WalkState& st = walkStates_[i];
    st = e.root ? WalkState{} : walkStates_[static_cast<size_t>(e.parent)];
    Visit(*e.obj, *e.parts, *canvas, st, fn);
  }
}

// ---------------------------------------------------------------- routing

void UIService::CollectTargets(std::vector<HitTarget>& out) {
  out.clear();
  ForEachDrawable([&](const UIDrawable& d) {
    if (!d.graphic || !d.graphic->raycastTarget) return;
    HitTarget t{d.graphic, {}, d.clipped, d.clip};
    std::copy(d.corners, d.corners + 4, t.corners);
    out.push_back(t);
  });
}

UIService::Route UIService::RouteIn(const std::vector<HitTarget>& targets, Vector2 p) {
  Route r;
  // Topmost first: the last drawn under the point.
  auto under = [p](const HitTarget& t) { return (!t.clipped || t.clip.Contains(p)) && QuadContains(t.corners, p); };
  auto top = std::find_if(targets.rbegin(), targets.rend(), under);
  if (top == targets.rend()) return r;
  ScrollRect* scroll = NearestScrollRect(top->graphic->gameObject());
  for (auto it = top; it != targets.rend(); ++it) {
    if (!under(*it)) continue;
    const Graphic* g = it->graphic;
    Selectable* s = NearestSelectable(g->gameObject());
    if (s && !s->IsInteractable()) continue;  // falls through to what lies below
    r.taken = true;
    if (keys_ == 0 && Guarded(g->gameObject())) return r;
    r.target = s;
    r.scroll = scroll;
    return r;
  }
  return r;
}

UIService::Route UIService::RouteAt(Vector2 p) {
  std::vector<HitTarget> targets;
  CollectTargets(targets);
  return RouteIn(targets, p);
}

void UIService::Fire(Selectable& s) {
  ++firing_;
  if (auto* b = dynamic_cast<Button*>(&s))
    b->Press();
  else if (auto* t = dynamic_cast<Toggle*>(&s))
    t->Press();
  --firing_;
}

bool UIService::Guarded(const GameObject* obj) {
  for (; obj; obj = obj->parent())
    if (const TapGuard* g = obj->GetComponent<TapGuard>(); g && g->Guarding()) return true;
  return false;
}

void UIService::Follow(Selectable& s, Vector2 p) {
  auto* rt = s.GetComponent<RectTransform>();
  Vector2 local;
  if (!rt || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, p, nullptr, local)) return;
  Rect r = rt->rect();
  if (r.width <= 0) return;
  float t = (local.x - r.x) / r.width;
  if (auto* slider = dynamic_cast<Slider*>(&s)) {
    slider->SetNormalizedValue(t);
  } else if (auto* bar = dynamic_cast<Scrollbar*>(&s)) {
    float size = mathf::Clamp01(bar->size);
    bar->value = size < 1 ? mathf::Clamp01((t - size * 0.5f) / (1 - size)) : 0;
  }
}

bool UIService::HandlePointer(const PointerEvent& e) {
  switch (e.kind) {
    case PointerEvent::Kind::Down: {
      press_ = {};
      Route r = RouteAt(e.position);
      if (!r.taken) return false;
      press_ = {true, e.position, e.position, r.target, r.scroll, false};
      if (r.target) Follow(*r.target, e.position);
      return true;
    }
    case PointerEvent::Kind::Move: {
      if (!press_.active) return false;
      Vector2 p = e.position;
      bool follows = press_.target && (dynamic_cast<Slider*>(press_.target) || dynamic_cast<Scrollbar*>(press_.target));
      if (follows) {
        if (press_.target->IsInteractable()) Follow(*press_.target, p);
      } else if (press_.scroll) {
        Vector2 d = p - press_.start;
        if (!press_.dragging && std::sqrt(d.x * d.x + d.y * d.y) >= kDragThreshold) press_.dragging = true;
        if (press_.dragging) press_.scroll->DragBy(p.x - press_.last.x);
      }
      press_.last = p;
      return true;
    }
    case PointerEvent::Kind::Up: {
      if (!press_.active) return false;
      Press done = press_;
      press_ = {};
      if (!done.dragging && done.target && done.target->IsInteractable() && RouteAt(e.position).target == done.target)
        Fire(*done.target);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- the automatic player's hand

bool UIService::ClickAt(Vector2 p) {
  Route r = RouteAt(p);
  if (!r.target || !(dynamic_cast<Button*>(r.target) || dynamic_cast<Toggle*>(r.target))) return false;
  Fire(*r.target);
  return true;
}

bool UIService::FindClickPoint(const Selectable& widget, Vector2& out) {
  if (!widget.IsInteractable()) return false;
  auto* rt = widget.GetComponent<RectTransform>();
  if (!rt) return false;
  Layout();
  Rect r = rt->rect();
  // Testing a point changes nothing: one walk serves them all, unless a layout pass before a
  // test (as each press has) still finds something to do.
  std::vector<HitTarget> targets;
  uint64_t collected = 0;
  bool have = false;
  // The centre first; then points inside the corners, in case a badge covers the middle.
  const Vector2 spots[] = {{0.5f, 0.5f}, {0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
  for (Vector2 s : spots) {
    Vector3 w = rt->transform().TransformPoint({r.x + r.width * s.x, r.y + r.height * s.y, 0});
    Vector2 p{w.x, w.y};
    Layout();
    if (!have || collected != layoutWork_) {
      CollectTargets(targets);
      collected = layoutWork_;
      have = true;
    }
    if (RouteIn(targets, p).target == &widget) {
      out = p;
      return true;
    }
  }
  return false;
}

bool UIService::Click(Selectable& widget) {
  Vector2 p;
  if (!FindClickPoint(widget, p)) return false;
  if (!(dynamic_cast<Button*>(&widget) || dynamic_cast<Toggle*>(&widget))) return false;
  Fire(widget);
  return true;
}

}  // namespace platform
