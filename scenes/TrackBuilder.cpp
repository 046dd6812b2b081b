// Builds the horse templates and the row of tracks from the content.
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Effects.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "race/CameraManagment.h"
#include "race/FinishPoint.h"
#include "race/HoresController.h"
#include "race/SceneMovers.h"
#include "scenes/SceneBuilder.h"

namespace paddock::scenes {

namespace {

constexpr const char* kMainCameraTag = "MainCamera";

// Horses and coin bags need something to stand on and to be tapped on.
constexpr float kGroundThickness = 1;

// The position is in the parent's local space, so the effect moves with it. The effect loops once
// it runs, and `shown` sets whether its object starts active.
ParticleSystem* MakeWorldEffect(GameObject* parent, std::string name, Vector3 localPosition, Color color, bool shown) {
  GameObject* obj = parent->world().CreateObject(std::move(name), parent);
  obj->transform.SetLocalPosition(localPosition);
  auto* ps = obj->AddComponent<ParticleSystem>();
  ps->color = color;
  ps->loop = true;
  obj->SetActive(shown);
  return ps;
}

// The object is switched off before its first component goes on, so adding the components does not
// start them on the template. The definition's tag serves as both name and tag, and the same
// definition is handed on to the controller as its tuning.
GameObject* MakeHorseTemplate(World& world, const HorseTemplateDef& def) {
  // Named by its tag alone: every horse copies the name, and the tags are short enough to be
  // held inside the string (a longer name was a heap block per horse).
  GameObject* horse = world.CreateObject(def.tag);
  horse->tag = def.tag;
  // Templates never run; clones are shown by whoever spawns them.
  horse->SetActive(false);
  auto* agent = horse->AddComponent<NavMeshAgent>();
  agent->stoppingDistance() = def.stoppingDistance;
  agent->radius = def.colliderRadius;
  // A kinematic body without gravity is not pushed or pulled down by the physics, which leaves the
  // horse's movement to the agent and the controller.
  auto* body = horse->AddComponent<Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
  auto* collider = horse->AddComponent<SphereCollider>();
  collider->radius = def.colliderRadius;
  // Lifts the sphere by half the body height, because the horse's origin is at its feet: a body 2
  // high gets its centre at y = 1.
  collider->center = {0, def.bodySize.y * 0.5f, 0};
  horse->AddComponent<Animator>();
  auto* c = horse->AddComponent<HoresController>();
  c->SetTuning(def);
  return horse;
}

}  // namespace

// Must run before BuildTracks, which dereferences `ctx.prefabs` without a check when it resolves
// the mega horses.
void BuildTemplates(BuildContext& ctx) {
  GameObject* obj = ctx.world.CreateObject("PrefabsManager");
  auto* p = obj->AddComponent<PrefabsManager>();
  ctx.prefabs = p;
  p->Hores = MakeHorseTemplate(ctx.world, ctx.content.Template(kHoresTag));
  p->Big_Hores = MakeHorseTemplate(ctx.world, ctx.content.Template(kBigHorseTag));
  p->Black_Hores = MakeHorseTemplate(ctx.world, ctx.content.Template(kBlackHorseTag));
  p->Fast_Hores = MakeHorseTemplate(ctx.world, ctx.content.Template(kFastHorseTag));
}

namespace {

// An unknown tag falls through to the ordinary horse instead of giving null. The result is the
// shared hidden template itself, not a clone.
GameObject* TemplateFor(const PrefabsManager& p, std::string_view tag) {
  if (tag == kBigHorseTag) return p.Big_Hores;
  if (tag == kBlackHorseTag) return p.Black_Hores;
  if (tag == kFastHorseTag) return p.Fast_Hores;
  return p.Hores;
}

// The track needs its final position and its MapManagment before this call: the look-at points are
// converted through its transform, and the finished rig is stored in that component.
void BuildCameraRig(GameObject* track, const TrackDef& def, bool shown) {
  World& world = track->world();
  GameObject* rig = world.CreateObject("CameraRig", track);
  for (size_t i = 0; i < def.cameraViews.size(); ++i) {
    const CameraViewDef& v = def.cameraViews[i];
    GameObject* view = world.CreateObject("View" + std::to_string(i), rig);
    view->tag = kMainCameraTag;
    view->transform.SetLocalPosition(v.position);
    // `lookAt` is a point in the track's space, while LookAt takes a world point. With the track
    // at (100, 0, 0), a target of (0, 0, 5) becomes (100, 0, 5). The view's own position is set
    // first because the direction depends on it.
    if (v.lookAt)
      view->transform.LookAt(track->transform.TransformPoint(*v.lookAt));
    else
      view->transform.SetLocalEulerAngles(v.rotation);
    auto* cam = view->AddComponent<Camera>();
    cam->fieldOfView = v.fieldOfView;
    if (v.follow) {
      auto* follow = view->AddComponent<CameraMoving>();
      follow->MoveWithObject = v.follow->MoveWithObject;
      follow->OnliyRotation = v.follow->OnliyRotation;
      follow->temp = v.follow->temp;
      follow->Offset = v.follow->Offset;
    }
    view->SetActive(false);
  }
  // Which view shows is the rig's to decide, when it is enabled.
  rig->AddComponent<CameraManagment>();
  // This flag is the rig's own. Under a hidden track even a shown rig stays inactive until the
  // track is shown.
  rig->SetActive(shown);
  track->GetComponent<MapManagment>()->Camera = rig;
}

}  // namespace

void BuildTracks(BuildContext& ctx) {
  World& world = ctx.world;
  for (size_t ti = 0; ti < ctx.content.tracks.size(); ++ti) {
    const TrackDef& def = ctx.content.tracks[ti];
    GameObject* track = world.CreateObject(def.objectName);
    // Owned tracks are shown by the game manager when it starts; nothing under a track
    // wakes before then.
    track->SetActive(false);
    track->transform.SetPosition(def.origin);
    auto* m = track->AddComponent<MapManagment>();
    MapData& d = m->mapData;
    // Copies just the tuning part shared by both types; the rest of the map data, such as the mega
    // horse list filled below, is left alone.
    static_cast<TrackTuning&>(d) = def;

    GameObject* ground = world.CreateObject("Ground", track);
    // Sinks the box by half its thickness so its top face lies at the track's height 0: with a
    // thickness of 1 the centre is at -0.5.
    ground->transform.SetLocalPosition({0, -kGroundThickness * 0.5f, 0});
    auto* groundBox = ground->AddComponent<BoxCollider>();
    // The ground size is two-dimensional, so its y is the depth along z.
    groundBox->size = {def.groundSize.x, kGroundThickness, def.groundSize.y};

    GameObject* course = world.CreateObject("Waypoints", track);
    // Targets keeps the order of the content's waypoints.
    for (size_t i = 0; i < def.waypoints.size(); ++i) {
      GameObject* w = world.CreateObject("Waypoint" + std::to_string(i), course);
      w->transform.SetLocalPosition(def.waypoints[i]);
      m->Targets.push_back(w);
    }

    GameObject* spawn = world.CreateObject("SpawnPos", track);
    spawn->transform.SetLocalPosition(def.spawn.position);
    spawn->transform.SetLocalEulerAngles(def.spawn.rotation);
    m->SpawnPos = spawn;

    GameObject* finish = world.CreateObject("FinishPoint", track);
    finish->transform.SetLocalPosition(def.finish.center);
    auto* box = finish->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = def.finish.size;
    auto* fp = finish->AddComponent<FinishPoint>();
    fp->mapManagment = m;
    // The effects stand at the two ends of the finish box: a width of 6 puts them at x = 3 and x =
    // -3.
    const float half = def.finish.size.x * 0.5f;
    fp->Ps_right = MakeWorldEffect(finish, "Ps_right", {half, 0.5f, 0}, palette::kButtonBlue, false)->gameObject();
    fp->Ps_Left = MakeWorldEffect(finish, "Ps_Left", {-half, 0.5f, 0}, palette::kButtonBlue, false)->gameObject();

    // In the content `Horse_pb` is a tag; in the record it is the template found for that tag. The
    // record also points back to its track's manager.
    for (const MegaHorseDef& mh : def.megaHorses) {
      MagaHores rec;
      static_cast<MegaHorseRecord&>(rec) = mh;
      rec.Horse_pb = TemplateFor(*ctx.prefabs, mh.Horse_pb);
      rec.mapManagment = m;
      d.MagaHoresList.push_back(rec);
    }

    // The first track alone starts with its rig shown, so the tracks' cameras do not compete.
    BuildCameraRig(track, def, ti == 0);
    ctx.tracks.push_back(m);
  }
}

}  // namespace paddock::scenes
