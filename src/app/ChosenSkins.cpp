#include "app/ChosenSkins.h"

#include "mesh/Mesh.h"

#include <algorithm>

namespace polyforge {

int LoadChosenSkins(TMesh& Mesh, const std::vector<TSkinPackages>& Entries) {
    const std::size_t Count = std::min(Entries.size(), Mesh.Skins.size());
    for (std::size_t Index = 0; Index < Count; ++Index)
        if (!Mesh.LoadSkin(Mesh.Skins[Index], ssPackage, Entries[Index].SelectedFile()))
            return static_cast<int>(Index);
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
