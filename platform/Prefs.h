// The preference store: a flat map from text keys to 32-bit integers, 32-bit floats and
// texts. Reads come from memory; the writes of one frame are committed together at the end
// of the frame, and a durable commit happens on pause, focus loss and quit.
#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

enum class PrefKind { Int, Float, String };

using PrefValue = std::variant<int32_t, float, std::string>;

inline PrefKind KindOf(const PrefValue& v) { return static_cast<PrefKind>(v.index()); }

class PrefStore {
 public:
  virtual ~PrefStore() = default;

  virtual bool HasKey(std::string_view key) const = 0;
  // The stored value, or nothing when the key is absent.
  virtual const PrefValue* Find(std::string_view key) const = 0;
  virtual void Set(std::string_view key, PrefValue value) = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  // Every entry, sorted by key.
  virtual void ForEach(const std::function<void(const std::string&, const PrefValue&)>& fn) const = 0;

  // Changes whenever a key comes or goes (never when a value changes in place), with values
  // never used before by any store; 0 for a store that does not keep one. A PrefKey keeps the
  // entry it found while the store and this value stay the same.
  // Not virtual: every stored read checks it, a few hundred times a frame.
  uint64_t keysVersion() const { return versions_->keys; }
  // Changes whenever a value is written (a store may leave out a write of the value it had)
  // or a key comes or goes, with values never used before by any store; 0 for a store that
  // does not keep one. While the store and this value stay the same, every read gives what
  // it gave before.
  uint64_t valuesVersion() const { return versions_->values; }

  // Commits the writes made since the last commit (the end of every frame).
  virtual void EndFrame() {}
  // A commit that survives a power cut: pause, focus loss, quit.
  virtual void Sync() {}

  // Typed reads. A key holding another kind reads as absent, as on the phones.
  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  void SetInt(std::string_view key, int32_t value) { Set(key, value); }
  void SetFloat(std::string_view key, float value) { Set(key, value); }
  void SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

  PrefStore() = default;
  // A copy is another store: it keeps no versions until it says it does.
  PrefStore(const PrefStore&) {}
  PrefStore& operator=(const PrefStore&) { return *this; }

 protected:
  // A keysVersion() or valuesVersion() value no store has had.
  static uint64_t NextKeysVersion();
  // A store that keeps versions calls these on every change (a key's coming or going is a
  // change of the values as well).
  void KeysChanged() {
    own_.keys = NextKeysVersion();
    own_.values = NextKeysVersion();
  }
  void ValuesChanged() { own_.values = NextKeysVersion(); }
  // A store that serves another's entries shows that one's versions, for as long as it lives.
  void ShowVersionsOf(const PrefStore& inner) { versions_ = inner.versions_; }

 private:
  struct Versions {
    uint64_t keys = 0, values = 0;
  };
  Versions own_;
  const Versions* versions_ = &own_;
};

namespace detail {
// Read on every stored-value access, so the accessors below are inline.
extern PrefStore* gCurrentPrefs;
}  // namespace detail

// The store the running game uses. The app installs the durable one; tests install a
// memory store. Null until one is installed.
inline PrefStore* CurrentPrefs() { return detail::gCurrentPrefs; }
void SetCurrentPrefs(PrefStore* store);
// The current store; asserts that one is installed.
inline PrefStore& Prefs() {
  assert(detail::gCurrentPrefs &&
         "no preference store installed: call SetCurrentPrefs first (tests: use a MemoryPrefStore)");
  return *detail::gCurrentPrefs;
}

}  // namespace platform
