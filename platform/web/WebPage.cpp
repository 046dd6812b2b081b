/*
 * Links the game to its page: the browser's animation frames drive the frame callback, text goes
 * to handlers on Module, and one shared settings object limits the pixel ratio.
 */
#include "platform/web/WebPage.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>

// clang-format off
EM_JS(void, paddock_tell_page, (const char* what, const char* text), {
  var handler = Module['onPaddock' + UTF8ToString(what)];
  if (handler) handler(UTF8ToString(text));
});
// clang-format on

namespace platform::web {

Page& PageOptions() {
  static Page page;
  return page;
}

double PixelRatio() {
  const double device = std::max(0.5, emscripten_get_device_pixel_ratio());
  const double cap = PageOptions().maxPixelRatio;
  return cap > 0 ? std::min(device, cap) : device;
}

double NowMs() { return emscripten_get_now(); }

// A rate of 0 follows the browser's animation frames; the last 0 lets this call return to its
// caller.
void RunFrames(void (*frame)()) { emscripten_set_main_loop(frame, 0, 0); }

void StopFrames() { emscripten_cancel_main_loop(); }

void TellPage(const char* what, const std::string& text) { paddock_tell_page(what, text.c_str()); }

}  // namespace platform::web
