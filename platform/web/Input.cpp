// The page's events, turned into what the world understands, as the desktop's Input does:
// a touch or a left mouse button is a press (down, moves, up), the page hidden is the app
// sent to the background (focus lost, then paused) and shown again the reverse, the window
// losing focus is focus lost. Only the first finger counts, as a mouse has one pointer.
//
// The browser delivers events between frames, and a hidden page runs no frames at all, so
// the notices are given to the world as the events arrive: the snapshot is written while
// the page is still allowed to run. Touches are taken whole (the browser neither scrolls,
// zooms, selects nor waits to see whether a tap is a double tap) and make no mouse events.
#include "platform/sdl/Input.h"

#include <emscripten/html5.h>

#include <cmath>
#include <cstring>

#include "platform/World.h"
#include "platform/sdl/Video.h"
#include "platform/web/WebPage.h"

namespace platform::sdl {

namespace {

struct PageState {
  World* world = nullptr;
  Video* video = nullptr;
  Input* input = nullptr;
  bool registered = false;
  bool escape = false;
  bool resized = false;
  bool quit = false;
  int touchId = -1;  // the finger that presses, or -1
};
PageState gPage;

// The canvas fills the page from its top-left corner, so page positions are canvas positions.
Vector2 ToWorld(const Video& video, double cssX, double cssY) {
  Vector2 p;
  video.PicturePointOf(static_cast<int>(cssX), static_cast<int>(cssY), p.x, p.y);
  return p;
}

// A press on a bar beside the picture belongs to nothing of the game.
bool OnPicture(double cssX, double cssY) {
  Vector2 p;
  return gPage.video && gPage.video->PicturePointOf(static_cast<int>(cssX), static_cast<int>(cssY), p.x, p.y);
}

void Press(PointerEvent::Kind kind, double cssX, double cssY) {
  if (gPage.world && gPage.video) gPage.world->PushPointer({kind, ToWorld(*gPage.video, cssX, cssY)});
}

}  // namespace

InputResult Input::Poll(World& world, Video& video) {
  gPage.world = &world;
  gPage.video = &video;
  gPage.input = this;
  if (!gPage.registered) {
    gPage.registered = true;
    // Lambdas of a member share its access to the input's state.
    auto mouseDown = [](int, const EmscriptenMouseEvent* e, void*) -> EM_BOOL {
      if (e->button != 0 || gPage.touchId >= 0 || !OnPicture(e->clientX, e->clientY)) return EM_FALSE;
      gPage.input->pressed_ = true;
      Press(PointerEvent::Kind::Down, e->clientX, e->clientY);
      return EM_TRUE;
    };
    auto mouseMove = [](int, const EmscriptenMouseEvent* e, void*) -> EM_BOOL {
      if (!gPage.input->pressed_ || gPage.touchId >= 0) return EM_FALSE;
      Press(PointerEvent::Kind::Move, e->clientX, e->clientY);
      return EM_FALSE;
    };
    auto mouseUp = [](int, const EmscriptenMouseEvent* e, void*) -> EM_BOOL {
      if (e->button != 0 || !gPage.input->pressed_ || gPage.touchId >= 0) return EM_FALSE;
      gPage.input->pressed_ = false;
      Press(PointerEvent::Kind::Up, e->clientX, e->clientY);
      return EM_TRUE;
    };
    auto touch = [](int type, const EmscriptenTouchEvent* e, void*) -> EM_BOOL {
      for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
          if (gPage.touchId >= 0 || gPage.input->pressed_ || !OnPicture(t.clientX, t.clientY)) continue;
          gPage.touchId = t.identifier;
          gPage.input->pressed_ = true;
          Press(PointerEvent::Kind::Down, t.clientX, t.clientY);
        } else if (t.identifier == gPage.touchId) {
          if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            Press(PointerEvent::Kind::Move, t.clientX, t.clientY);
          } else {
            gPage.touchId = -1;
            gPage.input->pressed_ = false;
            Press(PointerEvent::Kind::Up, t.clientX, t.clientY);
          }
        }
      }
      return EM_TRUE;  // no scrolling, zooming, selecting nor mouse events made from the touch
    };
    auto visibility = [](int, const EmscriptenVisibilityChangeEvent* e, void*) -> EM_BOOL {
      Input& in = *gPage.input;
      if (e->hidden && !in.minimised_) {
        if (in.focused_ && gPage.world) gPage.world->Focus(false);
        in.focused_ = false;
        if (gPage.world) gPage.world->Pause(true);
        in.minimised_ = true;
      } else if (!e->hidden && in.minimised_) {
        if (gPage.world) gPage.world->Pause(false);
        in.minimised_ = false;
        if (!in.focused_ && gPage.world) gPage.world->Focus(true);
        in.focused_ = true;
      }
      return EM_FALSE;
    };
    auto focus = [](int type, const EmscriptenFocusEvent*, void*) -> EM_BOOL {
      Input& in = *gPage.input;
      const bool gained = type == EMSCRIPTEN_EVENT_FOCUS;
      if (gained != in.focused_ && !in.minimised_ && gPage.world) gPage.world->Focus(gained);
      if (!in.minimised_) in.focused_ = gained;
      return EM_FALSE;
    };
    auto resize = [](int, const EmscriptenUiEvent*, void*) -> EM_BOOL {
      gPage.resized = true;
      return EM_FALSE;
    };
    auto key = [](int, const EmscriptenKeyboardEvent* e, void*) -> EM_BOOL {
      if (std::strcmp(e->key, "Escape") == 0) gPage.escape = true;
      return EM_FALSE;
    };
    emscripten_set_mousedown_callback(web::kCanvas, nullptr, EM_TRUE, mouseDown);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, mouseMove);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, mouseUp);
    emscripten_set_touchstart_callback(web::kCanvas, nullptr, EM_TRUE, touch);
    emscripten_set_touchmove_callback(web::kCanvas, nullptr, EM_TRUE, touch);
    emscripten_set_touchend_callback(web::kCanvas, nullptr, EM_TRUE, touch);
    emscripten_set_touchcancel_callback(web::kCanvas, nullptr, EM_TRUE, touch);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, visibility);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, focus);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, focus);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, resize);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, key);
  }
  InputResult r;
  r.quit = gPage.quit;
  r.escape = gPage.escape;
  gPage.escape = false;
  if (gPage.resized) {
    gPage.resized = false;
    if (video.RefreshSize()) r.resized = true;
  }
  // A phone turned or a pixel ratio changed (a page zoom) without a resize event.
  if (!r.resized && video.RefreshSize()) r.resized = true;
  return r;
}

// Scripted events, as the desktop's, arrive through the same paths as the page's.
void PushMouse(int x, int y, bool down) { Press(down ? PointerEvent::Kind::Down : PointerEvent::Kind::Up, x, y); }

void PushMouseMove(int x, int y) { Press(PointerEvent::Kind::Move, x, y); }

void PushWindowNotice(const Video&, WindowNotice notice) {
  if (!gPage.world) return;
  switch (notice) {
    case WindowNotice::FocusGained:
      gPage.world->Focus(true);
      break;
    case WindowNotice::FocusLost:
      gPage.world->Focus(false);
      break;
    case WindowNotice::Minimised:
      gPage.world->Pause(true);
      break;
    case WindowNotice::Restored:
      gPage.world->Pause(false);
      break;
  }
}

void PushEscape() { gPage.escape = true; }

void PushQuit() { gPage.quit = true; }

}  // namespace platform::sdl
