// The game's pictures, drawn from their names: no image files. Each name has a small
// drawing in unit coordinates, tinted by the image colour; an unknown name (or no sprite)
// fills the widget with its colour, as an image without a picture does.
#pragma once

#include <string_view>

#include "platform/Math.h"
#include "platform/sdl/Painter.h"

namespace platform::sdl {

void DrawSprite(Painter& painter, std::string_view name, const Frame& frame, Color color);

// Whether a name has a drawing of its own.
bool KnownSprite(std::string_view name);

}  // namespace platform::sdl
