#include "megahorses/MagaHores.h"

#include "tracks/MapManagment.h"

namespace paddock {

std::string MagaHores::KeyPrefix() const {
  assert(mapManagment && "MagaHores: the scene must give each mega horse its track");
  return (mapManagment ? mapManagment->gameObject()->name : std::string()) + Name;
}

}  // namespace paddock
