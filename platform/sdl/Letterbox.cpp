// Where the portrait picture stands in a window, shared by the desktop window and the page's
// canvas (each backend's Video.cpp reads its own output size and calls Letterbox).
#include <algorithm>

#include "platform/sdl/Video.h"

namespace platform::sdl {

bool Video::Letterbox(int w, int h) {
  outputWidth_ = w;
  outputHeight_ = h;
  // The largest portrait picture that fits, centred; a rounding pixel goes to the bars.
  int pw9 = w, ph16 = h;
  if (static_cast<int64_t>(w) * kAspectHeight > static_cast<int64_t>(h) * kAspectWidth)
    pw9 = static_cast<int>((static_cast<int64_t>(h) * kAspectWidth + kAspectHeight / 2) / kAspectHeight);
  else
    ph16 = static_cast<int>((static_cast<int64_t>(w) * kAspectHeight + kAspectWidth / 2) / kAspectWidth);
  pw9 = std::max(1, std::min(pw9, w));
  ph16 = std::max(1, std::min(ph16, h));
  offsetX_ = (w - pw9) / 2;
  offsetY_ = (h - ph16) / 2;
  const bool changed = pw9 != width_ || ph16 != height_;
  width_ = pw9;
  height_ = ph16;
  return changed;
}

void Video::WindowPointOf(float pictureX, float pictureY, int& x, int& y) const {
  x = static_cast<int>((pictureX + static_cast<float>(offsetX_)) / pointScaleX_);
  y = static_cast<int>((static_cast<float>(offsetY_ + height_) - pictureY) / pointScaleY_);
}

bool Video::PicturePointOf(int x, int y, float& pictureX, float& pictureY) const {
  // The middle of the pixel (in the page: the CSS pixel) under the pointer, counted from the
  // picture's bottom.
  const float px = (static_cast<float>(x) + 0.5f) * pointScaleX_ - static_cast<float>(offsetX_);
  const float py = (static_cast<float>(y) + 0.5f) * pointScaleY_ - static_cast<float>(offsetY_);
  pictureX = px;
  pictureY = static_cast<float>(height_) - py;
  return px >= 0 && px < static_cast<float>(width_) && py >= 0 && py < static_cast<float>(height_);
}

}  // namespace platform::sdl
