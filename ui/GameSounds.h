// The game's two sounds, made from nothing so that no binary asset ships: a looped country
// tune for the background and a horse's whinny for a tap on a track. The clips the game
// plays make their samples when a mixer that plays them first needs them.
#pragma once

#include "platform/Audio.h"

namespace paddock {

class GameSounds {
 public:
  // Built once, on first use, and kept for the whole run: audio sources hold plain pointers.
  // Their duration is known at once; their samples are made on a mixer's first play.
  static platform::AudioClip* BackgroundTune();
  static platform::AudioClip* HorseNeigh();

  // The samples themselves, for tests and for a fresh copy.
  static platform::AudioClip MakeBackgroundTune();
  static platform::AudioClip MakeHorseNeigh();
};

}  // namespace paddock
