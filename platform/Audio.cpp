/*
 * Builds sound clips and passes a source's requests to the mixer held by AudioService. The source
 * keeps no playback state of its own: isPlaying and time ask the backend, which finds the voice by
 * the source's address. Both kinds of clip know their duration from the start, so the null mixer
 * can time a deferred clip without making its samples.
 */
#include "platform/Audio.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"

namespace platform {

AudioClip AudioClip::FromSamples(std::string name, std::vector<float> samples) {
  AudioClip c;
  c.name = std::move(name);
  // The count is read before the vector is moved away on the next line. 22050 samples give 0.5
  // seconds.
  c.duration = static_cast<float>(samples.size()) / kSampleRate;
  c.samples = std::move(samples);
  return c;
}

AudioClip AudioClip::Deferred(std::string name, size_t sampleCount, std::function<std::vector<float>()> make) {
  AudioClip c;
  c.name = std::move(name);
  c.duration = static_cast<float>(sampleCount) / kSampleRate;
  c.makeSamples = std::move(make);
  return c;
}

const std::vector<float>& AudioClip::Samples() {
  // Dropping the maker after its first run also frees what it captured; later calls return the
  // stored vector. The reference points into this clip.
  if (makeSamples) {
    samples = makeSamples();
    makeSamples = nullptr;
  }
  return samples;
}

AudioClip AudioClip::Tone(std::string name, float frequencyHz, float seconds, float amplitude) {
  size_t n = seconds > 0 ? static_cast<size_t>(seconds * kSampleRate) : 0;
  std::vector<float> s(n);
  // Fades keep the ends from clicking.
  size_t fade = std::min(n / 2, static_cast<size_t>(kSampleRate / 100));
  for (size_t i = 0; i < n; ++i) {
    float env = 1;
    // For n = 44100 the fade is 441 samples: the gain climbs from 0 at i = 0 to 1 at i = 441 and
    // is back at 0 on the last sample. Below two samples the fade is 0, and the test avoids
    // dividing by it.
    if (fade > 0) env = std::min({1.0f, static_cast<float>(i) / fade, static_cast<float>(n - 1 - i) / fade});
    s[i] = amplitude * env * std::sin(2 * kPi * frequencyHz * static_cast<float>(i) / kSampleRate);
  }
  return FromSamples(std::move(name), std::move(s));
}

// ---------------------------------------------------------------- source

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Debug::LogError("AudioSource.Play: the source on " + (gameObject() ? gameObject()->name : std::string("?")) +
                    " is disabled or hidden; show it first");
    return;
  }
  if (!clip) return;
  world().Service<AudioService>().backend().Play(*this);
}

void AudioSource::Stop() {
  if (!gameObject()) return;
  world().Service<AudioService>().backend().Stop(*this);
}

bool AudioSource::isPlaying() const {
  if (!gameObject()) return false;
  return world().Service<AudioService>().backend().IsPlaying(*this);
}

float AudioSource::time() const {
  if (!gameObject()) return 0;
  return world().Service<AudioService>().backend().Time(*this);
}

void AudioSource::OnEnable() {
  // This holds at each call, not just the first, so enabling the source again starts its clip
  // over.
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

// ---------------------------------------------------------------- null mixer

void NullAudioBackend::Play(AudioSource& source) {
  if (!source.clip) return;
  // Assigning over an existing voice sets its time back to 0, and a restart counts as another
  // play.
  voices_[source] = VoiceTime{0, source.clip->duration, source.loop};
  ++playCounts_[source.clip->name];
}

void NullAudioBackend::Stop(AudioSource& source) { voices_.Erase(source); }

int NullAudioBackend::PlayCount(std::string_view clipName) const {
  auto it = playCounts_.find(std::string(clipName));
  return it == playCounts_.end() ? 0 : it->second;
}

void AudioService::SetBackend(std::unique_ptr<AudioBackend> backend) {
  // A null argument is ignored, because backend() dereferences the pointer without a test.
  if (backend) backend_ = std::move(backend);
}

}  // namespace platform
