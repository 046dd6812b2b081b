// Typed handles on stored preferences. A handle holds its key and default; it reads the
// current store on every use and writes at once, so two handles on one key always agree
// (a number decoded from text is kept only while the store has written nothing since). The encodings of values that are
// not plain numbers live here, once:
//   FlagPref   int, true only when the stored int is exactly 1; writes 1 or 0
//   CoinsPref  text, a 64-bit decimal number; += and -= saturate instead of wrapping
//   RatingPref text, up to 15 significant digits in the device culture's number form
//   MusicPref  float, on only when the stored float is exactly 1.0; writes 1.0 or 0.0
// A key holding another kind than the handle's reads as absent, and so gives the default.
// Assigning one handle to another copies the value, as a property would, never the key.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/Prefs.h"

namespace platform {

bool HasKey(std::string_view key);

// A key kept for the life of whatever reads it often (a track's state, the coin total): it
// remembers the entry it found and looks it up again only when the current store or that
// store's set of keys changed, so a read costs no key copy and no hashing. It reads exactly
// what a look-up by its text would.
class PrefKey {
 public:
  explicit PrefKey(std::string key) : key_(std::move(key)) {}
  const std::string& str() const { return key_; }
  // As Prefs().Find(str()). Inline: the main screen and the simulator read a few hundred
  // stored values a frame, nearly all of them through a remembered entry.
  const PrefValue* Find() const {
    const PrefStore& s = Prefs();
    if (&s == store_ && keys_ != 0 && s.keysVersion() == keys_) return value_;
    return Refind(s);
  }

  // The number a handle last decoded from this key's text (a coin total, a rating), with the
  // store's valuesVersion() it was read at and what decoded it (the handle's kind, the
  // culture). Values versions are never reused, by any store: while the current store's
  // stays that, nothing was written anywhere since and the text decodes the same.
  struct Decoded {
    uint64_t values = 0;  // 0: nothing kept
    const void* by = nullptr;
    int64_t whole = 0;
    double real = 0;
  };
  Decoded& decoded() const { return decoded_; }

 private:
  const PrefValue* Refind(const PrefStore& s) const;
  std::string key_;
  mutable const PrefStore* store_ = nullptr;
  mutable uint64_t keys_ = 0;
  mutable const PrefValue* value_ = nullptr;
  mutable Decoded decoded_;
};

// The one PrefKey of `text` for the rest of the run: made on first use and never freed, so a
// handle may hold it by address however long it lives (as a run's report outlives the game)
// and copying it costs no reference count. Meant for the game's own keys, a few hundred
// texts in all (one per stored property of each track and mega horse, and the global ones).
const PrefKey& InternedKey(std::string_view text);

// A handle's key: an interned PrefKey, a shared one, or one of its own made from a text (a
// handle may outlive whoever made it). A handle on an interned key owns nothing, so making and
// dropping one costs a pointer; one made from a text keeps its key inline, as its text was.
class HandleKey {
 public:
  HandleKey(std::string key) : own_(std::in_place, std::move(key)), key_(&*own_) {}
  HandleKey(const PrefKey& key) : key_(&key) {}
  HandleKey(std::shared_ptr<const PrefKey> key) : keep_(std::move(key)), key_(keep_ ? keep_.get() : &NoKey()) {}
  HandleKey(const HandleKey& other) : own_(other.own_), keep_(other.keep_), key_(own_ ? &*own_ : other.key_) {}
  HandleKey& operator=(const HandleKey&) = delete;
  const std::string& str() const { return key_->str(); }
  const PrefValue* Find() const { return key_->Find(); }
  PrefKey::Decoded& decoded() const { return key_->decoded(); }
  // The stored value if it is a T, else nothing (a key holding another kind reads as absent).
  template <class T>
  const T* FindAs() const {
    const PrefValue* v = Find();
    return v ? std::get_if<T>(v) : nullptr;
  }

 private:
  static const PrefKey& NoKey() { return InternedKey({}); }
  std::optional<PrefKey> own_;           // before key_, which may point into it
  std::shared_ptr<const PrefKey> keep_;  // likewise
  const PrefKey* key_;
};

class IntPref {
 public:
  IntPref(std::string key, int32_t def = 0) : key_(std::move(key)), def_(def) {}
  IntPref(std::shared_ptr<const PrefKey> key, int32_t def = 0) : key_(std::move(key)), def_(def) {}
  IntPref(const PrefKey& key, int32_t def = 0) : key_(key), def_(def) {}
  operator int32_t() const { return get(); }
  int32_t get() const {
    const int32_t* v = key_.FindAs<int32_t>();
    return v ? *v : def_;
  }
  // Arithmetic saturates at the 32-bit limits: a wrapped count would be worse than a stuck one.
  IntPref& operator=(int32_t value);
  IntPref& operator+=(int32_t amount);
  IntPref& operator-=(int32_t amount);
  IntPref& operator++() { return *this += 1; }
  IntPref& operator--() { return *this -= 1; }
  IntPref(const IntPref&) = default;
  IntPref& operator=(const IntPref& other) { return *this = other.get(); }
  const std::string& key() const { return key_.str(); }

 private:
  HandleKey key_;
  int32_t def_;
};

class FloatPref {
 public:
  FloatPref(std::string key, float def = 0) : key_(std::move(key)), def_(def) {}
  FloatPref(std::shared_ptr<const PrefKey> key, float def = 0) : key_(std::move(key)), def_(def) {}
  FloatPref(const PrefKey& key, float def = 0) : key_(key), def_(def) {}
  operator float() const { return get(); }
  float get() const {
    const float* v = key_.FindAs<float>();
    return v ? *v : def_;
  }
  FloatPref& operator=(float value);
  FloatPref& operator+=(float amount) { return *this = get() + amount; }
  FloatPref(const FloatPref&) = default;
  FloatPref& operator=(const FloatPref& other) { return *this = other.get(); }
  const std::string& key() const { return key_.str(); }

 private:
  HandleKey key_;
  float def_;
};

class FlagPref {
 public:
  FlagPref(std::string key, bool def) : key_(std::move(key)), def_(def) {}
  FlagPref(std::shared_ptr<const PrefKey> key, bool def) : key_(std::move(key)), def_(def) {}
  FlagPref(const PrefKey& key, bool def) : key_(key), def_(def) {}
  operator bool() const { return get(); }
  bool get() const {
    const int32_t* v = key_.FindAs<int32_t>();
    return (v ? *v : (def_ ? 1 : 0)) == 1;
  }
  FlagPref& operator=(bool value);
  FlagPref(const FlagPref&) = default;
  FlagPref& operator=(const FlagPref& other) { return *this = other.get(); }
  const std::string& key() const { return key_.str(); }

 private:
  HandleKey key_;
  bool def_;
};

class CoinsPref {
 public:
  CoinsPref(std::string key, int64_t def) : key_(std::move(key)), def_(def) {}
  CoinsPref(std::shared_ptr<const PrefKey> key, int64_t def) : key_(std::move(key)), def_(def) {}
  CoinsPref(const PrefKey& key, int64_t def) : key_(key), def_(def) {}
  operator int64_t() const { return get(); }
  // A text that is not a 64-bit number is logged once and reads as the default.
  int64_t get() const;
  CoinsPref& operator=(int64_t value);
  CoinsPref& operator+=(int64_t amount);
  CoinsPref& operator-=(int64_t amount);
  CoinsPref(const CoinsPref&) = default;
  CoinsPref& operator=(const CoinsPref& other) { return *this = other.get(); }
  const std::string& key() const { return key_.str(); }

  static std::string Encode(int64_t value);

 private:
  HandleKey key_;
  int64_t def_;
};

class RatingPref {
 public:
  RatingPref(std::string key, double def) : key_(std::move(key)), def_(def) {}
  RatingPref(std::shared_ptr<const PrefKey> key, double def) : key_(std::move(key)), def_(def) {}
  RatingPref(const PrefKey& key, double def) : key_(key), def_(def) {}
  operator double() const { return get(); }
  // A text that is not a number is logged once and reads as the default.
  double get() const;
  RatingPref& operator=(double value);
  RatingPref(const RatingPref&) = default;
  RatingPref& operator=(const RatingPref& other) { return *this = other.get(); }
  const std::string& key() const { return key_.str(); }

 private:
  HandleKey key_;
  double def_;
};

class MusicPref {
 public:
  MusicPref(std::string key, bool def) : key_(std::move(key)), def_(def) {}
  operator bool() const { return get(); }
  bool get() const;
  MusicPref& operator=(bool value);
  MusicPref(const MusicPref&) = default;
  MusicPref& operator=(const MusicPref& other) { return *this = other.get(); }
  const std::string& key() const { return key_; }

 private:
  std::string key_;
  bool def_;
};

class TextPref {
 public:
  TextPref(std::string key, std::string def = {}) : key_(std::move(key)), def_(std::move(def)) {}
  operator std::string() const { return get(); }
  std::string get() const;
  TextPref& operator=(std::string_view value);
  TextPref& operator=(const std::string& value) { return *this = std::string_view(value); }
  TextPref& operator=(const char* value) { return *this = std::string_view(value); }
  TextPref(const TextPref&) = default;
  TextPref& operator=(const TextPref& other) { return *this = std::string_view(other.get()); }
  const std::string& key() const { return key_; }

 private:
  std::string key_;
  std::string def_;
};

}  // namespace platform
