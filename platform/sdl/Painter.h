// Flat 2D shapes for the interface, placed in a widget's frame.
//
// A Frame maps the widget's unit square (x right, y up, 0..1) onto the screen, rotation and
// scale included, so a picture drawn once in unit coordinates follows a turned widget (the
// tutorial hand). Axis-aligned, opaque rectangles go through SDL_RenderFillRect; everything
// else through SDL_RenderGeometry, blended only when the colour is translucent, since
// blending is what costs in the software renderer.
#pragma once

#include <cmath>
#include <vector>

#include "platform/Math.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace platform::sdl {

struct Frame {
  Vector2 origin;  // the unit square's (0, 0), in screen pixels with y down
  Vector2 u;       // from (0, 0) to (1, 0)
  Vector2 v;       // from (0, 0) to (0, 1)

  Vector2 At(float x, float y) const { return origin + u * x + v * y; }
  Vector2 At(Vector2 p) const { return At(p.x, p.y); }
  float width() const { return std::sqrt(u.x * u.x + u.y * u.y); }
  float height() const { return std::sqrt(v.x * v.x + v.y * v.y); }
  bool axisAligned() const { return std::fabs(u.y) < 1e-3f && std::fabs(v.x) < 1e-3f && u.x > 0 && v.y < 0; }
  // The part of this frame between two unit points, as a frame of its own.
  Frame Sub(float x0, float y0, float x1, float y1) const { return {At(x0, y0), u * (x1 - x0), v * (y1 - y0)}; }

  // An upright frame over a screen rectangle (y down: `top` is the smaller y).
  static Frame Box(float left, float top, float width, float height) {
    return {{left, top + height}, {width, 0}, {0, -height}};
  }
};

class Painter {
 public:
  explicit Painter(SDL_Renderer* renderer) : renderer_(renderer) {}
  SDL_Renderer* renderer() const { return renderer_; }

  // Scales the red, green and blue of everything painted, after the pictures have worked out
  // their shades: what lies under a veil is painted this much darker.
  float brightness = 1;

  // Clipping in screen pixels (y down); ClearClip removes it.
  void SetClip(float left, float top, float width, float height);
  void ClearClip();

  // Screen-space fills.
  void FillScreenRect(float left, float top, float width, float height, Color color);
  void FillTriangles(const std::vector<Vector2>& points, Color color);  // screen points, three per triangle

  // Shapes in unit coordinates of a frame.
  void Rect(const Frame& f, float x0, float y0, float x1, float y1, Color color);
  // Corners rounded by `radius` screen pixels (clamped to half the shorter side).
  void RoundRect(const Frame& f, float x0, float y0, float x1, float y1, float radius, Color color);
  void Ellipse(const Frame& f, float cx, float cy, float rx, float ry, Color color, int segments = 24);
  // A convex polygon, corners in order.
  void Polygon(const Frame& f, const std::vector<Vector2>& corners, Color color);
  // A thick segment; `thickness` in screen pixels.
  void Line(const Frame& f, Vector2 a, Vector2 b, float thickness, Color color);
  // An outline just inside the unit rect, `thickness` screen pixels wide.
  void Outline(const Frame& f, float thickness, Color color);

  // A white texture tinted by `color`, over a screen rectangle.
  void Texture(SDL_Texture* texture, float left, float top, float width, float height, Color color);

 private:
  void Blend(Color color);
  Color Final(Color c) const {
    return brightness == 1 ? c : Color{c.r * brightness, c.g * brightness, c.b * brightness, c.a};
  }
  std::vector<Vector2> scratch_;
  SDL_Renderer* renderer_;
};

}  // namespace platform::sdl
