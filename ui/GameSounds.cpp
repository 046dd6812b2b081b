#include "ui/GameSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace paddock {

using platform::AudioClip;

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr int kRate = AudioClip::kSampleRate;

float NoteHz(int semitonesFromA4) { return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f); }

// A plucked note: a bright attack that decays, so the loop sounds like a banjo rather than
// an organ. Adds into `out` from sample `start`.
void Pluck(std::vector<float>& out, size_t start, float seconds, float hz, float amplitude) {
  const size_t n = std::min(out.size() - std::min(out.size(), start), static_cast<size_t>(seconds * kRate));
  const size_t attack = kRate / 200;
  for (size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    float env = std::exp(-t * 5.0f);
    if (i < attack) env *= static_cast<float>(i) / attack;
    // The last few milliseconds fade to nothing, so notes never click at their end.
    const size_t left = n - 1 - i;
    if (left < attack) env *= static_cast<float>(left) / attack;
    const float phase = kTwoPi * hz * t;
    const float v = std::sin(phase) + 0.5f * std::sin(2 * phase) + 0.25f * std::sin(3 * phase);
    out[start + i] += amplitude * env * v;
  }
}

// Four bars of melody over a walking bass in G major at 120 beats a minute: 8 seconds that
// loop seamlessly, since every note ends inside the clip.
constexpr float kBeat = 0.5f;
constexpr int kBeats = 16;
constexpr int kRounds = 1;
constexpr size_t kTuneSamples = static_cast<size_t>(kBeat * kBeats * kRounds * kRate);

// A whinny of this length.
constexpr float kNeighSeconds = 1.4f;
constexpr size_t kNeighSamples = static_cast<size_t>(kNeighSeconds * kRate);

std::vector<float> TuneSamples() {
  std::vector<float> s(kTuneSamples, 0.0f);
  // Semitones from A4; -99 is a rest. Eighth notes.
  const int melody[] = {-2, 2, 5, 2, 7, 5, 2,  -99, 0, 3, 7, 3, 9,  7, 3,  -99,
                        -2, 2, 5, 2, 7, 9, 10, 9,   7, 5, 2, 0, -2, 2, -2, -99};
  const int bass[] = {-26, -19, -26, -19, -24, -17, -24, -17, -26, -19, -22, -19, -21, -14, -26, -26};
  for (int round = 0; round < kRounds; ++round) {
    const size_t base = static_cast<size_t>(round * kBeats * kBeat * kRate);
    for (int i = 0; i < kBeats * 2; ++i) {
      if (melody[i] == -99) continue;
      Pluck(s, base + static_cast<size_t>(i * kBeat * 0.5f * kRate), kBeat * 0.9f, NoteHz(melody[i]), 0.16f);
    }
    for (int i = 0; i < kBeats; ++i)
      Pluck(s, base + static_cast<size_t>(i * kBeat * kRate), kBeat * 0.95f, NoteHz(bass[i]), 0.2f);
  }
  for (float& v : s) v = std::clamp(v, -1.0f, 1.0f);
  return s;
}

std::vector<float> NeighSamples() {
  // A high cry that falls and trembles, with breath noise under it.
  constexpr float kSeconds = kNeighSeconds;
  const size_t n = kNeighSamples;
  std::vector<float> s(n);
  uint32_t noise = 0x9e3779b9u;
  float phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float k = t / kSeconds;
    // Rises for a moment, then falls from about 950 Hz to 380 Hz, trembling ever faster.
    const float glide = k < 0.12f ? 700 + 250 * (k / 0.12f) : 950 - 570 * std::pow((k - 0.12f) / 0.88f, 0.8f);
    const float trembleRate = 9 + 16 * k;
    const float hz = glide * (1 + 0.06f * std::sin(kTwoPi * trembleRate * t));
    phase += kTwoPi * hz / kRate;
    if (phase > kTwoPi) phase -= kTwoPi;
    const float voice = std::sin(phase) + 0.45f * std::sin(2 * phase) + 0.2f * std::sin(3 * phase + 0.5f);
    noise = noise * 1664525u + 1013904223u;
    const float breath = (static_cast<float>(noise >> 8) / static_cast<float>(1u << 24)) * 2 - 1;
    float env = std::min(1.0f, t / 0.04f) * std::pow(1 - k, 1.5f);
    env *= 0.75f + 0.25f * std::sin(kTwoPi * trembleRate * 0.5f * t);
    s[i] = std::clamp(0.3f * env * voice + 0.05f * env * breath, -1.0f, 1.0f);
  }
  return s;
}

}  // namespace

AudioClip GameSounds::MakeBackgroundTune() { return AudioClip::FromSamples("bg", TuneSamples()); }

AudioClip GameSounds::MakeHorseNeigh() { return AudioClip::FromSamples("Horse_Neighing", NeighSamples()); }

AudioClip* GameSounds::BackgroundTune() {
  static AudioClip clip = AudioClip::Deferred("bg", kTuneSamples, TuneSamples);
  return &clip;
}

AudioClip* GameSounds::HorseNeigh() {
  static AudioClip clip = AudioClip::Deferred("Horse_Neighing", kNeighSamples, NeighSamples);
  return &clip;
}

}  // namespace paddock
