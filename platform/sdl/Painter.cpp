/*
 * Turns shapes given in a Frame's unit coordinates into SDL renderer calls. Upright rectangles end
 * in FillScreenRect on whole pixels; turned rectangles, curves, polygons and lines become triangle
 * lists for FillTriangles. Both set blend mode and colour afresh, because the renderer keeps them
 * between calls, and both apply `brightness` through Final. Curved shapes and polygons share
 * scratch_, which each clears, fills and hands over before another may use it.
 */
#include "platform/sdl/Painter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace platform::sdl {

namespace {

SDL_Color ToSdl(Color c) {
  // Clamped first, since a brightness above 1 can push a channel past 1 and the narrowing cast
  // would wrap it. Rounded to nearest: 0.5 becomes 128.
  auto b = [](float v) { return static_cast<Uint8>(std::lround(mathf::Clamp01(v) * 255.0f)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// Whatever passes here also rounds to an alpha of 255 (0.999 * 255 is 254.7), so skipping the
// blend loses nothing.
bool Opaque(Color c) { return c.a >= 0.999f; }

}  // namespace

void Painter::Blend(Color color) {
  // Takes the colour before Final, which is enough because brightness leaves alpha alone. It
  // governs fills and untextured geometry, not texture copies.
  SDL_SetRenderDrawBlendMode(renderer_, Opaque(color) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

void Painter::SetClip(float left, float top, float width, float height) {
  // SDL clips in whole pixels, so the position rounds down and the size up. A negative size
  // becomes an empty rectangle.
  SDL_Rect r{static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
             std::max(0, static_cast<int>(std::ceil(width))), std::max(0, static_cast<int>(std::ceil(height)))};
  SDL_RenderSetClipRect(renderer_, &r);
}

void Painter::ClearClip() { SDL_RenderSetClipRect(renderer_, nullptr); }

void Painter::FillScreenRect(float left, float top, float width, float height, Color color) {
  // An alpha of 0.002 is about half of one 8-bit step, too faint to show.
  if (color.a <= 0.002f || width <= 0 || height <= 0) return;
  SDL_Color c = ToSdl(Final(color));
  Blend(color);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  // Whole pixels, so that two abutting rectangles neither overlap nor leave a seam.
  const float x0 = std::round(left), y0 = std::round(top);
  // The far edge is rounded, not the width: 10.4 plus 5.3 ends at 16, exactly where a neighbour
  // starting at 15.7 begins.
  const float x1 = std::round(left + width), y1 = std::round(top + height);
  // Rounding can close a thin rectangle altogether: from 10.0 to 10.4 nothing is left, while from
  // 10.3 to 10.7 fills one pixel.
  if (x1 <= x0 || y1 <= y0) return;
  SDL_FRect r{x0, y0, x1 - x0, y1 - y0};
  SDL_RenderFillRectF(renderer_, &r);
}

void Painter::FillTriangles(const std::vector<Vector2>& points, Color color) {
  if (color.a <= 0.002f || points.size() < 3) return;
  SDL_Color c = ToSdl(Final(color));
  std::vector<SDL_Vertex> verts;
  verts.reserve(points.size());
  for (Vector2 p : points) verts.push_back({{p.x, p.y}, c, {0, 0}});
  Blend(color);
  // Without indices SDL takes the vertices three by three. Points left over are dropped: 8 points
  // draw 2 triangles.
  SDL_RenderGeometry(renderer_, nullptr, verts.data(), static_cast<int>(verts.size() / 3 * 3), nullptr, 0);
}

void Painter::Rect(const Frame& f, float x0, float y0, float x1, float y1, Color color) {
  if (f.axisAligned()) {
    // A frame's y runs up, so y1 gives the top edge. Pass the bounds in ascending order: in an
    // upright frame reversed ones give a negative size and draw nothing.
    Vector2 a = f.At(x0, y1), b = f.At(x1, y0);  // top-left and bottom-right on screen
    FillScreenRect(a.x, a.y, b.x - a.x, b.y - a.y, color);
    return;
  }
  Vector2 p00 = f.At(x0, y0), p10 = f.At(x1, y0), p11 = f.At(x1, y1), p01 = f.At(x0, y1);
  FillTriangles({p00, p10, p11, p00, p11, p01}, color);
}

void Painter::RoundRect(const Frame& f, float x0, float y0, float x1, float y1, float radius, Color color) {
  const float w = f.width() * std::fabs(x1 - x0), h = f.height() * std::fabs(y1 - y0);
  // At most half the shorter side, so that opposite corners cannot run into each other.
  radius = std::min(radius, std::min(w, h) * 0.5f);
  if (radius < 1.0f) {
    Rect(f, x0, y0, x1, y1, color);
    return;
  }
  if (f.axisAligned()) {
    // On whole pixels, so the corner fans meet the rectangles without a seam.
    Vector2 a = f.At(std::min(x0, x1), std::max(y0, y1)), b = f.At(std::max(x0, x1), std::min(y0, y1));
    const float l = std::round(a.x), t = std::round(a.y), r = std::round(b.x), btm = std::round(b.y);
    const float rad = std::round(std::min(radius, std::min(r - l, btm - t) * 0.5f));
    if (rad < 1 || r <= l || btm <= t) {
      FillScreenRect(l, t, r - l, btm - t, color);
      return;
    }
    // The middle column takes the full height and the side columns only the stretch between the
    // corners, which leaves four squares for the fans.
    FillScreenRect(l + rad, t, r - l - 2 * rad, btm - t, color);
    FillScreenRect(l, t + rad, rad, btm - t - 2 * rad, color);
    FillScreenRect(r - rad, t + rad, rad, btm - t - 2 * rad, color);
    scratch_.clear();
    const int steps = std::clamp(static_cast<int>(rad / 5), 2, 6);
    // The order must match the quarters below: top right, top left, bottom left, bottom right.
    const Vector2 centers[4] = {{r - rad, t + rad}, {l + rad, t + rad}, {l + rad, btm - rad}, {r - rad, btm - rad}};
    for (int q = 0; q < 4; ++q)
      for (int i = 0; i < steps; ++i) {
        // Screen y runs down: quarter q spans angles q*90 to (q+1)*90 measured upwards.
        float a0 = kPi * 0.5f * (q + static_cast<float>(i) / steps);
        float a1 = kPi * 0.5f * (q + static_cast<float>(i + 1) / steps);
        Vector2 c = centers[q];
        scratch_.push_back(c);
        scratch_.push_back({c.x + std::cos(a0) * rad, c.y - std::sin(a0) * rad});
        scratch_.push_back({c.x + std::cos(a1) * rad, c.y - std::sin(a1) * rad});
      }
    FillTriangles(scratch_, color);
    return;
  }
  // The pixel radius becomes a separate share of each axis, so corners stay round in a stretched
  // frame. The floor avoids dividing by zero in a collapsed one.
  const float rx = radius / std::max(f.width(), 1e-3f), ry = radius / std::max(f.height(), 1e-3f);
  // Three rectangles that do not overlap (a translucent fill must not blend twice), then
  // the four corners as small fans.
  Rect(f, x0 + rx, y0, x1 - rx, y1, color);
  Rect(f, x0, y0 + ry, x0 + rx, y1 - ry, color);
  Rect(f, x1 - rx, y0 + ry, x1, y1 - ry, color);
  scratch_.clear();
  const int steps = std::clamp(static_cast<int>(radius / 3), 3, 8);
  const Vector2 centers[4] = {{x1 - rx, y1 - ry}, {x0 + rx, y1 - ry}, {x0 + rx, y0 + ry}, {x1 - rx, y0 + ry}};
  for (int q = 0; q < 4; ++q) {
    for (int i = 0; i < steps; ++i) {
      float a0 = kPi * 0.5f * (q + static_cast<float>(i) / steps);
      float a1 = kPi * 0.5f * (q + static_cast<float>(i + 1) / steps);
      Vector2 c = centers[q];
      scratch_.push_back(f.At(c));
      scratch_.push_back(f.At(c.x + std::cos(a0) * rx, c.y + std::sin(a0) * ry));
      scratch_.push_back(f.At(c.x + std::cos(a1) * rx, c.y + std::sin(a1) * ry));
    }
  }
  FillTriangles(scratch_, color);
}

void Painter::Ellipse(const Frame& f, float cx, float cy, float rx, float ry, Color color, int segments) {
  // No more corners than the size on screen can show: small dots need few.
  const float px = std::max(rx * f.width(), ry * f.height());
  // `segments` is the upper limit and must be at least 6, or the clamp's bounds cross. A radius of
  // 40 pixels gives 20 corners.
  segments = std::clamp(static_cast<int>(px / 2), 6, segments);
  scratch_.clear();
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
    scratch_.push_back(f.At(cx, cy));
    scratch_.push_back(f.At(cx + std::cos(a0) * rx, cy + std::sin(a0) * ry));
    scratch_.push_back(f.At(cx + std::cos(a1) * rx, cy + std::sin(a1) * ry));
  }
  FillTriangles(scratch_, color);
}

void Painter::Polygon(const Frame& f, const std::vector<Vector2>& corners, Color color) {
  if (corners.size() < 3) return;
  scratch_.clear();
  // A fan from the first corner: 5 corners give 3 triangles. This is why the polygon has to be
  // convex.
  for (size_t i = 1; i + 1 < corners.size(); ++i) {
    scratch_.push_back(f.At(corners[0]));
    scratch_.push_back(f.At(corners[i]));
    scratch_.push_back(f.At(corners[i + 1]));
  }
  FillTriangles(scratch_, color);
}

void Painter::Line(const Frame& f, Vector2 a, Vector2 b, float thickness, Color color) {
  Vector2 sa = f.At(a), sb = f.At(b);
  Vector2 d = sb - sa;
  float len = std::sqrt(d.x * d.x + d.y * d.y);
  if (len < 1e-3f) return;
  // Half the thickness to either side, measured on screen, so a stretched frame does not distort
  // the stroke. The ends are cut flat at a and b.
  Vector2 n{-d.y / len * thickness * 0.5f, d.x / len * thickness * 0.5f};
  FillTriangles({sa + n, sb + n, sb - n, sa + n, sb - n, sa - n}, color);
}

void Painter::Outline(const Frame& f, float thickness, Color color) {
  const float tx = thickness / std::max(f.width(), 1e-3f), ty = thickness / std::max(f.height(), 1e-3f);
  Rect(f, 0, 1 - ty, 1, 1, color);
  Rect(f, 0, 0, 1, ty, color);
  // The sides stop short of the top and bottom bars, so a translucent outline does not blend twice
  // in its corners.
  Rect(f, 0, ty, tx, 1 - ty, color);
  Rect(f, 1 - tx, ty, 1, 1 - ty, color);
}

void Painter::Texture(SDL_Texture* texture, float left, float top, float width, float height, Color color) {
  if (!texture || color.a <= 0.002f) return;
  SDL_Color c = ToSdl(Final(color));
  // The tint stays on the texture after the copy, so it is set on every call. Blending follows the
  // texture's own mode.
  SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(texture, c.a);
  SDL_FRect dst{std::round(left), std::round(top), width, height};
  SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
}

}  // namespace platform::sdl
