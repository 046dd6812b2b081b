#include "platform/web/WebDevice.h"

#include <emscripten/emscripten.h>
#include <spawn.h>

#include <cerrno>

// clang-format off
// False when the browser refused a new tab (a pop-up blocker). With "noopener" the browser
// hands back no window either way, so the tab is opened first and cut loose after.
EM_JS(int, paddock_open_url, (const char* url), {
  var tab = window.open('about:blank', '_blank');
  if (!tab) return 0;
  tab.opener = null;
  tab.location.href = UTF8ToString(url);
  return 1;
});

EM_JS(void, paddock_vibrate, (int ms), {
  if (navigator.vibrate) navigator.vibrate(ms);
});
// clang-format on

// The desktop's backend starts xdg-open; a page can start no program, and the browser build
// installs WebDeviceBackend instead, so this is never reached.
extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
  return ENOSYS;
}

namespace platform::web {

bool WebDeviceBackend::OpenURL(const std::string& url) { return paddock_open_url(url.c_str()) != 0; }

void WebDeviceBackend::Vibrate(int milliseconds) { paddock_vibrate(milliseconds); }

}  // namespace platform::web
