/*
 * Puts the SDL mixer and the null mixer through the same calls and expects the same playing state
 * and clip time from both. Time moves by what Advance is given, not by the wall clock, so the
 * results don't depend on how fast the test runs.
 */
#include "platform/sdl/Mixer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Audio.h"

using namespace platform;
using namespace platform::sdl;

namespace {

// The mixer on SDL's silent "dummy" audio device: what the game sees must be what the null
// mixer would show, whether or not a sound card is there.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL picks its audio driver from this variable when audio is opened, so it must be set before
    // Open. It is removed straight afterwards to keep the choice from leaking into later tests.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    mixer = SdlAudioBackend::Open(error);
    unsetenv("SDL_AUDIODRIVER");
    if (!mixer) GTEST_SKIP() << "no dummy audio device: " << error;
    neigh = AudioClip::Tone("Horse_Neighing", 440, 0.5f);
    bg = AudioClip::Tone("bg", 220, 1.0f);
    GameObject* obj = world.CreateObject("sound");
    once = obj->AddComponent<AudioSource>();
    // Nothing may start by itself; the tests decide when Play is called.
    once->playOnAwake = false;
    once->clip = &neigh;
    looped = obj->AddComponent<AudioSource>();
    looped->playOnAwake = false;
    looped->clip = &bg;
    looped->loop = true;
  }
  World world;
  std::unique_ptr<SdlAudioBackend> mixer;
  AudioClip neigh, bg;
  AudioSource* once = nullptr;
  AudioSource* looped = nullptr;
};

TEST_F(MixerTest, KeepsTheGamesTimeLikeTheNullMixer) {
  NullAudioBackend reference;
  for (AudioBackend* b : {static_cast<AudioBackend*>(mixer.get()), static_cast<AudioBackend*>(&reference)}) {
    b->Play(*once);
    b->Play(*looped);
    b->Advance(0.3f);
    EXPECT_TRUE(b->IsPlaying(*once));
    EXPECT_NEAR(b->Time(*once), 0.3f, 1e-5f);
    b->Advance(0.3f);
    EXPECT_FALSE(b->IsPlaying(*once)) << "a clip that ends stops";
    EXPECT_TRUE(b->IsPlaying(*looped));
    // The loop has now run 0.3 + 0.3 + 0.6 = 1.2 s, which on a 1 s clip is 0.2 s into the second
    // round.
    b->Advance(0.6f);
    EXPECT_NEAR(b->Time(*looped), 0.2f, 1e-4f) << "a loop wraps";
    b->Play(*looped);
    EXPECT_NEAR(b->Time(*looped), 0, 1e-6f) << "playing again restarts";
    b->Stop(*looped);
    EXPECT_FALSE(b->IsPlaying(*looped));
    b->Stop(*looped);  // stopping twice is harmless
  }
}

TEST_F(MixerTest, ASourceWithoutSamplesStillKeepsTime) {
  AudioClip silent;
  silent.name = "silent";
  // The clip has a length but no sample data, so its end must come from the duration: 1.1 s is
  // past it.
  silent.duration = 1;
  once->clip = &silent;
  mixer->Play(*once);
  EXPECT_TRUE(mixer->IsPlaying(*once));
  mixer->Advance(1.1f);
  EXPECT_FALSE(mixer->IsPlaying(*once));
}

}  // namespace
