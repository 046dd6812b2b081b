#include "platform/web/GlRenderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr int kPageSize = 2048;
constexpr int kShelfStep = 8;  // shelf heights are rounded up to this
constexpr int kPadding = 1;    // between regions, so filtering never bleeds a neighbour in

// Free spans of one shelf, kept sorted and merged.
struct Span {
  int x, w;
};
struct Shelf {
  int y = 0, h = 0;
  std::vector<Span> free;  // within [0, kPageSize)
  int used = 0;            // regions living on the shelf
};
struct Page {
  GLuint texture = 0;
  std::vector<Shelf> shelves;
  int nextY = 0;  // the top of the unshelved rest of the page
};

}  // namespace

struct SDL_Texture {
  // A streaming texture owns a GL texture of its own; an atlas region lives in a page.
  GLuint texture = 0;
  int width = 0, height = 0;
  int page = -1, shelf = -1, x = 0, y = 0;
  Uint8 r = 255, g = 255, b = 255, a = 255;
  std::vector<uint32_t> pixels;  // the streaming texture's picture, uploaded at unlock
  bool uploaded = false;
};

struct SDL_Renderer {
  int width = 0, height = 0;  // the picture
  int outputWidth = 0, outputHeight = 0, offsetX = 0, offsetY = 0;
  SDL_Color drawColor{255, 255, 255, 255};
  bool clip = false;
  SDL_Rect clipRect{};

  struct Batch {
    GLuint texture;
    bool clip;
    SDL_Rect clipRect;
    int first, count;
  };
  std::vector<SDL_Vertex> vertices;
  std::vector<Batch> batches;
  std::vector<SDL_Texture*> releaseAtPresent;

  std::vector<Page> pages;
  GLuint program = 0, buffer = 0;
  GLint screenLocation = -1;
  size_t bufferCapacity = 0;
  platform::web::GlStats stats, current;

  // The white texel's coordinates in page 0.
  float whiteU = 0, whiteV = 0;

  void Append(GLuint texture, const SDL_Vertex* v, int n) {
    if (n <= 0) return;
    const int first = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), v, v + n);
    if (!batches.empty()) {
      Batch& last = batches.back();
      if (last.texture == texture && last.clip == clip &&
          (!clip || std::memcmp(&last.clipRect, &clipRect, sizeof clipRect) == 0)) {
        last.count += n;
        return;
      }
    }
    batches.push_back({texture, clip, clipRect, first, n});
  }
  void Flush();
  bool Allocate(int w, int h, int& page, int& shelf, int& x, int& y);
  void Release(SDL_Texture* t);
  int NewPage();
};

namespace {

const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_uv;
uniform vec2 u_screen;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
  v_color = a_color;
  v_uv = a_uv;
  gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

// Pictures are uploaded as the bytes of 0xAARRGGBB words, which little-endian memory keeps as
// B, G, R, A: the shader puts the channels back.
const char* kFragmentShader = R"(
precision mediump float;
varying vec4 v_color;
varying vec2 v_uv;
uniform sampler2D u_texture;
void main() {
  gl_FragColor = v_color * texture2D(u_texture, v_uv).bgra;
}
)";

GLuint Compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  return s;
}

void SetParameters() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Textures are destroyed and unlocked without their renderer; the page has one.
SDL_Renderer* gLastRenderer = nullptr;

}  // namespace

int SDL_Renderer::NewPage() {
  Page p;
  glGenTextures(1, &p.texture);
  glBindTexture(GL_TEXTURE_2D, p.texture);
  SetParameters();
  std::vector<uint8_t> clear(static_cast<size_t>(kPageSize) * kPageSize * 4, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kPageSize, kPageSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, clear.data());
  pages.push_back(std::move(p));
  return static_cast<int>(pages.size() - 1);
}

bool SDL_Renderer::Allocate(int w, int h, int& page, int& shelf, int& x, int& y) {
  const int pw = w + kPadding, ph = ((h + kPadding + kShelfStep - 1) / kShelfStep) * kShelfStep;
  if (pw > kPageSize || ph > kPageSize) return false;
  for (size_t p = 0;; ++p) {
    if (p == pages.size()) NewPage();
    Page& pg = pages[p];
    // The snuggest shelf with room, else a new shelf, else an empty shelf tall enough.
    int best = -1, bestSpan = -1;
    for (size_t s = 0; s < pg.shelves.size(); ++s) {
      Shelf& sh = pg.shelves[s];
      if (sh.h < ph || (sh.h > ph * 2 && sh.used > 0)) continue;
      for (size_t k = 0; k < sh.free.size(); ++k)
        if (sh.free[k].w >= pw && (best < 0 || sh.h < pg.shelves[best].h)) {
          best = static_cast<int>(s);
          bestSpan = static_cast<int>(k);
          break;
        }
    }
    if (best < 0 && pg.nextY + ph <= kPageSize) {
      pg.shelves.push_back({pg.nextY, ph, {{0, kPageSize}}, 0});
      pg.nextY += ph;
      best = static_cast<int>(pg.shelves.size() - 1);
      bestSpan = 0;
    }
    if (best < 0) continue;
    Shelf& sh = pg.shelves[best];
    Span& sp = sh.free[bestSpan];
    page = static_cast<int>(p);
    shelf = best;
    x = sp.x;
    y = sh.y;
    sp.x += pw;
    sp.w -= pw;
    if (sp.w == 0) sh.free.erase(sh.free.begin() + bestSpan);
    ++sh.used;
    return true;
  }
}

void SDL_Renderer::Release(SDL_Texture* t) {
  if (t->page >= 0 && t->page < static_cast<int>(pages.size())) {
    Shelf& sh = pages[t->page].shelves[t->shelf];
    const Span back{t->x, t->width + kPadding};
    auto it = std::lower_bound(sh.free.begin(), sh.free.end(), back, [](Span a, Span b) { return a.x < b.x; });
    it = sh.free.insert(it, back);
    // Merge with the neighbours.
    if (it + 1 != sh.free.end() && it->x + it->w == (it + 1)->x) {
      it->w += (it + 1)->w;
      sh.free.erase(it + 1);
    }
    if (it != sh.free.begin() && (it - 1)->x + (it - 1)->w == it->x) {
      (it - 1)->w += it->w;
      sh.free.erase(it);
    }
    --sh.used;
  }
  if (t->texture && t->page < 0) glDeleteTextures(1, &t->texture);
  delete t;
}

void SDL_Renderer::Flush() {
  if (batches.empty()) return;
  // GL counts rows from the bottom.
  const int baseY = outputHeight - offsetY - height;
  glViewport(offsetX, baseY, width, height);
  glUseProgram(program);
  glUniform2f(screenLocation, static_cast<float>(width), static_cast<float>(height));
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const size_t bytes = vertices.size() * sizeof(SDL_Vertex);
  if (bytes > bufferCapacity) {
    bufferCapacity = std::max(bytes, bufferCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferCapacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SDL_Vertex),
                        reinterpret_cast<void*>(offsetof(SDL_Vertex, position)));
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SDL_Vertex),
                        reinterpret_cast<void*>(offsetof(SDL_Vertex, color)));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SDL_Vertex),
                        reinterpret_cast<void*>(offsetof(SDL_Vertex, tex_coord)));
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  GLuint bound = 0;
  bool scissor = false;
  for (const Batch& b : batches) {
    if (b.texture != bound) {
      glBindTexture(GL_TEXTURE_2D, b.texture);
      bound = b.texture;
    }
    if (b.clip != scissor) {
      if (b.clip)
        glEnable(GL_SCISSOR_TEST);
      else
        glDisable(GL_SCISSOR_TEST);
      scissor = b.clip;
    }
    if (b.clip)
      glScissor(offsetX + b.clipRect.x, baseY + height - b.clipRect.y - b.clipRect.h, b.clipRect.w, b.clipRect.h);
    glDrawArrays(GL_TRIANGLES, b.first, b.count);
    ++current.batches;
  }
  if (scissor) glDisable(GL_SCISSOR_TEST);
  current.vertices += static_cast<int>(vertices.size());
  vertices.clear();
  batches.clear();
}

namespace platform::web {

SDL_Renderer* CreateGlRenderer(int width, int height) {
  auto* r = new SDL_Renderer();
  gLastRenderer = r;
  r->width = r->outputWidth = width;
  r->height = r->outputHeight = height;
  GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader), fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
  r->program = glCreateProgram();
  glAttachShader(r->program, vs);
  glAttachShader(r->program, fs);
  glBindAttribLocation(r->program, 0, "a_position");
  glBindAttribLocation(r->program, 1, "a_color");
  glBindAttribLocation(r->program, 2, "a_uv");
  glLinkProgram(r->program);
  r->screenLocation = glGetUniformLocation(r->program, "u_screen");
  glUseProgram(r->program);
  glUniform1i(glGetUniformLocation(r->program, "u_texture"), 0);
  glGenBuffers(1, &r->buffer);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The white texel: a small white block at the corner of page 0, sampled at its middle.
  int page = 0, shelf = 0, x = 0, y = 0;
  r->Allocate(4, 4, page, shelf, x, y);
  const std::vector<uint8_t> white(4 * 4 * 4, 255);
  glBindTexture(GL_TEXTURE_2D, r->pages[0].texture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
  r->whiteU = (x + 2.0f) / kPageSize;
  r->whiteV = (y + 2.0f) / kPageSize;
  return r;
}

void DestroyGlRenderer(SDL_Renderer* r) {
  if (!r) return;
  for (SDL_Texture* t : r->releaseAtPresent) r->Release(t);
  for (Page& p : r->pages) glDeleteTextures(1, &p.texture);
  glDeleteBuffers(1, &r->buffer);
  glDeleteProgram(r->program);
  if (gLastRenderer == r) gLastRenderer = nullptr;
  delete r;
}

void PlaceGlPicture(SDL_Renderer* r, int outputWidth, int outputHeight, int offsetX, int offsetY, int width,
                    int height) {
  r->Flush();
  r->outputWidth = outputWidth;
  r->outputHeight = outputHeight;
  r->offsetX = offsetX;
  r->offsetY = offsetY;
  r->width = width;
  r->height = height;
}

void ClearGlOutput(SDL_Renderer* r) {
  r->Flush();
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, r->outputWidth, r->outputHeight);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

void PresentGlRenderer(SDL_Renderer* r) {
  r->Flush();
  for (SDL_Texture* t : r->releaseAtPresent) r->Release(t);
  r->releaseAtPresent.clear();
  r->current.atlasPages = static_cast<int>(r->pages.size());
  r->stats = r->current;
  r->current = {};
}

GlStats GlRendererStats(const SDL_Renderer* r) { return r->stats; }

std::vector<uint32_t> ReadGlPixels(SDL_Renderer* r, bool withBars, int& width, int& height) {
  r->Flush();
  width = withBars ? r->outputWidth : r->width;
  height = withBars ? r->outputHeight : r->height;
  const int x0 = withBars ? 0 : r->offsetX, y0 = withBars ? 0 : r->outputHeight - r->offsetY - r->height;
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  glReadPixels(x0, y0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
      out[static_cast<size_t>(y) * width + x] = (0xffu << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
    }
  return out;
}

SDL_Texture* CreateCoverageTexture(SDL_Renderer* r, int width, int height, const uint8_t* coverage) {
  if (width <= 0 || height <= 0) return nullptr;
  auto* t = new SDL_Texture();
  t->width = width;
  t->height = height;
  if (!r->Allocate(width, height, t->page, t->shelf, t->x, t->y)) {
    delete t;
    return nullptr;
  }
  t->texture = r->pages[t->page].texture;
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 255);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) rgba[i * 4 + 3] = coverage[i];
  glBindTexture(GL_TEXTURE_2D, t->texture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, t->x, t->y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  ++r->current.uploads;
  return t;
}

}  // namespace platform::web

// ---------------------------------------------------------------- the SDL calls

int SDL_SetRenderDrawBlendMode(SDL_Renderer*, SDL_BlendMode) { return 0; }

int SDL_SetRenderDrawColor(SDL_Renderer* r, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha) {
  r->drawColor = {red, green, blue, alpha};
  return 0;
}

int SDL_RenderSetClipRect(SDL_Renderer* r, const SDL_Rect* rect) {
  r->clip = rect != nullptr;
  if (rect) r->clipRect = *rect;
  return 0;
}

int SDL_RenderFillRectF(SDL_Renderer* r, const SDL_FRect* rect) {
  const SDL_Color c = r->drawColor;
  const float x0 = rect->x, y0 = rect->y, x1 = rect->x + rect->w, y1 = rect->y + rect->h;
  const SDL_FPoint uv{r->whiteU, r->whiteV};
  const SDL_Vertex v[6] = {{{x0, y0}, c, uv}, {{x1, y0}, c, uv}, {{x1, y1}, c, uv},
                           {{x0, y0}, c, uv}, {{x1, y1}, c, uv}, {{x0, y1}, c, uv}};
  r->Append(r->pages[0].texture, v, 6);
  return 0;
}

int SDL_RenderGeometry(SDL_Renderer* r, SDL_Texture* texture, const SDL_Vertex* vertices, int numVertices,
                       const int* indices, int numIndices) {
  gLastRenderer = r;
  if (texture || indices || numIndices) return -1;  // the drawing code never asks for these
  const int first = static_cast<int>(r->vertices.size());
  r->Append(r->pages[0].texture, vertices, numVertices);
  for (size_t i = static_cast<size_t>(first); i < r->vertices.size(); ++i)
    r->vertices[i].tex_coord = {r->whiteU, r->whiteV};
  return 0;
}

SDL_Texture* SDL_CreateTexture(SDL_Renderer* r, Uint32, int, int w, int h) {
  gLastRenderer = r;
  if (w <= 0 || h <= 0) return nullptr;
  auto* t = new SDL_Texture();
  t->width = w;
  t->height = h;
  t->pixels.assign(static_cast<size_t>(w) * h, 0xff000000u);
  glGenTextures(1, &t->texture);
  glBindTexture(GL_TEXTURE_2D, t->texture);
  SetParameters();
  // A streamed picture may be smaller than what it is drawn over (the ground, painted at a
  // share of the screen's resolution): smooth rather than blocky when stretched.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return t;
}

void SDL_DestroyTexture(SDL_Texture* t) {
  if (!t) return;
  // Batches of this frame may still sample it: it goes at the next present.
  if (gLastRenderer)
    gLastRenderer->releaseAtPresent.push_back(t);
  else
    delete t;
}

int SDL_SetTextureBlendMode(SDL_Texture*, SDL_BlendMode) { return 0; }

int SDL_SetTextureColorMod(SDL_Texture* t, Uint8 r, Uint8 g, Uint8 b) {
  t->r = r;
  t->g = g;
  t->b = b;
  return 0;
}

int SDL_SetTextureAlphaMod(SDL_Texture* t, Uint8 a) {
  t->a = a;
  return 0;
}

int SDL_QueryTexture(SDL_Texture* t, Uint32* format, int* access, int* w, int* h) {
  if (format) *format = SDL_PIXELFORMAT_ARGB8888;
  if (access) *access = t->page < 0 ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC;
  if (w) *w = t->width;
  if (h) *h = t->height;
  return 0;
}

int SDL_LockTexture(SDL_Texture* t, const SDL_Rect* rect, void** pixels, int* pitch) {
  if (rect || t->page >= 0) return -1;
  *pixels = t->pixels.data();
  *pitch = t->width * 4;
  return 0;
}

void SDL_UnlockTexture(SDL_Texture* t) {
  // Draws already queued this frame must see the old picture.
  if (gLastRenderer) gLastRenderer->Flush();
  glBindTexture(GL_TEXTURE_2D, t->texture);
  if (!t->uploaded)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
  else
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
  t->uploaded = true;
  if (gLastRenderer) ++gLastRenderer->current.uploads;
}

int SDL_RenderCopyF(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_FRect* dst) {
  gLastRenderer = r;
  if (src) return -1;
  const float x0 = dst ? dst->x : 0, y0 = dst ? dst->y : 0;
  const float x1 = dst ? dst->x + dst->w : static_cast<float>(r->width);
  const float y1 = dst ? dst->y + dst->h : static_cast<float>(r->height);
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  if (t->page >= 0) {
    u0 = static_cast<float>(t->x) / kPageSize;
    v0 = static_cast<float>(t->y) / kPageSize;
    u1 = static_cast<float>(t->x + t->width) / kPageSize;
    v1 = static_cast<float>(t->y + t->height) / kPageSize;
  }
  const SDL_Color c{t->r, t->g, t->b, t->a};
  const SDL_Vertex v[6] = {{{x0, y0}, c, {u0, v0}}, {{x1, y0}, c, {u1, v0}}, {{x1, y1}, c, {u1, v1}},
                           {{x0, y0}, c, {u0, v0}}, {{x1, y1}, c, {u1, v1}}, {{x0, y1}, c, {u0, v1}}};
  r->Append(t->texture, v, 6);
  return 0;
}

int SDL_RenderCopy(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_Rect* dst) {
  if (!dst) return SDL_RenderCopyF(r, t, src, nullptr);
  const SDL_FRect f{static_cast<float>(dst->x), static_cast<float>(dst->y), static_cast<float>(dst->w),
                    static_cast<float>(dst->h)};
  return SDL_RenderCopyF(r, t, src, &f);
}
