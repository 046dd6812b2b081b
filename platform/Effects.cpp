#include "platform/Effects.h"

#include <algorithm>
#include <cmath>

namespace platform {

ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Component(other),
      duration(other.duration),
      loop(other.loop),
      playOnAwake(other.playOnAwake),
      color(other.color),
      burst(other.burst),
      speed(other.speed),
      size(other.size),
      seed(other.seed) {}

namespace {
// SplitMix64: small, and enough for a sparkle. [0, 1)
float NextUnit(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

// One step of a particle, as every frame makes it; true when it is gone after it.
bool Age(Particle& p, float dt) {
  p.age += dt;
  p.position += p.velocity * dt;
  return p.age >= p.lifetime;
}
}  // namespace

void ParticleSystem::Emit(int count) {
  // A burst made while others wait is the moment to forget those certainly gone: the list
  // stays a few bursts long however long nobody looks.
  std::erase_if(bursts_, [&](const Burst& b) { return Gone(b, steps_ - b.step, dt_); });
  bursts_.push_back({.seed = seed,
                     .number = ++burstCount_,
                     .count = count,
                     .life = std::max(0.05f, duration),
                     .speed = speed,
                     .step = steps_});
}

bool ParticleSystem::Gone(const Burst& b, uint32_t steps, float dt) {
  // No particle of a burst outlives `life`. Its age is the sum of `steps` float additions of
  // `dt`, each off by at most 2^-24 of a sum below life + dt while it lives; the bound is
  // taken twice over.
  if (dt <= 0 || steps == 0) return false;
  const double n = steps;
  return n * dt - n * (b.life + dt) * 1.2e-7 >= b.life;
}

void ParticleSystem::CatchUp() const {
  const uint32_t behind = steps_ - caughtUp_;
  std::erase_if(particles_, [&](Particle& p) {
    for (uint32_t i = 0; i < behind; ++i)
      if (Age(p, dt_)) return true;
    return false;
  });
  for (const Burst& b : bursts_) {
    const uint32_t steps = steps_ - b.step;
    if (Gone(b, steps, dt_)) continue;
    uint64_t rng = (static_cast<uint64_t>(b.seed) << 32) ^ (b.number * 0x2545F4914F6CDD1Dull);
    for (int k = 0; k < b.count; ++k) {
      float angle = NextUnit(rng) * 2 * kPi;
      float lift = NextUnit(rng) * 2 - 1;
      float flat = std::sqrt(std::max(0.0f, 1 - lift * lift));
      float v = b.speed * (0.5f + 0.5f * NextUnit(rng));
      Particle p;
      p.velocity = Vector3{flat * std::cos(angle), lift, flat * std::sin(angle)} * v;
      p.lifetime = b.life * (0.6f + 0.4f * NextUnit(rng));
      bool gone = false;
      for (uint32_t i = 0; i < steps && !gone; ++i) gone = Age(p, dt_);
      if (!gone) particles_.push_back(p);
    }
  }
  bursts_.clear();
  caughtUp_ = steps_;
}

void ParticleSystem::Clear() {
  particles_.clear();
  bursts_.clear();
  caughtUp_ = steps_;
}

void ParticleSystem::Play() {
  if (playing_) return;
  playing_ = true;
  time_ = 0;
  Emit(burst);
}

void ParticleSystem::Stop() {
  playing_ = false;
  time_ = 0;
  Clear();
}

void ParticleSystem::Step(float dt) {
  if (dt <= 0) return;
  // Waiting steps are all of one length: a step of another length moves them on first.
  if (dt != dt_) {
    CatchUp();
    dt_ = dt;
  }
  ++steps_;
  if (!playing_) return;
  float before = time_;
  time_ += dt;
  float d = std::max(0.05f, duration);
  if (loop) {
    // One burst per cycle begun during this step.
    long cycles = static_cast<long>(std::floor(time_ / d)) - static_cast<long>(std::floor(before / d));
    for (long i = 0; i < cycles; ++i) Emit(burst);
  } else if (time_ >= d) {
    playing_ = false;
    Clear();
  }
}

void ParticleSystem::OnEnable() {
  world().Service<EffectsService>().Register(this);
  if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
  Stop();
  world().Service<EffectsService>().Unregister(this);
}

// ---------------------------------------------------------------- service

void EffectsService::Register(ParticleSystem* p) {
  p->serviceSlot_ = systems_.size();
  systems_.push_back(p);
}

void EffectsService::Unregister(ParticleSystem* p) {
  size_t i = p->serviceSlot_;
  if (i < systems_.size() && systems_[i] == p) {
    systems_[i] = nullptr;
    ++holes_;
  }
}

void EffectsService::LateStep(float dt) {
  for (size_t i = 0; i < systems_.size(); ++i)
    if (ParticleSystem* p = systems_[i]; p && p->isActiveAndEnabled()) p->Step(dt);
  if (holes_ == 0) return;
  size_t w = 0;
  for (ParticleSystem* p : systems_) {
    if (!p) continue;
    p->serviceSlot_ = w;
    systems_[w++] = p;
  }
  systems_.resize(w);
  holes_ = 0;
}

}  // namespace platform
