// The sky and the flat ground, painted row by row on the CPU into one streaming texture.
//
// Turf, lanes and lines lie flat on y = 0 and cover most of the picture. As triangles they
// are the costliest thing in a frame: the software renderer pays for each triangle's
// bounding box and every layer paints over the one below. Here each screen row meets the
// ground along one line; where that line crosses a shape's edge (or a stripe of its
// pattern) the colour can change, so the row becomes a few spans filled with one colour
// each: every pixel is written once, and the cost follows the number of edges, not the area.
//
// Shapes are even-odd polygons (a ring is two loops) in world x/z, painted in the order
// added: where several cover a point, the last one shows. Ground beyond every shape fades
// into the haze; rows above the horizon get the sky's gradient.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/sdl/WorldRenderer.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace platform::sdl {

struct GroundShape {
  enum class Pattern { Solid, StripesZ, Checker };
  std::vector<std::vector<Vector2>> loops;  // world (x, z)
  Color color;
  Pattern pattern = Pattern::Solid;
  Color alternate;   // the second colour of a pattern
  float period = 1;  // stripe or square size
  Vector2 origin{};  // where the pattern starts

  // A rectangle, axis-aligned in x/z.
  static GroundShape Rect(Vector2 min, Vector2 max, Color color);
  // The colour of the pattern at a point.
  Color At(Vector2 p) const;
};

class GroundCaster {
 public:
  GroundCaster() = default;
  ~GroundCaster();
  GroundCaster(const GroundCaster&) = delete;
  GroundCaster& operator=(const GroundCaster&) = delete;

  Color skyTop{0.38f, 0.62f, 0.92f};
  // The target's pixel format, when it keeps colour as 0x??RRGGBB: the painted texture then
  // copies without conversion. Anything else gets an ARGB8888 texture.
  uint32_t targetFormat = 0;
  // The share of the target's width and height painted (0 to 1); the picture is stretched
  // over the whole target. Below 1 for a target far larger than the cost of painting each
  // pixel allows (a phone's screen at its full pixel ratio).
  float resolution = 1;

  void Clear() {
    shapes_.clear();
    edges_.clear();
  }
  void Add(const GroundShape& shape);
  size_t shapeCount() const { return shapes_.size(); }

  // Paints the whole target: sky above the horizon, the shapes (lit as ground facing up and
  // hazed with distance) below it.
  void Draw(SDL_Renderer* renderer, const View& view, const Lighting& lighting);
  // Without a camera: the sky alone.
  void DrawSky(SDL_Renderer* renderer, int width, int height, const Lighting& lighting);

  // The colour painted at a pixel, as Draw would paint it (tests).
  uint32_t PixelFor(const View& view, const Lighting& lighting, int x, int y);

 private:
  struct Edge {
    Vector2 a, b;
    uint16_t shape;
  };
  struct Shape {
    GroundShape def;
    Vector2 min, max;
    size_t firstEdge = 0, edgeCount = 0;
  };
  struct Event {
    int x;
    int shape;  // -1: only a pattern line; the colour is looked up again
  };
  bool Prepare(SDL_Renderer* renderer, int width, int height);
  // The camera's rotation, focal length and centre, and the ground's light, for this view.
  void SetView(const View& view, const Lighting& lighting);
  void PaintRow(int y, uint32_t* row);
  uint32_t Pack(Color c) const;

  std::vector<Shape> shapes_;
  std::vector<Edge> edges_;
  std::vector<Event> events_;
  std::vector<uint8_t> inside_;
  std::vector<uint32_t> rowBuffer_;
  SDL_Texture* texture_ = nullptr;
  SDL_Renderer* textureOwner_ = nullptr;
  int width_ = 0, height_ = 0;

  // Per frame.
  View view_;
  Lighting lighting_;
  Quaternion rotation_, inverse_;
  float focal_ = 1, cx_ = 0, cy_ = 0;
  float groundLight_ = 1;
};

}  // namespace platform::sdl
