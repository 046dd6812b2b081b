// Where pictures go: a window, or an off-screen surface for screenshots and tests.
//
// One SDL_Renderer draws everything. A window takes a hardware renderer when the machine has
// one and the software renderer otherwise (or when asked); an off-screen target is always
// drawn by the software renderer into an ARGB8888 surface, which needs no display and gives
// the same bytes for the same frame. SDL types stay out of this header, so code outside
// platform/sdl never includes SDL.
//
// The game is a portrait screen. A window of any other shape shows the whole of it, as large
// as fits and centred, with black bars beside or above and below it (letterboxed): the
// picture is never stretched, cut off or laid out for a shape it was not made for.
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
  // The shape every window shows: 9 wide to 16 high.
  static constexpr int kAspectWidth = 9;
  static constexpr int kAspectHeight = 16;

  // The picture's size in pixels: the letterboxed part of a window's drawable size (which
  // may differ from its size in points), or the whole off-screen target.
  int width() const { return width_; }
  int height() const { return height_; }
  // Where the picture stands in the window's drawable area: its top-left corner in pixels,
  // and the whole area with the bars.
  int offsetX() const { return offsetX_; }
  int offsetY() const { return offsetY_; }
  int outputWidth() const { return outputWidth_; }
  int outputHeight() const { return outputHeight_; }
  // A window point (origin top left, as SDL reports the mouse) for a picture point (pixels,
  // origin bottom left, as the world counts them), and back. The way back is false for a
  // point on a bar, outside the picture.
  void WindowPointOf(float pictureX, float pictureY, int& x, int& y) const;
  bool PicturePointOf(int x, int y, float& pictureX, float& pictureY) const;
  // Before each frame's drawing: blackens the bars and points the drawing at the picture.
  void BeginFrame();
  // Pixels per window point, for mouse positions on high-density screens.
  float pointScaleX() const { return pointScaleX_; }
  float pointScaleY() const { return pointScaleY_; }
  bool software() const { return software_; }
  // The target's pixel format (an SDL_PixelFormatEnum value): textures drawn whole every
  // frame copy fastest in it.
  uint32_t pixelFormat() const { return pixelFormat_; }
  bool vsync() const { return vsync_; }
  std::string rendererName() const;

  // Re-reads the output size and fits the picture into it; true when the picture's size
  // changed (the window was resized).
  bool RefreshSize();
  // Asks for a new window size, as a player dragging its corner would; the resize arrives as
  // a window event.
  void SetSize(int width, int height);
  void Present();
  // Keeps the screen saver away while the game asks to stay awake.
  void KeepAwake(bool on);
  // What has been drawn since the last Present (call before presenting): the picture, or
  // with `withBars` the whole window.
  Picture ReadPixels(bool withBars = false) const;
  // Writes what has been drawn as PNG.
  bool SavePng(const std::string& path, std::string& error) const;

 private:
  Video() = default;
  // Sets the output size and fits the picture into it, letterboxed (Letterbox.cpp, shared
  // with the page); true when the picture's size changed.
  bool Letterbox(int outputWidth, int outputHeight);
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the off-screen target
  int width_ = 0;
  int height_ = 0;
  int offsetX_ = 0;
  int offsetY_ = 0;
  int outputWidth_ = 0;
  int outputHeight_ = 0;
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
