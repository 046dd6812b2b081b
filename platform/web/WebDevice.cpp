#include "platform/web/WebDevice.h"

#include <emscripten/emscripten.h>
#include <spawn.h>

#include <cerrno>

// clang-format off
EM_JS(void, paddock_open_url, (const char* url), {
  // No opener: the new tab gets no handle back to the game's page.
  window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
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

void WebDeviceBackend::OpenURL(const std::string& url) { paddock_open_url(url.c_str()); }

void WebDeviceBackend::Vibrate(int milliseconds) { paddock_vibrate(milliseconds); }

}  // namespace platform::web
