#pragma once
// The step after the texture mapping, as both front ends take it: every skin loaded from
// its chosen package, then the prefab read again so that the texture coordinates are fitted
// with the sizes now known.

#include "app/TextureSearch.h"

#include <filesystem>
#include <functional>

namespace polyforge {

class TMesh;

// Loads skin I of Mesh from the chosen package of Entries[I], in skin order. The index of
// the first skin its package does not give, or -1 when all were loaded.
int LoadChosenSkins(TMesh& Mesh, const std::vector<TSkinPackages>& Entries);

// Drops the geometry and the events (skins and packages stay), lets AttachEvents hook the
// mesh's events again, and reads Prefab once more. Raises what reading the prefab raises.
void ReadPrefabAgain(TMesh& Mesh, const std::filesystem::path& Prefab,
                     const std::function<void(TMesh&)>& AttachEvents = {});

} // namespace polyforge
