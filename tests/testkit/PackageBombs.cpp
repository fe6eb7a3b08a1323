#include "testkit/PackageBombs.h"

#include "testkit/DefinitionContent.h"

#include <string>
#include <vector>

namespace polyforge::testkit {

PackageWriter OuterChainBomb(int32_t Depth) {
    PackageWriter w;
    int32_t outer = 0;
    for (int32_t i = 0; i < Depth; ++i)
        outer = w.AddGroup("G", outer);
    return w;
}

PackageWriter NestedStructBomb(int32_t Levels, int32_t Width, int32_t Properties) {
    PackageWriter w;
    const int32_t thing = AddClass(w, "Thing", w.ImportClass("Core", "Object"));
    int32_t below = AddStruct(w, "S0", thing, {});
    for (int32_t level = 1; level <= Levels; ++level) {
        std::vector<TFieldRecipe> members;
        for (int32_t m = 0; m < Width; ++m)
            members.emplace_back("StructProperty", "M" + std::to_string(m), below);
        below = AddStruct(w, "S" + std::to_string(level), thing, members);
    }
    PropertyListBuilder list(w);
    const std::string outermost = "S" + std::to_string(Levels);
    for (int32_t i = 0; i < Properties; ++i)
        list.Struct("P", outermost, {}, TArrayIndex{i});
    TExportRow row;
    row.Class = thing;
    row.Name = w.Name("Thing0");
    row.Data = TObjectData{list.Finish(), {}};
    w.AddExport(std::move(row));
    return w;
}

} // namespace polyforge::testkit
