/*
 * Checks that the sound, music and vibration switches agree in three places: the preference store,
 * the settings panel's toggles, and what is really played or vibrated. Most tests start the whole
 * game, open the panel, tap a toggle through the UI service, then read the store, the null audio
 * backend's play counts or the device's list of vibrations. Values that the start itself should
 * pick up are put in the store before StartGame. The last tests leave the panel aside and look at
 * the sound manager's entries, its single instance and the generated clips.
 */
#include "platform/Audio.h"
#include "platform/Device.h"
#include "platform/UI.h"
#include "support/GameFixture.h"
#include "ui/AudioManager.h"
#include "ui/GameSounds.h"
#include "ui/Setting.h"

namespace paddock::test {
namespace {

class SoundSettingsTest : public GameFixture {
 protected:
  // Does not start the game, so a test can fill the store first. The device is cleared because
  // tests compare its whole list of vibrations.
  void SetUp() override { DefaultDevice().Clear(); }
  // IsMusicPlay is static and outlives the world, so a test that closes the gate would otherwise
  // silence the tune in the tests after it.
  void TearDown() override {
    AudioManager::IsMusicPlay = true;
    GameFixture::TearDown();
  }
  AudioManager& audio() { return *AudioManager::Inst; }
  NullAudioBackend& mixer() { return *world->Service<AudioService>().nullBackend(); }
  // Entry 0 has to stay the "bg" tune: the tests play "bg" by name and then look at this source.
  AudioSource& Music() { return *audio().sounsManagers[0].AudioSource; }
  Setting& settingsPanel() { return *ui().Setting_pnl->GetComponent<Setting>(); }
  // Opened from here rather than by a tap, the panel takes no tap for its first moments.
  void OpenSettings() {
    ui().Setting_pnl->SetActive(true);
    Run(TapGuard::kDefaultSeconds);
  }
};

TEST_F(SoundSettingsTest, FreshInstallHasEverythingOnAndPlaysTheTune) {
  StartGame();
  EXPECT_TRUE(AudioManager::SoundOn());
  EXPECT_TRUE(AudioManager::MusicOn());
  EXPECT_TRUE(Handheld::vibrationOn());
  EXPECT_TRUE(Music().isPlaying());
  EXPECT_TRUE(Music().loop);
  OpenSettings();
  EXPECT_TRUE(settingsPanel().sount_toggle->isOn());
  EXPECT_TRUE(settingsPanel().Music_toggle->isOn());
  EXPECT_TRUE(settingsPanel().Vibration_toggle->isOn());
  // Showing the stored state stores nothing and buzzes nothing.
  EXPECT_FALSE(store.HasKey("Sound"));
  EXPECT_FALSE(store.HasKey("Music"));
  EXPECT_FALSE(store.HasKey("VibrationOn"));
  EXPECT_TRUE(DefaultDevice().vibrations.empty());
}

TEST_F(SoundSettingsTest, PanelShowsEachStoredSwitch) {
  store.SetInt("Sound", 0);
  // Music is stored as a float, the other two switches as ints.
  store.SetFloat("Music", 0);
  store.SetInt("VibrationOn", 0);
  StartGame();
  EXPECT_FALSE(Music().isPlaying());
  OpenSettings();
  EXPECT_FALSE(settingsPanel().sount_toggle->isOn());
  EXPECT_FALSE(settingsPanel().Music_toggle->isOn());
  // Like the other two: the switch shows what is stored.
  EXPECT_FALSE(settingsPanel().Vibration_toggle->isOn());
  // The default of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(store.GetInt("VibrationOn", -1), 0);
  EXPECT_TRUE(DefaultDevice().vibrations.empty());
}

TEST_F(SoundSettingsTest, MusicSwitchStopsAndRestartsTheTuneFromTheStart) {
  StartGame();
  ui().Privacy_pnl->SetActive(false);
  OpenSettings();
  // Moves the tune on by a second, so that a time of 0 at the end means a restart and not a
  // resume.
  Run(1);
  // This local hides the fixture's ui(), so calls to that one must come before it.
  auto& ui = world->Service<UIService>();
  ASSERT_TRUE(ui.Click(*settingsPanel().Music_toggle));
  EXPECT_EQ(store.GetFloat("Music", -1), 0.0f);
  EXPECT_FALSE(Music().isPlaying());
  // Counted after the stop, so the one extra play can only come from switching back on.
  const int plays = mixer().PlayCount("bg");
  ASSERT_TRUE(ui.Click(*settingsPanel().Music_toggle));
  EXPECT_EQ(store.GetFloat("Music", -1), 1.0f);
  EXPECT_TRUE(Music().isPlaying());
  EXPECT_EQ(mixer().PlayCount("bg"), plays + 1);
  EXPECT_FLOAT_EQ(Music().time(), 0);
}

TEST_F(SoundSettingsTest, SoundSwitchIsStoredAndObeyed) {
  StartGame();
  ui().Privacy_pnl->SetActive(false);
  OpenSettings();
  ASSERT_TRUE(world->Service<UIService>().Click(*settingsPanel().sount_toggle));
  EXPECT_EQ(store.GetInt("Sound", -1), 0);
  audio().SPlay("Horse_Neighing");
  EXPECT_EQ(mixer().PlayCount("Horse_Neighing"), 0);
  ASSERT_TRUE(world->Service<UIService>().Click(*settingsPanel().sount_toggle));
  EXPECT_EQ(store.GetInt("Sound", -1), 1);
  audio().SPlay("Horse_Neighing");
  // Exactly 1: the call made while the sound was off was dropped, not kept for later.
  EXPECT_EQ(mixer().PlayCount("Horse_Neighing"), 1);
}

TEST_F(SoundSettingsTest, VibrationSwitchIsStoredAndFeltOnlyWhenOn) {
  StartGame();
  ui().Privacy_pnl->SetActive(false);
  OpenSettings();
  auto& ui = world->Service<UIService>();
  ASSERT_TRUE(ui.Click(*settingsPanel().Vibration_toggle));
  EXPECT_EQ(store.GetInt("VibrationOn", -1), 0);
  EXPECT_TRUE(DefaultDevice().vibrations.empty());
  ASSERT_TRUE(ui.Click(*settingsPanel().Vibration_toggle));
  EXPECT_EQ(store.GetInt("VibrationOn", -1), 1);
  // The list covers both taps: switching off added nothing, switching on added a single 50.
  EXPECT_EQ(DefaultDevice().vibrations, std::vector<int>{50});
}

TEST_F(SoundSettingsTest, MusicGateHoldsTheTuneUntilItOpens) {
  StartGame();
  AudioManager::IsMusicPlay = false;
  // The tune already plays since the start, so with the gate closed this call must leave it
  // silent, not merely decline to start it.
  audio().MPlay("bg");
  EXPECT_FALSE(Music().isPlaying());
  AudioManager::IsMusicPlay = true;
  audio().MPlay("bg");
  EXPECT_TRUE(Music().isPlaying());
  // With the music switched off the open gate changes nothing.
  AudioManager::MusicOn() = false;
  audio().MPlay("bg");
  EXPECT_FALSE(Music().isPlaying());
}

TEST_F(SoundSettingsTest, EntriesSharingANameAllPlayAndStop) {
  world = std::make_unique<World>();
  GameObject* obj = world->CreateObject("Sounds");
  // Kept inactive until the list is filled: the entries get only a name and a clip, and their
  // sources are there once the object is activated.
  obj->SetActive(false);
  auto* a = obj->AddComponent<AudioManager>();
  a->sounsManagers = {{.name = "hit", .audioClip = GameSounds::HorseNeigh()},
                      {.name = "other", .audioClip = GameSounds::HorseNeigh()},
                      {.name = "hit", .audioClip = GameSounds::HorseNeigh()}};
  obj->SetActive(true);
  a->SPlay("hit");
  EXPECT_TRUE(a->sounsManagers[0].AudioSource->isPlaying());
  EXPECT_FALSE(a->sounsManagers[1].AudioSource->isPlaying());
  EXPECT_TRUE(a->sounsManagers[2].AudioSource->isPlaying());
  a->Stop("hit");
  EXPECT_FALSE(a->sounsManagers[0].AudioSource->isPlaying());
  EXPECT_FALSE(a->sounsManagers[2].AudioSource->isPlaying());
}

TEST_F(SoundSettingsTest, ASecondSoundManagerRemovesItself) {
  StartGame();
  AudioManager* first = AudioManager::Inst;
  GameObject* obj = world->CreateObject("AudioManager2");
  auto* second = obj->AddComponent<AudioManager>();
  // The extra manager is gone after this frame, so it is looked up by name and not through its
  // pointer.
  Run(kFrame);
  EXPECT_EQ(AudioManager::Inst, first);
  EXPECT_EQ(world->Find("AudioManager2"), nullptr);
  (void)second;
}

TEST(GameSoundsTest, SoundsAreAudibleAndStayInRange) {
  for (const AudioClip& clip : {GameSounds::MakeBackgroundTune(), GameSounds::MakeHorseNeigh()}) {
    SCOPED_TRACE(clip.name);
    ASSERT_GT(clip.duration, 0.5f);
    float peak = 0;
    // Takes the absolute value, so a sample of -1.2 gives a peak of 1.2 and fails the upper bound
    // too.
    for (float s : clip.samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 1.0f);
    // The ends are quiet, so the loop and the cry never click.
    EXPECT_LT(std::abs(clip.samples.front()), 0.01f);
    EXPECT_LT(std::abs(clip.samples.back()), 0.05f);
  }
  // Other tests play and count the clips by these names.
  EXPECT_EQ(GameSounds::MakeBackgroundTune().name, "bg");
  EXPECT_EQ(GameSounds::MakeHorseNeigh().name, "Horse_Neighing");
}

}  // namespace
}  // namespace paddock::test
