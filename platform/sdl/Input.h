// Events of the window, turned into what the world understands: presses become pointer
// events (the interface sees them first, then the world as a tap), focus and minimising
// become the focus and pause notices. What only the program can act on (closing the window,
// Escape, a resize) is handed back.
#pragma once

namespace platform {
class World;
}

namespace platform::sdl {

class Video;

struct InputResult {
  bool quit = false;     // the window was closed
  bool escape = false;   // Escape (or Back on a phone) was pressed
  bool resized = false;  // the output size changed
};

class Input {
 public:
  // Drains the event queue. Positions are turned into picture pixels with the origin at the
  // bottom left, as the world expects; a press on a letterbox bar is dropped.
  InputResult Poll(World& world, Video& video);

  bool minimised() const { return minimised_; }
  bool focused() const { return focused_; }

 private:
  bool pressed_ = false;
  bool minimised_ = false;
  bool focused_ = true;
};

// Events put on SDL's queue as if the window had sent them, for tests and scripted runs.
// Positions are in window points, origin top left, as SDL reports them.
enum class WindowNotice { FocusGained, FocusLost, Minimised, Restored };
void PushMouse(int x, int y, bool down);
void PushMouseMove(int x, int y);
void PushWindowNotice(const Video& video, WindowNotice notice);
void PushEscape();
void PushQuit();

}  // namespace platform::sdl
