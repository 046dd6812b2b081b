// Sound in the browser build through Web Audio, behind the same AudioBackend as the
// desktop's mixer: the game's view of what plays (isPlaying, time) is kept exactly as there,
// advanced by the frame time, and the page only makes it audible. Each synthesised clip
// becomes one AudioBuffer at the clip's own rate (Web Audio resamples); each voice is a
// buffer source with a gain. Browsers start audio only after a gesture on the page, so the
// context is resumed at the first touch or click; until then the game plays silently.
#include "platform/sdl/Mixer.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>

// clang-format off
EM_JS(int, paddock_audio_open, (), {
  var Ctx = window.AudioContext || window.webkitAudioContext;
  if (!Ctx) return 0;
  var audio = { ctx: new Ctx(), buffers: {}, voices: {}, next: 1 };
  var resume = function() { if (audio.ctx.state !== 'running') audio.ctx.resume(); };
  ['touchstart', 'touchend', 'mousedown', 'keydown'].forEach(function(type) {
    window.addEventListener(type, resume, true);
  });
  Module.paddockAudio = audio;
  return audio.ctx.sampleRate | 0;
});

EM_JS(void, paddock_audio_clip, (int id, const float* samples, int count, int rate), {
  var audio = Module.paddockAudio;
  var buffer = audio.ctx.createBuffer(1, Math.max(1, count), rate);
  buffer.copyToChannel(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), 0);
  audio.buffers[id] = buffer;
});

EM_JS(int, paddock_audio_play, (int clip, int loop, double volume), {
  var audio = Module.paddockAudio;
  var buffer = audio.buffers[clip];
  if (!buffer || audio.ctx.state !== 'running') return 0;
  var source = audio.ctx.createBufferSource();
  source.buffer = buffer;
  source.loop = !!loop;
  var gain = audio.ctx.createGain();
  gain.gain.value = volume;
  source.connect(gain);
  gain.connect(audio.ctx.destination);
  var id = audio.next++;
  audio.voices[id] = source;
  source.onended = function() { delete audio.voices[id]; };
  source.start();
  return id;
});

EM_JS(void, paddock_audio_stop, (int voice), {
  var audio = Module.paddockAudio;
  var source = audio && audio.voices[voice];
  if (!source) return;
  delete audio.voices[voice];
  try { source.stop(); } catch (e) {}
});

EM_JS(void, paddock_audio_close, (), {
  var audio = Module.paddockAudio;
  if (!audio) return;
  Object.keys(audio.voices).forEach(function(id) { try { audio.voices[id].stop(); } catch (e) {} });
  audio.ctx.close();
  Module.paddockAudio = null;
});
// clang-format on

namespace platform::sdl {

namespace {
// Clip ids for the page, kept apart from the addresses of the clips.
int gNextClip = 1;
}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(std::string& error) {
  const int rate = paddock_audio_open();
  if (rate <= 0) {
    error = "this browser has no Web Audio";
    return nullptr;
  }
  std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend());
  b->ownsAudio_ = true;
  b->frequency_ = rate;
  b->channels_ = 1;
  return b;
}

SdlAudioBackend::~SdlAudioBackend() {
  if (ownsAudio_) paddock_audio_close();
}

// The page's clip id stands where the desktop keeps its SDL_mixer chunk.
Mix_Chunk* SdlAudioBackend::ChunkFor(AudioClip& clip) {
  // The clip's samples are made at its first play.
  const std::vector<float>& samples = clip.Samples();
  auto it = chunks_.find(&clip);
  if (it != chunks_.end() && it->second.sampleCount == samples.size()) return it->second.chunk;
  if (samples.empty()) return nullptr;
  const int id = gNextClip++;
  paddock_audio_clip(id, samples.data(), static_cast<int>(samples.size()), AudioClip::kSampleRate);
  auto* handle = reinterpret_cast<Mix_Chunk*>(static_cast<uintptr_t>(id));
  chunks_[&clip] = {handle, samples.size()};
  return handle;
}

void SdlAudioBackend::Play(AudioSource& source) {
  if (!source.clip) return;
  Mix_Chunk* chunk = ChunkFor(*source.clip);
  Voice& v = voices_[source];
  if (v.channel > 0) paddock_audio_stop(v.channel);
  v = Voice{{0, source.clip->duration, source.loop}, -1};
  if (chunk) {
    const double volume = source.mute ? 0.0 : mathf::Clamp01(source.volume);
    v.channel = paddock_audio_play(static_cast<int>(reinterpret_cast<uintptr_t>(chunk)), source.loop ? 1 : 0, volume);
  }
}

void SdlAudioBackend::Stop(AudioSource& source) {
  Voice* v = voices_.Find(source);
  if (!v) return;
  if (v->channel > 0) paddock_audio_stop(v->channel);
  voices_.Erase(source);
}

}  // namespace platform::sdl
