#include "platform/sdl/Mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform::sdl {

namespace {
constexpr int kChannels = 32;
}

// A channel is reused once its sound ends; halt it only while it still plays this chunk.
static void HaltIfPlaying(int channel, const Mix_Chunk* chunk) {
  if (channel >= 0 && chunk && Mix_Playing(channel) && Mix_GetChunk(channel) == chunk) Mix_HaltChannel(channel);
}

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    error = Mix_GetError();
    // Shutting SDL's audio down joins its device-watching thread, which sleeps a tenth of a
    // second at a time: on a machine without sound that wait came before the first frame.
    // The first failed attempt keeps the subsystem up for the rest of the process (a later
    // attempt then finds it ready); only further references are given back.
    static bool keptUp = false;
    if (keptUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    keptUp = true;
    return nullptr;
  }
  std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend());
  b->ownsAudio_ = true;
  Uint16 format = 0;
  if (Mix_QuerySpec(&b->frequency_, &format, &b->channels_) == 0 || format != AUDIO_S16SYS) {
    error = "the audio device did not take 16-bit samples";
    return nullptr;
  }
  Mix_AllocateChannels(kChannels);
  return b;
}

SdlAudioBackend::~SdlAudioBackend() {
  if (!ownsAudio_) return;
  Mix_HaltChannel(-1);
  for (auto& [clip, c] : chunks_) Mix_FreeChunk(c.chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudioBackend::ChunkFor(AudioClip& clip) {
  const std::vector<float>& samples = clip.Samples();
  auto it = chunks_.find(&clip);
  if (it != chunks_.end() && it->second.sampleCount == samples.size()) return it->second.chunk;
  if (it != chunks_.end()) {
    Mix_FreeChunk(it->second.chunk);
    chunks_.erase(it);
  }
  if (samples.empty() || frequency_ <= 0) return nullptr;
  // Resample the mono clip to the device rate, linearly, and copy it to every channel.
  const double ratio = static_cast<double>(AudioClip::kSampleRate) / frequency_;
  const size_t frames = static_cast<size_t>(samples.size() / ratio);
  const size_t bytes = frames * channels_ * sizeof(Sint16);
  auto* buf = static_cast<Sint16*>(SDL_malloc(bytes));
  if (!buf) return nullptr;
  for (size_t i = 0; i < frames; ++i) {
    double pos = i * ratio;
    size_t j = static_cast<size_t>(pos);
    double t = pos - j;
    float a = samples[std::min(j, samples.size() - 1)];
    float b = samples[std::min(j + 1, samples.size() - 1)];
    float v = std::clamp(static_cast<float>(a + (b - a) * t), -1.0f, 1.0f);
    Sint16 s = static_cast<Sint16>(std::lround(v * 32767.0f));
    for (int c = 0; c < channels_; ++c) buf[i * channels_ + c] = s;
  }
  Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(buf), static_cast<Uint32>(bytes));
  if (!chunk) {
    SDL_free(buf);
    return nullptr;
  }
  // QuickLoad leaves the buffer to us; let Mix_FreeChunk free it with the chunk.
  chunk->allocated = 1;
  chunks_[&clip] = {chunk, samples.size()};
  return chunk;
}

void SdlAudioBackend::Play(AudioSource& source) {
  if (!source.clip) return;
  Mix_Chunk* chunk = ChunkFor(*source.clip);
  Voice& v = voices_[source];
  HaltIfPlaying(v.channel, chunk);
  v = Voice{{0, source.clip->duration, source.loop}, -1};
  if (chunk) {
    v.channel = Mix_PlayChannel(-1, chunk, source.loop ? -1 : 0);
    if (v.channel >= 0)
      Mix_Volume(v.channel,
                 source.mute ? 0 : static_cast<int>(std::lround(mathf::Clamp01(source.volume) * MIX_MAX_VOLUME)));
  }
}

void SdlAudioBackend::Stop(AudioSource& source) {
  Voice* v = voices_.Find(source);
  if (!v) return;
  if (source.clip) {
    auto c = chunks_.find(source.clip);
    if (c != chunks_.end()) HaltIfPlaying(v->channel, c->second.chunk);
  }
  voices_.Erase(source);
}

}  // namespace platform::sdl
