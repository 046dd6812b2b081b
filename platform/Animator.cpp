/*
 * Plays keyframe clips on an object's transform and alpha, and keeps the named parameters that
 * game code sets. Each frame the service's LateStep calls Step on its animators: transitions may
 * call Play, the clock advances, ApplyPose writes the pose, and FireEvents then sends the messages
 * whose time was passed. Clips are shared between copies and replaced, not edited, so a handler
 * may add states while events are being walked. Two float parameters can be lent to a herd row,
 * and access to them must then go through Value and Velocity.
 */
#include "platform/Animator.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "platform/Log.h"

namespace platform {

namespace {

bool NotOne(Vector3 s) { return s.x != 1 || s.y != 1 || s.z != 1; }

// Stricter than ==: 0 and -0 count as different, so a write is skipped only when it would change
// no bit.
bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof(Vector3)) == 0; }

}  // namespace

// ---------------------------------------------------------------- clips

float AnimationClip::length() const {
  // The last key is the latest only because keys are sorted; events are searched. Keys ending at
  // 1.0 with an event at 1.2 give 1.2.
  float l = keys.empty() ? 0 : keys.back().time;
  for (auto& e : events) l = std::max(l, e.time);
  return l;
}

Keyframe AnimationClip::Sample(float time) const {
  if (keys.empty()) return Keyframe{time};
  if (time <= keys.front().time) return keys.front();
  if (time >= keys.back().time) return keys.back();
  // Finds the first key strictly later than `time`; the returns above guarantee a key on either
  // side. Of two keys at the same time the second one wins, which makes a jump. Between keys at 0
  // and 2, time 0.5 gives u = 0.25.
  auto hi = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *hi;
  const Keyframe& a = *(hi - 1);
  float span = b.time - a.time;
  float u = span > 0 ? (time - a.time) / span : 1;
  Keyframe k;
  k.time = time;
  k.offset = a.offset + (b.offset - a.offset) * u;
  k.scale = Vector3::Lerp(a.scale, b.scale, u);
  k.alpha = a.alpha + (b.alpha - a.alpha) * u;
  return k;
}

// ---------------------------------------------------------------- parameters

Animator::Animator(const Animator& other)
    : Component(other),
      defaultState(other.defaultState),
      floats_(other.floats_),
      clips_(other.clips_),
      ints_(other.ints_ ? std::make_unique<std::vector<IntParam>>(*other.ints_) : nullptr) {
  // The source may be lent, and its own slots are then out of date, so values are read through
  // ValueOf. The copy itself starts unlent and at rest.
  for (size_t i = 0; i < floats_.size(); ++i) {
    floats_[i].value = other.ValueOf(i);
    floats_[i].velocity = 0;
  }
}

Animator::~Animator() {
  if (herd_) herd_->ForgetAnimator(herdRow_);
}

// While lent, the two parameters live in the herd's row and their slots in floats_ are stale. The
// reference is for immediate use: adding a parameter can move the slots.
float& Animator::Value(size_t id) {
  if (herd_) {
    if (static_cast<int>(id) == lentForward_) return herd_->row(herdRow_).feed.forward;
    if (static_cast<int>(id) == lentTurn_) return herd_->row(herdRow_).feed.turn;
  }
  return floats_[id].value;
}

float& Animator::Velocity(size_t id) {
  if (herd_) {
    if (static_cast<int>(id) == lentForward_) return herd_->row(herdRow_).feed.forwardVelocity;
    if (static_cast<int>(id) == lentTurn_) return herd_->row(herdRow_).feed.turnVelocity;
  }
  return floats_[id].velocity;
}

float Animator::ValueOf(size_t id) const { return const_cast<Animator*>(this)->Value(id); }

// Both ids must already name slots, as FloatId returns them. Velocities travel along with the
// values, so damping carries on without a jolt.
void Animator::Lend(Herd* herd, int row, int forwardId, int turnId) {
  AnimatorFeed& feed = herd->row(row).feed;
  feed.forward = floats_[static_cast<size_t>(forwardId)].value;
  feed.forwardVelocity = floats_[static_cast<size_t>(forwardId)].velocity;
  feed.turn = floats_[static_cast<size_t>(turnId)].value;
  feed.turnVelocity = floats_[static_cast<size_t>(turnId)].velocity;
  herd_ = herd;
  herdRow_ = row;
  lentForward_ = static_cast<int16_t>(forwardId);
  lentTurn_ = static_cast<int16_t>(turnId);
}

void Animator::Unlend() {
  if (!herd_) return;
  const AnimatorFeed& feed = herd_->row(herdRow_).feed;
  FloatParam& f = floats_[static_cast<size_t>(lentForward_)];
  f.value = feed.forward;
  f.velocity = feed.forwardVelocity;
  FloatParam& t = floats_[static_cast<size_t>(lentTurn_)];
  t.value = feed.turn;
  t.velocity = feed.turnVelocity;
  herd_ = nullptr;
  herdRow_ = lentForward_ = lentTurn_ = -1;
}

const Animator::Clips& Animator::NoClips() {
  static const Clips none;
  return none;
}

// Copies the set even when this animator is its only owner, because FireEvents may be walking the
// old one.
Animator::Clips& Animator::OwnClips() {
  // Only Step reads the set while it runs, and it holds its own reference to it.
  auto own = clips_ ? std::make_shared<Clips>(*clips_) : std::make_shared<Clips>();
  Clips& c = *own;
  clips_ = std::move(own);
  return c;
}

// Slots are added at the end and none is removed, which keeps ids valid; a returned reference
// lasts only until the next slot is added.
Animator::FloatParam& Animator::FloatSlot(CallName name) {
  for (auto& f : floats_)
    if (f.name == name) return f;
  floats_.push_back({name});
  return floats_.back();
}

void Animator::SetFloat(CallName name, float value) {
  // The slot is turned into an id because Value and Velocity decide by id whether the parameter is
  // lent.
  const size_t id = static_cast<size_t>(&FloatSlot(name) - floats_.data());
  Value(id) = value;
  Velocity(id) = 0;
}

void Animator::SetFloat(CallName name, float value, float dampTime, float deltaTime) {
  const size_t id = static_cast<size_t>(&FloatSlot(name) - floats_.data());
  float& v = Value(id);
  v = mathf::SmoothDamp(v, value, Velocity(id), dampTime, deltaTime);
}

int Animator::FloatId(CallName name) { return static_cast<int>(&FloatSlot(name) - floats_.data()); }

void Animator::SetFloat(int floatId, float value, float dampTime, float deltaTime) {
  assert(floatId >= 0 && static_cast<size_t>(floatId) < floats_.size() && "SetFloat: an id from another animator");
  const size_t id = static_cast<size_t>(floatId);
  float& v = Value(id);
  v = mathf::SmoothDamp(v, value, Velocity(id), dampTime, deltaTime);
}

float Animator::GetFloat(CallName name) const {
  for (size_t i = 0; i < floats_.size(); ++i)
    if (floats_[i].name == name) return ValueOf(i);
  return 0;
}

void Animator::SetInteger(CallName name, int value) {
  if (!ints_) ints_ = std::make_unique<std::vector<IntParam>>();
  for (auto& i : *ints_)
    if (i.name == name) {
      i.value = value;
      return;
    }
  ints_->push_back({name, value});
}

int Animator::GetInteger(CallName name) const {
  if (ints_)
    for (auto& i : *ints_)
      if (i.name == name) return i.value;
  return 0;
}

// ---------------------------------------------------------------- states

void Animator::AddState(std::string name, AnimationClip clip) {
  // Sample's search and length() need sorted keys. The stable sort keeps entries of equal time in
  // the order given, so events at one time fire in that order.
  std::stable_sort(clip.keys.begin(), clip.keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
  std::stable_sort(clip.events.begin(), clip.events.end(), [](auto& a, auto& b) { return a.time < b.time; });
  State s{std::move(name), std::move(clip)};
  for (auto& k : s.clip.keys) {
    s.movesOffset |= k.offset.x != 0 || k.offset.y != 0;
    s.movesScale |= NotOne(k.scale);
  }
  Clips& own = OwnClips();
  // A state of the same name is replaced in place, so the index of a playing state still points at
  // the right one.
  for (auto& existing : own.states)
    if (existing.name == s.name) {
      existing = std::move(s);
      return;
    }
  own.states.push_back(std::move(s));
  JoinService();
}

bool Animator::HasState(std::string_view name) const {
  const auto& states = this->states();
  return std::any_of(states.begin(), states.end(), [&](auto& s) { return s.name == name; });
}

void Animator::AddTransition(std::string parameter, int value, std::string state) {
  OwnClips().transitions.push_back({CallName(parameter), value, std::move(state)});
  JoinService();
}

// States may be added after the animator was enabled, when OnEnable found nothing to step and did
// not register it.
void Animator::JoinService() {
  if (!inService_ && isActiveAndEnabled() && Steps()) world().Service<AnimatorService>().Register(this);
}

void Animator::Play(std::string_view stateName) {
  const auto& states = this->states();
  auto it = std::find_if(states.begin(), states.end(), [&](auto& s) { return s.name == stateName; });
  if (it == states.end()) {
    Debug::LogError("Animator.Play: no state named \"" + std::string(stateName) + "\" on " +
                    (gameObject() ? gameObject()->name : std::string("?")) + "; add it with AddState");
    return;
  }
  if (!play_) play_ = std::make_unique<Playing>();
  Playing& p = *play_;
  // Taken once: a later Play may begin while a clip has the object displaced, and that pose must
  // not become the rest.
  if (!p.restTaken && gameObject()) {
    p.restTaken = true;
    p.restPosition = p.writtenPosition = transform().localPosition();
    p.restScale = p.writtenScale = transform().localScale();
  }
  p.current = static_cast<int>(it - states.begin());
  p.time = 0;
  p.freshStart = true;
  ++p.serial;
  // Set at once, so a draw before the next step already uses the clip's first alpha.
  p.alpha = it->clip.Sample(0).alpha;
}

std::string Animator::currentState() const { return current() >= 0 ? states()[current()].name : std::string(); }

bool Animator::isPlaying() const {
  if (current() < 0) return false;
  const AnimationClip& c = states()[current()].clip;
  return c.loop || play_->time < c.length();
}

void Animator::OnEnable() {
  if (!inService_ && Steps()) world().Service<AnimatorService>().Register(this);
  if (!defaultState.empty()) Play(defaultState.str());
}

void Animator::OnDisable() {
  if (inService_) world().Service<AnimatorService>().Unregister(this);
}

// ---------------------------------------------------------------- stepping

void Animator::ApplyPose() {
  Playing& p = *play_;
  const State& s = states()[p.current];
  const AnimationClip& c = s.clip;
  float t = p.time;
  float len = c.length();
  if (c.loop && len > 0) t = std::fmod(p.time, len);
  Keyframe k = c.Sample(t);
  p.alpha = k.alpha;
  Transform& tr = transform();
  if (s.movesOffset) {
    Vector3 now = tr.localPosition();
    // A move made from outside shifts the rest. With rest 10 and offset 2 the pose is 12; if the
    // game moves the object to 15, the rest becomes 13.
    if (!(now == p.writtenPosition)) p.restPosition += now - p.writtenPosition;
    p.writtenPosition = p.restPosition + Vector3{k.offset.x, k.offset.y, 0};
    // A pose that puts back the placement the transform has (a pulse between two equal
    // keys, a clip at its end) writes nothing: a write would tell the interface and the
    // herd that something moved.
    if (!SameBits(p.writtenPosition, now)) tr.SetLocalPosition(p.writtenPosition);
  }
  if (s.movesScale) {
    Vector3 now = tr.localScale();
    // An outside scale becomes the new rest as it stands: set to 2 during a 1.2 key, it is next
    // written as 2.4.
    if (!(now == p.writtenScale)) p.restScale = now;
    p.writtenScale = Vector3::Scale(p.restScale, k.scale);
    if (!SameBits(p.writtenScale, now)) tr.SetLocalScale(p.writtenScale);
  }
}

// The window excludes `from` and includes `to`, so an event on the border of two steps fires once.
// The first step after Play includes `from` as well, which lets events at time 0 fire.
void Animator::FireEvents(float from, float to, bool fromInclusive) {
  // Held: an event may replace this animator's states, and a set is never changed in place,
  // so the events being walked stay as they were.
  {
    // Most steps pass no event (a floating label's one comes at its end): only a step that
    // does holds the clips.
    const AnimationClip& c = clips_->states[static_cast<size_t>(play_->current)].clip;
    const float len = c.length();
    bool any = false;
    if (!c.loop || len <= 0) {
      for (const auto& e : c.events) any |= (fromInclusive ? e.time >= from : e.time > from) && e.time <= to;
    } else {
      any = !c.events.empty();
    }
    if (!any) return;
  }
  const std::shared_ptr<const Clips> hold = clips_;
  const Playing& p = *play_;
  const AnimationClip& c = hold->states[static_cast<size_t>(p.current)].clip;
  uint32_t serial = p.serial;
  float len = c.length();
  const std::vector<AnimationEventDef>& events = c.events;
  if (!c.loop || len <= 0) {
    for (auto& e : events) {
      bool due = (fromInclusive ? e.time >= from : e.time > from) && e.time <= to;
      if (!due) continue;
      gameObject()->SendMessage(e.method);
      if (serial != p.serial || !isActiveAndEnabled()) return;
    }
    return;
  }
  // A looping clip passes each event once per cycle; walk the cycles the step covers.
  long first = static_cast<long>(std::floor(from / len));
  long last = static_cast<long>(std::floor(to / len));
  for (long cycle = first; cycle <= last; ++cycle) {
    for (auto& e : events) {
      float at = cycle * len + e.time;
      bool due = (fromInclusive ? at >= from : at > from) && at <= to;
      if (!due) continue;
      gameObject()->SendMessage(e.method);
      if (serial != p.serial || !isActiveAndEnabled()) return;
    }
  }
}

void Animator::Step(float dt) {
  // An integer never set reads 0, so a transition on 0 fires without any SetInteger. While the
  // value matches, a state played by hand is replaced at the next step.
  for (auto& tr : clips().transitions) {
    int v = GetInteger(tr.parameter);
    if (v == tr.value && currentState() != tr.state) Play(tr.state);
  }
  if (current() < 0) return;
  Playing& p = *play_;
  const AnimationClip& c = states()[p.current].clip;
  float from = p.time;
  float to = p.time + std::max(0.0f, dt);
  // Stops at the clip's end but never moves time back. A finished clip has `to` equal to `from`
  // and fires nothing more.
  if (!c.loop) to = std::min(to, std::max(from, c.length()));
  // Read and cleared before the events run, because a handler that calls Play sets it again for
  // the new state.
  bool inclusive = p.freshStart;
  p.freshStart = false;
  p.time = to;
  ApplyPose();
  if (inclusive || to > from) FireEvents(from, to, inclusive);
}

// ---------------------------------------------------------------- service

void AnimatorService::Register(Animator* a) {
  a->serviceSlot_ = static_cast<uint32_t>(animators_.size());
  a->inService_ = true;
  animators_.push_back(a);
}

// Leaves a null in place of erasing, so the indices LateStep is walking do not shift; the gaps are
// closed after its loop.
void AnimatorService::Unregister(Animator* a) {
  a->inService_ = false;
  size_t i = a->serviceSlot_;
  if (i < animators_.size() && animators_[i] == a) {
    animators_[i] = nullptr;
    ++holes_;
  }
}

void AnimatorService::LateStep(float dt) {
  // By index: an event may enable or disable animators while this runs.
  for (size_t i = 0; i < animators_.size(); ++i) {
    Animator* a = animators_[i];
    if (a && a->isActiveAndEnabled()) a->Step(dt);
  }
  if (holes_ == 0) return;
  size_t w = 0;
  for (Animator* a : animators_) {
    if (!a) continue;
    a->serviceSlot_ = static_cast<uint32_t>(w);
    animators_[w++] = a;
  }
  animators_.resize(w);
  // After a burst of labels has gone, the room they took goes back.
  if (animators_.capacity() > 4096 && animators_.capacity() > 2 * w) animators_.shrink_to_fit();
  holes_ = 0;
}

}  // namespace platform
