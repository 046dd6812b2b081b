/*
 * Implements the handles' writes, the reads that need decoding or go by key text, and the table of
 * interned keys. Coin and rating reads keep their decoded number in the key, tagged with the
 * store's values version and a pointer that tells what decoded it, so unchanged text is not parsed
 * again. Compound assignments read the current value, clamp the result and write it through the
 * plain assignment. Text that cannot be decoded yields the default and is left in the store as it
 * is.
 */
#include "platform/StoredValue.h"

#include <charconv>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/DateTime.h"
#include "platform/Log.h"
#include "platform/Prefs.h"

namespace platform {

namespace {

const std::string* FindText(const HandleKey& key) { return key.FindAs<std::string>(); }

// A damaged value is read a dozen times a frame; say so once per key, not every read.
void ReportUnreadable(const std::string& key, const std::string& text, std::string_view kind) {
  // Once per bad value: the main screen reads the coin total every frame.
  static std::unordered_set<std::string> reported;
  // The zero byte keeps key and text apart, so "ab" with "c" differs from "a" with "bc". A key
  // whose bad text changes is reported again.
  if (!reported.insert(key + '\0' + text).second) return;
  Debug::LogError("stored value \"" + key + "\" is \"" + Printable(text) + "\", not " + std::string(kind) +
                  "; the default is used instead");
}

// is_transparent, together with std::equal_to<>, lets the map be searched by string_view without
// building a std::string.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool HasKey(std::string_view key) { return Prefs().HasKey(key); }

const PrefKey& InternedKey(std::string_view text) {
  // Nodes never move, and nothing is ever erased: the addresses stay good for the whole run.
  static std::mutex guard;
  static std::unordered_map<std::string, std::unique_ptr<const PrefKey>, TextHash, std::equal_to<>> keys;
  // Held over both look-up and insertion, so two threads asking for a new text get the same key.
  std::lock_guard<std::mutex> lock(guard);
  auto it = keys.find(text);
  if (it == keys.end()) it = keys.emplace(std::string(text), std::make_unique<const PrefKey>(std::string(text))).first;
  return *it->second;
}

const PrefValue* PrefKey::Refind(const PrefStore& s) const {
  // An absent key is remembered as null, so reading it again also skips the look-up until the set
  // of keys changes.
  value_ = s.Find(key_);
  store_ = &s;
  keys_ = s.keysVersion();
  return value_;
}

IntPref& IntPref::operator=(int32_t value) {
  Prefs().SetInt(key_.str(), value);
  return *this;
}

IntPref& IntPref::operator+=(int32_t amount) {
  int32_t sum;
  // A sum can overflow only in the direction of amount, so its sign picks the limit: 2147483000 +
  // 1000 gives 2147483647.
  if (__builtin_add_overflow(get(), amount, &sum))
    sum = amount > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
  return *this = sum;
}

IntPref& IntPref::operator-=(int32_t amount) {
  int32_t diff;
  // Subtracting a negative amount can only overflow upwards, so the sign test is the reverse of
  // the one for adding.
  if (__builtin_sub_overflow(get(), amount, &diff))
    diff = amount < 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
  return *this = diff;
}

FloatPref& FloatPref::operator=(float value) {
  Prefs().SetFloat(key_.str(), value);
  return *this;
}

FlagPref& FlagPref::operator=(bool value) {
  Prefs().SetInt(key_.str(), value ? 1 : 0);
  return *this;
}

std::string CoinsPref::Encode(int64_t value) {
  // The longest 64-bit value takes 20 characters, a sign and 19 digits. to_chars writes no
  // terminator, so r.ptr marks the end.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

int64_t CoinsPref::get() const {
  // Only its address matters: it marks a number decoded here, as a RatingPref on the same key
  // keeps its result in the same place.
  static const char kCoins = 0;
  PrefKey::Decoded& kept = key_.decoded();
  const uint64_t values = Prefs().valuesVersion();
  if (values != 0 && kept.values == values && kept.by == &kCoins) return kept.whole;
  const std::string* text = FindText(key_);
  if (!text) return def_;
  std::string_view s = TrimBlanks(*text);
  // from_chars takes a minus sign but no plus, so " +250 " is cut down to "250" first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t value = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole text must be used up: "12x" stops at the x and is refused, as is a number beyond 64
  // bits.
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) {
    ReportUnreadable(key_.str(), *text, "a 64-bit whole number");
    return def_;
  }
  kept = {.values = values, .by = &kCoins, .whole = value};
  return value;
}

CoinsPref& CoinsPref::operator=(int64_t value) {
  Prefs().SetString(key_.str(), Encode(value));
  return *this;
}

CoinsPref& CoinsPref::operator+=(int64_t amount) {
  int64_t sum;
  // An unreadable total counts as the default here, so with default 0, adding 50 to "abc" stores
  // "50".
  if (__builtin_add_overflow(get(), amount, &sum))
    sum = amount > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return *this = sum;
}

CoinsPref& CoinsPref::operator-=(int64_t amount) {
  int64_t diff;
  if (__builtin_sub_overflow(get(), amount, &diff))
    diff = amount < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return *this = diff;
}

double RatingPref::get() const {
  const Culture& culture = Culture::Current();
  PrefKey::Decoded& kept = key_.decoded();
  const uint64_t values = Prefs().valuesVersion();
  // The culture's address is part of the match, since the same text can mean another number under
  // another culture.
  if (values != 0 && kept.values == values && kept.by == &culture) return kept.real;
  const std::string* text = FindText(key_);
  if (!text) return def_;
  if (auto value = culture.ParseNumber(*text)) {
    kept = {.values = values, .by = &culture, .real = *value};
    return *value;
  }
  ReportUnreadable(key_.str(), *text, "a number");
  return def_;
}

RatingPref& RatingPref::operator=(double value) {
  // Digits past the fifteenth are lost: 0.1 + 0.2, held as 0.30000000000000004, reads back as 0.3.
  Prefs().SetString(key_.str(), Culture::Current().FormatNumber(value, 15));
  return *this;
}

// The default passes through the same comparison as a stored float, and a stored 0.5 reads as off.
bool MusicPref::get() const { return Prefs().GetFloat(key_, def_ ? 1.0f : 0.0f) == 1.0f; }

MusicPref& MusicPref::operator=(bool value) {
  Prefs().SetFloat(key_, value ? 1.0f : 0.0f);
  return *this;
}

// Returns a copy, so a later write to the store cannot change text a caller still holds.
std::string TextPref::get() const { return Prefs().GetString(key_, def_); }

TextPref& TextPref::operator=(std::string_view value) {
  Prefs().SetString(key_, value);
  return *this;
}

}  // namespace platform
