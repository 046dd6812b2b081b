/*
 * Finds DejaVu Sans on disk, starts SDL_ttf and turns laid-out labels into textures. The
 * constructor opens one probe size, and FontFor opens the others on demand and keeps them until
 * the destructor. Render hands its texture to the caller, which stores it for the destructor to
 * free with the fonts.
 */
#include "platform/sdl/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace platform::sdl {

namespace {

std::string FindFont(const char* file) {
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("PADDOCK_FONT_DIR"); env && *env) dirs.emplace_back(env);
  dirs.insert(dirs.end(), {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
                           "/usr/local/share/fonts"});
  std::error_code ec;
  for (const std::string& d : dirs) {
    std::filesystem::path p = std::filesystem::path(d) / file;
    // With the error code passed in, a folder that cannot be examined counts as a miss instead of
    // throwing.
    if (std::filesystem::exists(p, ec)) return p.string();
  }
  return {};
}

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer) : renderer_(renderer) {
  if (!TTF_WasInit()) {
    if (TTF_Init() != 0) {
      error_ = TTF_GetError();
      return;
    }
    ttfStarted_ = true;
  }
  regularPath_ = FindFont("DejaVuSans.ttf");
  boldPath_ = FindFont("DejaVuSans-Bold.ttf");
  // Bold labels fall back to the regular face, so a missing bold file is no error.
  if (boldPath_.empty()) boldPath_ = regularPath_;
  if (regularPath_.empty()) {
    error_ = "DejaVuSans.ttf not found (install fonts-dejavu-core, or set PADDOCK_FONT_DIR)";
    return;
  }
  regular_ = FontFor(24, false);
  if (!regular_) error_ = "cannot open " + regularPath_ + ": " + TTF_GetError();
}

TextCache::~TextCache() {
  for (auto& [key, e] : entries_) SDL_DestroyTexture(e.texture);
  for (auto& [key, f] : fonts_) TTF_CloseFont(f);
  if (ttfStarted_) TTF_Quit();
}

TTF_Font* TextCache::FontFor(int pixelSize, bool bold) {
  // Clamped before the key is made, so sizes 400 and 1000 share one font.
  pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
  auto key = std::make_pair(pixelSize, bold);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont((bold ? boldPath_ : regularPath_).c_str(), pixelSize);
  // Measured and drawn with the same hinting, so a label never outgrows what was measured.
  if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  // A failed open is stored as null too, so the file is not tried again for every label.
  fonts_[key] = f;
  return f;
}

int TextCache::LineWidth(TTF_Font* font, const std::string& line) {
  int w = 0, h = 0;
  if (line.empty() || TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) return 0;
  return w;
}

int TextCache::LineSkip(TTF_Font* font) { return TTF_FontLineSkip(font); }

SDL_Texture* TextCache::Render(TTF_Font* font, const TextLayout& layout, int align) {
  // Alignment is state of the shared font, so it is set before each drawing.
  TTF_SetFontWrappedAlign(font, align);
  const SDL_Color white{255, 255, 255, 255};
  // Wrap width 0 breaks only at the newlines already in the layout.
  SDL_Surface* s = layout.lineCount > 1 ? TTF_RenderUTF8_Blended_Wrapped(font, layout.lines.c_str(), white, 0)
                                        : TTF_RenderUTF8_Blended(font, layout.lines.c_str(), white);
  if (!s) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
  SDL_FreeSurface(s);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

}  // namespace platform::sdl
