// The game's two sounds, made from nothing at start-up so that no binary asset ships: a
// looped country tune for the background and a horse's whinny for a tap on a track.
#pragma once

#include "platform/Audio.h"

namespace paddock {

class GameSounds {
 public:
  // Built once, on first use, and kept for the whole run: audio sources hold plain pointers.
  static platform::AudioClip* BackgroundTune();
  static platform::AudioClip* HorseNeigh();

  // The samples themselves, for tests and for a fresh copy.
  static platform::AudioClip MakeBackgroundTune();
  static platform::AudioClip MakeHorseNeigh();
};

}  // namespace paddock
