/*
 * Draws the simulator's two pictures onto a ChartCanvas: coins and player level over a run, and
 * purchase figures day by day. Each drawing function first fixes its margins and scales, then
 * turns values into pixels through small local lambdas, and paints in order, so later shapes cover
 * earlier ones. Pixel y grows downwards, which is why heights are subtracted from a band's lower
 * edge. The canvas is returned even when it could not be set up, so the caller has to test ok()
 * before saving.
 */
#include "app/lib/SimChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace paddock::app {

namespace {

using Align = ChartCanvas::Align;

constexpr Rgb kInk{40, 40, 40};
constexpr Rgb kGrid{225, 225, 225};
constexpr Rgb kLimit{150, 150, 150};
constexpr Rgb kMarkColours[] = {{200, 40, 40}, {30, 150, 60},  {140, 60, 170},
                                {0, 150, 160}, {230, 100, 20}, {120, 120, 120}};
constexpr int kLabel = 15, kSmall = 13, kTitle = 18;

// Divides by 1000 until the number is short, stopping at the last unit: 10,000 gives "10K" and
// 1e18 gives "1000Q". It rounds to whole units, which suits the powers of ten on the axis.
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

std::string Number(double v, bool fraction) {
  char buf[32];
  std::snprintf(buf, sizeof buf, fraction ? "%.1f" : "%.0f", v);
  return buf;
}

// A tick step of 1, 2 or 5 times a power of ten that gives about `wanted` ticks.
double NiceStep(double range, int wanted) {
  // A range of 60 with 10 ticks wanted gives a raw step of 6 and a power of 1, and the first
  // candidate not below 6 is 10. A range of 8 gives 0.8 and a power of 0.1, and ends at a step of
  // 1.
  double raw = range / std::max(wanted, 1);
  // The lower bound keeps the logarithm away from zero when the range is empty.
  double p = std::pow(10.0, std::floor(std::log10(std::max(raw, 1e-9))));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= raw) return m * p;
  return 10 * p;
}

// Wraps around, so a list with more than six kinds reuses colours instead of reading past the
// table.
Rgb MarkColour(size_t kind) { return kMarkColours[kind % std::size(kMarkColours)]; }

std::string KindName(std::string name) {
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

// A legend entry: a swatch and its name; returns where the next one goes.
float Legend(ChartCanvas& c, float x, float y, Rgb colour, const std::string& name) {
  c.FillRect(x, y + 3, 12, 12, colour);
  c.Text(x + 18, y, name, kInk, kLabel);
  // The name starts 18 pixels in and 22 follow it: a name 80 pixels wide moves the next entry 120
  // to the right.
  return x + 18 + static_cast<float>(c.TextWidth(name, kLabel)) + 22;
}

}  // namespace

std::unique_ptr<ChartCanvas> DrawProgressChart(const ChartInput& in, int width, int height) {
  auto canvas = std::make_unique<ChartCanvas>(width, height);
  ChartCanvas& r = *canvas;
  if (!r.ok()) return canvas;
  const float left = 80, right = 70, top = 44, bottom = 80;
  const float plotW = static_cast<float>(width) - left - right, plotH = static_cast<float>(height) - top - bottom;
  // At least one second, because X divides by it.
  const double end = std::max(in.endSeconds, 1.0);
  // From 3 days on the axis counts days, from 2 hours on hours, and below that minutes.
  const bool inDays = end >= 3 * 86400, inHours = !inDays && end >= 2 * 3600;
  const double xUnit = inDays ? 86400 : inHours ? 3600 : 60;

  // Coins: whole decades from 1 to the first power of ten above the maximum.
  double maxCoins = 10;
  for (const ChartPoint& p : in.coins) maxCoins = std::max(maxCoins, p.value);
  // A maximum of 45,000 has a logarithm of about 4.65, so the axis gets 5 decades and ends at
  // 100,000.
  const int decades = std::max(1, static_cast<int>(std::ceil(std::log10(maxCoins))));
  int maxLevel = 2;
  for (const ChartPoint& p : in.playerLevel) maxLevel = std::max(maxLevel, static_cast<int>(std::ceil(p.value)));

  auto X = [&](double s) { return left + static_cast<float>(s / end) * plotW; };
  // Zero has no logarithm, so values below 1 sit on the base line. With 5 decades, 1000 coins lie
  // three fifths of the way up.
  auto YCoins = [&](double v) {
    double l = v >= 1 ? std::log10(v) : 0;
    return top + plotH - static_cast<float>(l / decades) * plotH;
  };
  auto YLevel = [&](double v) { return top + plotH - static_cast<float>(v / maxLevel) * plotH; };

  // Grid and axes.
  const int decadeStep = decades > 12 ? 3 : 1;
  // Past 12 decades only each third one is labelled, so the labels read 1, 1K, 1M and so on
  // without crowding.
  for (int d = 0; d <= decades; d += decadeStep) {
    const float y = YCoins(std::pow(10.0, d));
    r.Line(left, y, left + plotW, y, kGrid);
    r.Text(left - 8, y - 9, CoinLabel(std::pow(10.0, d)), kCoinColour, kLabel, Align::Right);
  }
  // Levels are whole numbers, so the step does not go below 1. A top level of 12 gives a step of
  // 2.
  const double levelStep = std::max(1.0, NiceStep(maxLevel, 8));
  for (double v = 0; v <= maxLevel + 1e-9; v += levelStep)
    r.Text(left + plotW + 8, YLevel(v) - 9, Number(v, false), kLevelColour, kLabel);
  const double xStep = NiceStep(end / xUnit, 10);
  // The small allowance keeps the last tick when repeated adding lands a hair past the end.
  for (double v = 0; v <= end / xUnit + 1e-9; v += xStep) {
    const float x = X(v * xUnit);
    r.Line(x, top, x, top + plotH, kGrid);
    r.Text(x, top + plotH + 6, Number(v, xStep < 1), kInk, kLabel, Align::Centre);
  }
  r.Line(left, top, left, top + plotH, kInk, 2);
  r.Line(left, top + plotH, left + plotW, top + plotH, kInk, 2);
  r.Line(left + plotW, top, left + plotW, top + plotH, kInk, 2);
  r.Text(left + plotW / 2, top + plotH + 26,
         inDays    ? "days"
         : inHours ? "hours"
                   : "minutes",
         kInk, kLabel, Align::Centre);

  // Milestones: each kind in a lane of its own along the time axis, so that frequent ones
  // (player levels) do not hide rare ones; the rarest kinds are also dotted on the coin curve.
  auto coinsAt = [&](double s) {
    // Finds the last sample at or before the moment, and 0 if there is none yet; the points have
    // to be in time order.
    double v = 0;
    for (const ChartPoint& p : in.coins) {
      if (p.seconds > s) break;
      v = p.value;
    }
    return v;
  };
  // The extra slot collects marks whose kind lies outside the list, so counting them stays in
  // range.
  std::vector<int> perKind(in.markKinds.size() + 1, 0);
  for (const ChartMark& m : in.marks) ++perKind[std::min(static_cast<size_t>(m.kind), in.markKinds.size())];
  const float lane = 9;
  for (const ChartMark& m : in.marks) {
    // Kind 0 lies just above the time axis and each further kind 9 pixels higher; ticks are 7
    // pixels tall, which leaves a gap between lanes.
    const float x = X(m.seconds), y0 = top + plotH - 2 - lane * static_cast<float>(m.kind + 1);
    r.Line(x, y0, x, y0 + lane - 2, MarkColour(static_cast<size_t>(m.kind)), 2);
  }
  // Kind by kind, so that a later kind's dot shows over an earlier one at the same moment.
  for (int kind = 0; kind < static_cast<int>(in.markKinds.size()); ++kind) {
    // Kinds with more than 12 marks keep their lane ticks but get no dots, which would bury the
    // curve.
    if (perKind[static_cast<size_t>(kind)] > 12) continue;
    for (const ChartMark& m : in.marks)
      if (m.kind == kind)
        r.FillRect(X(m.seconds) - 4, YCoins(coinsAt(m.seconds)) - 4, 9, 9, MarkColour(static_cast<size_t>(kind)));
  }

  // Curves, drawn as steps so that spending shows as drops.
  auto Curve = [&](const std::vector<ChartPoint>& pts, auto yOf, Rgb c) {
    // Holds the old value up to the next sample and then goes straight up or down. Fewer than two
    // points draw nothing.
    for (size_t i = 1; i < pts.size(); ++i) {
      const float x0 = X(pts[i - 1].seconds), x1 = X(pts[i].seconds);
      const float y0 = yOf(pts[i - 1].value), y1 = yOf(pts[i].value);
      r.Line(x0, y0, x1, y0, c, 2);
      r.Line(x1, y0, x1, y1, c, 2);
    }
  };
  Curve(in.coins, YCoins, kCoinColour);
  Curve(in.playerLevel, YLevel, kLevelColour);

  r.Text(left, 12, in.title, kInk, kTitle, Align::Left, true);
  float lx = left;
  const float ly = static_cast<float>(height) - 26;
  lx = Legend(r, lx, ly, kCoinColour, "coins (log)");
  lx = Legend(r, lx, ly, kLevelColour, "player level");
  for (size_t k = 0; k < in.markKinds.size(); ++k) lx = Legend(r, lx, ly, MarkColour(k), KindName(in.markKinds[k]));
  return canvas;
}

// All three bands share the calendar as their horizontal axis, so a day's bars and the new things
// found on it line up.
std::unique_ptr<ChartCanvas> DrawDaysChart(const DaysInput& in, int width, int height) {
  auto canvas = std::make_unique<ChartCanvas>(width, height);
  ChartCanvas& r = *canvas;
  if (!r.ok()) return canvas;
  const float left = 110, right = 30, top = 44;
  const float plotW = static_cast<float>(width) - left - right;
  // At least one, so that the day width and X do not divide by zero.
  const int days = std::max<int>(1, static_cast<int>(in.days.size()));
  // Three bands, top to bottom: purchases per minute, minutes between purchases, new things.
  const float rateTop = top + 22, rateH = 0.34f * (static_cast<float>(height) - 172);
  // Each band starts below the one before. For a height of 672 the first two are 170 tall and
  // start at 66 and 276; the third starts at 476 and gets the remaining 126.
  const float gapTop = rateTop + rateH + 40, gapH = rateH;
  const float newTop = gapTop + gapH + 30, newH = static_cast<float>(height) - 70 - newTop;
  auto X = [&](double day) { return left + static_cast<float>(day / days) * plotW; };
  const float slot = plotW / static_cast<float>(days);

  // Draws a band's grid, limit line, axes and name. `maxValue` has to be above zero, as it is
  // divided by. A maximum of 6 gives lines at 0, 2, 4 and 6.
  auto Band = [&](float bandTop, float bandH, double maxValue, double limit, const char* name) {
    const double step = NiceStep(maxValue, 4);
    for (double v = 0; v <= maxValue + 1e-9; v += step) {
      const float y = bandTop + bandH - static_cast<float>(v / maxValue) * bandH;
      r.Line(left, y, left + plotW, y, kGrid);
      r.Text(left - 8, y - 9, Number(v, step < 1), kInk, kSmall, Align::Right);
    }
    const float ly = bandTop + bandH - static_cast<float>(limit / maxValue) * bandH;
    r.Line(left, ly, left + plotW, ly, kLimit, 2);
    r.Line(left, bandTop, left, bandTop + bandH, kInk, 2);
    r.Line(left, bandTop + bandH, left + plotW, bandTop + bandH, kInk, 2);
    r.Text(left + 6, bandTop - 20, name, kInk, kLabel);
  };

  // The scales start above the limits, so a limit line stays inside its band even when all bars
  // are low. A taller bar stretches the scale to 1.1 times its value: with a limit of 10 the scale
  // is 12, and a 20-minute gap makes it 22.
  double maxRate = in.mostPerMinute * 1.5, maxGap = in.longestLimit * 1.2;
  for (const DayFigures& d : in.days) {
    maxRate = std::max(maxRate, d.purchasesPerMinute * 1.1);
    maxGap = std::max(maxGap, d.longestGapMinutes * 1.1);
  }
  Band(rateTop, rateH, maxRate, in.mostPerMinute, "purchases per minute played (grey: the most the goals allow)");
  Band(gapTop, gapH, maxGap, in.longestLimit, "minutes of play between purchases: median and longest (grey: 10 min)");
  // Band takes one limit, so the median's is added here, on the same scale but thinner.
  const float medianY = gapTop + gapH - static_cast<float>(in.medianLimit / maxGap) * gapH;
  r.Line(left, medianY, left + plotW, medianY, kLimit, 1);

  for (const DayFigures& d : in.days) {
    // A day without play keeps its empty slot, so the days after it stay in place.
    if (!d.played) continue;
    // Days count from 1, so day 1 starts at the left edge. The bar takes the middle 70 % of its
    // slot.
    const float x0 = X(d.day - 1) + slot * 0.15f, w = slot * 0.7f;
    const float rh = static_cast<float>(d.purchasesPerMinute / maxRate) * rateH;
    r.FillRect(x0, rateTop + rateH - rh, w, rh, kRateColour);
    const float lh = static_cast<float>(d.longestGapMinutes / maxGap) * gapH;
    const float mh = static_cast<float>(d.medianGapMinutes / maxGap) * gapH;
    r.FillRect(x0, gapTop + gapH - lh, w, lh, kLongestColour);
    // Painted after the longest gap and narrower, so both stay visible in one slot; in the other
    // order the wider bar would cover the median.
    r.FillRect(x0 + w * 0.2f, gapTop + gapH - mh, w * 0.6f, mh, kMedianColour);
  }

  // New things, one lane per kind, along the calendar.
  const float lane = newH / static_cast<float>(std::max<size_t>(in.markKinds.size(), 1));
  for (size_t k = 0; k < in.markKinds.size(); ++k) {
    const float y = newTop + lane * static_cast<float>(k);
    r.Line(left, y + lane, left + plotW, y + lane, kGrid);
    r.Text(left - 8, y + lane / 2 - 8, KindName(in.markKinds[k]), kInk, kSmall - 2, Align::Right);
  }
  for (const ChartMark& m : in.marks) {
    // Marks are placed by their exact moment, not by whole days: 129,600 seconds lies halfway
    // through day 2.
    const float x = X(m.seconds / 86400), y = newTop + lane * static_cast<float>(m.kind);
    r.Line(x, y + 2, x, y + lane - 2, MarkColour(static_cast<size_t>(m.kind)), 1.5f);
  }
  const double dayStep = NiceStep(days, 15);
  for (double v = 0; v <= days + 1e-9; v += dayStep) {
    r.Line(X(v), newTop + newH, X(v), newTop + newH + 5, kInk);
    r.Text(X(v), newTop + newH + 6, Number(v, false), kInk, kLabel, Align::Centre);
  }
  r.Text(left + plotW / 2, newTop + newH + 24, "days", kInk, kLabel, Align::Centre);

  r.Text(left, 10, in.title, kInk, kTitle, Align::Left, true);
  float lx = left + plotW - 420;
  lx = Legend(r, lx, gapTop - 22, kMedianColour, "median");
  Legend(r, lx, gapTop - 22, kLongestColour, "longest");
  return canvas;
}

}  // namespace paddock::app
