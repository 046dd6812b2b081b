/*
 * Drives the static device calls for links, vibration, application facts and screen size, then
 * checks what reached the backend, the preferences or the world. The fixture swaps process-wide
 * pointers to an in-memory store and a recording backend, so a test acts through the static calls
 * and reads the effects from its own members. Table tests clear that shared state before each row.
 */
#include "platform/Device.h"

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/MemoryPrefStore.h"
#include "platform/World.h"

using namespace platform;

namespace {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read before the swap: afterwards CurrentPrefs() would give this fixture's own store. The
    // backend needs no such step, since its setter returns the one it replaced.
    previousPrefs = CurrentPrefs();
    SetCurrentPrefs(&prefs);
    previousDevice = SetDeviceBackend(&device);
  }
  // Both globals point at members of this fixture, so they must be put back before those are
  // destroyed.
  void TearDown() override {
    SetDeviceBackend(previousDevice == &DefaultDevice() ? nullptr : previousDevice);
    SetCurrentPrefs(previousPrefs);
  }
  World world;
  MemoryPrefStore prefs;
  RecordingDeviceBackend device;
  PrefStore* previousPrefs = nullptr;
  DeviceBackend* previousDevice = nullptr;
};

TEST_F(DeviceTest, OnlyWebAndStoreLinksAreOpened) {
  struct Case {
    const char* url;
    bool opened;
  };
  const Case cases[] = {
      {"https://example.org/privacy", true},
      {"http://example.org/terms", true},
      {"HTTPS://example.org/", true},  // schemes are case-blind
      {"market://details?id=com.paddock.game", true},
      {"itms-apps://itunes.example/app/id123", true},
      {"", false},  // an update link that was never stored
      {"https://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"-n https://example.org", false},
      {"https://example.org/a b", false},
      {"https://example.org/\nrm -rf /", false},
      {"mailto:someone@example.org", false},
      {"market:details", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    device.Clear();
    // A fresh capture per row keeps an earlier refusal from satisfying a later row.
    LogCapture capture;
    Application::OpenURL(c.url);
    EXPECT_EQ(device.openedUrls.size(), c.opened ? 1u : 0u);
    EXPECT_EQ(capture.Contains("refused", LogSeverity::Error), !c.opened);
  }
}

TEST_F(DeviceTest, ALinkIsHandedToTheOpenerAsOneArgument) {
  // The characters a shell would act on must arrive unchanged in a single element.
  std::string url = "https://example.org/?q=a;b&c=$(x)";
  EXPECT_EQ(SystemDeviceBackend::OpenCommand(url), (std::vector<std::string>{"xdg-open", url}));
}

TEST_F(DeviceTest, VibrationObeysTheStoredSwitch) {
  struct Case {
    const char* what;
    // False leaves the key absent, which differs from a stored 0: the first vibrates, the second
    // does not.
    bool store;
    int value;
    bool vibrates;
  };
  const Case cases[] = {
      {"fresh install", false, 0, true},
      {"switched on", true, 1, true},
      {"switched off", true, 0, false},
      {"any other number reads as off", true, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs.DeleteAll();
    device.Clear();
    if (c.store) prefs.SetInt("VibrationOn", c.value);
    Handheld::Vibrate(50);
    EXPECT_EQ(device.vibrations, c.vibrates ? std::vector<int>{50} : std::vector<int>{});
  }
  Handheld::SetVibrationOn(true);
  // The fallback of -1 is neither on nor off, so a missing key cannot pass for a stored value.
  EXPECT_EQ(prefs.GetInt("VibrationOn", -1), 1);
  Handheld::SetVibrationOn(false);
  EXPECT_EQ(prefs.GetInt("VibrationOn", -1), 0);
  EXPECT_FALSE(Handheld::vibrationOn());
}

TEST_F(DeviceTest, ApplicationFactsAndSettingsLiveOnTheWorld) {
  world.application().platform = "Android";
  world.application().identifier = "com.example.paddock";
  EXPECT_EQ(Application::platform(), "Android");
  EXPECT_EQ(Application::identifier(), "com.example.paddock");
  EXPECT_EQ(Application::version(), world.application().version);
  Application::SetTargetFrameRate(60);
  Application::SetKeepAwake(true);
  EXPECT_EQ(world.application().targetFrameRate, 60);
  EXPECT_TRUE(world.application().keepAwake);
  // Unequal sides, so swapping width and height would fail.
  world.SetScreenSize(1080, 2048);
  EXPECT_EQ(Screen::height(), 2048);
  EXPECT_EQ(Screen::width(), 1080);
}

}  // namespace
