// The alignment constants of SDL_ttf that the interface renderer hands to the text cache; the
// browser build's text cache (platform/web/TextCache.cpp) draws with stb_truetype.
#pragma once

enum { TTF_WRAPPED_ALIGN_LEFT = 0, TTF_WRAPPED_ALIGN_CENTER = 1, TTF_WRAPPED_ALIGN_RIGHT = 2 };
