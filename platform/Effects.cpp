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

float ParticleSystem::NextUnit() {
  // SplitMix64: small, and enough for a sparkle.
  uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

void ParticleSystem::Emit(int count) {
  rng_ = (static_cast<uint64_t>(seed) << 32) ^ (++bursts_ * 0x2545F4914F6CDD1Dull);
  float life = std::max(0.05f, duration);
  for (int i = 0; i < count; ++i) {
    float angle = NextUnit() * 2 * kPi;
    float lift = NextUnit() * 2 - 1;
    float flat = std::sqrt(std::max(0.0f, 1 - lift * lift));
    float v = speed * (0.5f + 0.5f * NextUnit());
    Particle p;
    p.velocity = Vector3{flat * std::cos(angle), lift, flat * std::sin(angle)} * v;
    p.lifetime = life * (0.6f + 0.4f * NextUnit());
    particles_.push_back(p);
  }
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
  particles_.clear();
}

void ParticleSystem::Step(float dt) {
  if (dt <= 0) return;
  for (auto& p : particles_) {
    p.age += dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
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
    particles_.clear();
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
