// Sections: registration; the fixed step (placing colliders, falling bodies, trigger contacts,
// notices); ray picking and taps. The geometry lives in PhysicsGeometry.
#include "platform/Physics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/Camera.h"
#include "platform/Herd.h"
#include "platform/PhysicsGeometry.h"

namespace platform {

using geometry::Shape;

namespace {

constexpr float kContactSkin = 1e-3f;  // a resting body still touches what it rests on
constexpr int kMaxSubsteps = 16;

uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(a) << 32) | b;
}

// Sends a notice to the live components of an object; the list may grow meanwhile.
template <class F>
void SendToObject(GameObject* obj, F&& notice) {
  if (!obj) return;
  const auto& comps = obj->components();
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (c->isActiveAndEnabled()) notice(*c);
  }
}

}  // namespace

// ---------------------------------------------------------------- registration

struct PhysicsService::Impl {
  // A collider's shape and what it was placed from: the world version of its transform and
  // the collider's own settings. Most colliders (grounds, finish lines) never move.
  struct Placed {
    Shape shape;
    bool valid = false;
    uint64_t version = 0;
    Vector3 center{}, size{};
  };
  struct Slot {
    Collider* collider = nullptr;
    GameObject* object = nullptr;  // the collider's, kept here to spare a visit to the collider
    Rigidbody* body = nullptr;     // always a live body: kept up to date as bodies come and go
    uint32_t serial = 0;
    uint32_t generation = 0;   // bumped when the slot is freed, so old references fail
    uint32_t triggerStep = 0;  // the step in which it was put in the trigger grid
    uint32_t staticStep = 0;   // the step in which it was put in the static grid
    bool herded = false;       // a runner's, looked up from its row (TakeRunner)
    // Its shape, made when it is first placed: a runner's never is (its shape is worked out
    // when it is near a trigger), and thousands of runners need no room for one. Kept with
    // the slot when the collider goes, for the next one.
    std::unique_ptr<Placed> placed;
  };
  struct Ref {
    int slot;
    uint32_t generation;
  };
  struct FallingRef {
    int slot;
    uint32_t generation;
    Rigidbody* body;
  };
  struct Contact {
    uint64_t key;
    int a, b;  // slots; `a` hears first: the trigger, or the falling body
    bool collision;
    Vector3 relativeVelocity;  // b's velocity minus a's
  };
  struct Notice {
    Contact contact;
    uint32_t genA, genB;
  };

  std::vector<Slot> slots;
  std::vector<int> freeSlots;
  std::vector<Rigidbody*> bodies;
  std::vector<Rigidbody*> bareBodies;  // bodies without a collider: they just fall
  bool bareDirty = false;
  uint32_t nextSerial = 1;
  uint32_t step = 0;

  // What the colliders were in the last step; the grids of this step start from them.
  std::vector<Ref> lastTriggers, lastStatics, nextTriggers, nextStatics;
  std::vector<FallingRef> lastFalling, nextFalling;
  std::vector<int> movers, movingTriggers;
  // The slots the pass over the colliders visits (all but free ones and runners', in slot
  // order), made again after a collider came, went, joined or left the herd: thousands of
  // runners' slots are not walked every step.
  std::vector<int> loose;
  std::vector<int> bodied;  // those of `loose` with a body, which a quiet step visits alone
  bool looseStale = true;
  // Moves on when a collider comes, goes, joins or leaves the herd, or changes body.
  uint64_t changes = 0;
  // The counts the last step's placing stands on. While none has moved, every collider in the
  // grids is as it was placed, and the grids and their lists hold: a quiet step places nothing.
  struct Counts {
    uint64_t moves = ~uint64_t{0}, settings = ~uint64_t{0}, changes = ~uint64_t{0};
  } settled;
  bool Quiet() const {
    return settled.moves == Transform::colliderMoves() && settled.settings == ColliderSettings::changes() &&
           settled.changes == changes;
  }
  void Settle() { settled = {Transform::colliderMoves(), ColliderSettings::changes(), changes}; }
  void Changed() {
    looseStale = true;
    ++changes;
  }
  // A grid and the colliders it was built from.
  struct Placing {
    geometry::Grid grid;
    std::vector<int> items;            // this step's
    std::vector<int> builtItems;       // as the grid was built
    std::vector<const Shape*> shapes;  // of builtItems, which the grid reads
    bool built = false;
  };
  Placing triggers, statics;
  std::vector<Contact> current;
  std::vector<uint64_t> previous;  // sorted keys of the contacts of the last step
  std::vector<Notice> notices;

  Slot& at(int slot) { return slots[static_cast<size_t>(slot)]; }
  // The shape of a placed collider.
  Shape& shape(int slot) { return at(slot).placed->shape; }
  bool Valid(int slot, uint32_t gen) const {
    return slot >= 0 && static_cast<size_t>(slot) < slots.size() && slots[static_cast<size_t>(slot)].collider &&
           slots[static_cast<size_t>(slot)].generation == gen;
  }

  void SetBody(Slot& s, Rigidbody* body) {
    if (s.body == body) return;
    if (s.body && --s.body->attached_ == 0) bareDirty = true;
    if (body && body->attached_++ == 0) bareDirty = true;
    s.body = body;
    Changed();
  }

  // Brings the slot's shape up to date; true when it changed.
  bool Place(int slot);
  void PlaceStatics();
  void PlaceTriggers();
  template <class Belongs>
  void PlaceGrid(Placing& g, const std::vector<Ref>& last, uint32_t Slot::*placedStep, Belongs belongs);
  void IntegrateBodies(float dt);
  void FindTriggerContacts(int slot, const Shape& shape);
  void FindStaticContacts(int slot);
  void Consider(int self, const Shape& selfShape, int other);
};

PhysicsService::PhysicsService(World& world) : world_(world), impl_(std::make_unique<Impl>()) {}
PhysicsService::~PhysicsService() = default;

size_t PhysicsService::colliderCount() const { return impl_->slots.size() - impl_->freeSlots.size(); }
size_t PhysicsService::contactCount() const { return impl_->previous.size(); }

namespace {
Rigidbody* FindBody(const GameObject* obj) {
  for (; obj; obj = obj->parent())
    for (auto& c : obj->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()))
        if (rb->isActiveAndEnabled()) return rb;
  return nullptr;
}
}  // namespace

Rigidbody* Collider::attachedRigidbody() const {
  if (slot_ >= 0)
    if (auto* s = world().FindService<PhysicsService>()) return s->impl_->at(slot_).body;
  return FindBody(gameObject());
}

void Collider::OnEnable() { world().Service<PhysicsService>().Register(*this); }
void Collider::OnDisable() {
  if (auto* s = world().FindService<PhysicsService>()) s->Unregister(*this);
}
void Rigidbody::OnEnable() { world().Service<PhysicsService>().Register(*this); }
void Rigidbody::OnDisable() {
  if (auto* s = world().FindService<PhysicsService>()) s->Unregister(*this);
}

Bounds Collider::bounds() const {
  Shape s;
  ComputeShape(*this, s);
  return {s.lo, s.hi};
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  Vector3 dir = ray.direction.normalized();
  if (dir.sqrMagnitude() == 0) return false;
  Ray r{ray.origin, dir};
  Shape s;
  ComputeShape(*this, s);
  float d;
  if (!RayShape(s, r, maxDistance, d)) return false;
  hit = {const_cast<Collider*>(this), r.GetPoint(d), d};
  return true;
}

void PhysicsService::Register(Collider& c) {
  Impl& m = *impl_;
  if (c.slot_ >= 0) return;
  if (c.serial_ == 0) c.serial_ = m.nextSerial++;
  int slot;
  if (!m.freeSlots.empty()) {
    slot = m.freeSlots.back();
    m.freeSlots.pop_back();
  } else {
    slot = static_cast<int>(m.slots.size());
    m.slots.emplace_back();
  }
  Impl::Slot& s = m.at(slot);
  s.collider = &c;
  s.object = c.gameObject();
  s.serial = c.serial_;
  s.triggerStep = s.staticStep = 0;
  if (s.placed) s.placed->valid = false;
  m.SetBody(s, FindBody(c.gameObject()));
  c.slot_ = slot;
  m.Changed();
}

void PhysicsService::Unregister(Collider& c) {
  Impl& m = *impl_;
  if (c.slot_ < 0) return;
  Impl::Slot& s = m.at(c.slot_);
  uint32_t serial = s.serial;
  m.SetBody(s, nullptr);
  s.collider = nullptr;
  s.object = nullptr;
  if (s.placed) s.placed->valid = false;
  s.herded = false;
  ++s.generation;
  m.Changed();
  m.freeSlots.push_back(c.slot_);
  c.slot_ = -1;
  // Its contacts end now, so coming back while still overlapping counts as a new entry.
  std::erase_if(m.previous, [serial](uint64_t k) {
    return static_cast<uint32_t>(k >> 32) == serial || static_cast<uint32_t>(k) == serial;
  });
}

void PhysicsService::Register(Rigidbody& rb) {
  if (rb.slot_ >= 0) return;
  rb.slot_ = static_cast<int>(impl_->bodies.size());
  impl_->bodies.push_back(&rb);
  impl_->bareDirty = true;
  RefreshBodies(*rb.gameObject());
}

void PhysicsService::Unregister(Rigidbody& rb) {
  Impl& m = *impl_;
  if (rb.slot_ < 0) return;
  size_t i = static_cast<size_t>(rb.slot_);
  m.bodies[i] = m.bodies.back();
  m.bodies[i]->slot_ = static_cast<int>(i);
  m.bodies.pop_back();
  rb.slot_ = -1;
  m.bareDirty = true;
  RefreshBodies(*rb.gameObject());
  // A collider moved out from under the body since it attached: find it the long way.
  if (rb.attached_ > 0)
    for (Impl::Slot& s : m.slots)
      if (s.body == &rb) m.SetBody(s, FindBody(s.collider->gameObject()));
}

// A body came or went: the colliders below it look for their nearest body again.
void PhysicsService::RefreshBodies(GameObject& root) {
  for (auto& comp : root.components())
    if (auto* c = dynamic_cast<Collider*>(comp.get()))
      if (c->slot_ >= 0) impl_->SetBody(impl_->at(c->slot_), FindBody(c->gameObject()));
  for (GameObject* child : root.children()) RefreshBodies(*child);
}

void PhysicsService::OnObjectDestroyed(GameObject& obj) {
  // Normally their OnDisable has already let go; this covers removal without hooks.
  for (auto& comp : obj.components()) {
    if (auto* c = dynamic_cast<Collider*>(comp.get())) Unregister(*c);
    if (auto* rb = dynamic_cast<Rigidbody*>(comp.get())) Unregister(*rb);
  }
}

// ---------------------------------------------------------------- fixed step

// The horses are many and live far apart in memory, so each collider is visited once per step:
// the grids are built from what was a trigger or a static collider in the last step (checked
// again, and placed anew), and one pass then places every collider and looks it up in them.
// A collider that became a trigger since makes the lookups run again.
void PhysicsService::FixedStep(float dt) {
  Impl& m = *impl_;
  ++m.step;
  m.current.clear();
  const bool staticsQuiet = m.Quiet();
  if (!staticsQuiet) m.PlaceStatics();
  m.IntegrateBodies(dt);
  // Nothing a grid's collider is placed from changed since the last step, the falling bodies'
  // moves included: the grids and their lists hold, and only the colliders with a body are
  // visited. Otherwise everything is placed as usual (the statics after the bodies moved is
  // the same: no body moves a static collider).
  const bool quiet = staticsQuiet && m.Quiet();
  if (!quiet) {
    if (staticsQuiet) m.PlaceStatics();
    m.PlaceTriggers();
  }

  m.nextTriggers.clear();
  m.nextStatics.clear();
  m.nextFalling.clear();
  m.movers.clear();
  m.movingTriggers.clear();
  bool newTrigger = false, newStatic = false;
  if (m.looseStale) {
    m.loose.clear();
    m.bodied.clear();
    for (size_t i = 0; i < m.slots.size(); ++i) {
      const Impl::Slot& s = m.slots[i];
      if (!s.collider || s.herded) continue;
      m.loose.push_back(static_cast<int>(i));
      if (s.body) m.bodied.push_back(static_cast<int>(i));
    }
    m.looseStale = false;
  }
  Shape local;
  for (const int slot : quiet ? m.bodied : m.loose) {
    Impl::Slot& s = m.at(slot);
    bool trigger = s.collider->isTrigger;
    bool kinematic = s.body && s.body->isKinematic;
    if (kinematic && !trigger) {
      // A kinematic horse is only looked up, never looked for: its shape need not be kept, and
      // most horses are far from every trigger, which a rough box shows without turning anything.
      m.movers.push_back(slot);
      Vector3 lo, hi;
      geometry::RoughBounds(*s.collider, *s.object, lo, hi);
      if (!m.triggers.grid.Near(lo, hi)) continue;
      ComputeShape(*s.collider, *s.object, local);
      m.FindTriggerContacts(slot, local);
      continue;
    }
    // The grids' colliders were placed this step already (or stand as placed, in a quiet
    // step), the triggers after the bodies moved and the statics, which no body moves, before.
    const bool placedNow = trigger ? quiet || s.triggerStep == m.step : !s.body && s.staticStep == m.step;
    if (!placedNow) m.Place(slot);
    const Shape& shape = m.shape(slot);
    if (!quiet) {
      if (trigger) {
        m.nextTriggers.push_back({slot, s.generation});
        newTrigger |= s.triggerStep != m.step;
      }
      if (!s.body) {
        if (!trigger) {
          m.nextStatics.push_back({slot, s.generation});
          newStatic |= s.staticStep != m.step;
        }
        continue;
      }
    }
    if (!kinematic) m.nextFalling.push_back({slot, s.generation, s.body});
    m.movers.push_back(slot);
    m.FindTriggerContacts(slot, shape);
    if (trigger) m.movingTriggers.push_back(slot);
  }
  FindRunnerContacts(false);
  if (!quiet) {
    std::swap(m.lastTriggers, m.nextTriggers);
    std::swap(m.lastStatics, m.nextStatics);
  }
  std::swap(m.lastFalling, m.nextFalling);
  if (newTrigger) {
    std::erase_if(m.current, [](const Impl::Contact& c) { return !c.collision; });
    m.PlaceTriggers();
    for (int slot : m.movers) {
      const Impl::Slot& s = m.at(slot);
      ComputeShape(*s.collider, *s.object, local);
      m.FindTriggerContacts(slot, local);
    }
    FindRunnerContacts(true);
  }
  if (newStatic) m.PlaceStatics();
  for (int slot : m.movingTriggers) m.FindStaticContacts(slot);
  m.Settle();

  // Contacts that were not there in the last step have just begun.
  std::sort(m.current.begin(), m.current.end(),
            [](const Impl::Contact& a, const Impl::Contact& b) { return a.key < b.key; });
  m.current.erase(std::unique(m.current.begin(), m.current.end(),
                              [](const Impl::Contact& a, const Impl::Contact& b) { return a.key == b.key; }),
                  m.current.end());
  m.notices.clear();
  for (const Impl::Contact& c : m.current)
    if (!std::binary_search(m.previous.begin(), m.previous.end(), c.key))
      m.notices.push_back({c, m.at(c.a).generation, m.at(c.b).generation});
  m.previous.clear();
  for (const Impl::Contact& c : m.current) m.previous.push_back(c.key);
  Dispatch();
}

int PhysicsService::TakeRunner(SphereCollider& c) {
  if (c.slot_ < 0) return -1;
  Impl::Slot& s = impl_->at(c.slot_);
  if (c.isTrigger || !s.body || !s.body->isKinematic) return -1;
  s.herded = true;
  impl_->Changed();
  return c.slot_;
}

void PhysicsService::ReleaseRunner(int slot, const Collider& c) {
  if (slot < 0 || static_cast<size_t>(slot) >= impl_->slots.size()) return;
  Impl::Slot& s = impl_->at(slot);
  if (s.collider == &c) {
    s.herded = false;
    impl_->Changed();
  }
}

// The runners' colliders, as the pass over the colliders treats a kinematic horse: a rough
// box from the row's position and the shape taken at joining, and only a runner near a
// trigger is placed and looked up.
[[gnu::flatten]] void PhysicsService::FindRunnerContacts(bool all) {
  Impl& m = *impl_;
  const geometry::Grid& grid = m.triggers.grid;
  if (grid.empty()) return;
  Herd* herd = world_.FindService<Herd>();
  if (!herd) return;
  herd->RefreshChains();
  const size_t rows = herd->size();
  for (size_t i = 0; i < rows; ++i) {
    const int row = static_cast<int>(i);
    const Runner& r = herd->row(row);
    const int slot = r.physicsSlot;
    if (slot < 0) continue;
    // The box first: most runners are near no trigger, and their slots are not read at all.
    if (!all) {
      bool plain;
      const Vector3 p = herd->WorldPosition(r, &plain);
      if (plain) {
        if (!grid.NearCube(p, r.roughRadius)) continue;
      } else {
        Vector3 lo, hi;
        herd->RoughBounds(row, lo, hi);
        if (!grid.Near(lo, hi)) continue;
      }
    }
    FindRunnerContacts(slot, herd->links(row).collider);
  }
}

// A runner near a trigger (or every runner, after a trigger came): placed and looked up. Out of
// the pass's loop, which most runners leave at their box.
[[gnu::noinline]] void PhysicsService::FindRunnerContacts(int slot, const Collider* collider) {
  Impl& m = *impl_;
  const Impl::Slot& s = m.at(slot);
  if (!s.herded || s.collider != collider) return;
  Shape local;
  ComputeShape(*s.collider, *s.object, local);
  m.FindTriggerContacts(slot, local);
}

bool PhysicsService::Impl::Place(int slot) {
  Slot& s = at(slot);
  const Collider& c = *s.collider;
  // A grid's collider marks its object and parents, whose moves then show in the count a quiet
  // step reads: at each placing, since a collider may have joined a grid or a new parent.
  const bool inGrid = !s.body || c.isTrigger;
  uint64_t version = 0;
  for (GameObject* a = s.object; a; a = a->parent()) {
    version = std::max(version, a->transform.version());
    if (inGrid) a->transform.WatchForColliders();
  }
  const Vector3 size = c.shape() == ColliderShape::Sphere ? Vector3{static_cast<const SphereCollider&>(c).radius, 0, 0}
                                                          : static_cast<const BoxCollider&>(c).size.get();
  if (!s.placed) s.placed = std::make_unique<Placed>();
  Placed& p = *s.placed;
  if (p.valid && p.version == version && p.center == c.center && p.size == size) return false;
  ComputeShape(c, *s.object, p.shape);
  p.valid = true;
  p.version = version;
  p.center = c.center;
  p.size = size;
  return true;
}

// Places again the colliders that were in a grid in the last step and still belong there
// (marking them with this step), and builds the grid anew only when one moved or the set changed.
template <class Belongs>
void PhysicsService::Impl::PlaceGrid(Placing& g, const std::vector<Ref>& last, uint32_t Slot::*placedStep,
                                     Belongs belongs) {
  g.items.clear();
  bool moved = false;
  for (const Ref& r : last) {
    if (!Valid(r.slot, r.generation)) continue;
    Slot& s = at(r.slot);
    if (!belongs(s)) continue;
    moved |= Place(r.slot);
    s.*placedStep = step;
    g.items.push_back(r.slot);
  }
  // The same colliders where they were: the grid built from them still holds.
  if (g.built && !moved && g.items == g.builtItems) return;
  g.builtItems = g.items;
  g.shapes.clear();
  for (int slot : g.builtItems) g.shapes.push_back(&shape(slot));
  g.grid.Build(g.builtItems, g.shapes);
  g.built = true;
}

void PhysicsService::Impl::PlaceStatics() {
  PlaceGrid(statics, lastStatics, &Slot::staticStep, [](const Slot& s) { return !s.body && !s.collider->isTrigger; });
}

void PhysicsService::Impl::PlaceTriggers() {
  PlaceGrid(triggers, lastTriggers, &Slot::triggerStep, [](const Slot& s) { return s.collider->isTrigger; });
}

// Falling bodies: gravity, then their velocity in substeps short enough not to pass through a
// thin floor, stopping against static colliders. A body that just appeared starts in the next
// step, once the pass over the colliders has found it.
void PhysicsService::Impl::IntegrateBodies(float dt) {
  std::erase_if(lastFalling, [this](const FallingRef& f) {
    return !Valid(f.slot, f.generation) || at(f.slot).body != f.body || f.body->isKinematic;
  });
  std::sort(lastFalling.begin(), lastFalling.end(),
            [](const FallingRef& a, const FallingRef& b) { return a.body->slot_ < b.body->slot_; });
  if (bareDirty) {
    bareBodies.clear();
    for (Rigidbody* rb : bodies)
      if (rb->attached_ == 0) bareBodies.push_back(rb);
    bareDirty = false;
  }
  for (Rigidbody* rb : bareBodies) {
    if (rb->isKinematic) continue;
    if (rb->useGravity) rb->velocity += Physics::kGravity * dt;
    Transform& t = rb->transform();
    t.SetPosition(t.position() + rb->velocity * dt);
  }

  for (size_t first = 0; first < lastFalling.size();) {
    Rigidbody* rb = lastFalling[first].body;
    size_t last = first;
    float thinnest = std::numeric_limits<float>::max();
    for (; last < lastFalling.size() && lastFalling[last].body == rb; ++last) {
      Shape& s = shape(lastFalling[last].slot);
      ComputeShape(*at(lastFalling[last].slot).collider, s);
      thinnest = std::min(thinnest, s.sphere ? s.radius : std::min({s.half.x, s.half.y, s.half.z}));
    }
    Vector3 v = rb->velocity;
    if (rb->useGravity) v += Physics::kGravity * dt;
    Transform& t = rb->transform();
    int steps =
        std::clamp(static_cast<int>(std::ceil(v.magnitude() * dt / std::max(thinnest, 1e-3f))), 1, kMaxSubsteps);
    float h = dt / static_cast<float>(steps);
    for (int n = 0; n < steps; ++n) {
      t.SetPosition(t.position() + v * h);
      for (size_t k = first; k < last; ++k) {
        int slot = lastFalling[k].slot;
        const Slot& self = at(slot);
        if (self.collider->isTrigger) continue;  // a trigger passes through
        Shape& s = shape(slot);
        ComputeShape(*self.collider, s);
        statics.grid.Query(s, [&](int other) {
          Vector3 normal;
          float depth = Penetration(s, shape(other), normal);
          if (depth <= -kContactSkin) return;
          Vector3 impact = v;
          if (depth > 0) {
            t.SetPosition(t.position() + normal * depth);
            ComputeShape(*self.collider, s);
          }
          float into = Vector3::Dot(v, normal);
          if (into < 0) v -= normal * into;
          current.push_back({PairKey(self.serial, at(other).serial), slot, other, true, -impact});
        });
      }
    }
    rb->velocity = v;
    first = last;
  }
}

// A collider with a body against the triggers near it.
void PhysicsService::Impl::FindTriggerContacts(int slot, const Shape& s) {
  triggers.grid.Query(s, [this, slot, &s](int other) { Consider(slot, s, other); });
}

// A moving trigger against the static colliders near it.
void PhysicsService::Impl::FindStaticContacts(int slot) {
  const Shape& s = shape(slot);
  statics.grid.Query(s, [this, slot, &s](int other) { Consider(slot, s, other); });
}

void PhysicsService::Impl::Consider(int slot, const Shape& selfShape, int other) {
  if (other == slot) return;
  const Slot& self = at(slot);
  const Slot& o = at(other);
  if (o.body == self.body) return;  // parts of one body never touch each other
  bool selfTrigger = self.collider->isTrigger;
  bool otherTrigger = o.collider->isTrigger;
  // Two moving triggers find each other twice; keep one.
  if (o.body && selfTrigger && otherTrigger && o.serial < self.serial) return;
  if (!Intersect(selfShape, shape(other))) return;
  if (o.object == self.object) return;
  bool otherFirst = otherTrigger && (!selfTrigger || o.serial < self.serial);
  const Slot& a = otherFirst ? o : self;
  const Slot& b = otherFirst ? self : o;
  Vector3 va = a.body ? a.body->velocity : Vector3{};
  Vector3 vb = b.body ? b.body->velocity : Vector3{};
  current.push_back(
      {PairKey(self.serial, o.serial), otherFirst ? other : slot, otherFirst ? slot : other, false, vb - va});
}

void PhysicsService::Dispatch() {
  Impl& m = *impl_;
  // Handlers may disable or add colliders; each delivery checks that both sides are still there.
  for (size_t n = 0; n < m.notices.size(); ++n) {
    const Impl::Notice notice = m.notices[n];
    const Impl::Contact& c = notice.contact;
    auto live = [&] { return m.Valid(c.a, notice.genA) && m.Valid(c.b, notice.genB); };
    for (int side = 0; side < 2; ++side) {
      if (!live()) break;
      // Read before any handler runs: a handler may add colliders and move the slots.
      const Impl::Slot& self = m.slots[static_cast<size_t>(side == 0 ? c.a : c.b)];
      Collider* other = m.slots[static_cast<size_t>(side == 0 ? c.b : c.a)].collider;
      GameObject* obj = self.collider->gameObject();
      // The body's object hears about its child colliders' contacts too.
      GameObject* bodyObj = self.body ? self.body->gameObject() : nullptr;
      if (c.collision) {
        Collision info{other, other->gameObject(), side == 0 ? c.relativeVelocity : -c.relativeVelocity};
        auto send = [&](Component& comp) { comp.OnCollisionEnter(info); };
        SendToObject(obj, send);
        if (bodyObj && bodyObj != obj && live()) SendToObject(bodyObj, send);
      } else {
        auto send = [&](Component& comp) { comp.OnTriggerEnter(*other); };
        SendToObject(obj, send);
        if (bodyObj && bodyObj != obj && live()) SendToObject(bodyObj, send);
      }
    }
  }
  m.notices.clear();
}

// ---------------------------------------------------------------- rays and taps

bool PhysicsService::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  Vector3 dir = ray.direction.normalized();
  if (dir.sqrMagnitude() == 0 || !(maxDistance >= 0)) return false;
  Ray r{ray.origin, dir};
  const Impl& m = *impl_;
  const Impl::Slot* best = nullptr;
  float bestDistance = maxDistance;
  Shape s;
  for (const Impl::Slot& slot : m.slots) {
    if (!slot.collider) continue;
    ComputeShape(*slot.collider, s);
    float d;
    if (!RayShape(s, r, bestDistance, d)) continue;
    // Equal distances go to the older collider, so a tap always picks the same one.
    if (!best || d < bestDistance || (d == bestDistance && slot.serial < best->serial)) {
      best = &slot;
      bestDistance = d;
    }
  }
  if (!best) return false;
  hit = {best->collider, r.GetPoint(bestDistance), bestDistance};
  return true;
}

bool PhysicsService::HandlePointer(const PointerEvent& e) {
  if (e.kind != PointerEvent::Kind::Down) return false;
  Camera* cam = Camera::MainOf(world_);
  if (!cam) return false;
  Ray ray = cam->ScreenPointToRay({e.position.x, e.position.y, 0});
  RaycastHit hit;
  if (!Raycast(ray, hit, cam->farClipPlane - cam->nearClipPlane)) return false;
  SendToObject(hit.collider->gameObject(), [](Component& c) { c.OnMouseDown(); });
  return true;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
  World* w = World::CurrentOrNull();
  if (!w) return false;
  return w->Service<PhysicsService>().Raycast(ray, hit, maxDistance);
}

}  // namespace platform
