/*
 * Draws rectangles, lines and text onto an off-screen renderer and reads the result back as single
 * pixels or a PNG. The constructor opens the surface, then the text cache on its renderer, and the
 * first failure leaves its reason in error_, which is all that ok() looks at. Drawing calls
 * without their surface or font do nothing and report nothing, so callers check ok() first.
 */
#include "platform/sdl/ChartCanvas.h"

#include <SDL.h>

#include <cmath>
#include <vector>

#include "platform/sdl/TextCache.h"
#include "platform/sdl/Video.h"

namespace platform::sdl {

ChartCanvas::ChartCanvas(int width, int height, ChartRgb background) : width_(width), height_(height) {
  video_ = Video::OpenOffscreen(width, height, error_);
  if (!video_) {
    // ok() is true while error_ is empty, so a failure that brings no reason must be given one.
    if (error_.empty()) error_ = "no off-screen surface";
    return;
  }
  text_ = std::make_unique<TextCache>(video_->renderer());
  if (!text_->ok()) {
    error_ = text_->error();
    return;
  }
  SDL_SetRenderDrawColor(video_->renderer(), background.r, background.g, background.b, 255);
  SDL_RenderClear(video_->renderer());
}

// Defaulted here because the header only forward-declares Video and TextCache. text_ is declared
// after video_, so it goes first, while the renderer it was given still exists.
ChartCanvas::~ChartCanvas() = default;

void ChartCanvas::FillRect(float x, float y, float w, float h, ChartRgb c) {
  if (!video_) return;
  SDL_FRect r{x, y, w, h};
  SDL_SetRenderDrawColor(video_->renderer(), c.r, c.g, c.b, 255);
  SDL_RenderFillRectF(video_->renderer(), &r);
}

void ChartCanvas::Line(float x0, float y0, float x1, float y1, ChartRgb c, float thickness) {
  if (!video_) return;
  const float dx = x1 - x0, dy = y1 - y0;
  const float len = std::sqrt(dx * dx + dy * dy);
  // A line is a quad as wide as `thickness` around the centre line, square ends.
  const float half = std::max(thickness, 1.0f) / 2;
  // (nx, ny) reaches across the line and (ex, ey) along it past each end. From (0,0) to (10,0) at
  // thickness 4, half is 2 and the corners are (-2,2), (12,2), (12,-2) and (-2,-2).
  float nx = 0, ny = 0, ex = 0, ey = 0;
  // Coincident ends have no direction to divide by; they give an upright square centred on the
  // point.
  if (len < 1e-4f) {
    nx = 0;
    ny = half;
    ex = half;
  } else {
    nx = -dy / len * half;
    ny = dx / len * half;
    ex = dx / len * half;
    ey = dy / len * half;
  }
  const SDL_Color col{c.r, c.g, c.b, 255};
  const SDL_FPoint p[4] = {{x0 - ex + nx, y0 - ey + ny},
                           {x1 + ex + nx, y1 + ey + ny},
                           {x1 + ex - nx, y1 + ey - ny},
                           {x0 - ex - nx, y0 - ey - ny}};
  SDL_Vertex v[6];
  const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) v[i] = {p[order[i]], col, {0, 0}};
  SDL_RenderGeometry(video_->renderer(), nullptr, v, 6, nullptr, 0);
}

void ChartCanvas::Text(float x, float y, const std::string& text, ChartRgb c, int pixelSize, Align align, bool bold) {
  if (!text_ || !text_->ok() || text.empty()) return;
  // The limits match those in TextWidth, so a caller measures the same width that the alignment
  // uses.
  TextLayout layout = text_->Fit(text, pixelSize, bold, 1 << 14, 1 << 12);
  SDL_Texture* tex = text_->Get(layout, bold, 0);
  if (!tex) return;
  float left = x;
  if (align == Align::Centre) left -= layout.width / 2.0f;
  if (align == Align::Right) left -= static_cast<float>(layout.width);
  int tw = 0, th = 0;
  SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
  // The colour is not part of the cache lookup, and a colour mod stays on its texture, so it is
  // set before every copy.
  SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
  SDL_FRect dst{std::round(left), std::round(y), static_cast<float>(tw), static_cast<float>(th)};
  SDL_RenderCopyF(video_->renderer(), tex, nullptr, &dst);
}

int ChartCanvas::TextWidth(const std::string& text, int pixelSize, bool bold) {
  if (!text_ || !text_->ok() || text.empty()) return 0;
  return text_->Fit(text, pixelSize, bold, 1 << 14, 1 << 12).width;
}

ChartRgb ChartCanvas::At(int x, int y) const {
  // Outside the canvas the answer is black, the same as for a black pixel.
  if (!video_ || x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  SDL_Rect r{x, y, 1, 1};
  uint32_t px = 0;
  SDL_RenderReadPixels(video_->renderer(), &r, SDL_PIXELFORMAT_ARGB8888, &px, 4);
  return {static_cast<uint8_t>(px >> 16), static_cast<uint8_t>(px >> 8), static_cast<uint8_t>(px)};
}

bool ChartCanvas::SavePng(const std::string& path, std::string& error) const {
  if (!video_) {
    error = error_;
    return false;
  }
  // The software renderer batches its drawing; the surface holds it all only after a flush.
  SDL_RenderFlush(video_->renderer());
  return video_->SavePng(path, error);
}

}  // namespace platform::sdl
