/*
 * Paints the interface in two passes over one list. Collect copies the drawables in draw order and
 * walks them backwards to find how much each is darkened, then DrawCollected paints them forwards,
 * sending each to the particle, text, image or plain rectangle path. Collect has to run first,
 * since it also stores the output size that the later steps use to turn y-up interface coordinates
 * into y-down pixels. The copies still point at their widgets, so those must stay alive between
 * the two passes.
 */
#include "platform/sdl/UiRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/Effects.h"
#include "platform/UI.h"
#include "platform/sdl/Sprites.h"

namespace platform::sdl {

namespace {

// Split casts numbers to these enums, so their order must match the columns and rows of the
// anchors.
enum class HAlign { Left, Center, Right };
enum class VAlign { Upper, Middle, Lower };

// The anchors run row by row, upper to lower, left to right within a row.
static_assert(static_cast<int>(Text::Anchor::UpperRight) == 2 && static_cast<int>(Text::Anchor::MiddleLeft) == 3 &&
              static_cast<int>(Text::Anchor::LowerRight) == 8);
// Anchor 5, for example, gives column 5 % 3 = 2, Right, and row 5 / 3 = 1, Middle.
void Split(Text::Anchor a, HAlign& h, VAlign& v) {
  const int i = static_cast<int>(a);
  h = static_cast<HAlign>(i % 3);
  v = static_cast<VAlign>(i / 3);
}

}  // namespace

// True only for a plain, translucent, black image over the whole output. The test must be strict,
// because a veil is never painted: its effect is one factor on everything below it, which would be
// wrong for a tinted or partial cover.
bool UiRenderer::IsVeil(const UIDrawable& d) const {
  auto* image = dynamic_cast<const Image*>(d.graphic);
  if (!image || image->type != Image::Type::Simple || (image->sprite && !image->sprite->name.empty())) return false;
  const Color c = d.color;
  // Alpha 0 darkens nothing, and alpha 1 is left to be painted normally. The colour limit of 0.004
  // is about one step of an 8-bit channel.
  if (c.a <= 0 || c.a >= 1 || c.r > 0.004f || c.g > 0.004f || c.b > 0.004f) return false;
  if (d.clipped) return false;
  // Upright and over the whole screen.
  if (std::fabs(d.corners[0].x - d.corners[1].x) > 0.01f || std::fabs(d.corners[0].y - d.corners[3].y) > 0.01f)
    return false;
  return d.bounds.x <= 0 && d.bounds.y <= 0 && d.bounds.xMax() >= static_cast<float>(width_) &&
         d.bounds.yMax() >= static_cast<float>(height_);
}

void UiRenderer::Collect(World& world, int width, int height) {
  width_ = width;
  height_ = height;
  items_.clear();
  world.Service<UIService>().ForEachDrawable([&](const UIDrawable& d) { items_.push_back({d, 1, false}); });
  float below = 1;
  // Going from the topmost item down, `below` is the product of 1 - alpha over the veils already
  // passed. With items A, veil 0.5, B, veil 0.2, C, it gives C 1, B 0.8, and A and the world 0.4.
  for (size_t i = items_.size(); i-- > 0;) {
    Item& it = items_[i];
    it.veil = foldVeils && IsVeil(it.d);
    it.brightness = below;
    if (it.veil) below *= 1 - it.d.color.a;
  }
  worldBrightness_ = below;
}

void UiRenderer::DrawCollected() {
  drawn_ = 0;
  const int height = height_;
  for (const Item& it : items_) {
    if (it.veil) continue;
    const UIDrawable& d = it.d;
    painter_.brightness = it.brightness;
    // Corners: lower-left, upper-left, upper-right, lower-right, y up; the screen runs y down.
    Vector2 ll{d.corners[0].x, height - d.corners[0].y};
    Vector2 ul{d.corners[1].x, height - d.corners[1].y};
    Vector2 lr{d.corners[3].x, height - d.corners[3].y};
    // Edges are kept as vectors from the lower-left corner, so a rotated widget keeps its slant.
    Frame frame{ll, lr - ll, ul - ll};
    ApplyClip(d);
    if (d.particles) {
      DrawParticles(d, *d.particles);
    } else if (auto* text = dynamic_cast<const Text*>(d.graphic)) {
      DrawText(d, *text, frame);
    } else if (auto* image = dynamic_cast<const Image*>(d.graphic)) {
      DrawImage(d, *image, frame);
    } else if (d.graphic) {
      // Any other kind of graphic becomes a flat rectangle in its colour.
      painter_.Rect(frame, 0, 0, 1, 1, d.color);
    }
    ++drawn_;
  }
  // Leaves no clip or darkening from the last item behind in the painter.
  painter_.ClearClip();
  painter_.brightness = 1;
}

// The clip's upper edge becomes its top on screen: with height 1000, a clip from y 100 to 300
// starts at 700. Called for each item, so it also replaces the narrower clip DrawImage may have
// set.
void UiRenderer::ApplyClip(const UIDrawable& d) {
  if (d.clipped)
    painter_.SetClip(d.clip.x, height_ - d.clip.yMax(), d.clip.width, d.clip.height);
  else
    painter_.ClearClip();
}

void UiRenderer::DrawImage(const UIDrawable& d, const Image& image, const Frame& frame) {
  const std::string_view name = image.sprite ? std::string_view(image.sprite->name) : std::string_view();
  if (image.type == Image::Type::Filled) {
    const float fill = mathf::Clamp01(image.fillAmount);
    if (fill <= 0) return;
    // Reveal the picture from the left, as a horizontal fill does.
    Vector2 a = frame.At(0, 0), b = frame.At(fill, 1);
    // Sorted with min and max because y was flipped, and a rotated or mirrored frame can swap the
    // corners.
    float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    float right = std::max(a.x, b.x), bottom = std::max(a.y, b.y);
    // The cut is intersected with the widget's own clip, so a partly filled image cannot spill out
    // of a clipped panel.
    if (d.clipped) {
      left = std::max(left, d.clip.x);
      right = std::min(right, d.clip.xMax());
      top = std::max(top, height_ - d.clip.yMax());
      bottom = std::min(bottom, height_ - d.clip.y);
    }
    if (right <= left || bottom <= top) return;
    painter_.SetClip(left, top, right - left, bottom - top);
  }
  // The sprite gets the full frame even when partly filled, so it is cut off and not squeezed: an
  // upright image 200 wide at fill 0.25 shows its left 50 pixels.
  DrawSprite(painter_, name, frame, d.color);
}

void UiRenderer::DrawText(const UIDrawable& d, const Text& text, const Frame& frame) {
  if (text.text.empty() || d.color.a <= 0.002f) return;
  const RectTransform* rt = text.rectTransform();
  // Without a usable height the scale comes from the canvas, or is 1. Otherwise a widget 50 units
  // high drawn 100 pixels high gives scale 2, and font size 20 asks for 40 pixels.
  float unitHeight = rt ? rt->rect().height : 0;
  // Canvas units to pixels: the widget's drawn height over its height in its own units.
  float scale = unitHeight > 0 ? frame.height() / unitHeight : (d.canvas ? d.canvas->scaleFactor() : 1);
  const float left = std::min({frame.At(0, 0).x, frame.At(1, 1).x});
  const float top = std::min({frame.At(0, 0).y, frame.At(1, 1).y});
  const float w = frame.width(), h = frame.height();
  const int px = std::max(1, static_cast<int>(std::lround(text.fontSize * scale)));
  HAlign ha = HAlign::Center;
  VAlign va = VAlign::Middle;
  Split(text.alignment, ha, va);
  TextLayout layout = text_.Fit(text.text, px, text.bold, static_cast<int>(std::floor(w)), static_cast<int>(h));
  // This lines up the rows of a multi-line label inside its texture; the position of the texture
  // in the box is worked out separately below.
  const int align = ha == HAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                    : ha == HAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                          : TTF_WRAPPED_ALIGN_CENTER;
  SDL_Texture* tex = text_.Get(layout, text.bold, align);
  if (!tex) return;
  int tw = 0, th = 0;
  SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
  // Uses the texture's real size. A centred label larger than its box gives a negative difference
  // and so overhangs equally on both sides.
  float x = ha == HAlign::Left ? left : ha == HAlign::Right ? left + w - tw : left + (w - tw) * 0.5f;
  float y = va == VAlign::Upper ? top : va == VAlign::Lower ? top + h - th : top + (h - th) * 0.5f;
  // A soft drop shadow keeps big labels readable over the turf and the sky; small ones sit
  // on bars and buttons, and a second blended copy of each would cost more than it shows.
  if (layout.pixelSize >= 22) {
    // The offset grows with the text: 1 pixel at size 22, 3 at size 54. The shadow is the same
    // white texture tinted black, so it needs no second cache entry.
    const float off = std::max(1.0f, std::round(layout.pixelSize / 18.0f));
    painter_.Texture(tex, x + off, y + off, static_cast<float>(tw), static_cast<float>(th),
                     {0, 0, 0, d.color.a * 0.45f});
  }
  painter_.Texture(tex, x, y, static_cast<float>(tw), static_cast<float>(th), d.color);
}

void UiRenderer::DrawParticles(const UIDrawable& d, const ParticleSystem& ps) {
  if (ps.particles().empty() || !d.transform) return;
  // The absolute value keeps a mirrored transform from giving a negative size.
  const float scale = std::max(0.01f, std::fabs(d.transform->lossyScale().x));
  for (const Particle& p : ps.particles()) {
    const float life = p.life();
    if (life <= 0) continue;
    Vector3 s = d.transform->TransformPoint(p.position);
    Vector2 c{s.x, height_ - s.y};
    // Sparkles shrink as they fade: shrinking costs nothing, blending would.
    const float r = std::max(1.5f, ps.size * scale * (0.4f + 0.6f * life));
    const float w = r * 0.35f;
    Color col = ps.color;
    col.a *= d.color.a;
    // Two flat triangles form a wide diamond and two more a tall one; crossed, they make a
    // four-pointed star.
    painter_.FillTriangles({{c.x - r, c.y},
                            {c.x, c.y - w},
                            {c.x + r, c.y},
                            {c.x - r, c.y},
                            {c.x + r, c.y},
                            {c.x, c.y + w},
                            {c.x, c.y - r},
                            {c.x + w, c.y},
                            {c.x, c.y + r},
                            {c.x, c.y - r},
                            {c.x, c.y + r},
                            {c.x - w, c.y}},
                           col);
  }
}

}  // namespace platform::sdl
