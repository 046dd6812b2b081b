/*
 * Builds a mega horse's two stored-value keys from its track object's name and its own Name, and
 * rebuilds them only when either has changed.
 */
#include "megahorses/MagaHores.h"

#include "tracks/MapManagment.h"

namespace paddock {

const MagaHores::KeySet& MagaHores::Keys() const {
  assert(mapManagment && "MagaHores: the scene must give each mega horse its track");
  static const std::string kNoTrack;
  const std::string& objectName = mapManagment ? mapManagment->gameObject()->name : kNoTrack;
  if (!keys_.currantValue || !keys::SameText(keys_.objectName, objectName) || !keys::SameText(keys_.name, Name)) {
    // With "Track2" and "Storm" the prefix is "Track2Storm".
    const std::string prefix = objectName + Name;
    keys_ = {objectName, Name, &platform::InternedKey(prefix + keys::mega::kCurrantValue),
             &platform::InternedKey(prefix + keys::mega::kIsClailed)};
  }
  return keys_;
}

}  // namespace paddock
