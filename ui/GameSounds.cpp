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

// A short wooden tick: a falling sine over a burst of noise, gone in 40 ms.
constexpr float kClickSeconds = 0.04f;
constexpr size_t kClickSamples = static_cast<size_t>(kClickSeconds * kRate);

std::vector<float> ClickSamples() {
  std::vector<float> s(kClickSamples);
  uint32_t noise = 0x2545f491u;
  float phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float k = t / kClickSeconds;
    phase += kTwoPi * (1800 - 900 * k) / kRate;
    noise = noise * 1664525u + 1013904223u;
    const float n = (static_cast<float>(noise >> 8) / static_cast<float>(1u << 24)) * 2 - 1;
    const float env = std::min(1.0f, t / 0.002f) * std::pow(1 - k, 3.0f);
    s[i] = std::clamp(env * (0.35f * std::sin(phase) + 0.12f * n), -1.0f, 1.0f);
  }
  return s;
}

// A bell-like rising triad (G, B, D an octave up), each note ringing over the next.
constexpr float kChimeSeconds = 0.7f;
constexpr size_t kChimeSamples = static_cast<size_t>(kChimeSeconds * kRate);

void Bell(std::vector<float>& out, size_t start, float hz, float amplitude) {
  const size_t attack = kRate / 500;
  for (size_t i = start; i < out.size(); ++i) {
    const float t = static_cast<float>(i - start) / kRate;
    float env = std::exp(-t * 6.0f);
    if (i - start < attack) env *= static_cast<float>(i - start) / attack;
    const size_t left = out.size() - 1 - i;
    if (left < attack) env *= static_cast<float>(left) / attack;
    const float phase = kTwoPi * hz * t;
    // A bell's partials are not whole multiples: that is what makes it ring rather than hum.
    out[i] += amplitude * env * (std::sin(phase) + 0.4f * std::sin(2.76f * phase) + 0.2f * std::sin(5.4f * phase));
  }
}

std::vector<float> ChimeSamples() {
  std::vector<float> s(kChimeSamples, 0.0f);
  const int notes[] = {10, 14, 17};  // semitones from A4
  for (int i = 0; i < 3; ++i) Bell(s, static_cast<size_t>(i * 0.09f * kRate), NoteHz(notes[i]), 0.18f);
  for (float& v : s) v = std::clamp(v, -1.0f, 1.0f);
  return s;
}

// Coins poured out: five bright metallic pings at uneven short intervals.
constexpr float kCoinSeconds = 0.45f;
constexpr size_t kCoinSamples = static_cast<size_t>(kCoinSeconds * kRate);

std::vector<float> CoinSamples() {
  std::vector<float> s(kCoinSamples, 0.0f);
  const float at[] = {0, 0.05f, 0.11f, 0.16f, 0.24f};
  const float hz[] = {2637, 3136, 2794, 3520, 3322};
  for (int c = 0; c < 5; ++c) {
    const size_t start = static_cast<size_t>(at[c] * kRate);
    for (size_t i = start; i < s.size(); ++i) {
      const float t = static_cast<float>(i - start) / kRate;
      const float env = std::min(1.0f, t / 0.001f) * std::exp(-t * 28.0f);
      const float phase = kTwoPi * hz[c] * t;
      s[i] += 0.16f * env * (std::sin(phase) + 0.5f * std::sin(1.5f * phase));
    }
  }
  // Nothing is left ringing at the clip's end, so it never clicks.
  for (size_t i = 0; i < 64 && i < s.size(); ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / 64;
  for (float& v : s) v = std::clamp(v, -1.0f, 1.0f);
  return s;
}

}  // namespace

AudioClip GameSounds::MakeButtonClick() { return AudioClip::FromSamples("Button_Click", ClickSamples()); }
AudioClip GameSounds::MakeChime() { return AudioClip::FromSamples("Chime", ChimeSamples()); }
AudioClip GameSounds::MakeCoinClink() { return AudioClip::FromSamples("Coins", CoinSamples()); }

AudioClip* GameSounds::ButtonClick() {
  static AudioClip clip = AudioClip::Deferred("Button_Click", kClickSamples, ClickSamples);
  return &clip;
}

AudioClip* GameSounds::Chime() {
  static AudioClip clip = AudioClip::Deferred("Chime", kChimeSamples, ChimeSamples);
  return &clip;
}

AudioClip* GameSounds::CoinClink() {
  static AudioClip clip = AudioClip::Deferred("Coins", kCoinSamples, CoinSamples);
  return &clip;
}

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
