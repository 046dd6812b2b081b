// The herd: every runner's hot state in one contiguous array, walked in two passes a frame.
//
// A runner is an object that steers itself from destination to destination with a navigation
// agent, in a fast or a slow gait, feeds two damped animator parameters from its steering and
// turns itself (a horse). Thousands of them run at once, and each used to be a walk over six
// components and its parents spread over the heap: here the state a frame reads and writes
// lies in one row per runner, and the components stay what game code and tests use, as views
// onto their row while the runner is in the herd (NavMeshAgent, Animator's two parameters, the
// driver's fields, the transform's local position and rotation).
//
// The frame, as the world runs it:
//   after every Update   Drive: per row, the arrival test (the driver decides what an arrival
//                        means), the destination, the steering and its turn, and the held
//                        fast gait, which re-arms the row's slow-down time;
//   after the scheduled calls   rows whose slow-down time came take their slow gait;
//   in the navigation step      Step: per row, the agent's move.
// Rows keep the drivers' creation order, so random numbers are drawn in the order the
// components' own Updates drew them.
//
// The transform's local position and rotation live in the row too (the transform reads and
// writes them there), so a runner's frame never touches its object; a change of its parent or
// scale by anyone else is taken into the row at once.
#pragma once

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/PhysicsGeometry.h"
#include "platform/World.h"

namespace platform {

class Animator;
class Collider;
class Herd;
class NavMeshAgent;

// The agent's settings and path, as NavMeshAgent names them.
struct AgentState {
  float speed = 3.5f;
  float acceleration = 8;
  float angularSpeed = 120;  // degrees per second
  float stoppingDistance = 0;
  bool updateRotation = true;
  bool isStopped = false;
  bool hasPath = false;
  Vector3 destination{};
  Vector3 velocity{};
};

// The blocks of a runner's own state (its agent's and its driver's) while it is outside the
// herd. A stable loaded or bought at once makes thousands of them together and frees them
// together a frame later, when its horses join the herd: taken from the general heap they left
// a small hole after each horse's block, resident for good. Here they come from pages of their
// own, and a page whose slots are all free again goes back (one is kept spare). In a sanitizer
// build a slot given back is poisoned until it is taken again.
template <class T>
class StatePool {
 public:
  static T* Make(const T& from) { return ::new (Take()) T(from); }
  static void Free(T* p) {
    if (!p) return;
    p->~T();
    Give(p);
  }
  // Pages held now, the spare one included.
  static size_t pages() {
    std::lock_guard lock(mutex_);
    return pages_;
  }

 private:
  static constexpr size_t kPageBytes = 16384;
  union Slot {
    Slot* next;
    alignas(T) unsigned char bytes[sizeof(T)];
  };
  struct Page {
    Page* prev = nullptr;
    Page* next = nullptr;
    Slot* free = nullptr;  // slots given back
    uint32_t used = 0;
    uint32_t made = 0;  // slots handed out at least once, from the front
  };
  static constexpr size_t kFirstSlot = (sizeof(Page) + alignof(Slot) - 1) / alignof(Slot) * alignof(Slot);
  static constexpr uint32_t kSlots = static_cast<uint32_t>((kPageBytes - kFirstSlot) / sizeof(Slot));

  static Slot* SlotAt(Page* p, uint32_t i) {
    return reinterpret_cast<Slot*>(reinterpret_cast<unsigned char*>(p) + kFirstSlot) + i;
  }
  static Page* PageOf(void* slot) {
    return reinterpret_cast<Page*>(reinterpret_cast<uintptr_t>(slot) & ~(uintptr_t{kPageBytes} - 1));
  }
  // The pages with a free slot.
  static void Link(Page* p) {
    p->prev = nullptr;
    p->next = open_;
    if (open_) open_->prev = p;
    open_ = p;
  }
  static void Unlink(Page* p) {
    (p->prev ? p->prev->next : open_) = p->next;
    if (p->next) p->next->prev = p->prev;
    p->prev = p->next = nullptr;
  }
  static void* Take() {
    std::lock_guard lock(mutex_);
    if (!open_) {
      Page* p = spare_;
      spare_ = nullptr;
      if (!p) {
        p = ::new (::operator new (kPageBytes, std::align_val_t{kPageBytes})) Page;
        ++pages_;
      }
      Link(p);
    }
    Page* p = open_;
    Slot* s = p->free;
    if (s) {
      ASAN_UNPOISON_MEMORY_REGION(s, sizeof(Slot));
      p->free = s->next;
    } else {
      s = SlotAt(p, p->made++);
      ASAN_UNPOISON_MEMORY_REGION(s, sizeof(Slot));
    }
    if (++p->used == kSlots) Unlink(p);
    return s;
  }
  static void Give(void* at) {
    std::lock_guard lock(mutex_);
    Page* p = PageOf(at);
    if (p->used == kSlots) Link(p);
    auto* s = static_cast<Slot*>(at);
    s->next = p->free;
    p->free = s;
    ASAN_POISON_MEMORY_REGION(s, sizeof(Slot));
    if (--p->used > 0) return;
    Unlink(p);
    // Empty. Kept as the spare when there is none (a runner leaving and coming back at a
    // page's edge would otherwise make and free a page each time), fresh as a new page.
    p->free = nullptr;
    p->made = 0;
    if (!spare_) {
      spare_ = p;
      return;
    }
    ASAN_UNPOISON_MEMORY_REGION(p, kPageBytes);
    p->~Page();
    ::operator delete (p, std::align_val_t{kPageBytes});
    --pages_;
  }

  static inline std::mutex mutex_;
  static inline Page* open_ = nullptr;
  static inline Page* spare_ = nullptr;
  static inline size_t pages_ = 0;
};

// The driver's steering state, in the driver's terms.
struct DriveState {
  Vector3 target{};      // where it heads now
  float gait = 1;        // the speed factor: the agent runs at twice it
  float radius = 2;      // arrival radius
  float spread = 1;      // spread of the next destination along x and z
  float slowRadius = 2;  // the slow gait's radius and spread
  float slowSpread = 1;
  float movingTurnSpeed = 360;
  float stationaryTurnSpeed = 180;
  float turnAmount = 0;
  float forwardAmount = 0;
  int32_t counter = 0;  // the waypoint it heads for
  bool alwaysFast = false;
  bool leaving = false;
};

// The two damped parameters a runner feeds its animator.
struct AnimatorFeed {
  float forward = 0, forwardVelocity = 0;
  float turn = 0, turnVelocity = 0;
};

// What every runner's gaits are (the game's tuning), and what holds them all fast.
struct HerdRules {
  float fastGait = 2.5f;
  float fastAcceleration = 15;
  float fastRadius = 3;
  float slowGait = 1;
  float slowAcceleration = 10;
  float dampTime = 0.1f;
  float holdSeconds = 1;          // a held runner slows down this long after the hold ends
  const bool* holdAll = nullptr;  // while true, every runner is held fast

  // The two gaits, for a runner in the herd or a driver outside it (without an agent, the
  // agent's part is left out).
  void Fast(DriveState& d, AgentState* a) const {
    d.gait = fastGait;
    if (a) {
      a->speed = d.gait * 2;
      a->acceleration = fastAcceleration;
    }
    d.radius = fastRadius;
    d.spread = 0;
  }
  void Slow(DriveState& d, AgentState* a) const {
    d.gait = slowGait;
    d.radius = d.slowRadius;
    d.spread = d.slowSpread;
    if (a) a->acceleration = slowAcceleration;
  }
};

// The game side of a runner: what an arrival means (the next destination, a lap's end, going
// home). Called from inside the frame's pass, with the runner's views reading its row. The
// driver's steering state is its own while it is outside the herd, and its row's inside.
class RunnerDriver {
 public:
  RunnerDriver() : drive_(StatePool<DriveState>::Make({})) {}
  // A copy takes the state as it stands, outside any herd.
  RunnerDriver(const RunnerDriver& other);
  RunnerDriver& operator=(const RunnerDriver&) = delete;
  virtual ~RunnerDriver();
  // False when the runner is done for this frame (it is leaving the world): the rest of its
  // step (destination, steering, gait) is skipped.
  virtual bool Arrived() = 0;

  DriveState& drive();
  const DriveState& drive() const;
  bool herded() const { return herd_ != nullptr; }

 protected:
  Herd* herd_ = nullptr;
  int herdRow_ = -1;

 private:
  friend class Herd;
  // A block of the driver's own while it is outside the herd, its row's state inside (as the
  // agent's): a herded driver keeps no dead copy.
  DriveState* drive_;
};

// A runner's parents as the passes read them: each level's placement copied out of the
// objects when a pass starts, and again whenever game code ran within it, so that a row's
// world position is a few adds over one small record shared by a whole track instead of a
// walk through the objects (the same arithmetic as the transform's own, bit for bit).
struct RunnerChain {
  static constexpr int kLevels = 4;  // a deeper chain is walked through the objects
  struct Level {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    bool plain;
    uint64_t version;  // the level's transform version when copied
  };
  const GameObject* parent = nullptr;
  int users = 0;      // rows under this parent; a chain no row uses is not read
  int depth = 0;      // levels from the parent up; -1: deeper than kLevels
  bool plain = true;  // no level is turned or scaled
  Level level[kLevels];
};

// What a frame reads and writes of one runner, in one row (the hot state).
struct Runner {
  // The transform's local placement, which the transform reads from here while the object
  // runs in the herd; the parents' placements are read from the row's chain.
  LocalPlacement place;
  int32_t chain = -1;  // its parent's chain (Herd::chains_), which names the parent
  bool scaleIsOne = true;
  bool agentLive = false;  // the agent is enabled in an active hierarchy
  bool animated = false;   // there is an animator to feed
  bool gone = false;       // left; the row goes at the next pass
  // The finish test's: its sphere collider's slot (-1: none), and the rough box's half size at
  // the runner's own scale (RunnerLinks keeps the collider's shape).
  int32_t physicsSlot = -1;
  float roughRadius = 0;
  AgentState agent;
  DriveState drive;
  AnimatorFeed feed;
};

// What only joining, leaving, an arrival and the finish test need of a runner (nothing the
// components hold plainly: the object is the driver's, the scale the transform's).
struct RunnerLinks {
  GameObject* object() const { return driverComponent->gameObject(); }
  Component* driverComponent = nullptr;
  RunnerDriver* driver = nullptr;
  NavMeshAgent* agentComponent = nullptr;
  Animator* animator = nullptr;
  // Its sphere collider, looked up among the triggers from its row (PhysicsService::TakeRunner).
  const Collider* collider = nullptr;
  Vector3 colliderCenter{};
  float colliderRadius = 0;
};

class Herd : public EngineService {
 public:
  explicit Herd(World& world) : world_(world) {}
  ~Herd() override;

  void AfterUpdate(float dt) override;
  void AfterScheduledCalls(double now) override;
  void OnObjectDestroyed(GameObject& obj) override;

  // Takes a runner in: the driver component's object, its agent and (optional) animator with
  // the ids of the two parameters it feeds. The views switch to the row. Returns the row.
  int Join(Component& driverComponent, RunnerDriver& driver, const DriveState& drive, NavMeshAgent& agent,
           Animator* animator, int forwardId, int turnId);
  // Gives the state back to the components at once; the row itself goes at the next pass.
  void Leave(int row);
  // An animator that goes while its runner stays.
  void ForgetAnimator(int row);

  void SetRules(const HerdRules& rules) { rules_ = rules; }
  const HerdRules& rules() const { return rules_; }

  Runner& row(int i) { return rows_[static_cast<size_t>(i)]; }
  const Runner& row(int i) const { return rows_[static_cast<size_t>(i)]; }
  const RunnerLinks& links(int i) const { return links_[static_cast<size_t>(i)]; }
  // When the row's fast gait ends (infinity: no slow phase planned).
  double& slowAt(int i) { return slowAt_[static_cast<size_t>(i)]; }
  // Rows, those of runners that just left included (they are skipped by every pass).
  size_t size() const { return rows_.size(); }

  // One row's Update, as the pass runs it (for a driver's own Update).
  void Drive(int row, float dt);
  // One row's steering by a wanted move at a speed factor: turn and forward amounts, the
  // animator's parameters and the runner's own turn.
  void Steer(int row, Vector3 move, float speed, float dt) {
    passVersion_ = world_.NextTransformVersion();
    RefreshChains();
    Move(rows_[static_cast<size_t>(row)], move, speed, dt);
  }
  // The agents' move for every row (the navigation service's late step).
  void StepAgents(float dt);

  // The transform of a runner was written by someone else.
  void Pull(int row);
  // World position and rotation of a row, through its parent chain (as the transform's
  // position() and rotation() give them).
  Vector3 WorldPosition(const Runner& r, bool* plain = nullptr) const;
  Quaternion WorldRotation(const Runner& r) const;
  // The parents' placements as they stand now; a pass that did not run one itself (the
  // finish test) calls it before reading rows.
  void RefreshChains();
  // The box the finish test looks up a runner's sphere collider by, as
  // geometry::RoughBounds gives it for the collider.
  void RoughBounds(int row, Vector3& lo, Vector3& hi) const;
  // As Transform::SetPosition, on the row.
  void SetWorldPosition(Runner& r, Vector3 world);

 private:
  // A row's steering in two halves: the first reads the row and ends at the arctangent of the
  // wanted move, the second writes the row. A pass runs the first halves of a few rows before
  // their second halves, so that their arctangents (a long chain of divisions and
  // multiplications each) overlap instead of each row waiting on its own.
  struct Steering {
    Vector3 local;  // the wanted move, in the runner's own frame
    float speed;
    float angle;  // the arctangent of local
  };
  Steering SteerFrom(const Runner& r, Vector3 move, float speed) const;
  static bool Arrives(const Runner& r, Vector3 pos);
  Steering SteerRow(Runner& r, Vector3 pos);
  void Apply(Runner& r, const Steering& s, float dt);
  void Hold(size_t i, double now, bool holdAll);
  void DriveRow(size_t i, float dt, double now, bool holdAll);
  void Move(Runner& r, Vector3 move, float speed, float dt);
  void Turn(Runner& r, float yawDegrees);
  void StepAgent(Runner& r, float dt);
  void WriteRotation(Runner& r, Quaternion local);
  void Stamp(Runner& r);
  // Points the views of the rows from `from` on at their rows (all of them when the rows
  // moved in memory).
  void Renumber(size_t from, const Runner* oldData);
  // The components of a row take their state back from it.
  void GiveBack(size_t i);
  // The rough box's size at the runner's own scale, from the collider's shape.
  static void KeepShape(Runner& r, const RunnerLinks& l, Vector3 localScale);
  // Drops the rows of runners that left, keeping the order: a stable of thousands that goes at
  // once (a quit, a new scene) costs one pass instead of one shift of every row per runner.
  void DropGone();
  // The chain of `parent`, taken by one more row (made and copied when new).
  int TakeChain(const GameObject* parent);
  void DropChain(int chain);
  static void CopyChain(RunnerChain& c);
  // Whether a level of the chain was written (moved, turned, scaled, given another parent)
  // since it was copied.
  static bool Stale(const RunnerChain& c);
  // As Transform::WorldToChain, over the row's chain.
  Vector3 ToChain(const Runner& r, Vector3 world) const;
  static Vector3 ToChainOf(const RunnerChain& c, Vector3 world);

  World& world_;
  HerdRules rules_;
  // Three arrays in step, in the drivers' creation order.
  std::vector<Runner> rows_;
  std::vector<RunnerLinks> links_;
  std::vector<double> slowAt_;
  std::vector<RunnerChain> chains_;
  uint64_t chainsAt_ = 0;  // the world's transform version when the chains were copied
  size_t gone_ = 0;
  uint64_t passVersion_ = 0;  // the transform version of the pass under way
};

inline Vector3 Herd::WorldPosition(const Runner& r, bool* plain) const {
  const RunnerChain& c = chains_[static_cast<size_t>(r.chain)];
  if (plain) *plain = c.plain;
  // The common case: one plain parent (a track), which only moves the runner.
  if (c.depth == 1 && c.plain) return r.place.localPosition + c.level[0].position;
  if (c.depth < 0) return Transform::ChainToWorld(c.parent, r.place.localPosition, plain);
  Vector3 p = r.place.localPosition;
  for (int k = 0; k < c.depth; ++k) {
    const RunnerChain::Level& v = c.level[k];
    p = Transform::UpOneLevel(p, v.position, v.rotation, v.scale, v.plain);
  }
  return p;
}

inline Quaternion Herd::WorldRotation(const Runner& r) const {
  const RunnerChain& c = chains_[static_cast<size_t>(r.chain)];
  if (c.depth < 0) return Transform::ChainRotation(c.parent, r.place.localRotation);
  Quaternion q = r.place.localRotation;
  if (c.plain) return q;
  for (int k = 0; k < c.depth; ++k)
    if (!c.level[k].plain) q = c.level[k].rotation * q;
  return q;
}

inline void Herd::RoughBounds(int row, Vector3& lo, Vector3& hi) const {
  const Runner& r = rows_[static_cast<size_t>(row)];
  const RunnerLinks& l = links_[static_cast<size_t>(row)];
  // Under parents that are neither turned nor scaled the scale is the runner's own, and so is
  // the box's size kept at joining.
  bool plain;
  const Vector3 p = WorldPosition(r, &plain);
  if (!plain) {
    geometry::RoughSphereBounds(
        p, Transform::ChainScale(chains_[static_cast<size_t>(r.chain)].parent, l.object()->transform.localScale_),
        l.colliderCenter, l.colliderRadius, lo, hi);
    return;
  }
  const float h = r.roughRadius;
  lo = p - Vector3{h, h, h};
  hi = p + Vector3{h, h, h};
}

inline DriveState& RunnerDriver::drive() { return *drive_; }
inline const DriveState& RunnerDriver::drive() const { return *drive_; }

}  // namespace platform
