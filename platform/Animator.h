// The animation controller: float and integer parameters, and named states that play short
// clips of keyframes.
//
// A clip moves its object away from its rest position (an offset added to the local
// position), multiplies its rest scale, and sets an alpha that multiplies the colour alpha
// of every Graphic at and below the object when the interface is drawn. The rest pose is
// taken at the first Play; when something else moves or rescales the object while a clip
// runs (game code, the interface layout), the rest pose follows that change instead of being
// undone on the next frame. A clip that never leaves offset 0 or scale 1 does not touch the
// transform at all.
//
// Events call gameObject()->SendMessage(method) once each time the playing clip passes
// their time (once per cycle for a looping clip), during the animator service's late step,
// after the scheduled calls. Enabling the animator plays its default state from the start.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Herd.h"
#include "platform/Object.h"
#include "platform/World.h"

namespace platform {

struct Keyframe {
  float time = 0;
  Vector2 offset{};
  Vector3 scale{1, 1, 1};
  float alpha = 1;
};

struct AnimationEventDef {
  float time = 0;
  std::string method;
};

struct AnimationClip {
  std::vector<Keyframe> keys;  // in time order
  std::vector<AnimationEventDef> events;
  bool loop = false;

  // The last key's or event's time, whichever is later.
  float length() const;
  // The pose at `time`, linear between keys and held before the first and after the last.
  Keyframe Sample(float time) const;
};

// The name of the state an animator plays when enabled: set once when it is built, kept
// interned (a word on every copy instead of a string).
class StateName {
 public:
  StateName& operator=(std::string_view name) {
    name_ = name.empty() ? CallName() : CallName(name);
    return *this;
  }
  bool empty() const { return name_.id() == 0; }
  std::string_view str() const { return name_.str(); }

 private:
  CallName name_;
};

class Animator : public Component {
 public:
  Animator() = default;
  // A copy has the same states, transitions and parameter values, and starts idle.
  Animator(const Animator& other);
  ~Animator() override;

  StateName defaultState;

  void SetFloat(std::string_view name, float value) { SetFloat(CallName(name), value); }
  // Moves the parameter towards `value` as a critically damped spring with a settling time
  // of `dampTime`, over `deltaTime`; it never passes the target.
  void SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    SetFloat(CallName(name), value, dampTime, deltaTime);
  }
  float GetFloat(std::string_view name) const { return GetFloat(CallName(name)); }
  void SetInteger(std::string_view name, int value) { SetInteger(CallName(name), value); }
  int GetInteger(std::string_view name) const { return GetInteger(CallName(name)); }
  // The same by a name looked up once (keep the CallName), for code that runs every frame.
  void SetFloat(CallName name, float value);
  void SetFloat(CallName name, float value, float dampTime, float deltaTime);
  // A float parameter's slot, made if it is new. It stays valid for the animator's life and
  // names the same parameter on its copies: bind it once, set by it every frame.
  int FloatId(CallName name);
  void SetFloat(int floatId, float value, float dampTime, float deltaTime);
  float GetFloat(CallName name) const;
  void SetInteger(CallName name, int value);
  int GetInteger(CallName name) const;

  void AddState(std::string name, AnimationClip clip);
  bool HasState(std::string_view name) const;
  // From any state: once the integer parameter equals `value`, `state` plays (not again
  // while it is already the current state).
  void AddTransition(std::string parameter, int value, std::string state);

  // Restarts that state; an unknown name is logged and changes nothing.
  void Play(std::string_view stateName);
  std::string currentState() const;
  // Seconds since the current state started.
  float stateTime() const { return play_ ? play_->time : 0; }
  // True while a state plays: a looping one, or one that has not reached its end.
  bool isPlaying() const;
  // The current clip's alpha; 1 when no state plays.
  float alpha() const { return play_ ? play_->alpha : 1; }

  // Advances the current state by `dt`: transitions, pose, events. The service calls it.
  void Step(float dt);

  // While its object runs in the herd, two float parameters live in the runner's row: reads
  // and writes by their ids or names reach the row, and Unlend brings the values back.
  void Lend(Herd* herd, int row, int forwardId, int turnId);
  void Unlend();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AnimatorService;
  struct FloatParam {
    CallName name;
    float value = 0;
    float velocity = 0;
  };
  struct IntParam {
    CallName name;
    int value = 0;
  };
  struct State {
    std::string name;
    AnimationClip clip;
    bool movesOffset = false;
    bool movesScale = false;
  };
  struct Transition {
    CallName parameter;
    int value = 0;
    std::string state;
  };
  FloatParam& FloatSlot(CallName name);
  // The value and velocity of a parameter, in the herd's row while it is lent there.
  float& Value(size_t id);
  float& Velocity(size_t id);
  float ValueOf(size_t id) const;
  void ApplyPose();
  void FireEvents(float from, float to, bool fromInclusive);

  // The states and transitions never change once built: copies share them, and a state or
  // transition added to a copy gives that copy a set of its own.
  struct Clips {
    std::vector<State> states;
    std::vector<Transition> transitions;
  };
  static const Clips& NoClips();
  const Clips& clips() const { return clips_ ? *clips_ : NoClips(); }
  const std::vector<State>& states() const { return clips().states; }
  Clips& OwnClips();

  std::vector<FloatParam> floats_;
  std::shared_ptr<const Clips> clips_;

  // Running state, never copied; made at the first Play, so an animator that only holds
  // parameters (every horse's) carries none of it.
  struct Playing {
    int current = -1;
    float time = 0;
    bool freshStart = false;  // the next step may fire events at time 0
    uint32_t serial = 0;      // changes with every Play, so an event that plays stops the rest
    float alpha = 1;
    bool restTaken = false;
    Vector3 restPosition{}, restScale{1, 1, 1};
    Vector3 writtenPosition{}, writtenScale{1, 1, 1};
  };
  int current() const { return play_ ? play_->current : -1; }
  std::unique_ptr<Playing> play_;
  // The service steps only animators with states or transitions (a horse's has neither: it
  // only holds the parameters its controller sets), so it never walks the idle ones.
  bool Steps() const { return clips_ && (!clips_->states.empty() || !clips_->transitions.empty()); }
  void JoinService();
  friend class Herd;
  Herd* herd_ = nullptr;
  int herdRow_ = -1;
  uint32_t serviceSlot_ = 0;
  int16_t lentForward_ = -1, lentTurn_ = -1;
  bool inService_ = false;
  // Integer parameters drive transitions, which no animator of a horse or a label has: kept
  // apart, made with the first one.
  std::unique_ptr<std::vector<IntParam>> ints_;
};

// Steps every animator that is enabled in an active hierarchy, once per frame.
class AnimatorService : public EngineService {
 public:
  explicit AnimatorService(World& /*world*/) {}
  void LateStep(float dt) override;
  void Register(Animator* a);
  void Unregister(Animator* a);
  size_t liveCount() const { return animators_.size() - holes_; }

 private:
  std::vector<Animator*> animators_;
  size_t holes_ = 0;
};

}  // namespace platform
