/*
 * Routes game requests for links and vibration to one replaceable device backend, and answers
 * application and screen queries from the current world. A link is checked first and reaches the
 * backend only if it passes; a vibration must be positive and the stored switch on. Failure to
 * start the opener is returned at once, while a bad exit is counted on a helper thread and
 * collected later by polling. The backend pointer is a plain global without locking.
 */
#include "platform/Device.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <thread>

#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/World.h"

extern char** environ;

namespace platform {

namespace {

constexpr const char* kVibrationKey = "VibrationOn";
// Entries must stay lower case: StartsWithNoCase lowers only the link's characters, not the
// prefix.
constexpr std::string_view kAllowedSchemes[] = {"http://", "https://", "market://", "itms-apps://"};

DeviceBackend* gDevice = nullptr;

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

RecordingDeviceBackend& DefaultDevice() {
  static RecordingDeviceBackend device;
  return device;
}

DeviceBackend& CurrentDevice() { return gDevice ? *gDevice : DefaultDevice(); }

DeviceBackend* SetDeviceBackend(DeviceBackend* backend) {
  // Taken before the switch, so it is the recording default's address, not null, when nothing was
  // installed; passing it back restores the same behaviour.
  DeviceBackend* previous = &CurrentDevice();
  gDevice = backend;
  return previous;
}

bool IsAllowedUrl(std::string_view url, std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  for (char ch : url) {
    auto c = static_cast<unsigned char>(ch);
    // Bytes from 0x80 up pass, so unescaped UTF-8 is accepted.
    if (c <= 0x20 || c == 0x7f) return refuse("the link holds a space or a control character");
  }
  for (std::string_view scheme : kAllowedSchemes)
    if (StartsWithNoCase(url, scheme)) {
      if (url.size() == scheme.size()) return refuse("the link has nothing after its scheme");
      return true;
    }
  return refuse("only http, https, market and itms-apps links are opened");
}

// ---------------------------------------------------------------- desktop backend

std::vector<std::string> SystemDeviceBackend::OpenCommand(const std::string& url) { return {"xdg-open", url}; }

bool SystemDeviceBackend::OpenURL(const std::string& url) {
  // The caller checked the scheme, so the link cannot start with "-" and pass as an option.
  std::vector<std::string> args = OpenCommand(url);
  std::vector<char*> argv;
  // The pointers borrow the strings in args, which must stay alive and unchanged until the spawn
  // call returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH and returns an error number directly, with zero for success.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    Debug::LogError("Application.OpenURL: could not start xdg-open");
    return false;
  }
  // Reap the helper off the frame path; it exits as soon as the browser has the link, and
  // with an error when it found nothing to open it with.
  std::thread([pid, failures = lateFailures_] {
    int status = 0;
    // Death by a signal counts as a failure too, as does any nonzero exit code.
    if (waitpid(pid, &status, 0) == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) failures->fetch_add(1);
  }).detach();
  return true;
}

bool SystemDeviceBackend::TakeLateFailure() {
  int n = lateFailures_->load();
  while (n > 0)
    if (lateFailures_->compare_exchange_weak(n, n - 1)) return true;
  return false;
}

// ---------------------------------------------------------------- Application

bool Application::OpenURL(std::string_view url) {
  std::string why;
  if (!IsAllowedUrl(url, &why)) {
    // The refused text is not echoed: it may hold anything.
    Debug::LogError("Application.OpenURL refused a link (" + std::to_string(url.size()) + " characters): " + why);
    return false;
  }
  return CurrentDevice().OpenURL(std::string(url));
}

bool Application::TakeLinkFailure() { return CurrentDevice().TakeLateFailure(); }

std::string Application::platform() { return World::Current().application().platform; }
std::string Application::version() { return World::Current().application().version; }
std::string Application::identifier() { return World::Current().application().identifier; }
void Application::SetTargetFrameRate(int fps) { World::Current().application().targetFrameRate = fps; }
int Application::targetFrameRate() { return World::Current().application().targetFrameRate; }
void Application::SetKeepAwake(bool keepAwake) { World::Current().application().keepAwake = keepAwake; }
bool Application::keepAwake() { return World::Current().application().keepAwake; }

int Screen::width() { return World::Current().screenWidth(); }
int Screen::height() { return World::Current().screenHeight(); }

// ---------------------------------------------------------------- vibration

bool Handheld::vibrationOn() {
  PrefStore* prefs = CurrentPrefs();
  // Any stored value other than 1 reads as off.
  return !prefs || prefs->GetInt(kVibrationKey, 1) == 1;
}

void Handheld::SetVibrationOn(bool on) {
  if (PrefStore* prefs = CurrentPrefs()) prefs->SetInt(kVibrationKey, on ? 1 : 0);
}

void Handheld::Vibrate(int milliseconds) {
  if (milliseconds <= 0 || !vibrationOn()) return;
  CurrentDevice().Vibrate(milliseconds);
}

}  // namespace platform
