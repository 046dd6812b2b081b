// Where pictures go: a window, or an off-screen surface for screenshots and tests.
//
// One SDL_Renderer draws everything. A window takes a hardware renderer when the machine has
// one and the software renderer otherwise (or when asked); an off-screen target is always
// drawn by the software renderer into an ARGB8888 surface, which needs no display and gives
// the same bytes for the same frame. SDL types stay out of this header, so code outside
// platform/sdl never includes SDL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace platform::sdl {

struct WindowOptions {
  int width = 540;
  int height = 960;
  std::string title = "Paddock";
  bool software = false;  // skip the hardware renderer
  bool vsync = true;
  bool hidden = false;  // for tests: a real window that is never mapped on screen
  std::string driver;   // SDL video driver ("dummy" for tests without a display); empty: SDL's choice
};

// A picture read back from the target: 0xAARRGGBB per pixel, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class Video {
 public:
  // Null with `error` filled when no window opens (no display, no video driver).
  static std::unique_ptr<Video> OpenWindow(const WindowOptions& options, std::string& error);
  static std::unique_ptr<Video> OpenOffscreen(int width, int height, std::string& error);
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  SDL_Renderer* renderer() const { return renderer_; }
  SDL_Window* window() const { return window_; }
  // Output size in pixels (a window's drawable size, which may differ from its size in points).
  int width() const { return width_; }
  int height() const { return height_; }
  // Pixels per window point, for mouse positions on high-density screens.
  float pointScaleX() const { return pointScaleX_; }
  float pointScaleY() const { return pointScaleY_; }
  bool software() const { return software_; }
  // The target's pixel format (an SDL_PixelFormatEnum value): textures drawn whole every
  // frame copy fastest in it.
  uint32_t pixelFormat() const { return pixelFormat_; }
  bool vsync() const { return vsync_; }
  std::string rendererName() const;

  // Re-reads the output size; true when it changed (the window was resized).
  bool RefreshSize();
  // Asks for a new window size, as a player dragging its corner would; the resize arrives as
  // a window event.
  void SetSize(int width, int height);
  void Present();
  // Keeps the screen saver away while the game asks to stay awake.
  void KeepAwake(bool on);
  // What has been drawn since the last Present (call before presenting).
  Picture ReadPixels() const;
  // Writes what has been drawn as PNG.
  bool SavePng(const std::string& path, std::string& error) const;

 private:
  Video() = default;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the off-screen target
  int width_ = 0;
  int height_ = 0;
  float pointScaleX_ = 1;
  float pointScaleY_ = 1;
  bool software_ = false;
  bool vsync_ = false;
  bool ownsVideo_ = false;
  bool keepAwake_ = false;
  uint32_t pixelFormat_ = 0;
};

// PNG from a picture, through SDL_image.
bool SavePicturePng(const Picture& picture, const std::string& path, std::string& error);

}  // namespace platform::sdl
