#include "platform/sdl/Video.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform::sdl {

namespace {

// Whether OpenGL here can only run on the processor: Mesa told to (LIBGL_ALWAYS_SOFTWARE),
// or no graphics device it could drive (no DRM node, no NVIDIA device), as on a virtual
// display. Finding that out by making a GL renderer costs some 50 ms of llvmpipe start-up,
// thrown away again below.
bool OpenGlCanOnlyBeSoftware() {
#ifdef __linux__
  if (const char* s = std::getenv("LIBGL_ALWAYS_SOFTWARE"); s && *s && std::strcmp(s, "0") != 0) return true;
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidiactl", ec)) return false;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("card") || name.starts_with("renderD")) return false;
  }
  return true;
#else
  return false;
#endif
}

bool WantsSoftware(const WindowOptions& options) {
  if (options.software) return true;
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (driver && *driver) return std::strcmp(driver, "software") == 0;
  return OpenGlCanOnlyBeSoftware();
}

bool IsSoftwareOpenGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  const char* name = reinterpret_cast<const char*>(getString(0x1F01));  // GL_RENDERER
  if (!name) return false;
  return std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") || std::strstr(name, "Software Rasterizer");
}

}  // namespace

std::unique_ptr<Video> Video::OpenWindow(const WindowOptions& options, std::string& error) {
  const bool software = WantsSoftware(options);
  // Under X11 the software renderer otherwise presents through OpenGL: ten times slower
  // than the shared-memory path.
  if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!options.driver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, options.driver.c_str());
  const int rc = SDL_InitSubSystem(SDL_INIT_VIDEO);
  if (!options.driver.empty()) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (rc != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Video> v(new Video());
  v->ownsVideo_ = true;
  // With no display SDL falls back to drivers that draw nowhere; a window nobody can see
  // is no window, unless that driver was asked for.
  const char* current = SDL_GetCurrentVideoDriver();
  if (options.driver.empty() && current &&
      (std::strcmp(current, "offscreen") == 0 || std::strcmp(current, "dummy") == 0)) {
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if (!wanted || std::strcmp(wanted, current) != 0) {
      error = "no display (SDL found only its \"" + std::string(current) + "\" driver)";
      return nullptr;
    }
  }
  Uint32 flags =
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  v->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                options.height, flags);
  if (!v->window_) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(v->window_, 180, 320);
  if (!software) {
    v->renderer_ =
        SDL_CreateRenderer(v->window_, -1, SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
    v->vsync_ = v->renderer_ && options.vsync;
  }
  // A "hardware" renderer that OpenGL runs on the processor (llvmpipe on a virtual display)
  // draws no faster than ours and presents ten times slower: take the software one.
  if (v->renderer_ && IsSoftwareOpenGl(v->renderer_)) {
    SDL_DestroyRenderer(v->renderer_);
    v->renderer_ = nullptr;
  }
  if (!v->renderer_) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Queuing draws buys nothing in software and would hide where a frame's time goes.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "0");
    v->renderer_ = SDL_CreateRenderer(v->window_, -1, SDL_RENDERER_SOFTWARE);
    v->software_ = true;
    v->vsync_ = false;
  }
  if (!v->renderer_) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(v->renderer_, &info) == 0) v->software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  v->pixelFormat_ = SDL_GetWindowPixelFormat(v->window_);
  v->RefreshSize();
  return v;
}

std::unique_ptr<Video> Video::OpenOffscreen(int width, int height, std::string& error) {
  std::unique_ptr<Video> v(new Video());
  // ARGB8888 takes the software renderer's fast blending path and keeps destination alpha
  // opaque; other formats blend generically.
  v->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!v->surface_) {
    error = SDL_GetError();
    return nullptr;
  }
  v->renderer_ = SDL_CreateSoftwareRenderer(v->surface_);
  if (!v->renderer_) {
    error = SDL_GetError();
    return nullptr;
  }
  v->software_ = true;
  v->pixelFormat_ = SDL_PIXELFORMAT_ARGB8888;
  v->width_ = v->outputWidth_ = width;
  v->height_ = v->outputHeight_ = height;
  return v;
}

Video::~Video() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (surface_) SDL_FreeSurface(surface_);
  if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string Video::rendererName() const {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) != 0) return "unknown";
  return info.name;
}

bool Video::RefreshSize() {
  if (!window_) return false;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
  int pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &pw, &ph);
  pointScaleX_ = pw > 0 ? static_cast<float>(w) / pw : 1;
  pointScaleY_ = ph > 0 ? static_cast<float>(h) / ph : 1;
  return Letterbox(w, h);
}

void Video::BeginFrame() {
  if (!window_) return;
  // SDL puts the viewport back to the whole window when the window changes size, so it is
  // set again every frame.
  const SDL_Rect picture{offsetX_, offsetY_, width_, height_};
  if (width_ != outputWidth_ || height_ != outputHeight_) {
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  SDL_RenderSetViewport(renderer_, &picture);
}

void Video::SetSize(int width, int height) {
  if (window_) SDL_SetWindowSize(window_, width, height);
}

void Video::Present() {
  if (window_) SDL_RenderPresent(renderer_);
}

void Video::KeepAwake(bool on) {
  if (!window_ || on == keepAwake_) return;
  keepAwake_ = on;
  if (on)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

Picture Video::ReadPixels(bool withBars) const {
  if (withBars && window_) {
    Picture whole;
    whole.width = outputWidth_;
    whole.height = outputHeight_;
    whole.pixels.assign(static_cast<size_t>(outputWidth_) * outputHeight_, 0);
    SDL_Rect picture;
    SDL_RenderGetViewport(renderer_, &picture);
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, whole.pixels.data(), outputWidth_ * 4);
    SDL_RenderSetViewport(renderer_, &picture);
    return whole;
  }
  Picture p;
  p.width = width_;
  p.height = height_;
  p.pixels.assign(static_cast<size_t>(width_) * height_, 0);
  if (surface_) {
    SDL_LockSurface(surface_);
    for (int y = 0; y < height_; ++y)
      std::memcpy(&p.pixels[static_cast<size_t>(y) * width_],
                  static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch, static_cast<size_t>(width_) * 4);
    SDL_UnlockSurface(surface_);
  } else {
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, p.pixels.data(), width_ * 4);
  }
  return p;
}

namespace {

// Encoded in memory first, then written with every error checked: SDL_image's own file
// writer does not report a failed write (a full disk) or close.
bool WritePng(SDL_Surface* surface, const std::string& path, std::string& error) {
  std::vector<char> png(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h) * 4 + (1u << 20));
  SDL_RWops* rw = SDL_RWFromMem(png.data(), static_cast<int>(png.size()));
  if (!rw) {
    error = SDL_GetError();
    return false;
  }
  const bool encoded = IMG_SavePNG_RW(surface, rw, 0) == 0;
  const Sint64 size = SDL_RWtell(rw);
  SDL_RWclose(rw);
  if (!encoded || size <= 0) {
    error = IMG_GetError();
    return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < static_cast<size_t>(size)) {
    const ssize_t n = ::write(fd, png.data() + done, static_cast<size_t>(size) - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing was written";
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool Video::SavePng(const std::string& path, std::string& error) const {
  if (surface_) return WritePng(surface_, path, error);
  return SavePicturePng(ReadPixels(), path, error);
}

bool SavePicturePng(const Picture& picture, const std::string& path, std::string& error) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(picture.pixels.data()), picture.width,
                                                      picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    error = SDL_GetError();
    return false;
  }
  const bool ok = WritePng(s, path, error);
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace platform::sdl
