#include <gtest/gtest.h>

#include <functional>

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

// Nobody but a renderer reads the particles, so they are worked out only when read; what a
// read gives must be what a read after every single frame gives, bit for bit, however long
// nobody looked and whatever happened meanwhile.
TEST(ParticleSystemTest, ParticlesReadLateAreThoseReadEveryFrame) {
  struct Script {
    const char* what;
    bool loop;
    float duration;
    // Called before each frame with its number; returns the frame's length.
    std::function<float(int, ParticleSystem&)> frame;
    int frames;
    int readEvery;  // the late reader's pace
  };
  const Script scripts[] = {
      {"a looping effect, read once a second", true, 0.3f, [](int, ParticleSystem&) { return kFrame; }, 600, 60},
      {"a looping effect, read only at the end", true, 0.3f, [](int, ParticleSystem&) { return kFrame; }, 900, 100000},
      {"a one-shot with extra bursts", false, 2.0f,
       [](int f, ParticleSystem& ps) {
         if (f % 17 == 0) ps.Emit(3);
         return kFrame;
       },
       400, 23},
      {"frames of changing length", true, 0.25f,
       [](int f, ParticleSystem&) { return f % 50 < 25 ? kFrame : 1.0f / 30 + (f % 3) * 0.001f; }, 500, 37},
      {"settings changed between bursts, stopped and played again", true, 0.2f,
       [](int f, ParticleSystem& ps) {
         ps.speed = 40.0f + static_cast<float>(f % 7);
         ps.seed = static_cast<uint32_t>(f / 40);
         ps.duration = f % 100 < 50 ? 0.2f : 0.45f;
         if (f % 130 == 0) ps.Stop();
         if (f % 130 == 5) ps.Play();
         return kFrame;
       },
       700, 41},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.what);
    World every, late;
    auto make = [&](World& w) {
      auto* ps = w.CreateObject("fx")->AddComponent<ParticleSystem>();
      ps->loop = script.loop;
      ps->duration = script.duration;
      return ps;
    };
    ParticleSystem* a = make(every);
    ParticleSystem* b = make(late);
    for (int f = 1; f <= script.frames; ++f) {
      every.Tick(script.frame(f, *a));
      late.Tick(script.frame(f, *b));
      const auto& seen = a->particles();
      if (f % script.readEvery != 0 && f != script.frames) continue;
      const auto& read = b->particles();
      ASSERT_EQ(read.size(), seen.size()) << "frame " << f;
      for (size_t i = 0; i < read.size(); ++i) {
        ASSERT_EQ(read[i].position, seen[i].position) << "frame " << f << ", particle " << i;
        ASSERT_EQ(read[i].velocity, seen[i].velocity) << "frame " << f << ", particle " << i;
        ASSERT_EQ(read[i].age, seen[i].age) << "frame " << f << ", particle " << i;
        ASSERT_EQ(read[i].lifetime, seen[i].lifetime) << "frame " << f << ", particle " << i;
      }
      EXPECT_EQ(b->isPlaying(), a->isPlaying()) << "frame " << f;
    }
  }
}

// A particle ages and moves by each frame it lived, whatever their lengths and whenever it is
// read: the frames a late read works out are those that passed.
TEST(ParticleSystemTest, AParticleMovesByEachFrameItLived) {
  World world;
  auto* ps = world.CreateObject("fx")->AddComponent<ParticleSystem>();
  ps->Stop();
  ps->duration = 5;
  ps->Emit(1);
  const Vector3 v = ps->particles().at(0).velocity;
  Particle expected;
  expected.velocity = v;
  for (float dt : {kFrame, kFrame, 1.0f / 30, 0.05f, 1.0f / 30, kFrame}) {
    world.Tick(dt);
    expected.age += dt;
    expected.position += v * dt;
  }
  ASSERT_EQ(ps->particles().size(), 1u);
  EXPECT_EQ(ps->particles()[0].age, expected.age);
  EXPECT_EQ(ps->particles()[0].position, expected.position);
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
