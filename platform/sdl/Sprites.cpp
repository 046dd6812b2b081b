/*
 * Draws the interface's named pictures from simple shapes, with no image files. DrawSprite looks
 * the name up through Find, which yields a drawing function from kSprites, and calls it with the
 * painter, the widget's frame and a tint. Most pictures first narrow the frame with Square, then
 * paint back to front, so the order of calls within a picture decides what shows. Shades are mixed
 * from the tint and carry its alpha along, so a faded widget fades as a whole.
 */
#include "platform/sdl/Sprites.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/sdl/Mesh.h"

namespace platform::sdl {

namespace {

using Draw = void (*)(Painter&, const Frame&, Color);

// The white takes the colour's own alpha, so lightening a translucent colour does not make it more
// solid.
Color Lighter(Color c, float t = 0.35f) { return Mix(c, {1, 1, 1, c.a}, t); }
Color Darker(Color c, float k = 0.65f) { return Shade(c, k); }
// Scales the alpha already there instead of replacing it, so a detail fades along with its
// picture.
Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }

// The largest square inside the frame, centred: icons keep their shape in any widget.
Frame Square(const Frame& f) {
  const float w = f.width(), h = f.height();
  // A collapsed frame goes back unchanged, which also avoids dividing by zero below.
  if (w <= 0 || h <= 0) return f;
  if (w > h) {
    // For 200 by 100 pixels s is 0.5, and the square takes x from 0.25 to 0.75 at full height.
    float s = h / w;
    return f.Sub((1 - s) * 0.5f, 0, (1 + s) * 0.5f, 1);
  }
  float s = w / h;
  return f.Sub(0, (1 - s) * 0.5f, 1, (1 + s) * 0.5f);
}

// In screen pixels, as RoundRect and Line expect, and taken from the shorter side so it suits wide
// and tall widgets alike.
float Radius(const Frame& f, float share) { return std::min(f.width(), f.height()) * share; }

std::vector<Vector2> Star(float cx, float cy, float outer, float inner, int points, float turn = 0) {
  std::vector<Vector2> p;
  for (int i = 0; i < points * 2; ++i) {
    // Starts at the top and goes round counterclockwise in half steps: 5 points give 10 corners 36
    // degrees apart. Even corners are tips and odd ones notches, which FillStar relies on.
    float a = kPi * 0.5f + turn + kPi * i / points;
    float r = i % 2 == 0 ? outer : inner;
    p.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
  }
  return p;
}

// A star is not convex: its middle as one polygon, each point as a triangle.
void FillStar(Painter& p, const Frame& f, const std::vector<Vector2>& s, Color c) {
  std::vector<Vector2> inner;
  for (size_t i = 1; i < s.size(); i += 2) inner.push_back(s[i]);
  p.Polygon(f, inner, c);
  // Each tip joins the notches on either side. Tip 0 wraps back to the last corner, and s[i + 1]
  // stays in range because the corner count is even.
  for (size_t i = 0; i < s.size(); i += 2) p.Polygon(f, {s[(i + s.size() - 1) % s.size()], s[i], s[i + 1]}, c);
}

void Plain(Painter& p, const Frame& f, Color c) { p.Rect(f, 0, 0, 1, 1, c); }
void Rounded(Painter& p, const Frame& f, Color c) { p.RoundRect(f, 0, 0, 1, 1, Radius(f, 0.15f), c); }

void Button(Painter& p, const Frame& f, Color c) {
  // Face, a darker lip under it and a light band across its top, overlapping as little as
  // they can: every pixel painted twice costs twice in the software renderer.
  const float r = Radius(f, 0.22f);
  // The lip is 6 pixels high but at most 12% of the button: 0.06 at a height of 100, and 0.12
  // instead of 0.15 at a height of 40.
  const float lip = std::min(0.12f, 6.0f / std::max(f.height(), 1.0f));
  const float ry = r / std::max(f.height(), 1.0f);
  // The dark shape rises only two corner radii above the lip, enough for its own rounding, because
  // the face hides the rest. At 200 by 100 pixels it stops at 0.5.
  p.RoundRect(f, 0, 0, 1, std::min(1.0f, lip + 2 * ry), r, Darker(c, 0.62f));
  p.RoundRect(f, 0, lip, 1, 1, r, c);
  p.RoundRect(f, 0.08f, 0.62f, 0.92f, 0.9f, r * 0.45f, Lighter(c, 0.08f));
}

void ButtonInactive(Painter& p, const Frame& f, Color c) {
  // Dark enough for a white caption, as every button face is.
  Color grey = Mix(c, {0.34f, 0.35f, 0.38f, c.a}, 0.75f);
  const float r = Radius(f, 0.22f);
  p.RoundRect(f, 0, 0, 1, 1, r, Darker(grey, 0.7f));
  p.RoundRect(f, 0, std::min(0.12f, 6.0f / std::max(f.height(), 1.0f)), 1, 1, r, grey);
}

void Panel(Painter& p, const Frame& f, Color c) {
  const float r = Radius(f, 0.06f);
  p.RoundRect(f, 0, 0, 1, 1, r, Lighter(c, 0.3f));
  // The border is 6 pixels wide on all sides, which takes a different share of width and height
  // when the panel is not square.
  const float bx = 6 / std::max(f.width(), 1.0f), by = 6 / std::max(f.height(), 1.0f);
  p.RoundRect(f, bx, by, 1 - bx, 1 - by, r * 0.8f, c);
}

// Half the shorter side is the largest radius RoundRect allows, so the short ends become half
// circles.
void Pill(Painter& p, const Frame& f, Color c) { p.RoundRect(f, 0, 0, 1, 1, Radius(f, 0.5f), c); }

void ToggleBox(Painter& p, const Frame& f, Color c) {
  Frame s = Square(f);
  p.RoundRect(s, 0, 0, 1, 1, Radius(s, 0.2f), Lighter(c, 0.25f));
  p.RoundRect(s, 0.08f, 0.08f, 0.92f, 0.92f, Radius(s, 0.15f), c);
}

void Check(Painter& p, const Frame& f, Color c) {
  Frame s = Square(f);
  const float t = Radius(s, 0.16f);
  p.Line(s, {0.16f, 0.52f}, {0.42f, 0.24f}, t, c);
  // Starts a little left of where the first stroke ends. Line cuts its ends flat, and the overlap
  // fills the corner of the tick.
  p.Line(s, {0.38f, 0.24f}, {0.86f, 0.8f}, t, c);
}

void Coin(Painter& p, const Frame& f, Color c) {
  Frame s = Square(f);
  // The same disc, darker and 0.06 lower, so just a crescent of it shows below the face as the
  // coin's edge.
  p.Ellipse(s, 0.5f, 0.46f, 0.48f, 0.46f, Darker(c, 0.6f));
  p.Ellipse(s, 0.5f, 0.52f, 0.48f, 0.46f, c);
  p.Ellipse(s, 0.5f, 0.52f, 0.34f, 0.32f, Darker(c, 0.85f));
  p.Rect(s, 0.44f, 0.32f, 0.56f, 0.72f, Lighter(c, 0.4f));
}

void StarIcon(Painter& p, const Frame& f, Color c) {
  Frame s = Square(f);
  // A slightly larger dark star set 0.04 lower, which shows round the bright one as an edge.
  FillStar(p, s, Star(0.5f, 0.48f, 0.5f, 0.21f, 5), Darker(c, 0.7f));
  FillStar(p, s, Star(0.5f, 0.52f, 0.46f, 0.19f, 5), c);
}

void Gear(Painter& p, const Frame& f, Color c) {
  Frame s = Square(f);
  Color g = Mix(c, {0.9f, 0.92f, 0.95f, c.a}, 0.6f);
  for (int i = 0; i < 8; ++i) {
    float a = kPi * i / 4;
    Vector2 d{std::cos(a), std::sin(a)}, n{-d.y, d.x};
    Vector2 o{0.5f, 0.5f};
    // Places a point by its distance along the tooth's direction and sideways from it, so a single
    // outline serves all eight teeth.
    auto at = [&](float along, float side) { return o + d * along + n * side; };
    p.Polygon(s, {at(0.25f, -0.09f), at(0.44f, -0.07f), at(0.44f, 0.07f), at(0.25f, 0.09f)}, g);
  }
  // Drawn after the teeth: its radius of 0.32 covers their inner ends, which start at 0.25. The
  // hole is painted on top, not cut out.
  p.Ellipse(s, 0.5f, 0.5f, 0.32f, 0.32f, g);
  p.Ellipse(s, 0.5f, 0.5f, 0.13f, 0.13f, Darker(c, 0.8f));
}

void Hand(Painter& p, const Frame& f, Color c) {
  // The fingertip sits just above the middle of the picture: the widget's position is the
  // point it shows.
  Color outline{0.12f, 0.12f, 0.16f, c.a};
  Color skin = Mix(c, {1, 0.86f, 0.7f, c.a}, 0.5f);
  // Finger, palm and thumb, each widened by `grow`. `grow` is in unit coordinates but the radius
  // in pixels, hence the factor of the width: 0.035 on a 100 pixel frame adds 3.5 pixels. The palm
  // reaches down to y = -0.3, outside the widget's own box.
  auto shape = [&](float grow, Color col) {
    p.RoundRect(f, 0.42f - grow, 0.1f - grow, 0.6f + grow, 0.62f + grow, Radius(f, 0.09f) + grow * f.width(), col);
    p.RoundRect(f, 0.3f - grow, -0.3f - grow, 0.86f + grow, 0.22f + grow, Radius(f, 0.14f) + grow * f.width(), col);
    p.RoundRect(f, 0.18f - grow, -0.2f - grow, 0.36f + grow, 0.12f + grow, Radius(f, 0.08f) + grow * f.width(), col);
  };
  // All three parts go down as outline before any skin is painted, so the skin covers the outline
  // where they join and only the outer contour stays dark.
  shape(0.035f, outline);
  shape(0, skin);
  p.Rect(f, 0.6f, -0.05f, 0.62f, 0.2f, WithAlpha(outline, 0.6f));
  p.Rect(f, 0.73f, -0.05f, 0.75f, 0.2f, WithAlpha(outline, 0.6f));
}

void Padlock(Painter& p, const Frame& f, Color c) {
  Frame s = Square(f);
  Color metal = Mix(c, {0.8f, 0.82f, 0.86f, c.a}, 0.7f);
  const float t = Radius(s, 0.1f);
  p.Line(s, {0.3f, 0.5f}, {0.3f, 0.72f}, t, metal);
  p.Line(s, {0.7f, 0.5f}, {0.7f, 0.72f}, t, metal);
  p.Line(s, {0.3f, 0.72f}, {0.5f, 0.88f}, t, metal);
  p.Line(s, {0.5f, 0.88f}, {0.7f, 0.72f}, t, metal);
  // Painted after the shackle, whose legs start at 0.5, so the body's top at 0.55 hides their flat
  // ends.
  p.RoundRect(s, 0.16f, 0.08f, 0.84f, 0.55f, Radius(s, 0.08f), Mix(c, {0.95f, 0.75f, 0.2f, c.a}, 0.7f));
  p.Ellipse(s, 0.5f, 0.34f, 0.07f, 0.07f, Darker(c, 0.4f));
}

// A twentieth of the shorter side but never under 3 pixels: 5 at 100 pixels, 3 at 40.
void FrameSprite(Painter& p, const Frame& f, Color c) { p.Outline(f, std::max(3.0f, Radius(f, 0.05f)), c); }

void Clover(Painter& p, const Frame& f, Color c) {
  Frame s = Square(f);
  // The stalk comes first, so the leaves cover its upper end.
  p.Line(s, {0.5f, 0.45f}, {0.62f, 0.08f}, Radius(s, 0.07f), Darker(c, 0.6f));
  for (int i = 0; i < 4; ++i) {
    // Leaves sit on the diagonals, at 45, 135, 225 and 315 degrees.
    float a = kPi * 0.25f + kPi * 0.5f * i;
    p.Ellipse(s, 0.5f + std::cos(a) * 0.2f, 0.55f + std::sin(a) * 0.2f, 0.19f, 0.19f, c);
  }
  p.Ellipse(s, 0.5f, 0.55f, 0.08f, 0.08f, Darker(c, 0.8f));
}

void Sun(Painter& p, const Frame& f, Color c) {
  Frame s = Square(f);
  FillStar(p, s, Star(0.5f, 0.5f, 0.5f, 0.3f, 12), Darker(c, 0.9f));
  // The disc's radius equals the star's inner radius of 0.3, so the tips stand out around it as
  // rays.
  p.Ellipse(s, 0.5f, 0.5f, 0.3f, 0.3f, c);
  p.Ellipse(s, 0.45f, 0.56f, 0.12f, 0.12f, Lighter(c, 0.4f));
}

void Cactus(Painter& p, const Frame& f, Color c) {
  Frame s = Square(f);
  Color g = Mix(c, {0.3f, 0.65f, 0.3f, c.a}, 0.6f);
  p.RoundRect(s, 0.4f, 0.08f, 0.6f, 0.9f, Radius(s, 0.1f), g);
  p.RoundRect(s, 0.18f, 0.4f, 0.3f, 0.72f, Radius(s, 0.06f), g);
  // Reaches past the trunk's left side at 0.4, joining the arm without a gap; the right arm does
  // the same from 0.55.
  p.Rect(s, 0.18f, 0.4f, 0.45f, 0.5f, g);
  p.RoundRect(s, 0.7f, 0.5f, 0.82f, 0.8f, Radius(s, 0.06f), g);
  p.Rect(s, 0.55f, 0.5f, 0.82f, 0.6f, g);
  p.Rect(s, 0.25f, 0.02f, 0.75f, 0.1f, c);
}

void Snowflake(Painter& p, const Frame& f, Color c) {
  Frame s = Square(f);
  const float t = Radius(s, 0.07f);
  for (int i = 0; i < 3; ++i) {
    float a = kPi / 3 * i + kPi / 2;
    Vector2 d{std::cos(a) * 0.45f, std::sin(a) * 0.45f};
    Vector2 o{0.5f, 0.5f};
    p.Line(s, o - d, o + d, t, c);
    for (float side : {-1.0f, 1.0f}) {
      Vector2 tip = o + d * side;
      Vector2 mid = o + d * (side * 0.6f);
      // The far arm points the opposite way, so its angle turns by half a circle; otherwise its
      // twigs would lean inwards.
      float b = a + (side > 0 ? 0 : kPi);
      p.Line(s, mid, mid + Vector2{std::cos(b + 0.8f), std::sin(b + 0.8f)} * 0.15f, t * 0.7f, c);
      p.Line(s, mid, mid + Vector2{std::cos(b - 0.8f), std::sin(b - 0.8f)} * 0.15f, t * 0.7f, c);
      (void)tip;
    }
  }
}

void Crown(Painter& p, const Frame& f, Color c) {
  Frame s = Square(f);
  Color gold = Mix(c, {1, 0.82f, 0.2f, c.a}, 0.5f);
  p.Rect(s, 0.12f, 0.15f, 0.88f, 0.35f, Darker(gold, 0.85f));
  p.Polygon(s, {{0.12f, 0.35f}, {0.12f, 0.8f}, {0.3f, 0.5f}}, gold);
  p.Polygon(s, {{0.3f, 0.35f}, {0.5f, 0.88f}, {0.7f, 0.35f}}, gold);
  p.Polygon(s, {{0.7f, 0.5f}, {0.88f, 0.8f}, {0.88f, 0.35f}}, gold);
  // Fills the lower gaps between the three points and joins them to the band beneath.
  p.Rect(s, 0.12f, 0.35f, 0.88f, 0.45f, gold);
  p.Ellipse(s, 0.5f, 0.25f, 0.06f, 0.06f, c);
}

void Trophy(Painter& p, const Frame& f, Color c) {
  Frame s = Square(f);
  p.Polygon(s, {{0.22f, 0.9f}, {0.78f, 0.9f}, {0.66f, 0.5f}, {0.34f, 0.5f}}, c);
  // Rounds off the bottom of the cup, whose straight sides end at 0.5.
  p.Ellipse(s, 0.5f, 0.52f, 0.16f, 0.12f, c);
  p.Rect(s, 0.45f, 0.22f, 0.55f, 0.45f, Darker(c, 0.8f));
  p.RoundRect(s, 0.28f, 0.08f, 0.72f, 0.22f, Radius(s, 0.04f), Darker(c, 0.7f));
  p.Line(s, {0.22f, 0.85f}, {0.1f, 0.7f}, Radius(s, 0.05f), c);
  p.Line(s, {0.78f, 0.85f}, {0.9f, 0.7f}, Radius(s, 0.05f), c);
}

void HorseHead(Painter& p, const Frame& f, Color c) {
  Frame s = Square(f);
  // The dark disc is the backdrop for everything after it. Neck and head share the edge from (0.4,
  // 0.7) to (0.64, 0.62), so moving one of those corners means moving it in both.
  p.Ellipse(s, 0.5f, 0.5f, 0.48f, 0.48f, Darker(c, 0.55f));
  Color coat = Lighter(c, 0.1f);
  p.Polygon(s, {{0.38f, 0.15f}, {0.66f, 0.15f}, {0.64f, 0.62f}, {0.4f, 0.7f}}, coat);
  p.Polygon(s, {{0.4f, 0.7f}, {0.64f, 0.62f}, {0.78f, 0.42f}, {0.86f, 0.5f}, {0.62f, 0.82f}}, coat);
  p.Polygon(s, {{0.44f, 0.78f}, {0.5f, 0.94f}, {0.56f, 0.8f}}, coat);
  p.Ellipse(s, 0.6f, 0.64f, 0.035f, 0.035f, {0.05f, 0.05f, 0.05f, c.a});
  p.Line(s, {0.38f, 0.2f}, {0.4f, 0.74f}, Radius(s, 0.05f), Darker(c, 0.4f));
}

void Gift(Painter& p, const Frame& f, Color c) {
  Frame s = Square(f);
  p.Rect(s, 0.12f, 0.08f, 0.88f, 0.62f, c);
  p.Rect(s, 0.06f, 0.6f, 0.94f, 0.76f, Lighter(c, 0.15f));
  Color ribbon = Mix(c, {1, 0.9f, 0.3f, c.a}, 0.8f);
  // Painted after box and lid so that it runs unbroken over both. The bow's loops rest on the
  // lid's top edge at 0.76.
  p.Rect(s, 0.44f, 0.08f, 0.56f, 0.76f, ribbon);
  p.Ellipse(s, 0.38f, 0.84f, 0.12f, 0.08f, ribbon);
  p.Ellipse(s, 0.62f, 0.84f, 0.12f, 0.08f, ribbon);
}

void Horseshoe(Painter& p, const Frame& f, Color c) {
  Frame s = Square(f);
  // A U as a band of quads between two arcs, open at the bottom, with nail holes along it.
  const int n = 14;
  // Narrows x to 0.9 of the radius, which makes the shoe a little taller than it is wide.
  auto at = [](float a, float r) { return Vector2{0.5f + std::cos(a) * r * 0.9f, 0.45f + std::sin(a) * r}; };
  for (int i = 0; i < n; ++i) {
    // The arc runs from -36 to 216 degrees in 14 steps of 18, leaving 108 degrees open at the
    // bottom.
    float a0 = kPi * (-0.2f + 1.4f * i / n), a1 = kPi * (-0.2f + 1.4f * (i + 1) / n);
    p.Polygon(s, {at(a0, 0.46f), at(a1, 0.46f), at(a1, 0.28f), at(a0, 0.28f)}, c);
    if (i % 2 == 1) {
      // A hole sits on the seam between this quad and the one before, midway between radii 0.28
      // and 0.46. Both quads are already painted, so neither covers it.
      Vector2 hole = at(a0, 0.37f);
      p.Ellipse(s, hole.x, hole.y, 0.028f, 0.028f, Darker(c, 0.5f), 8);
    }
  }
}

void Bolt(Painter& p, const Frame& f, Color c) {
  Frame s = Square(f);
  // Polygon takes convex shapes only, so the zigzag is cut into an upper spike, a slanted middle
  // and a lower spike.
  p.Polygon(s, {{0.58f, 0.95f}, {0.25f, 0.45f}, {0.48f, 0.45f}}, c);
  p.Polygon(s, {{0.48f, 0.45f}, {0.25f, 0.45f}, {0.42f, 0.55f}, {0.75f, 0.55f}}, c);
  p.Polygon(s, {{0.75f, 0.55f}, {0.52f, 0.55f}, {0.42f, 0.05f}}, c);
}

void Badge(Painter& p, const Frame& f, Color c) {
  Frame s = Square(f);
  p.Ellipse(s, 0.5f, 0.5f, 0.5f, 0.5f, Lighter(c, 0.5f), 16);
  p.Ellipse(s, 0.5f, 0.5f, 0.42f, 0.42f, c, 16);
}

void Row(Painter& p, const Frame& f, Color c) { p.RoundRect(f, 0, 0, 1, 1, Radius(f, 0.12f), c); }

void TrackIcon(Painter& p, const Frame& f, Color c) {
  // A little course seen from above: turf, the oval lane, the infield.
  p.RoundRect(f, 0, 0, 1, 1, Radius(f, 0.1f), Mix(c, {0.36f, 0.62f, 0.27f, c.a}, 0.75f));
  // The lane is a full ellipse and the infield painted on it leaves the ring. The pale mark
  // crosses that ring on the right, where it spans x 0.76 to 0.92. This picture fills the whole
  // widget, not a square.
  p.Ellipse(f, 0.5f, 0.5f, 0.42f, 0.38f, Mix(c, {0.78f, 0.6f, 0.37f, c.a}, 0.75f), 28);
  p.Ellipse(f, 0.5f, 0.5f, 0.26f, 0.2f, Mix(c, {0.31f, 0.55f, 0.23f, c.a}, 0.75f), 24);
  p.Rect(f, 0.8f, 0.44f, 0.92f, 0.56f, Mix(c, {0.95f, 0.95f, 0.95f, c.a}, 0.75f));
}

struct Entry {
  std::string_view name;
  Draw draw;
};

// Several names may share a function. Find scans from the top and the first match wins, so a
// repeated name further down would have no effect.
constexpr Entry kSprites[] = {
    {"button", Button},
    {"button_active", Button},
    {"button_inactive", ButtonInactive},
    {"panel", Panel},
    {"slider", Pill},
    {"pill", Pill},
    {"slider_fill", Pill},
    {"toggle", ToggleBox},
    {"check", Check},
    {"coin", Coin},
    {"star", StarIcon},
    {"gear", Gear},
    {"hand", Hand},
    {"padlock", Padlock},
    {"frame", FrameSprite},
    {"clover", Clover},
    {"sun", Sun},
    {"cactus", Cactus},
    {"snowflake", Snowflake},
    {"crown", Crown},
    {"trophy", Trophy},
    {"horse", HorseHead},
    {"gift", Gift},
    {"giftbox", Gift},
    {"horseshoe", Horseshoe},
    {"boost", Bolt},
    {"badge", Badge},
    {"row", Row},
    {"track", TrackIcon},
};

Draw Find(std::string_view name) {
  for (const Entry& e : kSprites)
    if (e.name == name) return e.draw;
  // Mega horse pictures are named after the horse.
  if (name.size() > 5 && name.substr(name.size() - 5) == "_icon") return HorseHead;
  return nullptr;
}

}  // namespace

// An empty name is not known here, although DrawSprite accepts it and paints a plain rectangle.
bool KnownSprite(std::string_view name) { return Find(name) != nullptr; }

void DrawSprite(Painter& painter, std::string_view name, const Frame& frame, Color color) {
  if (color.a <= 0.002f) return;
  // An unknown name falls back to a rounded box in the tint, so the widget stays visible when it
  // has no picture.
  Draw d = name.empty() ? Plain : Find(name);
  (d ? d : Rounded)(painter, frame, color);
}

}  // namespace platform::sdl
