// A flat picture for charts: an off-screen surface drawn by SDL's software renderer, with
// filled rectangles, thick lines, and anti-aliased text in DejaVu Sans through SDL2_ttf,
// written as PNG through SDL2_image. SDL types stay out of this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform::sdl {

class Video;
class TextCache;

struct ChartRgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const ChartRgb&) const = default;
};

class ChartCanvas {
 public:
  enum class Align { Left, Centre, Right };

  ChartCanvas(int width, int height, ChartRgb background = {255, 255, 255});
  ~ChartCanvas();
  ChartCanvas(const ChartCanvas&) = delete;
  ChartCanvas& operator=(const ChartCanvas&) = delete;

  // False (with the reason) when no surface could be made or no font opened.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Pixel coordinates, x right, y down; shapes may run off the edges.
  void FillRect(float x, float y, float w, float h, ChartRgb c);
  void Line(float x0, float y0, float x1, float y1, ChartRgb c, float thickness = 1);
  // Text with its top at `y`, placed by `align` around `x`.
  void Text(float x, float y, const std::string& text, ChartRgb c, int pixelSize = 16, Align align = Align::Left,
            bool bold = false);
  int TextWidth(const std::string& text, int pixelSize = 16, bool bold = false);

  // What has been drawn at a pixel.
  ChartRgb At(int x, int y) const;
  bool SavePng(const std::string& path, std::string& error) const;

 private:
  int width_, height_;
  std::unique_ptr<Video> video_;
  std::unique_ptr<TextCache> text_;
  std::string error_;
};

}  // namespace platform::sdl
