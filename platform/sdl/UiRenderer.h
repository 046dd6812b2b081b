// Draws the interface over the 3D view: every graphic and interface particle effect the
// interface service lists, in its order, so panels added by any part of the game are drawn
// without the renderer knowing them. Images draw their sprite by name (Sprites.h), texts
// go through the text cache, effects become sparkles.
//
// Panels open over a screen-wide veil of translucent black. Blending it would touch every
// pixel of the screen (the dearest thing the software renderer does); since black at alpha a
// over anything only scales it by 1 - a, the veil is not drawn: whatever lies under it
// (the world included, see worldBrightness) is drawn that much darker instead. Same picture,
// a fraction of the cost.
#pragma once

#include <vector>

#include "platform/UIService.h"
#include "platform/sdl/Painter.h"
#include "platform/sdl/TextCache.h"

namespace platform {
class World;
class Image;
class Text;
class ParticleSystem;
struct UIDrawable;
}  // namespace platform

namespace platform::sdl {

class UiRenderer {
 public:
  UiRenderer(SDL_Renderer* renderer, TextCache& text) : painter_(renderer), text_(text) {}

  // Off only to measure what folding saves, and to check it changes nothing.
  bool foldVeils = true;

  // Draws every canvas of the world onto an output of `width` x `height` pixels.
  void Draw(World& world, int width, int height) {
    Collect(world, width, height);
    DrawCollected();
  }
  // The same in two steps, so the world can be drawn in between at the brightness the
  // veils leave it.
  void Collect(World& world, int width, int height);
  float worldBrightness() const { return worldBrightness_; }
  void DrawCollected();

  size_t drawnLastFrame() const { return drawn_; }

 private:
  void DrawImage(const UIDrawable& d, const Image& image, const Frame& frame);
  void DrawText(const UIDrawable& d, const Text& text, const Frame& frame);
  void DrawParticles(const UIDrawable& d, const ParticleSystem& ps);
  void ApplyClip(const UIDrawable& d);
  bool IsVeil(const UIDrawable& d) const;

  struct Item {
    UIDrawable d;
    float brightness;  // what the veils drawn after it leave of its colour
    bool veil;
  };
  std::vector<Item> items_;
  float worldBrightness_ = 1;
  int width_ = 0;

  Painter painter_;
  TextCache& text_;
  int height_ = 0;
  size_t drawn_ = 0;
};

}  // namespace platform::sdl
