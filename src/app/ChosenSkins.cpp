#include "app/ChosenSkins.h"

#include "mesh/Mesh.h"

#include <algorithm>

namespace polyforge {

int LoadChosenSkins(TMesh& Mesh, const std::vector<TSkinPackages>& Entries) {
    const std::size_t count = std::min(Entries.size(), Mesh.Skins.size());
    for (std::size_t index = 0; index < count; ++index)
        if (!Mesh.LoadSkin(Mesh.Skins[index], ssPackage, Entries[index].SelectedFile()))
            return static_cast<int>(index);
    return -1;
}

void ReadPrefabAgain(TMesh& Mesh, const std::filesystem::path& Prefab,
                     const std::function<void(TMesh&)>& AttachEvents) {
    Mesh.ClearGeometry();
    Mesh.ClearEvents();
    if (AttachEvents)
        AttachEvents(Mesh);
    Mesh.LoadPrefab(Prefab);
}

} // namespace polyforge
