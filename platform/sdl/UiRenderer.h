// Draws the interface over the 3D view: every graphic and interface particle effect the
// interface service lists, in its order, so panels added by any part of the game are drawn
// without the renderer knowing them. Images draw their sprite by name (Sprites.h), texts
// go through the text cache, effects become sparkles.
#pragma once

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

  // Draws every canvas of the world onto an output of `height` pixels.
  void Draw(World& world, int height);

  size_t drawnLastFrame() const { return drawn_; }

 private:
  void DrawImage(const UIDrawable& d, const Image& image, const Frame& frame);
  void DrawText(const UIDrawable& d, const Text& text, const Frame& frame);
  void DrawParticles(const UIDrawable& d, const ParticleSystem& ps);
  void ApplyClip(const UIDrawable& d);

  Painter painter_;
  TextCache& text_;
  int height_ = 0;
  size_t drawn_ = 0;
};

}  // namespace platform::sdl
