// The sound manager: the game's named sounds, the music and effect switches, and the music
// gate that rewarded videos close while they play. One instance lives for the whole run;
// a second one (the next scene's) removes itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Engine.h"
#include "core/PrefKeys.h"

namespace paddock {

// One named sound. Several entries may share a name: every operation acts on all of them.
struct SounsManager {
  std::string name;
  AudioClip* audioClip = nullptr;
  ::platform::AudioSource* AudioSource = nullptr;  // made by the sound manager when it is created
  bool IsLoop = false;
};

class AudioManager : public Component {
 public:
  AudioManager();

  static inline AudioManager* Inst = nullptr;
  // While false no music plays; cleared while a rewarded video shows.
  static inline bool IsMusicPlay = true;

  std::vector<SounsManager> sounsManagers;

  static FlagPref SoundOn() { return keys::Sound(); }
  static MusicPref MusicOn() { return keys::Music(); }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void MPlay(std::string_view soundname);
  void SPlay(std::string_view soundname);
  void Stop(std::string_view soundname);

  // The names the game plays.
  static constexpr const char* kBackgroundMusic = "bg";
  static constexpr const char* kHorseNeighing = "Horse_Neighing";
  static constexpr const char* kButtonClick = "Button_Click";
  static constexpr const char* kChime = "Chime";  // a level-up, a purchase
  static constexpr const char* kCoins = "Coins";  // coins paid by a panel or a bonus

  // Plays an effect through the live sound manager, if there is one.
  static void Effect(std::string_view soundname) {
    if (Inst) Inst->SPlay(soundname);
  }

 private:
  template <class Fn>
  void ForEachNamed(std::string_view soundname, Fn fn);
  bool duplicate_ = false;
};

}  // namespace paddock
