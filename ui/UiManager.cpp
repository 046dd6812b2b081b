#include "ui/UiManager.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/AbbrevationUtility.h"
#include "core/GameManager.h"
#include "core/SceneReferences.h"
#include "megahorses/Collaction_pnl.h"
#include "megahorses/GiftBox_pnl.h"
#include "platform/DateTime.h"
#include "platform/Device.h"
#include "platform/Effects.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "tracks/MapManagment.h"
#include "ui/AudioManager.h"
#include "ui/TutorialHand.h"

namespace paddock {

namespace {
const CallName kActiveTwoX1Min("Active_TwoX1Min");
constexpr float kTwoX1MinPeriod = 20;
constexpr const char* kPrivacyAccepted = "PrivacyAccepted";
constexpr int kScaleByHeightFrom = 2048;

std::string Abbrev(int64_t v) { return AbbrevationUtility::AbbreviateNumber(static_cast<float>(v)); }

// `format` must depend on the number alone: then an unchanged number and an untouched label
// already show exactly what formatting it again would give.
template <class Number, class Format>
[[gnu::noinline]] void Reformat(Text* label, UiManager::LabelMemo& memo, Number value, Format format) {
  memo.text = format(value);
  memo.known = true;
  label->text = memo.text;
}
// Inline: a dozen labels a frame, nearly always as they were.
template <class Number, class Format>
[[gnu::always_inline]] inline void Show(Text* label, UiManager::LabelMemo& memo, Number value, Format format) {
  if (!label) return;
  bool same;
  if constexpr (std::is_integral_v<Number>) {
    same = memo.whole == static_cast<int64_t>(value);
    memo.whole = static_cast<int64_t>(value);
  } else {
    same = memo.real == static_cast<double>(value);
    memo.real = static_cast<double>(value);
  }
  if (memo.known && same && keys::SameText(label->text, memo.text)) return;
  Reformat(label, memo, value, format);
}

void ShowText(Text* label, const std::string& text) {
  if (!keys::SameText(label->text, text)) label->text = text;
}

// Only a slider's listeners can run while it is set: without any, setting it leaves every
// stored value as it was.
bool Heard(const Slider* s) { return s->onValueChanged.listenerCount() != 0; }
// As SetMinValue and SetMaxValue, which do nothing for the bound they already have.
void SetMin(Slider* s, float v) {
  if (v != s->minValue()) s->SetMinValue(v);
}
void SetMax(Slider* s, float v) {
  if (v != s->maxValue()) s->SetMaxValue(v);
}
// As SetValue, which leaves a slider as it is when it already holds exactly `v`: a slider
// without whole numbers holds what it reads (every change of its value or range clamps it
// into the range, where clamping changes nothing), and a value within the range is set as is.
void SetValue(Slider* s, float v) {
  if (!s->wholeNumbers && s->minValue() <= v && v <= s->maxValue()) {
    const float now = s->value();
    if (std::memcmp(&now, &v, sizeof v) == 0) return;
  }
  s->SetValue(v);
}

void ShowChild(Button* b, int i, bool shown) {
  if (static_cast<int>(b->gameObject()->children().size()) > i) b->gameObject()->GetChild(i)->SetActive(shown);
}
Text* ChildText(Button* b, int i) {
  if (static_cast<int>(b->gameObject()->children().size()) <= i) return nullptr;
  GameObject* c = b->gameObject()->GetChild(i);
  if (auto* t = c->GetComponent<Text>()) return t;
  return c->GetComponentInChildren<Text>(true);
}
}  // namespace

UiManager::UiManager() {
  BindCall("Active_TwoX1Min", &UiManager::Active_TwoX1Min);
  BindCall("Hide_LinkMessage", &UiManager::Hide_LinkMessage);
}

std::string UiManager::FormatRating(double rating) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, rating, std::chars_format::fixed, 3);
  std::string s(buf, r.ptr);
  if (s == "-0.000") s = "0.000";
  return s;
}

void UiManager::Awake() {
  RequireSceneReferences(*this, "UiManager", {PADDOCK_REF(MainCam)});
  inst = this;
  world().application().keepAwake = true;
  MainCam->matchWidthOrHeight = world().screenHeight() >= kScaleByHeightFrom ? 1.0f : 0.0f;
}

void UiManager::OnDestroy() {
  if (inst == this) inst = nullptr;
}

void UiManager::Start() {
  // The panels are built after the main screen wakes; by the first frame the whole scene is there.
  RequireSceneReferences(*this, "UiManager",
                         {PADDOCK_REF(Main_Coin_txt),
                          PADDOCK_REF(MapRating_txt),
                          PADDOCK_REF(MapRating_slider),
                          PADDOCK_REF(MainLevel_txt),
                          PADDOCK_REF(MainLevelUp_Slider),
                          PADDOCK_REF(MainLevelUp_btn),
                          PADDOCK_REF(Map_Name_txt),
                          PADDOCK_REF(Total_Hores_txt),
                          PADDOCK_REF(Hores_Earn_Coin_txt),
                          PADDOCK_REF(Currrant_Lvl_txt),
                          PADDOCK_REF(Target_Lvl_txt),
                          PADDOCK_REF(Update_Level_Coin_txt),
                          PADDOCK_REF(UpdateLevel_btn),
                          PADDOCK_REF(UpdateLevel_btn_Active_Spr),
                          PADDOCK_REF(UpdateLevel_btn_Deactive_Spr),
                          PADDOCK_REF(Level_Up_slider),
                          PADDOCK_REF(MapScrollbar),
                          PADDOCK_REF(GiftBox_txt),
                          PADDOCK_REF(GiftBox_Btn),
                          PADDOCK_REF(GiftBox_Pnl),
                          PADDOCK_REF(Collaction_pnl),
                          PADDOCK_REF(MegaHores_Pnl),
                          PADDOCK_REF(MegaHoresUnlock_pnl),
                          PADDOCK_REF(BootTime),
                          PADDOCK_REF(Plus2Hores),
                          PADDOCK_REF(TwoXExperience),
                          PADDOCK_REF(BoostTime_pnl),
                          PADDOCK_REF(Plus2Hores_pnl),
                          PADDOCK_REF(Twox_Experience_pnl),
                          PADDOCK_REF(Reward_pnl),
                          PADDOCK_REF(Two_x_Earning_slider),
                          PADDOCK_REF(TwoX1Min_PS),
                          PADDOCK_REF(TwoX1Min_btn),
                          PADDOCK_REF(WelComeBack_pnl),
                          PADDOCK_REF(Investment_pnl),
                          PADDOCK_REF(Investment_txt),
                          PADDOCK_REF(GetReward_pnl),
                          PADDOCK_REF(RewardValue_txt),
                          PADDOCK_REF(RewardMsg_txt),
                          PADDOCK_REF(levelUp_Pnl),
                          PADDOCK_REF(MapRatingIncreseEffact_pnl),
                          PADDOCK_REF(MapRatingIncreseEffact_MapRating_slider),
                          PADDOCK_REF(MapRatingIncreseEffact_MapRating_txt),
                          PADDOCK_REF(MapRatingIncreseEffact_MapName_txt),
                          PADDOCK_REF(RateUs_pnl),
                          PADDOCK_REF(NotEnufeCoins_pnl),
                          PADDOCK_REF(NotEnufeCoins_Title_txt),
                          PADDOCK_REF(NotEnufeCoins_Msg_txt),
                          PADDOCK_REF(NotEnufeCoins_Coins_txt),
                          PADDOCK_REF(Setting_pnl),
                          PADDOCK_REF(Privacy_pnl),
                          PADDOCK_REF(Hand),
                          PADDOCK_REF(LinkMessage)});
  MapScrollbar->value = 0;
  GameManager::inst->MainLevelPrograssUp(0);
  MainLevel_txt->text = "Level " + std::to_string(GameManager::LevelNo());
  UpdateValue_Map_btn();
  Hand->SetActive(GameManager::GameTutorial() == 0);
  InvokeRepeating("Active_TwoX1Min", 0, kTwoX1MinPeriod);
  PrefStore& prefs = Prefs();
  Privacy_pnl->SetActive(prefs.GetString(kPrivacyAccepted, "No") == "No");
  prefs.SetString(kPrivacyAccepted, "Yes");
}

const UiManager::Readings& UiManager::Read() {
  const PrefStore* store = CurrentPrefs();
  const uint64_t values = store ? store->valuesVersion() : 0;
  const MapManagment* track = GameManager::inst->CurrantMap;
  const Culture* culture = &Culture::Current();
  Readings& r = read_;
  if (values != 0 && values == r.values && store == r.store && track == r.track && culture == r.culture &&
      (!track ||
       (keys::SameText(track->mapData.MapName, r.mapName) && track->mapData.StartingHoresEarning == r.startingEarning &&
        track->mapData.StartingLevelUpdateValue == r.startingLevelUp)))
    return r;
  r.store = store;
  r.values = values;
  r.track = track;
  r.culture = culture;
  r.giftBoxes = GameManager::GiftBoxCounter();
  r.coins = GameManager::TotalCoins();
  if (track) {
    const MapData& d = track->mapData;
    r.mapName = d.MapName;
    r.startingEarning = d.StartingHoresEarning;
    r.startingLevelUp = d.StartingLevelUpdateValue;
    r.earn = d.HoresEarnCoin();
    r.cost = d.LevelUpdateValue();
    r.targetIndex = d.TargetLevelIndex();
    r.horses = d.TotalHores();
    r.level = d.CurrantLevel();
    r.wasTarget = d.WasTargetLevel();
    r.rate = d.MapRate();
  }
  return r;
}

void UiManager::Update() {
  if (Application::TakeLinkFailure()) LinkFailed();
  const Readings& r = Read();
  Show(GiftBox_txt, giftMemo_, r.giftBoxes, [](int32_t n) { return std::to_string(n); });
  ShowBottom(r);
  // The readings as the bottom bar left them (read again there if a slider's listener ran).
  ShowTop(read_);
  TutorialHand::CatchUp();
}

void UiManager::UpdateTop() { ShowTop(Read()); }

void UiManager::ShowTop(const Readings& r) {
  MapManagment* track = GameManager::inst->CurrantMap;
  int64_t shown = r.coins;
  if (countElapsed_ >= 0) {
    countElapsed_ += Time::deltaTime();
    if (shown < countFrom_ || countElapsed_ >= countSeconds_) {
      countElapsed_ = -1;
    } else {
      // Fast at first, settling on the total.
      const double k = 1 - std::pow(1 - countElapsed_ / countSeconds_, 3);
      shown = countFrom_ + static_cast<int64_t>(static_cast<double>(shown - countFrom_) * k);
    }
  }
  Show(Main_Coin_txt, coinMemo_, shown, [](int64_t c) { return "$ " + Abbrev(c); });
  if (!track) return;
  const double rate = r.rate;
  Show(MapRating_txt, ratingMemo_, rate, FormatRating);
  SetValue(MapRating_slider, static_cast<float>(rate));
}

void UiManager::CountCoinsUp(int64_t from, float seconds) {
  countFrom_ = from;
  countSeconds_ = seconds;
  countElapsed_ = 0;
}

void UiManager::UpdateBottom() { ShowBottom(Read()); }

void UiManager::ShowBottom(const Readings& r) {
  GameManager& gm = *GameManager::inst;
  MapManagment* track = gm.CurrantMap;
  if (!track) return;
  const int32_t earn = r.earn;
  const int32_t cost = r.cost;
  const int32_t index = r.targetIndex;
  // Past the last target level the list has no entry; show the last one rather than read past it.
  int32_t target = 0;
  if (!gm.MapTargetLevelList.empty()) {
    size_t i = index < 0 ? 0 : static_cast<size_t>(index);
    target = gm.MapTargetLevelList[std::min(i, gm.MapTargetLevelList.size() - 1)];
  }
  ShowText(Map_Name_txt, track->mapData.MapName);
  const auto coins = [](int64_t c) { return "$ " + Abbrev(c); };
  const auto level = [](int32_t l) { return "LVL " + std::to_string(l); };
  Show(Total_Hores_txt, horsesMemo_, r.horses, [](int32_t n) { return std::to_string(n); });
  Show(Hores_Earn_Coin_txt, earnMemo_, gm.DoubleEarningTime > 0 ? int64_t{earn} * 2 : int64_t{earn}, coins);
  Show(Currrant_Lvl_txt, levelMemo_, r.level, level);
  Show(Target_Lvl_txt, targetMemo_, target, level);
  Show(Update_Level_Coin_txt, costMemo_, int64_t{cost}, coins);
  const bool affordable = r.coins >= static_cast<int64_t>(cost);
  UpdateLevel_btn->interactable = affordable;
  if (auto* img = levelUpImage_.On(UpdateLevel_btn->gameObject()))
    img->sprite = affordable ? UpdateLevel_btn_Active_Spr : UpdateLevel_btn_Deactive_Spr;
  SetMin(Level_Up_slider, static_cast<float>(r.wasTarget));
  SetMax(Level_Up_slider, static_cast<float>(target));
  int32_t current = r.level;
  if (Heard(Level_Up_slider)) {
    // A listener on the range may have written the store (or even made another track
    // current: the level is still this one's).
    const Readings& now = Read();
    current = now.track == track ? now.level : track->mapData.CurrantLevel().get();
  }
  SetValue(Level_Up_slider, static_cast<float>(current));
  if (Heard(Level_Up_slider)) Read();
}

void UiManager::UpdateValue_Map_btn() {
  GameManager& gm = *GameManager::inst;
  if (gm.AllMapList.empty()) return;
  gm.AllMapList[0]->mapData.ThisIslocked() = false;
  const int32_t level = GameManager::LevelNo();
  for (size_t i = 0; i < gm.AllMapList.size() && i < AllLevel_btn_List.size(); ++i) {
    const MapData& d = gm.AllMapList[i]->mapData;
    Button* b = AllLevel_btn_List[i];
    const bool reached = level >= d.UnlockAfterLevel;
    const bool forSale = reached && d.ThisIslocked();
    b->interactable = reached;
    ShowChild(b, 1, !reached);
    ShowChild(b, 2, !reached);
    if (Text* t = ChildText(b, 2)) t->text = "LVL " + std::to_string(d.UnlockAfterLevel);
    if (Text* t = ChildText(b, 3)) t->text = Abbrev(d.UnlockPrice_);
    ShowChild(b, 3, forSale);
    ShowChild(b, 4, forSale);
  }
}

const std::vector<UiManager::Panel>& UiManager::PanelsOf(const GameObject& canvas) {
  if (panelsCanvas_ != &canvas || panelsTree_ != canvas.treeVersion() || panels_.size() != canvas.children().size()) {
    // The canvas's tree changes with every floating coin label made or gone, its panels
    // hardly ever: a child whose own tree is as it was keeps its answer (a new object, even
    // one at a freed one's address, or a component added or removed, has a newer tree version).
    std::vector<Panel> known;
    known.swap(panels_);
    if (panelsCanvas_ != &canvas) known.clear();
    panels_.reserve(canvas.children().size());
    constexpr size_t kLookAhead = 8;
    size_t cursor = 0;
    for (const GameObject* c : canvas.children()) {
      int guarded = -1;
      for (size_t k = cursor; k < known.size() && k < cursor + kLookAhead; ++k)
        if (known[k].object == c && known[k].tree == c->treeVersion()) {
          guarded = known[k].guarded;
          cursor = k + 1;
          break;
        }
      if (guarded < 0) guarded = c->GetComponent<TapGuard>() != nullptr;
      panels_.push_back({c, c->treeVersion(), guarded != 0});
    }
    panelsCanvas_ = &canvas;
    panelsTree_ = canvas.treeVersion();
  }
  return panels_;
}

bool UiManager::PanelOver(const GameObject& canvas, const GameObject* target) {
  Cover& c = cover_;
  const uint64_t targetTree = target ? target->treeVersion() : 0;
  if (c.canvas != &canvas || c.tree != canvas.treeVersion() || c.target != target || c.targetTree != targetTree) {
    // A change to which child the target belongs to, to the children's order or to their
    // guards is a change to the canvas's tree; a child shown or hidden is not, and is read below.
    const GameObject* own = target;  // its panel, or the main screen widget
    while (own && own->parent() != &canvas) own = own->parent();
    bool above = own == nullptr;
    const std::vector<Panel>& panels = PanelsOf(canvas);
    const std::vector<GameObject*>& children = canvas.children();
    c.over.clear();
    for (size_t i = 0; i < children.size(); ++i) {
      if (children[i] == own) {
        above = true;
        continue;
      }
      if (above && panels[i].guarded) c.over.push_back(children[i]);
    }
    c.canvas = &canvas;
    c.tree = canvas.treeVersion();
    c.target = target;
    c.targetTree = targetTree;
  }
  for (const GameObject* p : c.over)
    if (p->activeSelf()) return true;
  return false;
}

paddock::Collaction_pnl* UiManager::CollectionPanel() { return collectionPanel_.On(Collaction_pnl); }
paddock::GiftBox_pnl* UiManager::GiftBoxPanel() { return giftBoxPanel_.On(GiftBox_Pnl); }

void UiManager::Active_TwoX1Min() { TwoX1Min_PS->Play(); }

void UiManager::LevelUp_btn_press() {
  GameManager& gm = *GameManager::inst;
  if (GameManager::GameTutorial() == 1) Hand->SetActive(false);
  if (!UpdateLevel_btn->gameObject()->children().empty())
    if (auto* ps = UpdateLevel_btn->gameObject()->GetChild(0)->GetComponent<ParticleSystem>()) ps->Play();
  MapManagment* track = gm.CurrantMap;
  if (track && GameManager::TotalCoins() >= static_cast<int64_t>(track->mapData.LevelUpdateValue())) {
    track->LevelUp();
    AudioManager::Effect(AudioManager::kChime);
  }
}

void UiManager::MapRatingIncreseActive(double rating) {
  MapRatingIncreseEffact_pnl->SetActive(true);
  MapRatingIncreseEffact_MapRating_slider->SetValue(static_cast<float>(rating));
  MapRatingIncreseEffact_MapRating_txt->text = FormatRating(rating);
  if (GameManager::inst->CurrantMap)
    MapRatingIncreseEffact_MapName_txt->text = GameManager::inst->CurrantMap->mapData.MapName;
}

}  // namespace paddock
