// Device services: application facts, outside links, the screen and vibration.
//
// Outside links are limited to http, https and the two store schemes (market://,
// itms-apps://); anything else, and any link holding spaces or control characters, is
// refused with a log line and never reaches the device. The device itself sits behind
// DeviceBackend: the default one only records what it was asked (headless runs, tests);
// SystemDeviceBackend hands links to xdg-open as an argument vector, never through a shell.
// A link that could not be handed on (no opener installed, or the opener gave up) is
// reported, so the game can tell the player instead of failing silently.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;
  // Receives only links that passed the scheme check. False when the link could not be
  // handed to anything that opens it.
  virtual bool OpenURL(const std::string& url) = 0;
  virtual void Vibrate(int milliseconds) = 0;
  // True once for each link that failed after OpenURL returned (an opener that found no
  // browser): polled by the game on its own thread.
  virtual bool TakeLateFailure() { return false; }
};

class RecordingDeviceBackend final : public DeviceBackend {
 public:
  bool OpenURL(const std::string& url) override {
    openedUrls.push_back(url);
    return !failLinks;
  }
  void Vibrate(int milliseconds) override { vibrations.push_back(milliseconds); }
  void Clear() {
    openedUrls.clear();
    vibrations.clear();
    failLinks = false;
  }
  std::vector<std::string> openedUrls;
  std::vector<int> vibrations;
  bool failLinks = false;  // as a machine with no browser
};

// The desktop: links open in the user's browser; this machine has nothing to vibrate.
class SystemDeviceBackend final : public DeviceBackend {
 public:
  bool OpenURL(const std::string& url) override;
  void Vibrate(int /*milliseconds*/) override {}
  bool TakeLateFailure() override;
  // The program and arguments a link is opened with.
  static std::vector<std::string> OpenCommand(const std::string& url);

 private:
  std::shared_ptr<std::atomic<int>> lateFailures_ = std::make_shared<std::atomic<int>>(0);
};

// The backend in use; a process-wide recording one until another is installed.
DeviceBackend& CurrentDevice();
// Installs `backend` (null: the recording default again) and returns the previous one.
DeviceBackend* SetDeviceBackend(DeviceBackend* backend);
// The recording default, for tests that inspect what the game asked of the device.
RecordingDeviceBackend& DefaultDevice();

// Whether OpenURL would pass the link on; `why` says what is wrong when it would not.
bool IsAllowedUrl(std::string_view url, std::string* why = nullptr);

// Application facts and settings, read from and written to the current world
// (World::application()).
class Application {
 public:
  // False when the link was refused or could not be handed on.
  static bool OpenURL(std::string_view url);
  // True once for each link that failed after OpenURL had handed it on.
  static bool TakeLinkFailure();
  static std::string platform();
  static std::string version();
  static std::string identifier();
  static void SetTargetFrameRate(int fps);
  static int targetFrameRate();
  // Keeps the screen from dimming or sleeping while the game runs.
  static void SetKeepAwake(bool keepAwake);
  static bool keepAwake();
};

class Screen {
 public:
  static int width();
  static int height();
};

// Vibration obeys the stored switch "VibrationOn" (an integer, on when it is 1; missing
// reads as on). Without a preference store the switch reads as on.
class Handheld {
 public:
  static void Vibrate(int milliseconds);
  static bool vibrationOn();
  static void SetVibrationOn(bool on);
};

}  // namespace platform
