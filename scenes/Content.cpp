// The content loader. Sections: reading JSON with field paths; values (numbers, text,
// vectors, colours, links); game.json; settings.json; files.
#include "scenes/Content.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/Log.h"

namespace paddock::scenes {

namespace {

using Json = nlohmann::json;

// ---------------------------------------------------------------------------------------
// Reading JSON with field paths.

using platform::Printable;

// Each refusal in the loader goes out through here as a ContentError. An empty path means the file
// as a whole and is left out; otherwise a message reads like "game.json: tracks[2].spawn: missing
// field".
[[noreturn]] void Fail(std::string_view file, std::string_view path, std::string_view what) {
  if (path.empty()) throw ContentError(fmt::format("{}: {}", file, what));
  throw ContentError(fmt::format("{}: {}: {}", file, path, what));
}

// The root has an empty path, so its fields carry no leading dot: "tracks" at the root,
// "tracks[2].spawn" deeper down.
std::string Child(std::string_view path, std::string_view key) {
  return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
}
std::string Index(std::string_view path, size_t i) { return fmt::format("{}[{}]", path, i); }

std::string Describe(const Json& j) {
  // Whole numbers are tested first because is_number is true for them as well. Anything left is
  // named by its type, such as "an array" or "a boolean".
  if (j.is_number_integer()) return fmt::format("the whole number {}", j.dump());
  if (j.is_number()) return fmt::format("the number {}", j.dump());
  if (j.is_string()) return fmt::format("the text {}", Printable(j.dump()));
  return fmt::format("{} {}", j.is_array() || j.is_object() ? "an" : "a", j.type_name());
}

// No content nests deeper than a handful of levels; the cap keeps hostile input from
// costing memory and stack.
constexpr size_t kMaxDepth = 64;

// Parses the text, refusing malformed JSON with its line and column, and a field that
// appears twice in one object (the library would silently keep the last one).
Json ParseDocument(std::string_view text, std::string_view file) {
  // State of one open object or array during the parse; an array uses count, an object uses key
  // and keys.
  struct Frame {
    bool array = false;
    size_t count = 0;  // elements of an array started so far
    std::string key{};
    std::set<std::string, std::less<>> keys{};
  };
  std::vector<Frame> frames;
  // Built only for a message, so that deep documents cost no more than their size.
  auto pathOf = [&](size_t depth) {
    // Gives the path of the innermost open container, so the loop stops before the last frame.
    // Elements are counted as they start, which makes count - 1 the current index: a root at key
    // "tracks", an array with count 3 and an open object give "tracks[2]".
    std::string path;
    for (size_t i = 0; i + 1 < depth; ++i) {
      path = frames[i].array ? Index(path, frames[i].count - 1) : Child(path, frames[i].key);
    }
    return path;
  };
  auto callback = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        // A nested container is an element of its parent array too. It is counted before its own
        // frame is pushed, while back() is still the parent; plain values are counted in the value
        // case.
        if (!frames.empty() && frames.back().array) ++frames.back().count;
        // Checked before the push, so 64 open levels are accepted and the start of a 65th is
        // refused.
        if (frames.size() >= kMaxDepth)
          Fail(file, pathOf(frames.size()), fmt::format("nested deeper than {} levels", kMaxDepth));
        frames.push_back({.array = event == Json::parse_event_t::array_start});
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        frames.pop_back();
        break;
      case Json::parse_event_t::key: {
        Frame& f = frames.back();
        f.key = parsed.get<std::string>();
        // The key is stored before the check so that paths built for its value name it. Each
        // object has a set of its own, so the same name may appear in different objects.
        if (!f.keys.insert(f.key).second)
          Fail(file, pathOf(frames.size()), fmt::format("field \"{}\" appears twice", Printable(f.key)));
        break;
      }
      case Json::parse_event_t::value:
        if (!frames.empty() && frames.back().array) ++frames.back().count;
        break;
    }
    // True tells the library to keep the element; the callback only watches and refuses.
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), callback);
  } catch (const Json::parse_error& e) {
    size_t end = std::min<size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    // Keep the library's reason and drop its own position prefix.
    std::string_view reason = e.what();
    // The reason starts after the first ": " that follows "column ". If either piece is not found,
    // the message is kept whole.
    if (auto at = reason.find("column "); at != std::string_view::npos) {
      if (auto colon = reason.find(": ", at); colon != std::string_view::npos) reason = reason.substr(colon + 2);
    }
    Fail(file, "", fmt::format("line {}, column {}: malformed JSON: {}", line, column, Printable(reason)));
  } catch (const Json::exception& e) {
    // A number past a double's range (1e309) is refused by the library after the text is read:
    // not a parse_error, and without a position.
    std::string_view reason = e.what();
    if (auto close = reason.find("] "); close != std::string_view::npos) reason = reason.substr(close + 2);
    Fail(file, "", fmt::format("malformed JSON: {}", Printable(reason)));
  }
}

// One JSON object being read: hands out its fields by name and, once the reader is done,
// refuses any field it did not ask for, so that a misspelt name does not pass unnoticed.
class Obj {
 public:
  // Keeps a reference to the JSON and a view of the file name, so both must outlive the reader.
  // The type is checked first because the field lookups below rely on an object.
  Obj(const Json& j, std::string path, std::string_view file) : j_(j), path_(std::move(path)), file_(file) {
    if (!j.is_object()) Fail(file_, path_, fmt::format("expected an object, got {}", Describe(j)));
  }

  const Json& Need(std::string_view key) {
    const Json* v = Opt(key);
    if (!v) Fail(file_, Child(path_, key), "missing field");
    return *v;
  }
  const Json* Opt(std::string_view key) {
    // The name is recorded even when the field is absent, so asking for an optional field is
    // enough to make it known to Done. A field present with the value null still returns a
    // pointer, and its reader then refuses the type.
    used_.insert(std::string(key));
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  std::string PathOf(std::string_view key) const { return Child(path_, key); }
  const std::string& path() const { return path_; }
  std::string_view file() const { return file_; }

  // Must be called after the last field has been asked for; called earlier it would refuse valid
  // fields, and left out it would let misspelt ones through.
  void Done() const {
    for (const auto& [key, value] : j_.items()) {
      if (!used_.count(key)) Fail(file_, path_, fmt::format("unknown field \"{}\"", Printable(key)));
    }
  }

 private:
  const Json& j_;
  std::string path_;
  std::string_view file_;
  std::set<std::string, std::less<>> used_;
};

// ---------------------------------------------------------------------------------------
// Values.

int64_t ToInt(const Json& j, std::string_view file, std::string_view path, int64_t lo, int64_t hi) {
  // A number written as 3.0 is refused here too, because the library stores it as a floating-point
  // value.
  if (!j.is_number_integer()) Fail(file, path, fmt::format("expected a whole number, got {}", Describe(j)));
  // Compared as unsigned first: a value past the int64 range, such as 18446744073709551615, would
  // turn into -1 in the conversion below and be reported as too low. The cast needs hi to be 0 or
  // more.
  if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(hi))
    Fail(file, path, fmt::format("must be at most {}, is {}", hi, j.get<uint64_t>()));
  int64_t v = j.get<int64_t>();
  if (v < lo) Fail(file, path, fmt::format("must be at least {}, is {}", lo, v));
  if (v > hi) Fail(file, path, fmt::format("must be at most {}, is {}", hi, v));
  return v;
}

int32_t Int32(Obj& o, std::string_view key, int32_t lo, int32_t hi = std::numeric_limits<int32_t>::max()) {
  // Both limits are int32 values, so the checked result fits and the cast loses nothing.
  return static_cast<int32_t>(ToInt(o.Need(key), o.file(), o.PathOf(key), lo, hi));
}

int64_t Int64(Obj& o, std::string_view key, int64_t lo) {
  return ToInt(o.Need(key), o.file(), o.PathOf(key), lo, std::numeric_limits<int64_t>::max());
}

// A number within [lo, hi]; an open end is excluded.
struct Range {
  // The default ends are the limits of a float, not a double, so a value such as 1e300 is refused
  // instead of overflowing when a caller narrows it.
  double lo = -std::numeric_limits<float>::max();
  double hi = std::numeric_limits<float>::max();
  bool loOpen = false;
  bool hiOpen = false;
};
constexpr Range kAny{};
constexpr Range kNonNegative{.lo = 0};
constexpr Range kPositive{.lo = 0, .loOpen = true};

double ToNumber(const Json& j, std::string_view file, std::string_view path, Range r) {
  if (!j.is_number()) Fail(file, path, fmt::format("expected a number, got {}", Describe(j)));
  double v = j.get<double>();
  // Written as negated comparisons so that a value that compares false with everything, a NaN,
  // counts as outside. With kPositive, 0 fails since 0 > 0 is false; with kNonNegative it passes.
  bool below = r.loOpen ? !(v > r.lo) : !(v >= r.lo);
  bool above = r.hiOpen ? !(v < r.hi) : !(v <= r.hi);
  // An end left at its default is reported just as out of range, since printing the float limit
  // would tell the content's writer little.
  if (below) {
    Fail(file, path,
         r.lo <= -std::numeric_limits<float>::max()
             ? fmt::format("is out of range, is {}", v)
             : fmt::format("must be {} {}, is {}", r.loOpen ? "above" : "at least", r.lo, v));
  }
  if (above) {
    Fail(file, path,
         r.hi >= std::numeric_limits<float>::max()
             ? fmt::format("is out of range, is {}", v)
             : fmt::format("must be {} {}, is {}", r.hiOpen ? "below" : "at most", r.hi, v));
  }
  return v;
}

float Float(Obj& o, std::string_view key, Range r = kAny) {
  return static_cast<float>(ToNumber(o.Need(key), o.file(), o.PathOf(key), r));
}
double Double(Obj& o, std::string_view key, Range r) { return ToNumber(o.Need(key), o.file(), o.PathOf(key), r); }

bool Bool(Obj& o, std::string_view key) {
  const Json& j = o.Need(key);
  if (!j.is_boolean()) Fail(o.file(), o.PathOf(key), fmt::format("expected true or false, got {}", Describe(j)));
  return j.get<bool>();
}

std::string ToText(const Json& j, std::string_view file, std::string_view path, size_t most = kMaxTextBytes) {
  if (!j.is_string()) Fail(file, path, fmt::format("expected a text, got {}", Describe(j)));
  const std::string& s = j.get_ref<const std::string&>();
  if (s.empty()) Fail(file, path, "must not be empty");
  // The limit counts bytes, so a character that takes several bytes in UTF-8 uses up several of
  // them.
  if (s.size() > most) Fail(file, path, fmt::format("is {} bytes long, at most {}", s.size(), most));
  // Read as unsigned char: bytes of 0x80 and above would be negative in a signed char and be taken
  // for control characters, refusing accented text.
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) Fail(file, path, "must not hold control characters");
  }
  return s;
}

std::string Text(Obj& o, std::string_view key, size_t most = kMaxTextBytes) {
  return ToText(o.Need(key), o.file(), o.PathOf(key), most);
}

// An identifier-like text: no spaces, since it is sent as it stands.
std::string Token(Obj& o, std::string_view key) {
  std::string s = Text(o, key);
  if (std::any_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }))
    Fail(o.file(), o.PathOf(key), "must not hold spaces");
  return s;
}

const Json& ArrayOf(const Json& j, std::string_view file, std::string_view path) {
  if (!j.is_array()) Fail(file, path, fmt::format("expected a list, got {}", Describe(j)));
  return j;
}

Vector3 ToVector3(const Json& j, std::string_view file, std::string_view path, Range r = kAny) {
  // A list of the wrong length and a value that is no list get different messages. The range
  // applies to each component, and a bad one is named by its index, such as "position[1]".
  if (!j.is_array() || j.size() != 3) {
    Fail(file, path,
         j.is_array() ? fmt::format("expected 3 numbers [x, y, z], has {}", j.size())
                      : fmt::format("expected 3 numbers [x, y, z], got {}", Describe(j)));
  }
  return {static_cast<float>(ToNumber(j[0], file, Index(path, 0), r)),
          static_cast<float>(ToNumber(j[1], file, Index(path, 1), r)),
          static_cast<float>(ToNumber(j[2], file, Index(path, 2), r))};
}

Vector3 Vec3(Obj& o, std::string_view key, Range r = kAny) {
  return ToVector3(o.Need(key), o.file(), o.PathOf(key), r);
}

Vector2 Vec2(Obj& o, std::string_view key, Range r) {
  const Json& j = o.Need(key);
  std::string path = o.PathOf(key);
  // Follows ToVector3 with two components, but takes the field by name because its callers read
  // the value straight from an object.
  if (!j.is_array() || j.size() != 2) {
    Fail(o.file(), path,
         j.is_array() ? fmt::format("expected 2 numbers, has {}", j.size())
                      : fmt::format("expected 2 numbers, got {}", Describe(j)));
  }
  return {static_cast<float>(ToNumber(j[0], o.file(), Index(path, 0), r)),
          static_cast<float>(ToNumber(j[1], o.file(), Index(path, 1), r))};
}

// "#rrggbb" or "#rrggbbaa".
Color Colour(Obj& o, std::string_view key) {
  std::string s = Text(o, key);
  // The length is tested first, so the first character exists and the channel reads below stay
  // inside the text.
  bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
            std::all_of(s.begin() + 1, s.end(), [](unsigned char c) { return std::isxdigit(c); });
  if (!ok) Fail(o.file(), o.PathOf(key), fmt::format("expected \"#rrggbb\" or \"#rrggbbaa\", got \"{}\"", s));
  // Two hex digits become a value from 0 to 1. "#ff8000" gives 255/255 = 1, 128/255 = about 0.502
  // and 0, with an alpha of 1 because the last pair is absent.
  auto channel = [&](size_t at) { return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f; };
  return {channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f};
}

// An http or https link with a host; with `hostOnly`, nothing may follow the host.
std::string Link(Obj& o, std::string_view key, bool hostOnly = false) {
  std::string s = Text(o, key, kMaxLinkBytes);
  std::string lower = s;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The offset just past the scheme, or 0 if neither scheme starts the text. The lower-case copy
  // serves only this test, so a scheme in capitals is accepted and the link is returned as it was
  // written.
  size_t schemeEnd = lower.rfind("https://", 0) == 0 ? 8 : lower.rfind("http://", 0) == 0 ? 7 : 0;
  if (schemeEnd == 0) Fail(o.file(), o.PathOf(key), fmt::format("must be an http or https link, is \"{}\"", s));
  if (std::any_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }))
    Fail(o.file(), o.PathOf(key), "must not hold spaces");
  size_t hostEnd = s.find_first_of("/?#", schemeEnd);
  // When nothing follows the host, hostEnd is npos and the long length is cut at the end of the
  // text.
  std::string_view host = std::string_view(s).substr(schemeEnd, hostEnd - schemeEnd);
  // The colon lets a port through. An "@" is not in the set, so a link with a user name before the
  // host is refused.
  bool hostOk = !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-' || c == ':';
  });
  if (!hostOk) Fail(o.file(), o.PathOf(key), fmt::format("has no valid host: \"{}\"", s));
  // Even a single closing slash counts as something after the host.
  if (hostOnly && hostEnd != std::string::npos)
    Fail(o.file(), o.PathOf(key), fmt::format("must be only a scheme and host, is \"{}\"", s));
  return s;
}

bool KnownTag(std::string_view tag) {
  return std::find(std::begin(kHorseTags), std::end(kHorseTags), tag) != std::end(kHorseTags);
}

std::string TagList() {
  std::string out;
  for (auto t : kHorseTags) out += fmt::format("{}\"{}\"", out.empty() ? "" : ", ", t);
  return out;
}

// ---------------------------------------------------------------------------------------
// game.json.

PoseDef ReadPose(const Json& j, const std::string& path, std::string_view file) {
  // The pattern of the object readers here: wrap the value in an Obj, read the fields by name,
  // then call Done to refuse the rest.
  Obj o(j, path, file);
  PoseDef p{.position = Vec3(o, "position"), .rotation = Vec3(o, "rotation")};
  o.Done();
  return p;
}

FinishDef ReadFinish(const Json& j, const std::string& path, std::string_view file) {
  Obj o(j, path, file);
  // Each side of the box must be above 0; the centre may lie anywhere.
  FinishDef f{.center = Vec3(o, "center"), .size = Vec3(o, "size", kPositive)};
  o.Done();
  return f;
}

CameraViewDef ReadCameraView(const Json& j, const std::string& path, std::string_view file) {
  Obj o(j, path, file);
  CameraViewDef v;
  v.position = Vec3(o, "position");
  const Json* lookAt = o.Opt("lookAt");
  const Json* rotation = o.Opt("rotation");
  // Exactly one of the two has to be given, as each sets the camera's direction in its own way.
  if (lookAt && rotation) Fail(file, path, "give \"lookAt\" or \"rotation\", not both");
  if (!lookAt && !rotation) Fail(file, path, "needs \"lookAt\" or \"rotation\"");
  if (lookAt) {
    v.lookAt = ToVector3(*lookAt, file, o.PathOf("lookAt"));
    // A point closer than 0.001 to the camera (its square is 1e-6) gives no usable direction to
    // look in.
    if ((*v.lookAt - v.position).sqrMagnitude() < 1e-6f) Fail(file, o.PathOf("lookAt"), "is the camera's own position");
  } else {
    v.rotation = ToVector3(*rotation, file, o.PathOf("rotation"));
  }
  // Both ends are excluded, so 0 and 180 degrees are refused.
  v.fieldOfView = Float(o, "fieldOfView", {.lo = 0, .hi = 180, .loOpen = true, .hiOpen = true});
  // Optional: without it v.follow stays unset. When present it is read by its own Obj, so its
  // fields are all required and a stray one is reported under "follow".
  if (const Json* follow = o.Opt("follow")) {
    Obj f(*follow, o.PathOf("follow"), file);
    v.follow = CameraFollowDef{.MoveWithObject = Bool(f, "MoveWithObject"),
                               .OnliyRotation = Bool(f, "OnliyRotation"),
                               .temp = Float(f, "temp", kNonNegative),
                               .Offset = Vec3(f, "Offset")};
    f.Done();
  }
  o.Done();
  return v;
}

MegaHorseDef ReadMegaHorse(const Json& j, const std::string& path, std::string_view file) {
  Obj o(j, path, file);
  MegaHorseDef m;
  m.Name = Text(o, "Name");
  m.MegaHores_ic = Text(o, "MegaHores_ic");
  m.Horse_pb = Text(o, "Horse_pb");
  // Only a tag from kHorseTags passes, and ReadGame later makes sure that each of those has a
  // template, so the reference cannot dangle.
  if (!KnownTag(m.Horse_pb))
    Fail(file, o.PathOf("Horse_pb"), fmt::format("unknown template tag \"{}\" (one of {})", m.Horse_pb, TagList()));
  m.UnloackValue = Int32(o, "UnloackValue", 1);
  m.GiftCoins = Int32(o, "GiftCoins", 0);
  o.Done();
  return m;
}

CoinBagDef ReadCoinBag(const Json& j, const std::string& path, std::string_view file) {
  Obj o(j, path, file);
  CoinBagDef b{.position = Vec3(o, "position"), .IsWhiteEgaleCoinsBag = Bool(o, "IsWhiteEgaleCoinsBag")};
  // A bag pays when it lands, so it has to start above the ground.
  if (!(b.position.y > 0))
    Fail(file, Index(o.PathOf("position"), 1), fmt::format("must be above 0 so the bag can fall, is {}", b.position.y));
  o.Done();
  return b;
}

// A list that must hold an exact number of entries is checked by its reader afterwards;
// the file's size bounds what it costs to read a longer one first.
constexpr size_t kAnyLength = std::numeric_limits<size_t>::max();

template <class T, class ReadOne>
std::vector<T> ReadList(Obj& o, std::string_view key, ReadOne readOne, size_t most = kAnyLength) {
  std::string path = o.PathOf(key);
  const Json& list = ArrayOf(o.Need(key), o.file(), path);
  // The length is checked before any entry is read, so a list over its limit costs no entry work.
  // Each entry gets its own indexed path for messages.
  if (list.size() > most) Fail(o.file(), path, fmt::format("has {} entries, at most {}", list.size(), most));
  std::vector<T> out;
  out.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) out.push_back(readOne(list[i], Index(path, i), o.file()));
  return out;
}

TrackDef ReadTrack(const Json& j, const std::string& path, std::string_view file) {
  Obj o(j, path, file);
  TrackDef t;
  t.MapName = Text(o, "MapName");
  t.UnlockAfterLevel = Int32(o, "UnlockAfterLevel", 0);
  // Read as 64 bits, unlike the other amounts of a track, so a price may go past 2147483647.
  t.UnlockPrice_ = Int64(o, "UnlockPrice_", 0);
  // A level-up must cost something and pay something, or the economy has no floor.
  t.StartingHoresEarning = Int32(o, "StartingHoresEarning", 1);
  t.HoresEarningUpdateValue = Int32(o, "HoresEarningUpdateValue", 0);
  t.StartingLevelUpdateValue = Int32(o, "StartingLevelUpdateValue", 1);
  t.LevelUpdateIncreseValue_updateValue = Int32(o, "LevelUpdateIncreseValue_updateValue", 0);
  t.Starting_After_Level_Increse_LevelUpdateIncreseValue =
      Int32(o, "Starting_After_Level_Increse_LevelUpdateIncreseValue", 1);
  t.Starting_LevelValueIncreseValue = Int32(o, "Starting_LevelValueIncreseValue", 1);

  t.objectName = Text(o, "objectName");
  t.origin = Vec3(o, "origin");

  t.waypoints = ReadList<Vector3>(
      o, "waypoints", [](const Json& w, const std::string& p, std::string_view f) { return ToVector3(w, f, p); },
      kMaxWaypoints);
  if (t.waypoints.size() < 4)
    Fail(file, o.PathOf("waypoints"), fmt::format("needs at least 4 points, has {}", t.waypoints.size()));
  t.spawn = ReadPose(o.Need("spawn"), o.PathOf("spawn"), file);
  t.finish = ReadFinish(o.Need("finish"), o.PathOf("finish"), file);
  t.cameraViews = ReadList<CameraViewDef>(o, "cameraViews", ReadCameraView);
  // Checked after reading, so a fault inside one view is reported before a wrong number of views.
  if (t.cameraViews.size() != kCameraViewCount)
    Fail(file, o.PathOf("cameraViews"),
         fmt::format("needs exactly {} views, has {}", kCameraViewCount, t.cameraViews.size()));
  t.megaHorses = ReadList<MegaHorseDef>(o, "megaHorses", ReadMegaHorse, kMaxMegaHorses);
  if (t.megaHorses.size() < 2)
    Fail(file, o.PathOf("megaHorses"), fmt::format("needs at least 2 mega horses, has {}", t.megaHorses.size()));
  for (size_t i = 0; i < t.megaHorses.size(); ++i) {
    // Each name is compared with the earlier ones only, so the message points at the later entry
    // and names the one it repeats.
    for (size_t k = 0; k < i; ++k) {
      if (t.megaHorses[k].Name == t.megaHorses[i].Name)
        Fail(file, Child(Index(o.PathOf("megaHorses"), i), "Name"),
             fmt::format("\"{}\" is already the name of megaHorses[{}]", t.megaHorses[i].Name, k));
    }
  }
  t.coinBags = ReadList<CoinBagDef>(o, "coinBags", ReadCoinBag, kMaxCoinBags);

  t.groundSize = Vec2(o, "groundSize", kPositive);
  t.groundColor = Colour(o, "groundColor");
  t.courseColor = Colour(o, "courseColor");
  t.icon = Text(o, "icon");
  t.iconColor = Colour(o, "iconColor");
  o.Done();
  return t;
}

HorseTemplateDef ReadTemplate(const Json& j, const std::string& path, std::string_view file) {
  Obj o(j, path, file);
  HorseTemplateDef h;
  h.tag = Text(o, "tag");
  if (!KnownTag(h.tag))
    Fail(file, o.PathOf("tag"), fmt::format("unknown template tag \"{}\" (one of {})", h.tag, TagList()));
  h.TargetRadios = Float(o, "TargetRadios", kPositive);
  h.RandomTargetRadios = Float(o, "RandomTargetRadios", kNonNegative);
  h.IsFastHores = Bool(o, "IsFastHores");
  // Only the lower end can be checked here; the upper one depends on the tracks' waypoints and is
  // tested at the end of ReadGame.
  h.poscounter = Int32(o, "poscounter", 0);
  h.colliderRadius = Float(o, "colliderRadius", kPositive);
  h.stoppingDistance = Float(o, "stoppingDistance", kNonNegative);
  // The agent halts at its stopping distance; a horse that halts outside its arrival
  // radius never arrives, and a returning temporary horse aims at 0.5.
  float limit = std::min(h.TargetRadios, kReturningArrivalRadius);
  if (!(h.stoppingDistance < limit))
    Fail(file, o.PathOf("stoppingDistance"),
         fmt::format("must be below {} (the smallest arrival radius), is {}", limit, h.stoppingDistance));
  h.bodyColor = Colour(o, "bodyColor");
  h.bodySize = Vec3(o, "bodySize", kPositive);
  o.Done();
  return h;
}

void CheckTracks(const GameContent& c, std::string_view file) {
  // Declared outside the loop, because keys must be unique over all tracks together and not just
  // within one.
  std::set<std::string, std::less<>> megaKeys;
  for (size_t i = 0; i < c.tracks.size(); ++i) {
    const TrackDef& t = c.tracks[i];
    std::string path = Index("tracks", i);
    // Each pair of tracks is met once, from its later member, so a clash is reported on the later
    // track.
    for (size_t k = 0; k < i; ++k) {
      const TrackDef& other = c.tracks[k];
      if (other.MapName == t.MapName)
        Fail(file, Child(path, "MapName"), fmt::format("\"{}\" is already the name of tracks[{}]", t.MapName, k));
      if (other.objectName == t.objectName)
        Fail(file, Child(path, "objectName"),
             fmt::format("\"{}\" is already the object name of tracks[{}]", t.objectName, k));
      // Every owned track is shown at once, side by side.
      bool apartX = std::fabs(t.origin.x - other.origin.x) * 2 >= t.groundSize.x + other.groundSize.x;
      // The y of groundSize is the extent along z. Apart on one axis is enough, and grounds may
      // touch: centres 30 apart with sizes 40 and 20 give 60 >= 60, which passes.
      bool apartZ = std::fabs(t.origin.z - other.origin.z) * 2 >= t.groundSize.y + other.groundSize.y;
      if (!apartX && !apartZ)
        Fail(file, Child(path, "origin"), fmt::format("its ground overlaps the ground of tracks[{}]", k));
    }
    if (i == 0 && t.UnlockAfterLevel != 0)
      Fail(file, Child(path, "UnlockAfterLevel"),
           fmt::format("the first track is owned from the start and must unlock at 0, is {}", t.UnlockAfterLevel));
    // Equal levels are allowed, so several tracks may unlock together; only a step down is
    // refused.
    if (i > 0 && t.UnlockAfterLevel < c.tracks[i - 1].UnlockAfterLevel)
      Fail(file, Child(path, "UnlockAfterLevel"),
           fmt::format("must not be below the {} of tracks[{}], is {}", c.tracks[i - 1].UnlockAfterLevel, i - 1,
                       t.UnlockAfterLevel));
    // Mega-horse keys join the object name and the horse's name with no separator, so
    // "Track1" + "0Star" and "Track10" + "Star" would share their stored values.
    for (size_t m = 0; m < t.megaHorses.size(); ++m) {
      std::string key = t.objectName + t.megaHorses[m].Name;
      if (!megaKeys.insert(key).second)
        Fail(file, Child(Index(Child(path, "megaHorses"), m), "Name"),
             fmt::format("its stored key \"{}\" is already used by another mega horse", key));
    }
  }
}

// Sections are read in a fixed order, and the first fault found ends the reading. Checks that
// compare sections with each other wait until the tracks are in.
GameContent ReadGame(const Json& root, std::string_view file) {
  Obj o(root, "", file);
  GameContent c;

  c.MapTargetLevelList = ReadList<int32_t>(
      o, "MapTargetLevelList",
      [](const Json& j, const std::string& p, std::string_view f) {
        // A track starts at level 1, so the first level a level-up reaches is 2.
        return static_cast<int32_t>(ToInt(j, f, p, 2, std::numeric_limits<int32_t>::max()));
      },
      kMaxTargetLevels);
  if (c.MapTargetLevelList.empty()) Fail(file, "MapTargetLevelList", "needs at least 1 level");
  // Levels must rise strictly: 10, 25, 50 passes, while 10, 25, 25 is refused at index 2.
  for (size_t i = 1; i < c.MapTargetLevelList.size(); ++i) {
    if (c.MapTargetLevelList[i] <= c.MapTargetLevelList[i - 1])
      Fail(file, Index("MapTargetLevelList", i),
           fmt::format("must be above the level before it ({}), is {}", c.MapTargetLevelList[i - 1],
                       c.MapTargetLevelList[i]));
  }

  // Each rating lies above 0 and at most 5.
  c.RatingValues_ = ReadList<double>(o, "RatingValues_", [](const Json& j, const std::string& p, std::string_view f) {
    return ToNumber(j, f, p, {.lo = 0, .hi = 5, .loOpen = true});
  });
  if (c.RatingValues_.size() != 5)
    Fail(file, "RatingValues_", fmt::format("needs exactly 5 values, has {}", c.RatingValues_.size()));

  auto templates = ReadList<HorseTemplateDef>(o, "horseTemplates", ReadTemplate);
  for (size_t i = 0; i < templates.size(); ++i) {
    // emplace leaves the first entry in place and reports false for a repeated tag, which is how a
    // duplicate shows.
    if (!c.horseTemplates.emplace(templates[i].tag, templates[i]).second)
      Fail(file, Child(Index("horseTemplates", i), "tag"), fmt::format("\"{}\" appears twice", templates[i].tag));
  }
  // ReadTemplate let only known tags in and the loop above refused repeats, so after this the map
  // holds exactly one template for each tag of kHorseTags.
  for (auto tag : kHorseTags) {
    if (!c.horseTemplates.count(tag)) Fail(file, "horseTemplates", fmt::format("has no template with tag \"{}\"", tag));
  }

  {
    Obj b(o.Need("bonusCoin"), "bonusCoin", file);
    c.bonusCoin = {.size = Float(b, "size", kPositive),
                   .flightSeconds = Float(b, "flightSeconds", kPositive),
                   .color = Colour(b, "color")};
    b.Done();
  }
  {
    Obj l(o.Need("loading"), "loading", file);
    c.loading = {.progressBarMax = Float(l, "progressBarMax", kPositive)};
    l.Done();
  }

  c.tracks = ReadList<TrackDef>(o, "tracks", ReadTrack, kMaxTracks);
  if (c.tracks.empty()) Fail(file, "tracks", "needs at least 1 track");
  // Called before the cross-checks, so a misspelt top-level field is reported ahead of any clash
  // between tracks.
  o.Done();
  CheckTracks(c, file);

  // A template's first waypoint has to exist on every track it may run on.
  for (const auto& [tag, h] : c.horseTemplates) {
    for (size_t i = 0; i < c.tracks.size(); ++i) {
      // ReadTemplate has already refused negative values, so the cast keeps the number. With 4
      // waypoints, 3 is the last one allowed. HoresController::Start indexes the course with this
      // counter without a test of its own, so it relies on this one.
      if (static_cast<size_t>(h.poscounter) >= c.tracks[i].waypoints.size())
        Fail(file, fmt::format("horseTemplates[\"{}\"].poscounter", tag),
             fmt::format("{} is past the last waypoint of tracks[{}], which has {}", h.poscounter, i,
                         c.tracks[i].waypoints.size()));
    }
  }
  return c;
}

// ---------------------------------------------------------------------------------------
// settings.json.

Settings ReadSettings(const Json& root, std::string_view file) {
  Obj o(root, "", file);
  Settings s;
  // The three unit identifiers are read as tokens, which refuses spaces that Text alone would
  // accept.
  s.BannerID = Token(o, "BannerID");
  s.IntertitialID = Token(o, "IntertitialID");
  s.RewardVideoID = Token(o, "RewardVideoID");
  s.fillRate = Double(o, "fillRate", {.lo = 0, .hi = 1});
  s.latencySeconds = Double(o, "latencySeconds", {.lo = 0, .hi = 60});
  // A video must last longer than 0 seconds, while the latency above may be 0.
  s.rewardedVideoSeconds = Double(o, "rewardedVideoSeconds", {.lo = 0, .hi = 120, .loOpen = true});
  s.privacyUrl = Link(o, "privacyUrl");
  s.termsUrl = Link(o, "termsUrl");
  s.storeHost = Link(o, "storeHost", true);
  s.appStoreHost = Text(o, "appStoreHost");
  {
    constexpr std::string_view kScheme = "itms-apps://";
    // The min keeps the start within the text, as substr throws past its end. A text of 5
    // characters yields an empty host and fails the test below with a proper message.
    const std::string_view host =
        std::string_view(s.appStoreHost).substr(std::min(s.appStoreHost.size(), kScheme.size()));
    const bool ok =
        s.appStoreHost.rfind(kScheme, 0) == 0 && !host.empty() &&
        std::all_of(host.begin(), host.end(), [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; });
    if (!ok)
      Fail(file, "appStoreHost",
           fmt::format("must be \"itms-apps://\" and a host only, is \"{}\"", Printable(s.appStoreHost)));
  }
  s.appStoreNumber = Text(o, "appStoreNumber");
  // all_of is true for an empty text, but Text has already refused that. The number stays a text,
  // which keeps any leading zeros.
  if (!std::all_of(s.appStoreNumber.begin(), s.appStoreNumber.end(), [](unsigned char c) { return std::isdigit(c); }))
    Fail(file, "appStoreNumber", fmt::format("must be digits only, is \"{}\"", s.appStoreNumber));
  s.Android_UpdateLink = Link(o, "Android_UpdateLink");
  s.Ios_UpdateLink = Link(o, "Ios_UpdateLink");
  o.Done();
  return s;
}

// ---------------------------------------------------------------------------------------
// Files.

std::string ReadFile(const std::filesystem::path& dir, std::string_view name) {
  std::filesystem::path path = dir / name;
  // Opened as binary so that the bytes arrive unchanged and the size limit and error positions
  // count what is in the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(name, "", fmt::format("cannot open {}", path.string()));
  // Read in pieces and stop past the limit, so that a longer file (or an endless one) is
  // refused without being read whole.
  std::string text;
  char piece[1 << 16];
  // The last read usually comes up short and fails, yet still delivers bytes, hence the gcount
  // test. A file of 70000 bytes arrives as 65536 and then 4464, and the next pass ends the loop.
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    text.append(piece, static_cast<size_t>(in.gcount()));
    // Tested after each piece, so the text held never exceeds the limit by more than one piece.
    if (text.size() > kMaxFileBytes)
      Fail(name, "", fmt::format("is larger than {} MB, more than any content needs", kMaxFileBytes >> 20));
  }
  // The loop also ends on a read error; bad() tells that from the normal end of the file, so a
  // partly read file is not parsed.
  if (in.bad()) Fail(name, "", fmt::format("cannot read {}", path.string()));
  return text;
}

}  // namespace

const HorseTemplateDef& GameContent::Template(std::string_view tag) const {
  // An unknown tag falls back to the kHoresTag template. ReadGame guarantees one for each known
  // tag, so the throw concerns a GameContent filled some other way. The reference points into this
  // object's map and is valid only as long as the entry is.
  auto it = horseTemplates.find(tag);
  if (it == horseTemplates.end()) it = horseTemplates.find(kHoresTag);
  if (it == horseTemplates.end())
    throw ContentError(fmt::format("game content has no horse template \"{}\"", Printable(tag)));
  return it->second;
}

GameContent ParseGameContent(std::string_view json, std::string_view fileName) {
  // The parsed document is a temporary that lives until ReadGame returns, which is long enough for
  // the references its readers hold; the result keeps copies. The file name is used only in
  // messages.
  return ReadGame(ParseDocument(json, fileName), fileName);
}

Settings ParseSettings(std::string_view json, std::string_view fileName) {
  return ReadSettings(ParseDocument(json, fileName), fileName);
}

GameContent LoadGameContent(const std::filesystem::path& dir) {
  return ParseGameContent(ReadFile(dir, kGameFile), kGameFile);
}

Settings LoadSettings(const std::filesystem::path& dir) {
  // Opening, size, syntax and field faults all reach the caller as ContentError, so no half-filled
  // Settings is ever returned.
  return ParseSettings(ReadFile(dir, kSettingsFile), kSettingsFile);
}

}  // namespace paddock::scenes
