/*
 * Gives each named sound its own audio source on an object that outlives scene changes, then
 * starts the music. Later requests find sounds by name, and an unknown name does nothing. The
 * stored switches are read at each request.
 */
#include "ui/AudioManager.h"

#include "platform/Audio.h"

namespace paddock {

AudioManager::AudioManager() = default;

void AudioManager::Awake() {
  if (Inst && Inst != this) {
    duplicate_ = true;
    world().Destroy(gameObject());
    return;
  }
  Inst = this;
  world().DontDestroyOnLoad(gameObject());
  for (SounsManager& s : sounsManagers) {
    auto* source = gameObject()->AddComponent<AudioSource>();
    source->clip = s.audioClip;
    source->loop = s.IsLoop;
    source->playOnAwake = false;
    s.AudioSource = source;
  }
}

void AudioManager::Start() {
  if (duplicate_) return;
  MPlay(kBackgroundMusic);
}

void AudioManager::OnDestroy() {
  // A duplicate's removal must leave the live instance registered.
  if (Inst == this) Inst = nullptr;
}

template <class Fn>
void AudioManager::ForEachNamed(std::string_view soundname, Fn fn) {
  for (SounsManager& s : sounsManagers)
    if (s.name == soundname && s.AudioSource) fn(*s.AudioSource);
}

void AudioManager::MPlay(std::string_view soundname) {
  // A refused request also stops the sound, so Setting can call this after either flip of the
  // music switch.
  if (!MusicOn() || !IsMusicPlay) {
    Stop(soundname);
    return;
  }
  ForEachNamed(soundname, [](AudioSource& a) { a.Play(); });
}

void AudioManager::SPlay(std::string_view soundname) {
  if (!SoundOn()) return;
  ForEachNamed(soundname, [](AudioSource& a) { a.Play(); });
}

void AudioManager::Stop(std::string_view soundname) {
  ForEachNamed(soundname, [](AudioSource& a) { a.Stop(); });
}

}  // namespace paddock
