// Interface text in the browser build: the same TextCache as on the desktop (one picture per
// distinct label, fitted the same way: TextFit.cpp), with glyphs drawn by stb_truetype from
// the DejaVu fonts the page ships, and each label a region of a text atlas page (GlRenderer),
// so labels do not split the frame's draw calls.
#include "platform/sdl/TextCache.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/web/GlRenderer.h"
#include "platform/web/shim/SDL_ttf.h"

// One font at one pixel size. `info` points into a FontFile kept by Load and is not owned here;
// `scale` turns the font's own units into pixels at this size.
struct _TTF_Font {
  const stbtt_fontinfo* info = nullptr;
  float scale = 1;
  int ascent = 0;   // pixels above the baseline
  int descent = 0;  // pixels below it
  int lineSkip = 0;
};

namespace platform::sdl {

namespace {

// stb_truetype copies no font data: `info` keeps a pointer to the bytes of `data`, so the string
// must not change or move once the font is initialised.
struct FontFile {
  std::string data;
  stbtt_fontinfo info{};
  bool ok = false;
};

// Each path is read once and kept until the program ends. Map nodes stay in place as others are
// added, so pointers to `info` remain valid. A failed read is kept too, with `ok` false, and is
// not tried again.
const FontFile& Load(const std::string& path) {
  static std::map<std::string, FontFile> files;
  auto [it, fresh] = files.try_emplace(path);
  if (fresh) {
    std::ifstream in(path, std::ios::binary);
    it->second.data.assign(std::istreambuf_iterator<char>(in), {});
    const auto* bytes = reinterpret_cast<const unsigned char*>(it->second.data.data());
    it->second.ok =
        !it->second.data.empty() && stbtt_InitFont(&it->second.info, bytes, stbtt_GetFontOffsetForIndex(bytes, 0));
  }
  return it->second;
}

// The folder named by the environment variable is searched before /fonts. An empty result means
// that the file could not be opened in either.
std::string FindFont(const char* file) {
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("PADDOCK_FONT_DIR"); env && *env) dirs.emplace_back(env);
  dirs.emplace_back("/fonts");
  for (const std::string& d : dirs) {
    const std::string p = d + "/" + file;
    if (std::ifstream(p).good()) return p;
  }
  return {};
}

// The code points of UTF-8 text; a broken sequence reads as U+FFFD.
std::vector<int> CodePoints(const std::string& s) {
  std::vector<int> out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many continuation bytes follow, and -1 marks a byte that cannot
    // start a character. For C3 A9, n is 1, the mask 0x1f leaves 3, and (3 << 6) | 0x29 gives
    // U+00E9.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + n >= s.size()) {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    int cp = n == 0 ? c : c & (0x3f >> n);
    bool bad = false;
    for (int k = 1; k <= n; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xc0) != 0x80) bad = true;
      cp = (cp << 6) | (cc & 0x3f);
    }
    out.push_back(bad ? 0xfffd : cp);
    // After a broken sequence only the lead byte is skipped, so a valid character right behind it
    // is still read.
    i += bad ? 1 : n + 1;
  }
  return out;
}

// The pen position after each glyph, in pixels: advances and kerning, unrounded.
float Advance(const _TTF_Font& f, const std::vector<int>& cps, size_t i) {
  int adv = 0, lsb = 0;
  stbtt_GetCodepointHMetrics(f.info, cps[i], &adv, &lsb);
  float x = adv * f.scale;
  // Kerning belongs to the pair, so the last glyph has none. The result is the step from glyph i
  // alone; callers add the steps up.
  if (i + 1 < cps.size()) x += stbtt_GetCodepointKernAdvance(f.info, cps[i], cps[i + 1]) * f.scale;
  return x;
}

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer) : renderer_(renderer) {
  regularPath_ = FindFont("DejaVuSans.ttf");
  boldPath_ = FindFont("DejaVuSans-Bold.ttf");
  if (boldPath_.empty()) boldPath_ = regularPath_;
  if (regularPath_.empty()) {
    error_ = "DejaVuSans.ttf is not in the page's files (/fonts)";
    return;
  }
  // Loading one size now reports an unreadable font file at construction instead of at the first
  // label.
  regular_ = FontFor(24, false);
  if (!regular_) error_ = "cannot read " + regularPath_;
}

TextCache::~TextCache() {
  for (auto& [key, e] : entries_) SDL_DestroyTexture(e.texture);
  for (auto& [key, f] : fonts_) delete f;
}

TTF_Font* TextCache::FontFor(int pixelSize, bool bold) {
  // Clamped before the key is made, so all sizes beyond a limit share one font.
  pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
  auto key = std::make_pair(pixelSize, bold);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  const FontFile& file = Load(bold ? boldPath_ : regularPath_);
  TTF_Font* f = nullptr;
  if (file.ok) {
    f = new TTF_Font();
    f->info = &file.info;
    // A pixel size is the em square in pixels, as SDL_ttf sets it.
    f->scale = stbtt_ScaleForMappingEmToPixels(f->info, static_cast<float>(pixelSize));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(f->info, &ascent, &descent, &gap);
    f->ascent = static_cast<int>(std::ceil(ascent * f->scale));
    // The font's descent is negative below the baseline; the sign is turned to give a height in
    // pixels.
    f->descent = static_cast<int>(std::ceil(-descent * f->scale));
    f->lineSkip = static_cast<int>(std::ceil((ascent - descent + gap) * f->scale));
  }
  // A null font is stored as well, so a file that failed is not looked up again for this size.
  fonts_[key] = f;
  return f;
}

// Rounds up once, after the whole sum; rounding each step would make long lines too wide. Render
// moves its pen by the same steps, so the measured width matches what is drawn.
int TextCache::LineWidth(TTF_Font* font, const std::string& line) {
  if (line.empty()) return 0;
  const std::vector<int> cps = CodePoints(line);
  float x = 0;
  for (size_t i = 0; i < cps.size(); ++i) x += Advance(*font, cps, i);
  return static_cast<int>(std::ceil(x));
}

int TextCache::LineSkip(TTF_Font* font) { return font->lineSkip; }

SDL_Texture* TextCache::Render(TTF_Font* font, const TextLayout& layout, int align) {
  std::vector<std::string> lines;
  std::istringstream in(layout.lines);
  // An empty line in the middle still takes up its height, but a final newline adds no line:
  // "a\n\nb" gives three lines, "a\n" one.
  for (std::string line; std::getline(in, line, '\n');) lines.push_back(line);
  if (lines.empty()) return nullptr;
  int width = 0;
  for (const std::string& l : lines) width = std::max(width, LineWidth(font, l));
  // One line is as tall as the font; more lines stand a line skip apart.
  const int height = lines.size() == 1 ? font->ascent + font->descent : font->lineSkip * static_cast<int>(lines.size());
  if (width <= 0 || height <= 0) return nullptr;
  std::vector<uint8_t> coverage(static_cast<size_t>(width) * height, 0);
  std::vector<uint8_t> glyph;
  for (size_t li = 0; li < lines.size(); ++li) {
    const std::vector<int> cps = CodePoints(lines[li]);
    const int lineWidth = LineWidth(font, lines[li]);
    float x = align == TTF_WRAPPED_ALIGN_RIGHT    ? static_cast<float>(width - lineWidth)
              : align == TTF_WRAPPED_ALIGN_CENTER ? static_cast<float>((width - lineWidth) / 2)
                                                  : 0.0f;
    const int baseline = font->ascent + static_cast<int>(li) * font->lineSkip;
    for (size_t i = 0; i < cps.size(); ++i) {
      const int ix = static_cast<int>(std::floor(x));
      // The whole part of x picks the pixel column and the fraction goes to the rasteriser: at x =
      // 12.75 the glyph is drawn from column 12, shifted by 0.75. This keeps the spacing even
      // without rounding the pen.
      const float shift = x - ix;
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      stbtt_GetCodepointBitmapBoxSubpixel(font->info, cps[i], font->scale, font->scale, shift, 0, &x0, &y0, &x1, &y1);
      const int gw = x1 - x0, gh = y1 - y0;
      if (gw > 0 && gh > 0) {
        glyph.assign(static_cast<size_t>(gw) * gh, 0);
        stbtt_MakeCodepointBitmapSubpixel(font->info, glyph.data(), gw, gh, gw, font->scale, font->scale, shift, 0,
                                          cps[i]);
        // Neighbouring glyphs may overlap: keep the stronger coverage.
        for (int gy = 0; gy < gh; ++gy) {
          // y0 is measured from the baseline and is negative above it: with a baseline of 20 and
          // y0 of -15, the glyph's top row lands on row 5.
          const int py = baseline + y0 + gy;
          if (py < 0 || py >= height) continue;
          for (int gx = 0; gx < gw; ++gx) {
            const int px = ix + x0 + gx;
            // A glyph's box can reach past its advance or left of the pen, so pixels outside the
            // picture are dropped.
            if (px < 0 || px >= width) continue;
            uint8_t& dst = coverage[static_cast<size_t>(py) * width + px];
            dst = std::max(dst, glyph[static_cast<size_t>(gy) * gw + gx]);
          }
        }
      }
      x += Advance(*font, cps, i);
    }
  }
  return web::CreateCoverageTexture(renderer_, width, height, coverage.data());
}

}  // namespace platform::sdl
