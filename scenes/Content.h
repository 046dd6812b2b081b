// What a scene editor would have held: the tracks, the horse templates and the shared tuning
// (content/game.json), and the outside world's settings (content/settings.json).
//
// Every position of a track (waypoints, spawn point, finish trigger, camera views, coin bags)
// is local to the track's origin: the builder puts the track's scene object at `origin` and
// the rest under it, so a track can be moved along the row without touching its course.
// Angles are Euler angles in degrees (x, then y, then z as the engine applies them).
//
// The loader checks every field and refuses a bad file with a ContentError that names the
// file, the field path and the problem, for example
//   game.json: tracks[2].waypoints: needs at least 4 points, has 3
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "megahorses/MegaHorseRecord.h"
#include "platform/Math.h"
#include "race/HorseTuning.h"
#include "tracks/TrackTuning.h"

namespace paddock::scenes {

using platform::Color;
using platform::Vector2;
using platform::Vector3;

// The four horse tags; a template, a mega horse and a saved horse name one of them.
inline constexpr std::string_view kHoresTag = "Hores";
inline constexpr std::string_view kFastHorseTag = "Fast_horse";
inline constexpr std::string_view kBlackHorseTag = "Black_horse";
inline constexpr std::string_view kBigHorseTag = "Big_horse";
inline constexpr std::string_view kHorseTags[] = {kHoresTag, kFastHorseTag, kBlackHorseTag, kBigHorseTag};

// The only place a returning temporary horse aims at is the spawn point, with this arrival
// radius; an agent that stops farther out than this would never arrive.
inline constexpr float kReturningArrivalRadius = 0.5f;

struct PoseDef {
  Vector3 position{};
  Vector3 rotation{};  // Euler angles, degrees
};

// The finish line: a box trigger laid across the home straight.
struct FinishDef {
  Vector3 center{};
  Vector3 size{6, 2, 1};
};

// The follow settings of a camera view (`CameraMoving`): it follows horse 0 of the track.
struct CameraFollowDef {
  bool MoveWithObject = true;
  bool OnliyRotation = false;
  float temp = 12;  // distance behind the horse along the camera's own forward
  Vector3 Offset{};
};

// One of a track's five camera views. It is aimed either by `lookAt` (a track-local point)
// or, when that is absent, by `rotation`.
struct CameraViewDef {
  Vector3 position{};
  std::optional<Vector3> lookAt{};
  Vector3 rotation{};      // Euler angles, degrees; used when lookAt is absent
  float fieldOfView = 60;  // vertical, degrees
  std::optional<CameraFollowDef> follow{};
};

inline constexpr int kCameraViewCount = 5;

// One mega horse of a track: its record, and the tag of the horse template it is cloned from.
struct MegaHorseDef : MegaHorseRecord {
  std::string Horse_pb{};
};

// A coin bag: it falls from `position` and pays (or opens the investment panel) on landing.
struct CoinBagDef {
  Vector3 position{};
  bool IsWhiteEgaleCoinsBag = false;
};

// The tuning (the track record's fields), then what the scene builds the track from.
struct TrackDef : TrackTuning {
  // The track's scene object name: the prefix of its mega horses' stored keys. Unique.
  std::string objectName{};
  Vector3 origin{};  // world position of the track; tracks stand in a row along x

  std::vector<Vector3> waypoints{};          // closed loop in lap order, track-local, at least 4
  PoseDef spawn{};                           // track-local
  FinishDef finish{};                        // track-local
  std::vector<CameraViewDef> cameraViews{};  // exactly five, track-local
  std::vector<MegaHorseDef> megaHorses{};    // at least two, in collection-row order
  std::vector<CoinBagDef> coinBags{};        // track-local drop points

  // Drawing.
  Vector2 groundSize{30, 44};  // x by z, centred on the origin
  Color groundColor{0.36f, 0.62f, 0.27f};
  Color courseColor{0.72f, 0.56f, 0.36f};
  std::string icon{};  // picture name on the track buttons
  Color iconColor{1, 1, 1};
};

// The tuning (the horse's own fields), then what the scene builds the horse from.
struct HorseTemplateDef : HorseTuning {
  std::string tag{};
  float colliderRadius = 0.5f;
  float stoppingDistance = 0.1f;  // of the navigation agent; below every arrival radius
  Color bodyColor{0.55f, 0.35f, 0.2f};
  Vector3 bodySize{0.8f, 1.4f, 2.0f};
};

// The bonus coin that flies across the main screen every 50 s.
struct BonusCoinDef {
  float size = 96;          // reference pixels
  float flightSeconds = 6;  // length of each of the five flight animations
  Color color{1, 0.84f, 0.1f};
};

// The loading scene's values that are ours to choose.
struct LoadingDef {
  float progressBarMax = 100;  // range of `ProgressBar`, from 0
};

struct GameContent {
  std::vector<TrackDef> tracks{};                                         // in row order; index 0 is the starting track
  std::map<std::string, HorseTemplateDef, std::less<>> horseTemplates{};  // by tag, all four
  std::vector<int32_t> MapTargetLevelList{};                              // strictly ascending, each at least 2
  std::vector<double> RatingValues_{};                                    // exactly five
  BonusCoinDef bonusCoin{};
  LoadingDef loading{};

  // The template of `tag`; a tag that names none gets the plain "Hores" template.
  const HorseTemplateDef& Template(std::string_view tag) const;
};

struct Settings {
  // Ad unit identifiers, under the ad manager's field names.
  std::string BannerID{};
  std::string IntertitialID{};
  std::string RewardVideoID{};
  // The simulated ad network.
  double fillRate = 0.9;            // chance that a load succeeds, 0..1
  double latencySeconds = 1.5;      // time from a load request to its answer
  double rewardedVideoSeconds = 5;  // length of a rewarded video before it may be closed
  // Outside links.
  std::string privacyUrl{};
  std::string termsUrl{};
  std::string storeHost{};       // web address of the platform store, no path: "https://host"
  std::string appStoreHost{};    // the other store in its own scheme, no path: "itms-apps://host"
  std::string appStoreNumber{};  // digits; the rating link elsewhere is appStoreHost + "/app/id<n>"
  std::string Android_UpdateLink{};
  std::string Ios_UpdateLink{};
};

// Limits, each far above what the game's content holds, so that no file can make the game
// hang or fill its memory: a name is part of every stored key built from it and of every
// read of one, many times a frame; every list entry costs at each start or each frame.
// The shipped content holds 6 tracks, 17 target levels, at most 16 waypoints, 3 mega horses
// and 1 coin bag per track, no text over 64 bytes and 14 KB in all; a run with 100,000
// waypoints, 1,024 mega horses, 10,000 target levels or 256 tracks plays a minute in
// under half a second.
inline constexpr size_t kMaxTextBytes = 256;  // names, icons, tags, colours, ad unit ids
inline constexpr size_t kMaxLinkBytes = 2048;
inline constexpr size_t kMaxTracks = 256;
inline constexpr size_t kMaxTargetLevels = 10'000;  // MapTargetLevelList
inline constexpr size_t kMaxWaypoints = 10'000;     // per track
inline constexpr size_t kMaxMegaHorses = 1'024;     // per track
inline constexpr size_t kMaxCoinBags = 256;         // per track
inline constexpr size_t kMaxFileBytes = 16u << 20;  // each file

// Bad content. The message names the file, the field path and what is wrong.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kGameFile = "game.json";
inline constexpr std::string_view kSettingsFile = "settings.json";

// Read `dir`/game.json and `dir`/settings.json; throw ContentError on any problem.
GameContent LoadGameContent(const std::filesystem::path& dir);
Settings LoadSettings(const std::filesystem::path& dir);

// The same from text; `fileName` only labels the messages.
GameContent ParseGameContent(std::string_view json, std::string_view fileName = kGameFile);
Settings ParseSettings(std::string_view json, std::string_view fileName = kSettingsFile);

}  // namespace paddock::scenes
