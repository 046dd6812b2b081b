// The simulator's picture: a small RGB raster with lines, boxes and a 5x7 bitmap font, written
// as PNG, and the progress chart drawn on it (coins on a log scale and the player level over
// time, with the milestones marked). It needs no window and no font file, so it draws the
// same picture on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace paddock::app {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

class Raster {
 public:
  Raster(int width, int height, Rgb background = {255, 255, 255});

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb At(int x, int y) const;
  // Pixels outside the raster are ignored, so shapes may run off its edges.
  void Set(int x, int y, Rgb c);
  void FillRect(int x, int y, int w, int h, Rgb c);
  void Line(int x0, int y0, int x1, int y1, Rgb c, int thickness = 1);
  // Text in the 5x7 font, `scale` pixels per font pixel, top-left at (x, y). Lower-case
  // letters are drawn as capitals; characters the font lacks are left blank.
  void Text(int x, int y, std::string_view text, Rgb c, int scale = 1);
  static int TextWidth(std::string_view text, int scale = 1);

  // The PNG file: 8-bit RGB, no interlace. Empty on failure.
  std::vector<uint8_t> EncodePng() const;
  bool WritePng(const std::string& path) const;

 private:
  int width_, height_;
  std::vector<uint8_t> rgb_;
};

// One curve or mark of the chart, in data units: seconds and values.
struct ChartPoint {
  double seconds = 0;
  double value = 0;
};

struct ChartMark {
  double seconds = 0;
  int kind = 0;  // index into ChartInput::markKinds
};

struct ChartInput {
  std::string title;
  double endSeconds = 0;
  std::vector<ChartPoint> coins;        // log scale, left axis
  std::vector<ChartPoint> playerLevel;  // linear scale, right axis
  std::vector<std::string> markKinds;   // legend names, one colour each
  std::vector<ChartMark> marks;
};

Raster DrawProgressChart(const ChartInput& input, int width = 1200, int height = 640);

}  // namespace paddock::app
