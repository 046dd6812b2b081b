#include "platform/Herd.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/Animator.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/PhysicsGeometry.h"

namespace platform {

namespace {
// As the scheduler: 1/60 s frames do not add up exactly in binary, and a time due "now" must
// not slip a frame.
constexpr double kDueTolerance = 1e-9;
constexpr double kNever = std::numeric_limits<double>::infinity();

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
// Exactly `q.w == 1 && q.x == 0 && q.y == 0 && q.z == 0` (either zero counts, no NaN passes) on
// the bits: the float comparisons with their unordered checks cost a turning runner four
// branches a write, this two.
bool IsIdentity(const Quaternion& q) {
  return Bits(q.w) == Bits(1.0f) && ((Bits(q.x) | Bits(q.y) | Bits(q.z)) << 1) == 0;
}
}  // namespace

RunnerDriver::RunnerDriver(const RunnerDriver& other) : drive_(StatePool<DriveState>::Make(other.drive())) {}

RunnerDriver::~RunnerDriver() {
  if (!herd_) StatePool<DriveState>::Free(drive_);
}

Herd::~Herd() {
  // The world ends its services before its objects: the views take their state back.
  for (size_t i = 0; i < rows_.size(); ++i)
    if (!rows_[i].gone) GiveBack(i);
}

void Herd::GiveBack(size_t i) {
  const Runner& r = rows_[i];
  const RunnerLinks& l = links_[i];
  l.agentComponent->state_ = StatePool<AgentState>::Make(r.agent);
  l.agentComponent->herd_ = nullptr;
  l.agentComponent->row_ = -1;
  if (l.animator) l.animator->Unlend();
  l.driver->drive_ = StatePool<DriveState>::Make(r.drive);
  l.driver->herd_ = nullptr;
  l.driver->herdRow_ = -1;
  Transform& t = l.object()->transform;
  t.own_ = r.place;
  t.place_ = &t.own_;
  t.runner_ = -1;
}

void Herd::KeepShape(Runner& r, const RunnerLinks& l, Vector3 localScale) {
  Vector3 lo, hi;
  geometry::RoughSphereBounds({}, localScale, l.colliderCenter, l.colliderRadius, lo, hi);
  r.roughRadius = hi.x;
}

int Herd::Join(Component& driverComponent, RunnerDriver& driver, const DriveState& drive, NavMeshAgent& agent,
               Animator* animator, int forwardId, int turnId) {
  assert(!driver.herded() && !agent.herd_ && "Herd::Join: the runner is in a herd already");
  DropGone();
  // The drivers' creation order, which is the order the world ran their Updates in.
  size_t at = rows_.size();
  while (at > 0 && links_[at - 1].driverComponent->worldIndex_ > driverComponent.worldIndex_) --at;
  GameObject* obj = driverComponent.gameObject();
  const Transform& t = obj->transform;
  Runner r;
  r.animated = animator != nullptr;
  r.agent = *agent.state_;
  r.agentLive = agent.isActiveAndEnabled();
  r.drive = drive;
  r.place = *t.place_;
  r.chain = TakeChain(obj->parent());
  r.scaleIsOne = t.localScale_ == Vector3::one();
  RunnerLinks l;
  l.driverComponent = &driverComponent;
  l.driver = &driver;
  l.agentComponent = &agent;
  l.animator = animator;
  if (auto* sphere = obj->GetComponent<SphereCollider>())
    if (auto* physics = world_.FindService<PhysicsService>()) {
      r.physicsSlot = physics->TakeRunner(*sphere);
      l.collider = sphere;
      l.colliderCenter = sphere->center;
      l.colliderRadius = sphere->radius;
      KeepShape(r, l, t.localScale_);
    }
  const Runner* oldData = rows_.data();
  const auto offset = static_cast<std::ptrdiff_t>(at);
  rows_.insert(rows_.begin() + offset, r);
  links_.insert(links_.begin() + offset, l);
  slowAt_.insert(slowAt_.begin() + offset, kNever);

  if (auto* nav = world_.FindService<NavigationService>()) nav->Remove(agent);
  // The row holds their state from here on (Renumber points them at it).
  StatePool<AgentState>::Free(agent.state_);
  StatePool<DriveState>::Free(driver.drive_);
  agent.herd_ = this;
  driver.herd_ = this;
  Renumber(at, oldData);
  if (animator) animator->Lend(this, static_cast<int>(at), forwardId, turnId);
  world_.SetUpdatedByService(&driverComponent, true);
  return static_cast<int>(at);
}

void Herd::Leave(int row) {
  const size_t at = static_cast<size_t>(row);
  const RunnerLinks& l = links_[at];
  GiveBack(at);
  NavMeshAgent& agent = *l.agentComponent;
  if (agent.isActiveAndEnabled()) world_.Service<NavigationService>().Add(agent);
  if (rows_[at].physicsSlot >= 0)
    if (auto* physics = world_.FindService<PhysicsService>())
      physics->ReleaseRunner(rows_[at].physicsSlot, *l.collider);
  world_.SetUpdatedByService(l.driverComponent, false);
  DropChain(rows_[at].chain);
  // What every pass reads of a row says it is not there.
  rows_[at].gone = true;
  rows_[at].agentLive = false;
  rows_[at].physicsSlot = -1;
  slowAt_[at] = kNever;
  links_[at] = RunnerLinks{};
  ++gone_;
}

void Herd::DropGone() {
  if (gone_ == 0) return;
  size_t w = 0, first = rows_.size();
  for (size_t r = 0; r < rows_.size(); ++r) {
    if (rows_[r].gone) {
      first = std::min(first, r);
      continue;
    }
    if (w != r) {
      rows_[w] = rows_[r];
      links_[w] = links_[r];
      slowAt_[w] = slowAt_[r];
    }
    ++w;
  }
  rows_.resize(w);
  links_.resize(w);
  slowAt_.resize(w);
  gone_ = 0;
  Renumber(first, nullptr);
}

void Herd::ForgetAnimator(int row) {
  rows_[static_cast<size_t>(row)].animated = false;
  links_[static_cast<size_t>(row)].animator = nullptr;
}

void Herd::Renumber(size_t from, const Runner* oldData) {
  if (oldData && oldData != rows_.data()) from = 0;
  for (size_t i = from; i < rows_.size(); ++i) {
    const RunnerLinks& l = links_[i];
    const int n = static_cast<int>(i);
    l.agentComponent->row_ = n;
    l.agentComponent->state_ = &rows_[i].agent;
    l.driver->herdRow_ = n;
    l.driver->drive_ = &rows_[i].drive;
    if (l.animator) l.animator->herdRow_ = n;
    l.object()->transform.runner_ = n;
    l.object()->transform.place_ = &rows_[i].place;
  }
}

void Herd::Pull(int row) {
  Runner& r = rows_[static_cast<size_t>(row)];
  RunnerLinks& l = links_[static_cast<size_t>(row)];
  const Transform& t = l.object()->transform;
  if (chains_[static_cast<size_t>(r.chain)].parent != l.object()->parent()) {
    DropChain(r.chain);
    r.chain = TakeChain(l.object()->parent());
  }
  r.scaleIsOne = t.localScale_ == Vector3::one();
  KeepShape(r, l, t.localScale_);
}

void Herd::OnObjectDestroyed(GameObject& obj) {
  // Its driver normally left when it was disabled; this covers removal without hooks.
  if (obj.transform.runner_ >= 0) Leave(obj.transform.runner_);
}

// ---------------------------------------------------------------- placement

int Herd::TakeChain(const GameObject* parent) {
  int free = -1;
  for (size_t c = 0; c < chains_.size(); ++c) {
    if (chains_[c].users > 0 && chains_[c].parent == parent) {
      ++chains_[c].users;
      return static_cast<int>(c);
    }
    if (chains_[c].users == 0 && free < 0) free = static_cast<int>(c);
  }
  if (free < 0) {
    free = static_cast<int>(chains_.size());
    chains_.emplace_back();
  }
  RunnerChain& c = chains_[static_cast<size_t>(free)];
  c.parent = parent;
  c.users = 1;
  CopyChain(c);
  return free;
}

void Herd::DropChain(int chain) {
  if (chain >= 0) --chains_[static_cast<size_t>(chain)].users;
}

void Herd::CopyChain(RunnerChain& c) {
  int depth = 0;
  bool plain = true;
  for (const GameObject* a = c.parent; a; a = a->parent()) {
    if (depth == RunnerChain::kLevels) {
      c.depth = -1;
      c.plain = false;
      return;
    }
    const Transform& t = a->transform;
    const LocalPlacement& tp = *t.place_;
    c.level[depth++] = {tp.localPosition, tp.localRotation, t.localScale_, tp.plain, tp.version};
    plain &= tp.plain;
  }
  c.depth = depth;
  c.plain = plain;
}

bool Herd::Stale(const RunnerChain& c) {
  if (c.depth < 0) return true;
  const GameObject* a = c.parent;
  for (int k = 0; k < c.depth; ++k, a = a->parent())
    if (!a || a->transform.place_->version != c.level[k].version) return true;
  return a != nullptr;
}

void Herd::RefreshChains() {
  for (RunnerChain& c : chains_)
    if (c.users > 0 && Stale(c)) CopyChain(c);
  chainsAt_ = world_.transformVersion();
}

Vector3 Herd::ToChain(const Runner& r, Vector3 p) const {
  const RunnerChain& c = chains_[static_cast<size_t>(r.chain)];
  if (c.depth == 1 && c.plain) return p - c.level[0].position;
  return ToChainOf(c, p);
}

// Out of line: the passes are flattened, and the common case above is all they need inline.
[[gnu::noinline]] Vector3 Herd::ToChainOf(const RunnerChain& c, Vector3 p) {
  if (c.depth < 0) return Transform::WorldToChain(c.parent, p);
  for (int k = c.depth - 1; k >= 0; --k) {
    const RunnerChain::Level& v = c.level[k];
    p = Transform::DownOneLevel(p, v.position, v.rotation, v.scale, v.plain);
  }
  return p;
}

void Herd::SetWorldPosition(Runner& r, Vector3 world) {
  // As Transform::SetPosition.
  r.place.localPosition = ToChain(r, world);
  Stamp(r);
}

void Herd::Stamp(Runner& r) {
  // One version for every row a pass writes: each transform's still grows with each change,
  // and the pass does not queue up on the world's counter row after row. A row someone else
  // wrote during the pass has a later one already, and takes a newer one still.
  r.place.version = r.place.version < passVersion_ ? passVersion_ : world_.NextTransformVersion();
  if (r.place.holdsColliders) Transform::CountColliderMove();
}

void Herd::WriteRotation(Runner& r, Quaternion local) {
  // As Transform::SetLocalRotation of a normalised rotation.
  r.place.localRotation = local;
  r.place.plain = r.scaleIsOne && IsIdentity(local);
  Stamp(r);
}

void Herd::Turn(Runner& r, float yawDegrees) {
  // As Transform::Rotate(0, yaw, 0). A runner at rest turns by a zero, whose turn is the
  // identity to the bit (the sine of a zero is itself, its cosine one) without the sine.
  const float h = yawDegrees * kDeg2Rad * 0.5f;
  const Quaternion turn = h == 0 ? Quaternion{0 * h, h, 0 * h, 1} : Quaternion::AngleAxis(yawDegrees, Vector3::up());
  WriteRotation(r, (r.place.localRotation * turn).Normalized());
}

// ---------------------------------------------------------------- the frame

Herd::Steering Herd::SteerFrom(const Runner& r, Vector3 move, float speed) const {
  float len = move.magnitude();
  if (len > 1) move = len > 1e-5f ? move / len : Vector3::zero();
  const Vector3 local = WorldRotation(r).Inverse() * move;
  return {local, speed, mathf::Atan2(local.x, local.z)};
}

void Herd::Apply(Runner& r, const Steering& s, float dt) {
  DriveState& d = r.drive;
  d.turnAmount = s.angle * s.speed;
  d.forwardAmount = s.local.z * s.speed;
  if (r.animated) {
    AnimatorFeed& f = r.feed;
    f.forward = mathf::SmoothDamp(f.forward, d.forwardAmount, f.forwardVelocity, rules_.dampTime, dt);
    f.turn = mathf::SmoothDamp(f.turn, d.turnAmount, f.turnVelocity, rules_.dampTime, dt);
  }
  // The agent moves the runner but does not turn it: the runner turns itself, faster the
  // faster it runs.
  const float t = mathf::Clamp01(d.forwardAmount);
  const float rate = d.stationaryTurnSpeed + (d.movingTurnSpeed - d.stationaryTurnSpeed) * t;
  Turn(r, d.turnAmount * rate * dt);
}

void Herd::Move(Runner& r, Vector3 move, float speed, float dt) { Apply(r, SteerFrom(r, move, speed), dt); }

bool Herd::Arrives(const Runner& r, Vector3 pos) { return Vector3::Distance(pos, r.drive.target) < r.drive.radius; }

// The first half of a row's step from its world position: the agent's destination and speed for
// this frame, and the steering towards the move the runner wants.
Herd::Steering Herd::SteerRow(Runner& r, Vector3 pos) {
  if (r.agentLive) {
    r.agent.destination = r.drive.target;
    r.agent.hasPath = true;
  }
  r.agent.speed = r.drive.gait * 2;
  float remaining;
  const Vector3 desired = NavMeshAgent::Desired(r.agent, pos, remaining);
  if (remaining > r.agent.stoppingDistance) return SteerFrom(r, desired, r.drive.gait);
  return SteerFrom(r, Vector3::zero(), 1);
}

void Herd::Hold(size_t i, double now, bool holdAll) {
  Runner& r = rows_[i];
  if (holdAll || r.drive.alwaysFast) {
    rules_.Fast(r.drive, &r.agent);
    slowAt_[i] = now + static_cast<double>(rules_.holdSeconds);
  }
}

void Herd::DriveRow(size_t i, float dt, double now, bool holdAll) {
  Runner* r = &rows_[i];
  // Nothing below moves the runner before the agent's step: one world position serves all.
  const Vector3 pos = WorldPosition(*r);
  if (Arrives(*r, pos)) {
    const bool goesOn = links_[i].driver->Arrived();
    // Game code ran: whatever it moved is read from here on.
    if (world_.transformVersion() != chainsAt_) RefreshChains();
    if (!goesOn) return;
    r = &rows_[i];
  }
  Apply(*r, SteerRow(*r, pos), dt);
  Hold(i, now, holdAll);
}

// Flattened: the whole step of a row is one piece of straight-line code.
[[gnu::flatten]] void Herd::Drive(int row, float dt) {
  passVersion_ = world_.NextTransformVersion();
  RefreshChains();
  const bool holdAll = rules_.holdAll && *rules_.holdAll;
  DriveRow(static_cast<size_t>(row), dt, world_.time(), holdAll);
}

[[gnu::flatten]] void Herd::AfterUpdate(float dt) {
  DropGone();
  passVersion_ = world_.NextTransformVersion();
  RefreshChains();
  const bool holdAll = rules_.holdAll && *rules_.holdAll;
  const double now = world_.time();
  // A row's first half reads only its own row and its parents, its second half writes only its
  // own row: the rows of a block are steered first and written after, which is the rows one by
  // one to the bit. An arrival runs game code, which may write any row: the block ends before
  // it, and the arriving row goes alone. By index: an arrival may add rows or remove a runner
  // from the game, never a row.
  constexpr size_t kBlock = 8;
  Steering steering[kBlock];
  size_t i = 0;
  while (i < rows_.size()) {
    const size_t end = std::min(i + kBlock, rows_.size());
    size_t k = i;
    for (; k < end; ++k) {
      Runner& r = rows_[k];
      if (r.gone) continue;
      const Vector3 pos = WorldPosition(r);
      if (Arrives(r, pos)) break;
      steering[k - i] = SteerRow(r, pos);
    }
    for (size_t j = i; j < k; ++j) {
      if (rows_[j].gone) continue;
      Apply(rows_[j], steering[j - i], dt);
      Hold(j, now, holdAll);
    }
    if (k < end) DriveRow(k++, dt, now, holdAll);
    i = k;
  }
}

void Herd::AfterScheduledCalls(double now) {
  for (size_t i = 0; i < slowAt_.size(); ++i)
    if (slowAt_[i] <= now + kDueTolerance) {
      slowAt_[i] = kNever;
      rules_.Slow(rows_[i].drive, &rows_[i].agent);
    }
}

void Herd::StepAgent(Runner& r, float dt) {
  const Vector3 pos = WorldPosition(r);
  Vector3 move;
  if (!NavMeshAgent::StepMove(r.agent, pos, dt, move)) return;
  if (move.sqrMagnitude() > 0) SetWorldPosition(r, pos + move);
  if (r.agent.updateRotation && r.agent.velocity.sqrMagnitude() > 1e-8f) {
    const Quaternion q = WorldRotation(r);
    const float turn = NavMeshAgent::StepTurn(r.agent, q * Vector3::forward(), dt);
    if (turn != 0) {
      // As Transform::SetRotation.
      const Quaternion world = Quaternion::AngleAxis(turn, Vector3::up()) * q;
      const GameObject* parent = chains_[static_cast<size_t>(r.chain)].parent;
      WriteRotation(r, (parent ? parent->transform.rotation().Inverse() * world : world).Normalized());
    }
  }
}

[[gnu::flatten]] void Herd::StepAgents(float dt) {
  passVersion_ = world_.NextTransformVersion();
  RefreshChains();
  for (Runner& r : rows_)
    if (r.agentLive) StepAgent(r, dt);
}

}  // namespace platform
