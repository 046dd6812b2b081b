// What the browser build knows about its page: the canvas, the pixel ratio it draws at and
// the switches the page passes in its address.
#pragma once

#include <string>

namespace platform::web {

inline constexpr const char* kCanvas = "#canvas";

struct Page {
  // Keep the drawn picture after the frame, so a test can read it back.
  bool preserveDrawingBuffer = false;
  // The largest pixel ratio drawn at (0: the device's own).
  double maxPixelRatio = 0;
};

// Set by the page before the window opens.
Page& PageOptions();
// The device's pixel ratio, within the page's limit.
double PixelRatio();

// The page's clock in milliseconds (fine-grained, steady).
double NowMs();
// Calls `frame` at every animation frame of the browser, from when the program's main returns;
// StopFrames ends that.
void RunFrames(void (*frame)());
void StopFrames();
// Hands `text` to the page's handler Module.onPaddock<what>, if the page has one.
void TellPage(const char* what, const std::string& text = {});

}  // namespace platform::web
