// The low-poly models of the game's world, built from plain descriptions: a track (what
// stands up, and what lies flat for the ground caster), a horse in three levels of detail
// with legs that stride, a coin bag. Sizes in metres, y up, z forward.
#pragma once

#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/sdl/GroundCaster.h"
#include "platform/sdl/Mesh.h"

namespace platform::sdl {

// Tracks stand 60 m apart in a row: each owns a strip of field that wide.
inline constexpr float kTrackStripHalfWidth = 30;
inline constexpr float kFieldHalfLength = 110;

struct TrackLook {
  std::vector<Vector3> course;  // the closed loop of waypoints, track-local
  float laneHalfWidth = 4;
  Vector2 groundSize{30, 44};  // the turf, centred on the track's origin
  Color groundColor;
  Color courseColor;
  Vector3 finishCenter, finishSize;  // the finish line's box, track-local
  Vector3 gatePosition, gateEuler;   // the starting gate, where horses come on
  int seed = 0;                      // places the trees
};

// Fences along both edges of the lane, the finish arch, the gate, trees on the field.
Mesh BuildTrackSolids(const TrackLook& track);
// The field strip, the turf with its rim and mown stripes, the lane, its white lines and the
// finish strip, in world x/z for a track standing at `origin`.
std::vector<GroundShape> BuildTrackGround(const TrackLook& track, Vector3 origin);

struct HorseLook {
  Vector3 size{0.8f, 1.4f, 2.0f};  // width, height, length
  Color coat;
  Color cloth;  // the saddle cloth
  float legLength() const { return size.y * 0.5f; }
};

// A saddle cloth in a colour of its own per tag, so the kinds stand apart at a glance.
Color ClothFor(std::string_view tag);

// How much of a horse is worth drawing at the height it shows on screen: far horses drop the
// small parts, which would cost triangles and show as a pixel or two.
enum class HorseDetail { Full, Reduced, Far };
HorseDetail DetailFor(float pixelsTall);

// The body without its legs (the far one stands on a block instead).
Mesh BuildHorseBody(const HorseLook& horse, HorseDetail detail);
// The legs at `phase` of the stride, swinging by `amplitude` (0 standing, 1 full gallop):
// each leg when near, each diagonal pair as one a little farther, none when far.
void AddHorseLegs(Mesh& out, const HorseLook& horse, HorseDetail detail, float phase, float amplitude);

// A sack of coins, `size` metres across; the white-eagle bag is white with a gold badge.
Mesh BuildCoinBag(float size, bool whiteEagle);

}  // namespace platform::sdl
