/*
 * Reads SDL's queue until it is empty, passing pointer, focus and pause notices straight to the
 * world and gathering quit, escape and resize flags for the caller. The press, focus and minimise
 * states live in Input between calls, so a drag can span several polls and a repeated window event
 * gives no second notice. The Push functions feed the same queue, so what they add takes effect at
 * a later Poll.
 */
#include "platform/sdl/Input.h"

#include <SDL.h>

#include "platform/World.h"
#include "platform/sdl/Video.h"

namespace platform::sdl {

namespace {

// Drops the on-picture answer on purpose: PicturePointOf fills in the point even outside the
// picture, so a drag that leaves it goes on with coordinates below zero or past its size.
Vector2 ToWorld(const Video& video, int x, int y) {
  Vector2 p;
  video.PicturePointOf(x, y, p.x, p.y);
  return p;
}

// A press on a bar beside the picture belongs to nothing of the game.
bool OnPicture(const Video& video, int x, int y) {
  Vector2 p;
  return video.PicturePointOf(x, y, p.x, p.y);
}

}  // namespace

InputResult Input::Poll(World& world, Video& video) {
  InputResult r;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        r.quit = true;
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) r.escape = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        // Touches arrive here too: SDL turns them into mouse presses.
        if (e.button.button != SDL_BUTTON_LEFT || !OnPicture(video, e.button.x, e.button.y)) break;
        // Set only by an accepted press; it lets through the moves and the release that follow.
        pressed_ = true;
        world.PushPointer({PointerEvent::Kind::Down, ToWorld(video, e.button.x, e.button.y)});
        break;
      case SDL_MOUSEMOTION:
        if (pressed_) world.PushPointer({PointerEvent::Kind::Move, ToWorld(video, e.motion.x, e.motion.y)});
        break;
      case SDL_MOUSEBUTTONUP:
        // The release isn't tested against the picture, so a drag ending on a bar still sends Up.
        // A release whose press was dropped is ignored.
        if (e.button.button != SDL_BUTTON_LEFT || !pressed_) break;
        pressed_ = false;
        world.PushPointer({PointerEvent::Kind::Up, ToWorld(video, e.button.x, e.button.y)});
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            // Starts out focused, so a first gain sends nothing until focus has been lost.
            if (!focused_) world.Focus(true);
            focused_ = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            if (focused_) world.Focus(false);
            focused_ = false;
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            if (!minimised_) world.Pause(true);
            minimised_ = true;
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SHOWN:
            // A window shown or maximised without having been minimised must not send an unpause.
            if (minimised_) world.Pause(false);
            minimised_ = false;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
            // One resize can raise both events; the flag stays set once either reports a change.
            if (video.RefreshSize()) r.resized = true;
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
  return r;
}

void PushMouse(int x, int y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

// Reaches the world only while a press is held, as with a real mouse.
void PushMouseMove(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

void PushWindowNotice(const Video& video, WindowNotice notice) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  // Works without a window too: the id is then 0, and Poll never looks at it.
  e.window.windowID = video.window() ? SDL_GetWindowID(video.window()) : 0;
  switch (notice) {
    case WindowNotice::FocusGained:
      e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
      break;
    case WindowNotice::FocusLost:
      e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
      break;
    case WindowNotice::Minimised:
      e.window.event = SDL_WINDOWEVENT_MINIMIZED;
      break;
    case WindowNotice::Restored:
      e.window.event = SDL_WINDOWEVENT_RESTORED;
      break;
  }
  SDL_PushEvent(&e);
}

void PushEscape() {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_ESCAPE;
  e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  SDL_PushEvent(&e);
}

void PushQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

}  // namespace platform::sdl
