// The 2D renderer behind the SDL calls of platform/web/shim/SDL.h, over WebGL 1.
//
// Everything drawn between two presents is appended to one array of vertices (the layout of
// SDL_Vertex: position in pixels with y down, colour, texture coordinates); a run of
// vertices that shares a texture and a clip is a batch. Present uploads the array once and
// draws each batch with one call, so the cost across the JavaScript boundary follows the
// number of batches (a handful a frame), never the number of triangles.
//
// Untextured shapes sample a white texel kept in the first text atlas page, and label
// textures are regions of atlas pages, so the world, the panels and most labels share one
// batch. Blending is always on: an opaque colour blends to itself, so the renderer need not
// split batches where the drawing code switches between SDL's "none" and "blend" modes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/web/shim/SDL.h"

namespace platform::web {

struct GlStats {
  int batches = 0;     // draw calls of the last frame
  int vertices = 0;    // vertices of the last frame
  int atlasPages = 0;  // text atlas pages in use
  int uploads = 0;     // texture uploads of the last frame
};

// Needs the page's WebGL context to be current.
SDL_Renderer* CreateGlRenderer(int width, int height);
void DestroyGlRenderer(SDL_Renderer* renderer);
// The picture (`width` x `height`, what the drawing code draws into) stands at
// (offsetX, offsetY) from the top left of a canvas of outputWidth x outputHeight.
void PlaceGlPicture(SDL_Renderer* renderer, int outputWidth, int outputHeight, int offsetX, int offsetY, int width,
                    int height);
// Blackens the whole canvas, bars included (the start of a frame).
void ClearGlOutput(SDL_Renderer* renderer);
// Draws the frame's batches and starts the next frame.
void PresentGlRenderer(SDL_Renderer* renderer);
GlStats GlRendererStats(const SDL_Renderer* renderer);
// The drawn frame, read back before Present, as 0xAARRGGBB rows top to bottom: the picture,
// or with `withBars` the whole canvas.
std::vector<uint32_t> ReadGlPixels(SDL_Renderer* renderer, bool withBars, int& width, int& height);

// A white picture with `coverage` (one byte a pixel, rows top to bottom) as its alpha, placed
// in a text atlas page; SDL_DestroyTexture gives its place back at the next present.
SDL_Texture* CreateCoverageTexture(SDL_Renderer* renderer, int width, int height, const uint8_t* coverage);

}  // namespace platform::web
