#include "platform/web/BrowserPrefStore.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/Log.h"

// clang-format off
// The items of the store, listed once at open: their number, then each key and value as text
// the caller frees.
EM_JS(int, paddock_store_list, (const char* prefix), {
  var p = UTF8ToString(prefix);
  var items = [];
  try {
    for (var i = 0; i < localStorage.length; ++i) {
      var k = localStorage.key(i);
      if (k !== null && k.indexOf(p) === 0) items.push([k.substring(p.length), localStorage.getItem(k)]);
    }
  } catch (e) {
    console.error('paddock: the page may not read its storage: ' + e);
  }
  Module.paddockItems = items;
  return items.length;
});

EM_JS(char*, paddock_store_item, (int index, int part), {
  var text = Module.paddockItems[index][part] || "";
  var size = lengthBytesUTF8(text) + 1;
  var ptr = _malloc(size);
  stringToUTF8(text, ptr, size);
  return ptr;
});

EM_JS(void, paddock_store_done, (), { Module.paddockItems = null; });

// value null: the key goes.
EM_JS(int, paddock_store_put, (const char* key, const char* value), {
  try {
    if (value) localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    else localStorage.removeItem(UTF8ToString(key));
    return 1;
  } catch (e) {
    console.error('paddock: the page could not write its storage: ' + e);
    return 0;
  }
});

EM_JS(void, paddock_store_clear, (const char* prefix), {
  var p = UTF8ToString(prefix);
  try {
    var gone = [];
    for (var i = 0; i < localStorage.length; ++i) {
      var k = localStorage.key(i);
      if (k !== null && k.indexOf(p) === 0) gone.push(k);
    }
    gone.forEach(function(k) { localStorage.removeItem(k); });
  } catch (e) {
    console.error('paddock: the page could not clear its storage: ' + e);
  }
});
// clang-format on

namespace platform::web {

namespace {
std::string Take(char* text) {
  std::string s = text ? text : "";
  std::free(text);
  return s;
}
}  // namespace

BrowserPrefStore::BrowserPrefStore() {
  // Every entry lives in values_ and every change goes through it: its versions are ours, so
  // a kept key or the main screen's readings hold between writes here too.
  ShowVersionsOf(values_);
  const int n = paddock_store_list(kPrefix);
  for (int i = 0; i < n; ++i) {
    std::string key = Take(paddock_store_item(i, 0));
    std::string item = Take(paddock_store_item(i, 1));
    if (auto value = Decode(item))
      values_.Set(key, std::move(*value));
    else
      ++skipped_;
  }
  paddock_store_done();
  if (skipped_)
    Debug::LogError("the browser's save holds " + std::to_string(skipped_) +
                    " entries of an unknown form; they are ignored");
}

std::string BrowserPrefStore::Encode(const PrefValue& value) {
  switch (KindOf(value)) {
    case PrefKind::Int:
      return "i" + std::to_string(std::get<int32_t>(value));
    case PrefKind::Float: {
      uint32_t bits = 0;
      const float f = std::get<float>(value);
      std::memcpy(&bits, &f, sizeof bits);
      char hex[16];
      std::snprintf(hex, sizeof hex, "f%08x", static_cast<unsigned>(bits));
      return hex;
    }
    case PrefKind::String:
      return "s" + std::get<std::string>(value);
  }
  return {};
}

std::optional<PrefValue> BrowserPrefStore::Decode(std::string_view item) {
  if (item.empty()) return std::nullopt;
  const std::string_view body = item.substr(1);
  switch (item[0]) {
    case 'i': {
      // Out of range reads as the nearest 32-bit value, as the desktop store reads it.
      int64_t v = 0;
      auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
      if (body.empty() || end != body.data() + body.size()) {
        if (ec != std::errc::result_out_of_range) return std::nullopt;
        v = body[0] == '-' ? INT32_MIN : INT32_MAX;
      }
      return PrefValue(static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
    }
    case 'f': {
      uint32_t bits = 0;
      auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), bits, 16);
      if (body.size() != 8 || ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
      float f = 0;
      std::memcpy(&f, &bits, sizeof f);
      return PrefValue(f);
    }
    case 's':
      return PrefValue(std::string(body));
    default:
      return std::nullopt;
  }
}

void BrowserPrefStore::Set(std::string_view key, PrefValue value) {
  values_.Set(key, std::move(value));
  dirty_.insert_or_assign(std::string(key), true);
}

void BrowserPrefStore::DeleteKey(std::string_view key) {
  values_.DeleteKey(key);
  dirty_.insert_or_assign(std::string(key), true);
}

void BrowserPrefStore::DeleteAll() {
  values_.DeleteAll();
  dirty_.clear();
  clearAll_ = true;
}

void BrowserPrefStore::EndFrame() {
  if (!clearAll_ && dirty_.empty()) return;
  if (clearAll_) paddock_store_clear(kPrefix);
  clearAll_ = false;
  std::string name;
  // A write the browser refused (its storage full) stays marked and is tried again.
  for (auto it = dirty_.begin(); it != dirty_.end();) {
    name.assign(kPrefix).append(it->first);
    const PrefValue* v = values_.Find(it->first);
    const int ok = v ? paddock_store_put(name.c_str(), Encode(*v).c_str()) : paddock_store_put(name.c_str(), nullptr);
    it = ok ? dirty_.erase(it) : std::next(it);
  }
  ++commits_;
}

}  // namespace platform::web
