// Sound through SDL2_mixer, behind the engine's AudioBackend.
//
// The game's view of what plays (isPlaying, time) is kept exactly as the null mixer keeps
// it, advanced by the frame time; the mixer only makes it audible. So the game behaves the
// same with a sound card, without one, and in tests. When no audio device opens, Open
// returns null and the caller stays with the null mixer: silence, never an abort.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/Audio.h"

struct Mix_Chunk;

namespace platform::sdl {

class SdlAudioBackend final : public AudioBackend {
 public:
  static std::unique_ptr<SdlAudioBackend> Open(std::string& error);
  ~SdlAudioBackend() override;

  void Play(AudioSource& source) override;
  void Stop(AudioSource& source) override;
  bool IsPlaying(const AudioSource& source) const override { return voices_.Has(source); }
  float Time(const AudioSource& source) const override { return voices_.Time(source); }
  void Advance(float dt) override { voices_.Advance(dt); }

  int frequency() const { return frequency_; }

 private:
  SdlAudioBackend() = default;
  Mix_Chunk* ChunkFor(AudioClip& clip);

  struct Voice : VoiceTime {
    int channel = -1;
  };
  struct CachedChunk {
    Mix_Chunk* chunk = nullptr;
    size_t sampleCount = 0;
  };
  VoiceClock<Voice> voices_;
  std::unordered_map<const AudioClip*, CachedChunk> chunks_;
  int frequency_ = 0;
  int channels_ = 2;
  bool ownsAudio_ = false;
};

}  // namespace platform::sdl
