// Writes the seed corpus of the package fuzz target into the folder given: the sample
// package of every file version and every damaged variant of it, and packages of type
// definitions.

#include "testkit/DamagedPackages.h"
#include "testkit/DefinitionContent.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageWriter.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    using namespace polyforge::testkit;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus FOLDER\n");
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
            DefinitionSampleWriter(version).Write(folder /
                                                  ("definitions_v" + std::to_string(version) + ".u"));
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
