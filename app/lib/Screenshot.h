// `paddock --screenshot FILE [--seconds N]`: plays N simulated seconds at the fixed frame
// time, then draws the frame with the software renderer into an off-screen picture and
// writes it as PNG. No display is needed, and the same seed and seconds give the same bytes.
#pragma once

#include "app/lib/Options.h"
#include "platform/sdl/Video.h"

namespace paddock::app {

class Session;
class GameView;

constexpr int kScreenshotWidth = 540;
constexpr int kScreenshotHeight = 960;

// Steps `session` for `seconds` at the fixed frame time with `view` kept in step, then draws
// the last frame into the view's target.
void PlayAndDraw(Session& session, GameView& view, double seconds);

int RunScreenshot(const Options& options);

}  // namespace paddock::app
