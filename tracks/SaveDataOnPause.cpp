/*
 * Writes a track's regular horses to the preference store as numbered text entries and reads them
 * back. Saving numbers the horses from 0 without gaps, and loading asks for as many entries as the
 * caller's count says. Vectors travel as text with two decimals, so a restored position is only
 * exact to the hundredth. Unreadable entries are returned marked invalid, which keeps the list as
 * long as the count.
 */
#include "tracks/SaveDataOnPause.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/Prefs.h"
#include "race/HoresController.h"

namespace paddock {

namespace {
constexpr const char* kHorse = "Horse_";
constexpr const char* kPosition = "position";
constexpr const char* kRotation = "Rotation";
constexpr const char* kTargetPosition = "TargetPosition";
constexpr const char* kTag = "Tag";
constexpr const char* kTargetIndex = "TargetIndex";

// Map "Oval" and index 0 give "OvalHorse_0", to which a field name such as "position" is added.
std::string Prefix(const std::string& mapName, int i) { return mapName + kHorse + std::to_string(i); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<float> ParseFloat(std::string_view s) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  float v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  // The whole piece must be a number, so "1.5x" and "1e3" fail. from_chars accepts "inf" and
  // "nan", hence the finite test.
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Two decimals, rounded half away from zero, locale-free.
std::string TwoDecimals(float f) {
  // 1.125 becomes 112.5, rounds to 113 and ends as 1.13; -1.125 gives -1.13.
  double v = std::round(static_cast<double>(f) * 100.0) / 100.0;
  if (v == 0) v = 0;  // no "-0.00"
  // The largest float needs 39 digits, a sign, a point and two decimals, 43 characters in all.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr);
}
}  // namespace

std::string SaveDataOnPause::Vector3ToString(Vector3 v) {
  return "(" + TwoDecimals(v.x) + ", " + TwoDecimals(v.y) + ", " + TwoDecimals(v.z) + ")";
}

// The parentheses are optional. Fewer than three numbers fail, while text after a third comma is
// ignored.
std::optional<Vector3> SaveDataOnPause::TryStringToVector3(std::string_view s) {
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = s.substr(1, s.size() - 2);
  float xyz[3];
  for (int i = 0; i < 3; ++i) {
    size_t comma = s.find(',');
    std::string_view piece = s.substr(0, comma);
    auto v = ParseFloat(piece);
    if (!v) return std::nullopt;
    xyz[i] = *v;
    if (comma == std::string_view::npos) {
      if (i < 2) return std::nullopt;
      s = {};
    } else {
      s.remove_prefix(comma + 1);
    }
  }
  return Vector3{xyz[0], xyz[1], xyz[2]};
}

// Bad text gives the zero vector, the same as a real "(0, 0, 0)"; loading uses the Try form to
// tell them apart.
Vector3 SaveDataOnPause::StringToVector3(std::string_view s) { return TryStringToVector3(s).value_or(Vector3{}); }

void SaveDataOnPause::SaveHoresList(const std::vector<HoresController*>& HorseList, const std::string& MapName) {
  PrefStore& store = Prefs();
  int k = 0;
  for (HoresController* h : HorseList) {
    // Skipped before k advances: regular, temporary, regular fill entries 0 and 1.
    if (h->TempHores) continue;
    std::string p = Prefix(MapName, k);
    Transform& t = h->transform();
    store.SetString(p + kPosition, Vector3ToString(t.position()));
    store.SetString(p + kRotation, Vector3ToString(t.eulerAngles()));
    store.SetString(p + kTargetPosition, Vector3ToString(h->Currat_target_pos()));
    store.SetString(p + kTag, h->gameObject()->tag);
    store.SetInt(p + kTargetIndex, h->poscounter());
    Debug::Log("Save Hores List!");
    ++k;
  }
}

std::vector<HorseArrayElement> SaveDataOnPause::GetHoresList(int32_t HoresListLenth, const std::string& MapName) {
  PrefStore& store = Prefs();
  std::vector<HorseArrayElement> list;
  for (int i = 0; i < HoresListLenth; ++i) {
    std::string p = Prefix(MapName, i);
    std::string posText = store.GetString(p + kPosition);
    std::string rotText = store.GetString(p + kRotation);
    std::string targetText = store.GetString(p + kTargetPosition);
    HorseArrayElement e;
    e.T_Index = store.GetInt(p + kTargetIndex, 0);
    e.Tag = store.GetString(p + kTag);
    Debug::Log(p + " position " + posText + " rotation " + rotText + " index " + std::to_string(e.T_Index));
    auto pos = TryStringToVector3(posText);
    auto rot = TryStringToVector3(rotText);
    auto target = TryStringToVector3(targetText);
    // Tag and index are left out of this test; MapManagment has its own fallback for each when it
    // rebuilds the horse.
    e.valid = pos && rot && target;
    e.pos = pos.value_or(Vector3{});
    e.rot = rot.value_or(Vector3{});
    e.Targetpos = target.value_or(Vector3{});
    list.push_back(std::move(e));
  }
  return list;
}

}  // namespace paddock
