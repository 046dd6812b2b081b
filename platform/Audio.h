// Sound: clips, sources and the mixer behind them.
//
// An AudioSource plays its clip from the start (restarting it when it already plays), once
// or in a loop, until it ends or is stopped; a source that is disabled or hidden stops.
// Where the sound goes is the mixer's business (AudioBackend): the null mixer only keeps
// time, so headless runs and tests see isPlaying end when a clip ends; the SDL mixer plays
// the clip's samples.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Object.h"
#include "platform/World.h"

namespace platform {

struct AudioClip {
  static constexpr int kSampleRate = 44100;

  std::string name;
  float duration = 0;          // seconds
  std::vector<float> samples;  // mono, kSampleRate per second, -1..1; may be empty
  // Makes `samples` on first use through Samples(); empty once they are made.
  std::function<std::vector<float>()> makeSamples;

  // A clip of these samples; its duration follows from their count.
  static AudioClip FromSamples(std::string name, std::vector<float> samples);
  // A plain tone with a short fade in and out, for sounds made at start-up.
  static AudioClip Tone(std::string name, float frequencyHz, float seconds, float amplitude = 0.3f);
  // A clip of `sampleCount` samples that `make` gives only when a mixer that plays samples
  // first asks for them: the null mixer needs the duration alone, so a headless run or the
  // simulator never spends the time making a tune nobody hears.
  static AudioClip Deferred(std::string name, size_t sampleCount, std::function<std::vector<float>()> make);
  // The samples, made now if they were deferred.
  const std::vector<float>& Samples();
};

class AudioSource : public Component {
 public:
  AudioClip* clip = nullptr;
  bool loop = false;
  float volume = 1;
  bool mute = false;
  bool playOnAwake = true;

  void Play();
  void Stop();
  bool isPlaying() const;
  // Seconds into the clip.
  float time() const;

  void OnEnable() override;
  void OnDisable() override;
};

// The mixer. Sources are told apart by address; Stop is called before a source goes away.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void Play(AudioSource& source) = 0;
  virtual void Stop(AudioSource& source) = 0;
  virtual bool IsPlaying(const AudioSource& source) const = 0;
  virtual float Time(const AudioSource& source) const = 0;
  // Called once a frame with the frame's time.
  virtual void Advance(float /*dt*/) {}
};

// What plays, as the game sees it: one voice per source with its time, advanced by the frame
// time; a looping voice wraps round its clip, any other ends with it. Every mixer keeps its
// voices so, whatever it makes audible, so the game behaves the same with or without sound.
// A mixer that keeps more beside each voice gives its own Voice built on VoiceTime.
struct VoiceTime {
  float time = 0;
  float duration = 0;
  bool loop = false;
};

template <class Voice = VoiceTime>
class VoiceClock {
 public:
  // The source's voice, made afresh when it has none.
  Voice& operator[](const AudioSource& source) { return voices_[&source]; }
  Voice* Find(const AudioSource& source) {
    auto it = voices_.find(&source);
    return it == voices_.end() ? nullptr : &it->second;
  }
  bool Has(const AudioSource& source) const { return voices_.count(&source) != 0; }
  float Time(const AudioSource& source) const {
    auto it = voices_.find(&source);
    return it == voices_.end() ? 0 : it->second.time;
  }
  void Erase(const AudioSource& source) { voices_.erase(&source); }
  void Advance(float dt) {
    for (auto it = voices_.begin(); it != voices_.end();) {
      Voice& v = it->second;
      v.time += dt;
      if (v.loop && v.duration > 0) {
        v.time = std::fmod(v.time, v.duration);
      } else if (!v.loop && v.time >= v.duration) {
        it = voices_.erase(it);
        continue;
      }
      ++it;
    }
  }

 private:
  std::unordered_map<const AudioSource*, Voice> voices_;
};

// Plays nothing and keeps time. It also counts the plays of each clip, for tests. Only counts:
// a headless run of thirty simulated days plays millions of sounds, and a record of each one
// grew the process without end.
class NullAudioBackend final : public AudioBackend {
 public:
  void Play(AudioSource& source) override;
  void Stop(AudioSource& source) override;
  bool IsPlaying(const AudioSource& source) const override { return voices_.Has(source); }
  float Time(const AudioSource& source) const override { return voices_.Time(source); }
  void Advance(float dt) override { voices_.Advance(dt); }

  int PlayCount(std::string_view clipName) const;
  void ClearRequests() { playCounts_.clear(); }

 private:
  VoiceClock<> voices_;
  // One entry per clip name ever played, so it is as large as the game's set of sounds.
  std::unordered_map<std::string, int> playCounts_;
};

class AudioService : public EngineService {
 public:
  explicit AudioService(World& /*world*/) : backend_(std::make_unique<NullAudioBackend>()) {}
  void LateStep(float dt) override { backend_->Advance(dt); }

  AudioBackend& backend() { return *backend_; }
  // The null mixer when that is what runs; null otherwise.
  NullAudioBackend* nullBackend() { return dynamic_cast<NullAudioBackend*>(backend_.get()); }
  // Swaps the mixer; what the old one was playing stops with it.
  void SetBackend(std::unique_ptr<AudioBackend> backend);

 private:
  std::unique_ptr<AudioBackend> backend_;
};

}  // namespace platform
