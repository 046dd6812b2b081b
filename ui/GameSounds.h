// The game's sounds, made from nothing so that no binary asset ships: a looped country tune
// for the background, a horse's whinny for a tap on a track, a click for every button, a
// rising chime for a level-up or a purchase, and the clink of coins paid. The clips the game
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
  static platform::AudioClip* ButtonClick();
  static platform::AudioClip* Chime();
  static platform::AudioClip* CoinClink();

  // The samples themselves, for tests and for a fresh copy.
  static platform::AudioClip MakeBackgroundTune();
  static platform::AudioClip MakeHorseNeigh();
  static platform::AudioClip MakeButtonClick();
  static platform::AudioClip MakeChime();
  static platform::AudioClip MakeCoinClink();
};

}  // namespace paddock
