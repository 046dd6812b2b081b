#include <gtest/gtest.h>

#include "platform/Audio.h"
#include "platform/Effects.h"
#include "platform/Log.h"

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void RunFor(World& world, float seconds) {
  int frames = static_cast<int>(seconds * 60 + 0.5f);
  for (int i = 0; i < frames; ++i) world.Tick(kFrame);
}

TEST(ParticleSystemTest, AOneShotEffectPlaysForItsDurationThenStops) {
  World world;
  auto* ps = world.CreateObject("Coins_PS")->AddComponent<ParticleSystem>();
  EXPECT_TRUE(ps->isPlaying());  // plays on awake by default
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->particles().empty());

  ps->duration = 0.5f;
  ps->burst = 12;
  ps->Play();
  EXPECT_EQ(ps->particles().size(), 12u);
  RunFor(world, 0.25f);
  EXPECT_TRUE(ps->isPlaying());
  ps->Play();  // already playing: no restart
  EXPECT_GT(ps->time(), 0.2f);
  RunFor(world, 0.3f);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->particles().empty());
}

TEST(ParticleSystemTest, ALoopingEffectKeepsEmittingUntilHidden) {
  World world;
  GameObject* go = world.CreateObject("DoubleCoinsEarning_PS");
  go->SetActive(false);
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->loop = true;
  ps->duration = 0.4f;
  ps->burst = 5;
  EXPECT_FALSE(ps->isPlaying());
  go->SetActive(true);  // shown: it plays
  RunFor(world, 3);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FALSE(ps->particles().empty());
  go->SetActive(false);
  EXPECT_FALSE(ps->isPlaying());
}

TEST(ParticleSystemTest, TheSparkleIsRepeatableAndLeavesTheGameRandomAlone) {
  World a, b;
  auto* pa = a.CreateObject("fx")->AddComponent<ParticleSystem>();
  RunFor(a, 0.2f);
  auto* pb = b.CreateObject("fx")->AddComponent<ParticleSystem>();
  RunFor(b, 0.2f);
  ASSERT_EQ(pa->particles().size(), pb->particles().size());
  for (size_t i = 0; i < pa->particles().size(); ++i)
    EXPECT_EQ(pa->particles()[i].position, pb->particles()[i].position);
  // Both worlds drew nothing from their generator.
  World fresh;
  EXPECT_EQ(a.random().Next(), fresh.random().Next());
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source = world.CreateObject("AudioManager")->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->clip = &clip;
    mixer = world.Service<AudioService>().nullBackend();
    ASSERT_NE(mixer, nullptr);
  }
  World world;
  AudioClip clip = AudioClip::Tone("Horse_Neighing", 440, 0.5f);
  AudioSource* source = nullptr;
  NullAudioBackend* mixer = nullptr;
};

// A deferred clip keeps time in the null mixer without its samples ever being made; a mixer
// that asks for them gets them once, and the clip's length agrees with them.
TEST_F(AudioTest, ADeferredClipPlaysByItsLengthAndMakesItsSamplesOnceWhenAsked) {
  int made = 0;
  AudioClip deferred = AudioClip::Deferred("Horse_Neighing", 11025, [&made] {
    ++made;
    return std::vector<float>(11025, 0.25f);
  });
  EXPECT_NEAR(deferred.duration, 0.25f, 1e-6f);
  EXPECT_TRUE(deferred.samples.empty());
  source->clip = &deferred;
  source->Play();
  RunFor(world, 0.2f);
  EXPECT_TRUE(source->isPlaying());
  RunFor(world, 0.1f);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(made, 0) << "the null mixer needs no samples";
  EXPECT_EQ(deferred.Samples().size(), 11025u);
  EXPECT_EQ(deferred.Samples().size(), 11025u);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(deferred.samples.front(), 0.25f);
}

TEST_F(AudioTest, PlayStartsFromTheBeginningAndRestartsAPlayingSource) {
  EXPECT_NEAR(clip.duration, 0.5f, 1e-4f);
  EXPECT_EQ(clip.samples.size(), 22050u);
  source->Play();
  RunFor(world, 0.3f);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.3f, 1e-3f);
  source->Play();
  EXPECT_EQ(source->time(), 0);
  RunFor(world, 0.4f);  // 0.7 s after the first start, 0.4 s after the restart
  EXPECT_TRUE(source->isPlaying());
  RunFor(world, 0.2f);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(mixer->PlayCount("Horse_Neighing"), 2);
}

TEST_F(AudioTest, ALoopPlaysUntilStoppedOrHidden) {
  source->loop = true;
  source->Play();
  RunFor(world, 2);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_LT(source->time(), 0.5f);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());

  source->Play();
  source->gameObject()->SetActive(false);
  EXPECT_FALSE(source->isPlaying());
  LogCapture capture;
  source->Play();  // a hidden source cannot play
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(capture.Contains("disabled or hidden", LogSeverity::Error));
}

TEST_F(AudioTest, PlayOnAwakeAndAMissingClip) {
  GameObject* go = world.CreateObject("music");
  go->SetActive(false);
  auto* bg = go->AddComponent<AudioSource>();
  bg->clip = &clip;
  go->SetActive(true);
  EXPECT_TRUE(bg->isPlaying());
  source->clip = nullptr;
  source->Play();  // nothing to play, nothing breaks
  EXPECT_FALSE(source->isPlaying());
}

}  // namespace
