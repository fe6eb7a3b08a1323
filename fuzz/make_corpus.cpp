// Writes the seed corpus of the package fuzz target into the folder given: the sample
// package of every file version and every damaged variant of it, and packages of type
// definitions. With --meshfiles, the seed corpus of the mesh file target instead: grid and
// crate-like meshes in both formats.

#include "mesh/Mesh.h"
#include "mesh/MeshFiles.h"
#include "MeshFilesInput.h"
#include "testkit/DamagedPackages.h"
#include "testkit/DefinitionContent.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageWriter.h"
#include "testkit/PrefabText.h"
#include "testkit/TestData.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace {

int WriteMeshSeeds(const std::filesystem::path& Folder) {
    using namespace polyforge;
    std::filesystem::create_directories(Folder);
    testkit::TempDir dir;
    const struct {
        const char* Name;
        int Columns, Rows;
    } grids[] = {{"grid_1x1", 1, 1}, {"grid_4x3", 4, 3}, {"grid_12x12", 12, 12}};
    int count = 0;
    for (const auto& grid : grids) {
        const auto prefab = dir.Path() / (std::string(grid.Name) + ".t3d");
        testkit::WriteTextFile(prefab,
                               testkit::GridPrefab(grid.Columns, grid.Rows, {"A", "B", "C"}));
        for (const TMeshFormat format : {mfUnreal, mfDeusEx}) {
            TMesh mesh;
            mesh.Format = format;
            mesh.LoadPrefab(prefab);
            // Every kind of triangle, so that each of the renderer's paths is reached.
            for (std::size_t i = 0; i < mesh.Triangles.size(); ++i)
                mesh.Triangles[i].Flags.Bits = static_cast<std::uint8_t>(1u << (i % 7));
            const TMeshLayout layout = ComputeMeshLayout(mesh, moCenter);
            const std::string name =
                std::string(grid.Name) + (format == mfDeusEx ? "_deusex" : "_unreal");
            testkit::WriteTextFile(
                Folder / (name + ".mesh"),
                fuzz::PackMeshFiles(static_cast<std::uint8_t>(format == mfDeusEx ? 2 : 0),
                                    BuildDataFile(mesh, layout), BuildAnimationFile(mesh, layout)));
            ++count;
        }
    }
    std::fprintf(stderr, "%d seeds in %s\n", count, Folder.string().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    using namespace polyforge::testkit;
    if (argc == 3 && std::string(argv[1]) == "--meshfiles") {
        try {
            return WriteMeshSeeds(argv[2]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "make_corpus: %s\n", e.what());
            return 1;
        }
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus FOLDER | make_corpus --meshfiles FOLDER\n");
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        int count = 0;
        for (int version = 61; version <= 69; ++version) {
            SampleWriter(static_cast<uint16_t>(version))
                .Write(folder / ("sample_v" + std::to_string(version) + ".utx"));
            ++count;
        }
        auto namesLast = SampleWriter(64);
        namesLast.SetNameTableLast(true);
        namesLast.Write(folder / "sample_names_last.utx");
        ++count;
        for (const uint16_t version : {61, 69}) {
            DefinitionSampleWriter(version).Write(
                folder / ("definitions_v" + std::to_string(version) + ".u"));
            ++count;
        }
        for (const auto& damaged : DamagedPackages()) {
            WriteBytes(folder / (damaged.Name + ".utx"), damaged.Bytes);
            ++count;
        }
        std::fprintf(stderr, "%d seeds in %s\n", count, folder.string().c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_corpus: %s\n", e.what());
        return 1;
    }
}
