// The part of TextCache that the desktop and the page share: fitting a label into its box and
// forgetting old pictures. Each backend's TextCache.cpp opens, measures and draws the fonts
// (SDL_ttf on the desktop, stb_truetype in the page), so the same text breaks the same way.
#include <SDL.h>

#include <algorithm>
#include <sstream>

#include "platform/sdl/TextCache.h"

namespace platform::sdl {

namespace {

constexpr uint64_t kForgetAfterFrames = 300;

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

}  // namespace

SDL_Texture* TextCache::Get(const TextLayout& layout, bool bold, int align) {
  if (layout.lines.empty() || layout.pixelSize <= 0) return nullptr;
  auto key = std::make_tuple(layout.lines, layout.pixelSize, bold, align);
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    it->second.lastUsed = frame_;
    return it->second.texture;
  }
  TTF_Font* font = FontFor(layout.pixelSize, bold);
  if (!font) return nullptr;
  SDL_Texture* t = Render(font, layout, align);
  if (t) entries_[key] = {t, frame_};
  return t;
}

TextLayout TextCache::Fit(const std::string& text, int pixelSize, bool bold, int boxWidth, int boxHeight) {
  auto key = std::make_tuple(text, pixelSize, bold, boxWidth, boxHeight);
  auto it = layouts_.find(key);
  if (it != layouts_.end()) {
    it->second.lastUsed = frame_;
    return it->second.layout;
  }
  TextLayout l = Measure(text, pixelSize, bold, boxWidth, boxHeight);
  layouts_[key] = {l, frame_};
  return l;
}

TextLayout TextCache::Measure(const std::string& text, int pixelSize, bool bold, int boxWidth, int boxHeight) {
  TextLayout best;
  pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
  const int smallest = std::max(kMinPixelSize, pixelSize / 2);
  for (int size = pixelSize;; size = std::max(smallest, size * 9 / 10)) {
    TTF_Font* font = FontFor(size, bold);
    if (!font) return best;
    TextLayout l;
    l.pixelSize = size;
    const int skip = LineSkip(font);
    // Break at spaces to the box width; a word wider than the box stands on its own line.
    std::vector<std::string> lines;
    std::istringstream paragraphs(text);
    std::string paragraph;
    while (std::getline(paragraphs, paragraph, '\n')) {
      std::string current;
      for (const std::string& w : Words(paragraph)) {
        std::string candidate = current.empty() ? w : current + " " + w;
        if (!current.empty() && LineWidth(font, candidate) > boxWidth) {
          lines.push_back(current);
          current = w;
        } else {
          current = candidate;
        }
      }
      lines.push_back(current);
    }
    if (lines.empty()) lines.push_back({});
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) l.lines += '\n';
      l.lines += lines[i];
      l.width = std::max(l.width, LineWidth(font, lines[i]));
    }
    l.lineCount = static_cast<int>(lines.size());
    l.height = skip * l.lineCount;
    best = l;
    const bool fits = l.width <= boxWidth && (l.height <= boxHeight || l.lineCount == 1);
    if (fits || size == smallest) return best;
  }
}

void TextCache::EndFrame() {
  ++frame_;
  if (frame_ % 60 != 0) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame_ - it->second.lastUsed > kForgetAfterFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(layouts_, [this](const auto& kv) { return frame_ - kv.second.lastUsed > kForgetAfterFrames; });
}

}  // namespace platform::sdl
