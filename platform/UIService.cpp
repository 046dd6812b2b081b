#include "platform/UIService.h"

#include <algorithm>
#include <cmath>

#include "platform/Animator.h"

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

Rect Bounds(const Vector3 c[4]) {
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, c[i].x);
    x1 = std::max(x1, c[i].x);
    y0 = std::min(y0, c[i].y);
    y1 = std::max(y1, c[i].y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

void Corners(const RectTransform& rt, Vector3 out[4]) {
  Rect r = rt.rect();
  const Transform& t = rt.transform();
  out[0] = t.TransformPoint({r.x, r.y, 0});
  out[1] = t.TransformPoint({r.x, r.yMax(), 0});
  out[2] = t.TransformPoint({r.xMax(), r.yMax(), 0});
  out[3] = t.TransformPoint({r.xMax(), r.y, 0});
}

// The nearest enabled Selectable on the object or above it, as a press handler is found.
Selectable* NearestSelectable(GameObject* obj) {
  for (; obj; obj = obj->parent())
    for (auto& c : obj->components())
      if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->enabled()) return s;
  return nullptr;
}

ScrollRect* NearestScrollRect(GameObject* obj) {
  for (; obj; obj = obj->parent())
    if (auto* s = obj->GetComponent<ScrollRect>(); s && s->isActiveAndEnabled()) return s;
  return nullptr;
}

struct WalkState {
  float alpha = 1;
  bool clipped = false;
  Rect clip;
};

// Visits the drawn graphics below `obj` in drawing order.
void Walk(GameObject& obj, const Canvas& canvas, WalkState st, std::vector<const Graphic*>& hidden,
          std::vector<const Graphic*>& dimmed, const std::function<void(const UIDrawable&)>& fn) {
  if (!obj.activeInHierarchy()) return;
  for (auto& c : obj.components()) {
    Component* comp = c.get();
    if (!comp->isActiveAndEnabled()) continue;
    if (auto* a = dynamic_cast<Animator*>(comp)) {
      st.alpha *= a->alpha();
    } else if (dynamic_cast<RectMask2D*>(comp)) {
      if (auto* rt = obj.GetComponent<RectTransform>()) {
        Vector3 cs[4];
        Corners(*rt, cs);
        Rect r = Bounds(cs);
        st.clip = st.clipped ? Rect::Intersect(st.clip, r) : r;
        st.clipped = true;
      }
    } else if (auto* t = dynamic_cast<Toggle*>(comp)) {
      if (t->graphic && !t->isOn()) hidden.push_back(t->graphic);
    }
    if (auto* s = dynamic_cast<Selectable*>(comp); s && !s->interactable) {
      const Graphic* g = s->targetGraphic ? s->targetGraphic : obj.GetComponent<Image>();
      if (g) dimmed.push_back(g);
    }
  }
  auto* rt = obj.GetComponent<RectTransform>();
  if (rt) {
    for (auto& c : obj.components()) {
      auto* g = dynamic_cast<Graphic*>(c.get());
      if (!g || !g->isActiveAndEnabled()) continue;
      if (std::find(hidden.begin(), hidden.end(), g) != hidden.end()) continue;
      UIDrawable d;
      d.graphic = g;
      d.canvas = &canvas;
      Corners(*rt, d.corners);
      d.bounds = Bounds(d.corners);
      d.color = g->color;
      d.color.a *= st.alpha;
      if (std::find(dimmed.begin(), dimmed.end(), g) != dimmed.end()) {
        d.color = {d.color.r * kDisabledTint.r, d.color.g * kDisabledTint.g, d.color.b * kDisabledTint.b,
                   d.color.a * kDisabledTint.a};
      }
      d.clipped = st.clipped;
      d.clip = st.clip;
      fn(d);
    }
  }
  for (size_t i = 0; i < obj.children().size(); ++i) Walk(*obj.children()[i], canvas, st, hidden, dimmed, fn);
}

}  // namespace

// ---------------------------------------------------------------- canvases

void UIService::Register(Canvas* canvas) {
  if (std::find(canvases_.begin(), canvases_.end(), canvas) == canvases_.end()) canvases_.push_back(canvas);
}

void UIService::Unregister(Canvas* canvas) { std::erase(canvases_, canvas); }

std::vector<Canvas*> UIService::SortedRoots() const {
  std::vector<Canvas*> roots;
  for (Canvas* c : canvases_)
    if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
  std::sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) {
    return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->serial_ < b->serial_;
  });
  return roots;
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

void UIService::LayoutTree(GameObject& obj) {
  if (auto* rt = obj.GetComponent<RectTransform>()) rt->SyncLocal();
  for (auto& c : obj.components()) {
    Component* comp = c.get();
    if (auto* s = dynamic_cast<Slider*>(comp)) {
      s->UpdateVisuals();
    } else if (auto* b = dynamic_cast<Scrollbar*>(comp)) {
      b->UpdateVisuals();
    } else if (auto* sr = dynamic_cast<ScrollRect*>(comp); sr && sr->isActiveAndEnabled()) {
      sr->Sync();
    }
  }
  for (size_t i = 0; i < obj.children().size(); ++i) LayoutTree(*obj.children()[i]);
}

void UIService::Layout() {
  for (Canvas* c : SortedRoots()) {
    c->SyncRoot();
    GameObject& root = *c->gameObject();
    for (size_t i = 0; i < root.children().size(); ++i) LayoutTree(*root.children()[i]);
  }
}

void UIService::ForEachDrawable(const std::function<void(const UIDrawable&)>& fn) {
  Layout();
  std::vector<const Graphic*> hidden, dimmed;
  for (Canvas* c : SortedRoots()) Walk(*c->gameObject(), *c, WalkState{}, hidden, dimmed, fn);
}

// ---------------------------------------------------------------- routing

std::vector<const Graphic*> UIService::HitsAt(Vector2 p) {
  std::vector<const Graphic*> hits;
  ForEachDrawable([&](const UIDrawable& d) {
    if (!d.graphic->raycastTarget) return;
    if (d.clipped && !d.clip.Contains(p)) return;
    if (QuadContains(d.corners, p)) hits.push_back(d.graphic);
  });
  std::reverse(hits.begin(), hits.end());
  return hits;
}

UIService::Route UIService::RouteAt(Vector2 p) {
  Route r;
  std::vector<const Graphic*> hits = HitsAt(p);
  if (hits.empty()) return r;
  ScrollRect* scroll = NearestScrollRect(hits.front()->gameObject());
  for (const Graphic* g : hits) {
    Selectable* s = NearestSelectable(g->gameObject());
    if (s && !s->IsInteractable()) continue;  // falls through to what lies below
    r.taken = true;
    r.target = s;
    r.scroll = scroll;
    return r;
  }
  return r;
}

void UIService::Fire(Selectable& s) {
  if (auto* b = dynamic_cast<Button*>(&s)) b->Press();
  else if (auto* t = dynamic_cast<Toggle*>(&s)) t->Press();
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
      if (!done.dragging && done.target && done.target->IsInteractable() &&
          RouteAt(e.position).target == done.target)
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
  // The centre first; then points inside the corners, in case a badge covers the middle.
  const Vector2 spots[] = {{0.5f, 0.5f}, {0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
  for (Vector2 s : spots) {
    Vector3 w = rt->transform().TransformPoint({r.x + r.width * s.x, r.y + r.height * s.y, 0});
    Vector2 p{w.x, w.y};
    if (RouteAt(p).target == &widget) {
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
