// What the game benchmarks run: the shipped content with every track owned and a given number
// of horses spread over the tracks (GameStable), and the limit it is measured against: the
// same per-horse arithmetic with the same maths functions on flat arrays (BareStable).
//
// The bare loop does, per frame and per horse, what the horse controller, the navigation
// agent, the animator's two damped parameters and the finish trigger do, in the world's
// frame order, and keeps the "SlowRun" due time in an array where the game schedules a call.
// Nothing else: no objects, no components, no interface, no store.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/lib/Session.h"
#include "boosts/BootTime_Managment.h"
#include "core/GameManager.h"
#include "platform/Log.h"
#include "platform/MemoryPrefStore.h"
#include "platform/Random.h"
#include "race/HoresController.h"
#include "scenes/Content.h"
#include "tracks/MapManagment.h"

namespace paddock::bench {

using namespace ::platform;

// Two stables advance one frame at a time so their costs can be compared. GameStable builds a
// whole session, reaches the tracks through the shared GameManager::inst, and adds horses until
// the requested number is there. BareStable copies the tracks and horse settings out of the
// content, then keeps one array slot per horse. Both constructors also run five seconds of frames,
// so callers start measuring with horses already on the move.
inline constexpr float kFrame = 1.0f / 60.0f;
inline const std::string kContentDir = PADDOCK_SOURCE_DIR "/content";

inline DateTime BenchDay() { return *DateTime::FromParts(2024, 1, 1, 9, 0, 0); }

// The shipped game, all tracks owned, `horses` horses in all, spread evenly (or all on the
// first track), run for a few seconds so that they are spread along their courses and have
// left the fast start.
class GameStable {
 public:
  explicit GameStable(int horses, bool oneTrack = false, PrefStore* store = nullptr) {
    Debug::Quiet(true);
    // A caller's store is used as given and must outlive this object; with none, a private
    // in-memory store is made.
    if (!store) {
      own_ = std::make_unique<MemoryPrefStore>();
      store = own_.get();
    }
    app::SessionConfig c;
    c.contentDir = kContentDir;
    c.sharedPrefs = store;
    c.startAtGame = true;
    c.start = BenchDay();
    session = std::make_unique<app::Session>(c);
    // The tracks start in this first frame, so it has to run before the lines below reach them
    // through GameManager::inst.
    session->Step(kFrame);
    GameManager::GameTutorial() = 10;
    auto& tracks = GameManager::inst->AllMapList;
    if (!oneTrack)
      for (MapManagment* m : tracks) {
        m->mapData.ThisIslocked() = false;
        m->gameObject()->SetActive(true);
      }
    session->Step(kFrame);
    const size_t used = oneTrack ? 1 : tracks.size();
    // Count() is read once, as the starting index, so horses the game already has are part of the
    // total. With six tracks holding one horse each and 8 requested, i runs over 6 and 7 and adds
    // one horse to tracks 0 and 1. A request at or below the present count adds none.
    for (int i = Count(); i < horses; ++i) {
      MapManagment* m = tracks[static_cast<size_t>(i) % used];
      m->mapData.TotalHores() += 1;
      m->GanaretHores();
    }
    session->RunFor(5, kFrame);
  }

  int Count() const {
    int n = 0;
    for (MapManagment* m : GameManager::inst->AllMapList) n += static_cast<int>(m->mapData.AllHoresList.size());
    return n;
  }
  void Frame() { session->Step(kFrame); }

 private:
  std::unique_ptr<MemoryPrefStore> own_;  // before the session: it outlives the session's quit

 public:
  std::unique_ptr<app::Session> session;
};

class BareStable {
 public:
  BareStable(const scenes::GameContent& content, int horses, bool oneTrack = false) : rng_(7) {
    const scenes::HorseTemplateDef& t = content.horseTemplates.at("Hores");
    slowRadius_ = t.TargetRadios;
    slowSpread_ = t.RandomTargetRadios;
    stopping_ = t.stoppingDistance;
    colliderRadius_ = t.colliderRadius;
    centreY_ = t.bodySize.y * 0.5f;
    for (const scenes::TrackDef& d : content.tracks) {
      Track tr;
      for (Vector3 w : d.waypoints) tr.waypoints.push_back(d.origin + w);
      tr.spawn = d.origin + d.spawn.position;
      // Opposite corners in world space: a centre at x = 10 with size 4 spans 8 to 12. FixedStep
      // clamps between them, so sizes must not be negative.
      tr.finishLo = d.origin + d.finish.center - d.finish.size * 0.5f;
      tr.finishHi = d.origin + d.finish.center + d.finish.size * 0.5f;
      tracks_.push_back(tr);
    }
    const size_t used = oneTrack ? 1 : tracks_.size();
    for (int i = 0; i < horses; ++i) {
      const int tr = static_cast<int>(static_cast<size_t>(i) % used);
      track_.push_back(tr);
      pos_.push_back(tracks_[static_cast<size_t>(tr)].spawn);
      vel_.push_back({});
      // Needs at least one waypoint on each track in use.
      dest_.push_back(tracks_[static_cast<size_t>(tr)].waypoints[0]);
      rot_.push_back(Quaternion::identity());
      counter_.push_back(0);
      radius_.push_back(3);
      spread_.push_back(0);
      speed_.push_back(2.5f);
      accel_.push_back(15);
      fwd_.push_back(0);
      fwdVel_.push_back(0);
      turn_.push_back(0);
      turnVel_.push_back(0);
      animFwd_.push_back(0);
      animTurn_.push_back(0);
      // Even horses slow down at 2 s and odd ones at 3 s, both inside the warm-up below.
      slowAt_.push_back(2 + i % 2);
      inside_.push_back(0);
    }
    for (int f = 0; f < 300; ++f) Frame(kFrame);
  }

  // Bytes the arrays hold per horse.
  static constexpr size_t kBytesPerHorse = sizeof(int) * 2 + sizeof(Vector3) * 3 + sizeof(Quaternion) +
                                           sizeof(float) * 10 + sizeof(double) + sizeof(uint8_t);

  bool boost = false;
  int64_t coins = 0;

  void Frame(float dt) {
    accumulator_ += dt;
    // Frames of 1/60 s are shorter than the 0.02 s step, so the first frame runs no fixed step,
    // the second runs one and carries about 0.013 s over.
    while (accumulator_ >= kFixedStep) {
      accumulator_ -= kFixedStep;
      FixedStep();
    }
    time_ += dt;
    const size_t n = pos_.size();
    for (size_t i = 0; i < n; ++i) Update(i, dt);
    // Runs after Update, so a boosted horse has already had its due time moved to a second ahead
    // and cannot slow down while the boost holds. Infinity means nothing is scheduled.
    for (size_t i = 0; i < n; ++i)
      if (slowAt_[i] <= time_) {
        slowAt_[i] = std::numeric_limits<double>::infinity();
        speed_[i] = 1;
        radius_[i] = slowRadius_;
        spread_[i] = slowSpread_;
        accel_[i] = 10;
      }
    for (size_t i = 0; i < n; ++i) NavStep(i, dt);
  }

 private:
  static constexpr float kFixedStep = 0.02f;
  struct Track {
    std::vector<Vector3> waypoints;
    Vector3 spawn, finishLo, finishHi;
  };

  static Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

  // Velocity towards the destination, limited to what accel_ can still brake within the remaining
  // distance. With speed 1 and acceleration 10 the cap is 2, but 0.05 short of the stopping
  // distance the limit is sqrt(2 * 10 * 0.05) = 1. Inside the stopping distance it is zero.
  Vector3 Desired(size_t i, Vector3 p) const {
    Vector3 to = Flat(dest_[i] - p);
    float dist = to.magnitude();
    float left = dist - stopping_;
    if (left <= 0 || dist < 1e-6f) return {};
    float braking = std::sqrt(2.0f * std::max(accel_[i], 0.0f) * left);
    float s = std::min(std::max(speed_[i] * 2, 0.0f), braking);
    return to * (s / dist);
  }

  void Update(size_t i, float dt) {
    const Track& tr = tracks_[static_cast<size_t>(track_[i])];
    // This distance includes height, and NavStep never changes a horse's height, so any gap
    // between spawn and waypoint height counts against the radius.
    if (Vector3::Distance(pos_[i], dest_[i]) < radius_[i]) {
      if (++counter_[i] >= static_cast<int>(tr.waypoints.size())) counter_[i] = 0;
      Vector3 w = tr.waypoints[static_cast<size_t>(counter_[i])];
      float r = spread_[i];
      float x = rng_.Range(w.x - r, w.x + r);
      float z = rng_.Range(w.z - r, w.z + r);
      dest_[i] = {x, w.y, z};
    }
    Vector3 move{};
    float speed = 1;
    if (Flat(dest_[i] - pos_[i]).magnitude() > stopping_) {
      move = Desired(i, pos_[i]);
      speed = speed_[i];
    }
    float len = move.magnitude();
    if (len > 1) move = len > 1e-5f ? move / len : Vector3::zero();
    // In the horse's own frame z is ahead and x is sideways, so Atan2 gives zero for a target
    // straight ahead. For one square to the side at speed 1, the turn is 1.57 and the rate 180, or
    // about 4.7 degrees in a 1/60 s frame.
    Vector3 local = rot_[i].Inverse() * move;
    turn_[i] = mathf::Atan2(local.x, local.z) * speed;
    fwd_[i] = local.z * speed;
    animFwd_[i] = mathf::SmoothDamp(animFwd_[i], fwd_[i], fwdVel_[i], 0.1f, dt);
    animTurn_[i] = mathf::SmoothDamp(animTurn_[i], turn_[i], turnVel_[i], 0.1f, dt);
    float t = mathf::Clamp01(fwd_[i]);
    float rate = 180 + (360 - 180) * t;
    // Normalizing stops rounding errors from building up over repeated products.
    rot_[i] = (rot_[i] * Quaternion::Euler(0, turn_[i] * rate * dt, 0)).Normalized();
    // Restores the constructor's fast-start values; this frame's steering is already computed, but
    // NavStep uses the new speed and acceleration.
    if (boost) {
      speed_[i] = 2.5f;
      accel_[i] = 15;
      radius_[i] = 3;
      spread_[i] = 0;
      slowAt_[i] = time_ + 1;
    }
  }

  void NavStep(size_t i, float dt) {
    Vector3 p = pos_[i];
    Vector3 desired = Desired(i, p);
    Vector3 change = desired - vel_[i];
    float maxChange = std::max(accel_[i], 0.0f) * dt;
    float change2 = change.sqrMagnitude();
    // At acceleration 15 and 1/60 s velocity changes by at most 0.25 a frame, so reaching 5 from
    // rest takes about 20 frames.
    if (change2 > maxChange * maxChange) change *= maxChange / std::sqrt(change2);
    Vector3 v = Flat(vel_[i] + change);
    float maxSpeed = std::max(speed_[i] * 2, 0.0f);
    float v2 = v.sqrMagnitude();
    // The cap applies at once, not through the acceleration: when speed_ drops from 2.5 to 1, a
    // horse moving at 5 is cut to 2 in the same frame.
    if (v2 > maxSpeed * maxSpeed) v *= v2 > 0 ? maxSpeed / std::sqrt(v2) : 0.0f;
    Vector3 m = v * dt;
    Vector3 to = Flat(dest_[i] - p);
    // A step that would reach or pass the destination lands exactly on it, with the velocity
    // matching the shortened move. The division needs dt above zero.
    if (m.sqrMagnitude() >= to.sqrMagnitude()) {
      m = to;
      v = to / dt;
    }
    vel_[i] = v;
    pos_[i] = p + m;
  }

  void FixedStep() {
    const size_t n = pos_.size();
    for (size_t i = 0; i < n; ++i) {
      const Track& tr = tracks_[static_cast<size_t>(track_[i])];
      Vector3 c = pos_[i] + Vector3{0, centreY_, 0};
      // Clamping the sphere's centre to the box gives the box's nearest point. With a box from 8
      // to 12 and a centre at 7.6 level with it, the gap is 0.4, which touches at radius 0.5.
      Vector3 q{std::clamp(c.x, tr.finishLo.x, tr.finishHi.x), std::clamp(c.y, tr.finishLo.y, tr.finishHi.y),
                std::clamp(c.z, tr.finishLo.z, tr.finishHi.z)};
      const uint8_t in = (q - c).sqrMagnitude() <= colliderRadius_ * colliderRadius_;
      // Pays only on the step where contact begins; a horse must leave the box before it can earn
      // again.
      if (in && !inside_[i]) coins += 2;
      inside_[i] = in;
    }
  }

  std::vector<Track> tracks_;
  float slowRadius_ = 2, slowSpread_ = 1, stopping_ = 0.1f, colliderRadius_ = 0.5f, centreY_ = 0.7f;
  Rng rng_;
  double time_ = 0;
  float accumulator_ = 0;
  // Index i is the same horse in all the vectors from here down, so they must stay equal in
  // length.
  std::vector<int> track_, counter_;
  std::vector<Vector3> pos_, vel_, dest_;
  std::vector<Quaternion> rot_;
  std::vector<float> radius_, spread_, speed_, accel_, fwd_, fwdVel_, turn_, turnVel_, animFwd_, animTurn_;
  std::vector<double> slowAt_;
  std::vector<uint8_t> inside_;
};

}  // namespace paddock::bench
