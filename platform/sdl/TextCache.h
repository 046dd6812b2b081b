// Interface text through SDL2_ttf with DejaVu Sans: one texture per distinct label (text,
// pixel size, weight, line breaks), white, tinted when drawn. Labels that change every frame
// (the coin total) make a new texture each time; textures unused for a few seconds go.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace platform::sdl {

struct TextLayout {
  std::string lines;  // the text with its line breaks
  int pixelSize = 0;
  int width = 0;   // of the widest line
  int height = 0;  // of all lines
  int lineCount = 1;
};

class TextCache {
 public:
  // Opens the fonts; `error` is filled and ok() is false when none can be found.
  explicit TextCache(SDL_Renderer* renderer);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  bool ok() const { return regular_ != nullptr; }
  const std::string& error() const { return error_; }

  // Fits `text` into a box the way a phone label does: one line when it fits, else broken
  // at spaces to the box width, and made smaller (down to half size) when it would still
  // overflow the box.
  TextLayout Fit(const std::string& text, int pixelSize, bool bold, int boxWidth, int boxHeight);
  // The texture of a laid-out text; null for empty text or when rendering fails.
  SDL_Texture* Get(const TextLayout& layout, bool bold, int align);
  // Once a frame: forgets textures not used for a while.
  void EndFrame();

  size_t cachedTextures() const { return entries_.size(); }

 private:
  // The sizes a font opens at.
  static constexpr int kMinPixelSize = 4;
  static constexpr int kMaxPixelSize = 400;

  // Measure, Fit, Get and EndFrame are shared by both backends (TextFit.cpp); these are each
  // backend's own.
  TTF_Font* FontFor(int pixelSize, bool bold);
  // A laid-out text drawn white into a new texture; null when drawing fails.
  SDL_Texture* Render(TTF_Font* font, const TextLayout& layout, int align);
  int LineWidth(TTF_Font* font, const std::string& line);
  int LineSkip(TTF_Font* font);
  TextLayout Measure(const std::string& text, int pixelSize, bool bold, int boxWidth, int boxHeight);

  struct Entry {
    SDL_Texture* texture = nullptr;
    uint64_t lastUsed = 0;
  };
  SDL_Renderer* renderer_;
  std::string regularPath_, boldPath_;
  TTF_Font* regular_ = nullptr;  // proves the font opens
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::map<std::tuple<std::string, int, bool, int>, Entry> entries_;
  // Measuring shapes the text (HarfBuzz): far dearer than a look-up, and labels repeat.
  struct CachedLayout {
    TextLayout layout;
    uint64_t lastUsed = 0;
  };
  std::map<std::tuple<std::string, int, bool, int, int>, CachedLayout> layouts_;
  std::string error_;
  uint64_t frame_ = 0;
  bool ttfStarted_ = false;
};

}  // namespace platform::sdl
