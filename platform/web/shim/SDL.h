// The part of SDL's 2D renderer that the drawing code in platform/sdl uses, for the browser
// build, where SDL itself is not available. Only the web build puts this folder on its include
// path; the calls are implemented over WebGL in platform/web/GlRenderer.cpp, which collects
// everything drawn in a frame into one vertex buffer and draws it with one call per run of
// the same texture, blending and clip.
#pragma once

#include <cstdint>

using Uint8 = uint8_t;
using Uint16 = uint16_t;
using Uint32 = uint32_t;
using Sint16 = int16_t;

struct SDL_Renderer;
struct SDL_Texture;

struct SDL_Color {
  Uint8 r, g, b, a;
};
struct SDL_FPoint {
  float x, y;
};
struct SDL_Vertex {
  SDL_FPoint position;
  SDL_Color color;
  SDL_FPoint tex_coord;
};
struct SDL_Rect {
  int x, y, w, h;
};
struct SDL_FRect {
  float x, y, w, h;
};

enum SDL_BlendMode { SDL_BLENDMODE_NONE = 0, SDL_BLENDMODE_BLEND = 1 };

// Both keep a pixel as a 32-bit 0x??RRGGBB value, as SDL's do.
enum : Uint32 { SDL_PIXELFORMAT_ARGB8888 = 0x16362004u, SDL_PIXELFORMAT_RGB888 = 0x16161804u };
enum { SDL_TEXTUREACCESS_STATIC = 0, SDL_TEXTUREACCESS_STREAMING = 1 };

int SDL_SetRenderDrawBlendMode(SDL_Renderer* renderer, SDL_BlendMode mode);
int SDL_SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a);
int SDL_RenderSetClipRect(SDL_Renderer* renderer, const SDL_Rect* rect);
int SDL_RenderFillRectF(SDL_Renderer* renderer, const SDL_FRect* rect);
int SDL_RenderGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int numVertices,
                       const int* indices, int numIndices);

SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h);
void SDL_DestroyTexture(SDL_Texture* texture);
int SDL_SetTextureBlendMode(SDL_Texture* texture, SDL_BlendMode mode);
int SDL_SetTextureColorMod(SDL_Texture* texture, Uint8 r, Uint8 g, Uint8 b);
int SDL_SetTextureAlphaMod(SDL_Texture* texture, Uint8 a);
int SDL_QueryTexture(SDL_Texture* texture, Uint32* format, int* access, int* w, int* h);
int SDL_LockTexture(SDL_Texture* texture, const SDL_Rect* rect, void** pixels, int* pitch);
void SDL_UnlockTexture(SDL_Texture* texture);
int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* src, const SDL_Rect* dst);
int SDL_RenderCopyF(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect* dst);
