#include "app/lib/SimChart.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace paddock::app {

namespace {

// 5x7 glyphs, one string per row, '#' for ink.
struct Glyph {
  char c;
  std::array<const char*, 7> rows;
};

constexpr Glyph kGlyphs[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
    {'$', {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
};

const Glyph* FindGlyph(char c) {
  if (c >= 'a' && c <= 'z' && c != 'x') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + start, static_cast<uInt>(out.size() - start));
  PutU32(out, static_cast<uint32_t>(crc));
}

}  // namespace

Raster::Raster(int width, int height, Rgb background)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), rgb_(static_cast<size_t>(width_ * height_) * 3) {
  FillRect(0, 0, width_, height_, background);
}

Rgb Raster::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3;
  return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
}

void Raster::Set(int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3;
  rgb_[i] = c.r;
  rgb_[i + 1] = c.g;
  rgb_[i + 2] = c.b;
}

void Raster::FillRect(int x, int y, int w, int h, Rgb c) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, width_), y1 = std::min(y + h, height_);
  for (int yy = y0; yy < y1; ++yy)
    for (int xx = x0; xx < x1; ++xx) Set(xx, yy, c);
}

void Raster::Line(int x0, int y0, int x1, int y1, Rgb c, int thickness) {
  // Bresenham, with a square pen for thickness.
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  const int half = (thickness - 1) / 2;
  int err = dx + dy;
  for (;;) {
    if (thickness <= 1)
      Set(x0, y0, c);
    else
      FillRect(x0 - half, y0 - half, thickness, thickness, c);
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

int Raster::TextWidth(std::string_view text, int scale) {
  return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
}

void Raster::Text(int x, int y, std::string_view text, Rgb c, int scale) {
  for (char ch : text) {
    if (const Glyph* g = FindGlyph(ch)) {
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (g->rows[static_cast<size_t>(row)][col] == '#')
            FillRect(x + col * scale, y + row * scale, scale, scale, c);
    }
    x += 6 * scale;
  }
}

std::vector<uint8_t> Raster::EncodePng() const {
  // Each row starts with filter type 0 (none); plain rows of a chart compress well enough.
  const size_t stride = static_cast<size_t>(width_) * 3;
  std::vector<uint8_t> raw;
  raw.reserve((stride + 1) * static_cast<size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    raw.push_back(0);
    auto row = rgb_.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * stride);
    raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(stride));
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return {};
  packed.resize(packedSize);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  PutU32(header, static_cast<uint32_t>(width_));
  PutU32(header, static_cast<uint32_t>(height_));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
}

bool Raster::WritePng(const std::string& path) const {
  std::vector<uint8_t> png = EncodePng();
  if (png.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}

// ---------------------------------------------------------------------------------------------

namespace {

constexpr Rgb kInk{40, 40, 40};
constexpr Rgb kGrid{225, 225, 225};
constexpr Rgb kCoins{214, 150, 0};
constexpr Rgb kLevel{30, 90, 200};
constexpr Rgb kMarkColours[] = {{200, 40, 40}, {30, 150, 60},  {140, 60, 170},
                                {0, 150, 160}, {230, 100, 20}, {120, 120, 120}};

std::string CoinLabel(double v) {
  static const char* kUnits[] = {"", "K", "M", "B", "T", "Q"};
  int unit = 0;
  while (v >= 1000 && unit < 5) {
    v /= 1000;
    ++unit;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f%s", v, kUnits[unit]);
  return buf;
}

// A tick step of 1, 2 or 5 times a power of ten that gives about `wanted` ticks.
double NiceStep(double range, int wanted) {
  double raw = range / std::max(wanted, 1);
  double p = std::pow(10.0, std::floor(std::log10(std::max(raw, 1e-9))));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= raw) return m * p;
  return 10 * p;
}

}  // namespace

Raster DrawProgressChart(const ChartInput& in, int width, int height) {
  Raster r(width, height);
  const int left = 80, right = 70, top = 44, bottom = 76;
  const int plotW = width - left - right, plotH = height - top - bottom;
  const double end = std::max(in.endSeconds, 1.0);
  const bool inHours = end >= 2 * 3600;
  const double xUnit = inHours ? 3600 : 60;

  // Coins: whole decades from 1 to the first power of ten above the maximum.
  double maxCoins = 10;
  for (const ChartPoint& p : in.coins) maxCoins = std::max(maxCoins, p.value);
  const int decades = std::max(1, static_cast<int>(std::ceil(std::log10(maxCoins))));
  int maxLevel = 2;
  for (const ChartPoint& p : in.playerLevel) maxLevel = std::max(maxLevel, static_cast<int>(std::ceil(p.value)));

  auto X = [&](double s) { return left + static_cast<int>(std::lround(s / end * plotW)); };
  auto YCoins = [&](double v) {
    double l = v >= 1 ? std::log10(v) : 0;
    return top + plotH - static_cast<int>(std::lround(l / decades * plotH));
  };
  auto YLevel = [&](double v) { return top + plotH - static_cast<int>(std::lround(v / maxLevel * plotH)); };

  // Grid and axes.
  const int decadeStep = decades > 12 ? 3 : 1;
  for (int d = 0; d <= decades; d += decadeStep) {
    int y = YCoins(std::pow(10.0, d));
    r.Line(left, y, left + plotW, y, kGrid);
    std::string label = CoinLabel(std::pow(10.0, d));
    r.Text(left - 8 - Raster::TextWidth(label, 2), y - 7, label, kCoins, 2);
  }
  const double levelStep = std::max(1.0, NiceStep(maxLevel, 8));
  for (double v = 0; v <= maxLevel + 1e-9; v += levelStep) {
    int y = YLevel(v);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    r.Text(left + plotW + 8, y - 7, buf, kLevel, 2);
  }
  const double xStep = NiceStep(end / xUnit, 10);
  for (double v = 0; v <= end / xUnit + 1e-9; v += xStep) {
    int x = X(v * xUnit);
    r.Line(x, top, x, top + plotH, kGrid);
    char buf[16];
    std::snprintf(buf, sizeof buf, xStep < 1 ? "%.1f" : "%.0f", v);
    r.Text(x - Raster::TextWidth(buf, 2) / 2, top + plotH + 8, buf, kInk, 2);
  }
  r.Line(left, top, left, top + plotH, kInk, 2);
  r.Line(left, top + plotH, left + plotW, top + plotH, kInk, 2);
  r.Line(left + plotW, top, left + plotW, top + plotH, kInk, 2);
  std::string xName = inHours ? "HOURS" : "MINUTES";
  r.Text(left + plotW / 2 - Raster::TextWidth(xName, 2) / 2, top + plotH + 30, xName, kInk, 2);

  // Milestones: each kind in a lane of its own along the time axis, so that frequent ones
  // (player levels) do not hide rare ones; the rarest kinds are also dotted on the coin curve.
  auto coinsAt = [&](double s) {
    double v = 0;
    for (const ChartPoint& p : in.coins) {
      if (p.seconds > s) break;
      v = p.value;
    }
    return v;
  };
  std::vector<int> perKind(in.markKinds.size() + 1, 0);
  for (const ChartMark& m : in.marks) ++perKind[std::min(static_cast<size_t>(m.kind), in.markKinds.size())];
  const int lane = 9;
  for (const ChartMark& m : in.marks) {
    Rgb c = kMarkColours[static_cast<size_t>(m.kind) % std::size(kMarkColours)];
    int x = X(m.seconds);
    int y0 = top + plotH - 2 - lane * (m.kind + 1);
    r.Line(x, y0, x, y0 + lane - 2, c, 2);
  }
  // Kind by kind, so that a later kind's dot shows over an earlier one at the same moment.
  for (int kind = 0; kind < static_cast<int>(in.markKinds.size()); ++kind) {
    if (perKind[static_cast<size_t>(kind)] > 12) continue;
    for (const ChartMark& m : in.marks) {
      if (m.kind != kind) continue;
      int x = X(m.seconds), y = YCoins(coinsAt(m.seconds));
      r.FillRect(x - 4, y - 4, 9, 9, kMarkColours[static_cast<size_t>(kind) % std::size(kMarkColours)]);
    }
  }

  // Curves, drawn as steps so that spending shows as drops.
  auto Curve = [&](const std::vector<ChartPoint>& pts, auto yOf, Rgb c) {
    for (size_t i = 1; i < pts.size(); ++i) {
      int x0 = X(pts[i - 1].seconds), x1 = X(pts[i].seconds);
      int y0 = yOf(pts[i - 1].value), y1 = yOf(pts[i].value);
      r.Line(x0, y0, x1, y0, c, 2);
      r.Line(x1, y0, x1, y1, c, 2);
    }
  };
  Curve(in.coins, YCoins, kCoins);
  Curve(in.playerLevel, YLevel, kLevel);

  // Title and legend.
  r.Text(left, 12, in.title, kInk, 2);
  int lx = left;
  const int ly = height - 22;
  r.FillRect(lx, ly, 14, 14, kCoins);
  r.Text(lx + 20, ly, "COINS (LOG)", kInk, 2);
  lx += 20 + Raster::TextWidth("COINS (LOG)", 2) + 24;
  r.FillRect(lx, ly, 14, 14, kLevel);
  r.Text(lx + 20, ly, "PLAYER LEVEL", kInk, 2);
  lx += 20 + Raster::TextWidth("PLAYER LEVEL", 2) + 24;
  for (size_t k = 0; k < in.markKinds.size(); ++k) {
    std::string name = in.markKinds[k];
    std::replace(name.begin(), name.end(), '_', ' ');
    r.FillRect(lx, ly + 3, 8, 8, kMarkColours[k % std::size(kMarkColours)]);
    r.Text(lx + 12, ly + 3, name, kInk, 1);
    lx += 12 + Raster::TextWidth(name, 1) + 16;
  }
  return r;
}

}  // namespace paddock::app
