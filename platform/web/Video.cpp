// The page's canvas as the game's window: the same Video as on the desktop, drawn through
// WebGL (GlRenderer) instead of an SDL renderer.
//
// The canvas fills the page; its drawing buffer is its size in CSS pixels times the
// device's pixel ratio, so a phone's picture is as sharp as its screen. The game's portrait
// picture stands in it as in a desktop window: as large as fits, centred, black bars beside
// or above and below. Pointer positions arrive in CSS pixels and are scaled by the same
// ratio (pointScaleX/Y).
#include "platform/sdl/Video.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "platform/web/GlRenderer.h"
#include "platform/web/WebPage.h"

namespace platform::sdl {

namespace {
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gContext = 0;
}

std::unique_ptr<Video> Video::OpenWindow(const WindowOptions&, std::string& error) {
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.alpha = false;
  attrs.depth = false;
  attrs.stencil = false;
  attrs.antialias = false;
  attrs.premultipliedAlpha = false;
  // Tests read the picture back after the frame has been handed to the page.
  attrs.preserveDrawingBuffer = web::PageOptions().preserveDrawingBuffer;
  attrs.majorVersion = 1;
  attrs.minorVersion = 0;
  if (!gContext) gContext = emscripten_webgl_create_context(web::kCanvas, &attrs);
  if (gContext <= 0) {
    error = "this browser gives the page no WebGL";
    gContext = 0;
    return nullptr;
  }
  emscripten_webgl_make_context_current(gContext);
  std::unique_ptr<Video> v(new Video());
  v->vsync_ = true;  // the browser paces frames to the display
  v->renderer_ = web::CreateGlRenderer(1, 1);
  v->RefreshSize();
  return v;
}

std::unique_ptr<Video> Video::OpenOffscreen(int, int, std::string& error) {
  error = "the browser build draws only into the page";
  return nullptr;
}

Video::~Video() { web::DestroyGlRenderer(renderer_); }

std::string Video::rendererName() const { return "webgl"; }

bool Video::RefreshSize() {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(web::kCanvas, &cssW, &cssH);
  const double ratio = web::PixelRatio();
  const int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
  const int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
  pointScaleX_ = cssW > 0 ? static_cast<float>(w / cssW) : 1;
  pointScaleY_ = cssH > 0 ? static_cast<float>(h / cssH) : 1;
  if (w != outputWidth_ || h != outputHeight_) emscripten_set_canvas_element_size(web::kCanvas, w, h);
  const bool changed = Letterbox(w, h);
  if (renderer_) web::PlaceGlPicture(renderer_, outputWidth_, outputHeight_, offsetX_, offsetY_, width_, height_);
  return changed;
}

void Video::BeginFrame() { web::ClearGlOutput(renderer_); }

void Video::SetSize(int, int) {}  // the page decides the canvas's size

void Video::Present() { web::PresentGlRenderer(renderer_); }

void Video::KeepAwake(bool) {}

Picture Video::ReadPixels(bool withBars) const {
  Picture p;
  p.pixels = web::ReadGlPixels(renderer_, withBars, p.width, p.height);
  return p;
}

bool Video::SavePng(const std::string&, std::string& error) const {
  error = "the browser build takes no screenshots of its own; the page's browser does";
  return false;
}

bool SavePicturePng(const Picture&, const std::string&, std::string& error) {
  error = "the browser build writes no PNG files";
  return false;
}

}  // namespace platform::sdl
