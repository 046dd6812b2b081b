// Particle effects: short sparkles for the renderer to draw.
//
// A play emits `burst` particles from the object's origin, each flying out in its own
// direction and fading over its life; a looping effect emits a new burst every `duration`
// seconds. A non-looping effect stops playing once `duration` has passed, by which time its
// particles are gone. Like the engine we port from, Play on an effect that is already
// playing changes nothing (use Emit for an extra burst), and an effect with playOnAwake
// plays whenever its object is shown. The sparkle is deterministic: it depends only on
// `seed` and on how many bursts the effect has made, never on the game's random numbers.
//
// Only a renderer looks at the particles, and the headless runs and the simulator have none:
// a burst is kept as its numbers and the steps as a count, and the particles are worked out
// when someone reads them, step by step exactly as if each frame had moved them. A burst whose
// particles are certainly gone by then is never worked out at all.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/Object.h"
#include "platform/World.h"

namespace platform {

struct Particle {
  Vector3 position;  // local to the effect's object
  Vector3 velocity;
  float age = 0;
  float lifetime = 1;
  // 1 when born, 0 when gone.
  float life() const { return lifetime > 0 ? std::max(0.0f, 1 - age / lifetime) : 0; }
};

class ParticleSystem : public Component {
 public:
  ParticleSystem() = default;
  // A copy has the same settings and starts stopped.
  ParticleSystem(const ParticleSystem& other);

  float duration = 1;
  bool loop = false;
  bool playOnAwake = true;
  Color color = Color::yellow();
  int burst = 20;
  float speed = 60;  // local units per second
  float size = 10;   // local units, for the renderer
  uint32_t seed = 1;

  void Play();
  void Stop();  // stops emitting and clears the particles
  void Emit(int count);
  bool isPlaying() const { return playing_; }
  // Seconds since the effect started playing.
  float time() const { return time_; }
  const std::vector<Particle>& particles() const {
    if (!bursts_.empty() || (!particles_.empty() && caughtUp_ != steps_)) CatchUp();
    return particles_;
  }

  // Ages the particles and emits the next burst; the service calls it.
  void Step(float dt);

  void OnEnable() override;
  void OnDisable() override;

 private:
  // A burst as Emit made it: what its particles are drawn from, and the step they start at.
  struct Burst {
    uint32_t seed = 0;
    uint32_t number = 0;
    int count = 0;
    float life = 0;
    float speed = 0;
    uint32_t step = 0;
  };
  // Moves the particles and the bursts on to the last step and drops the ones gone.
  void CatchUp() const;
  // Whether every particle of `b` is gone `steps` steps of `dt` after it was made.
  static bool Gone(const Burst& b, uint32_t steps, float dt);
  void Clear();

  // The particles as of step `caughtUp_`, and the bursts made since.
  mutable std::vector<Particle> particles_;
  mutable std::vector<Burst> bursts_;
  mutable uint32_t caughtUp_ = 0;
  uint32_t steps_ = 0;  // steps taken, all of length `dt_` since the last catch-up
  float dt_ = 0;
  bool playing_ = false;
  float time_ = 0;
  uint32_t burstCount_ = 0;
  size_t serviceSlot_ = 0;
  friend class EffectsService;
};

class EffectsService : public EngineService {
 public:
  explicit EffectsService(World& /*world*/) {}
  void LateStep(float dt) override;
  void Register(ParticleSystem* p);
  void Unregister(ParticleSystem* p);

 private:
  std::vector<ParticleSystem*> systems_;
  size_t holes_ = 0;
};

}  // namespace platform
