#pragma once
// A folder of generated texture packages of realistic size, for benchmarks of the package
// reader and of the texture search: tens of textures each, 256 x 256 and smaller with full
// mip chains, a share of them DXT1, in groups, over file versions 61 to 69; and reading it
// all whole, the floor those benchmarks are measured against.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace polyforge::testkit {

struct TTextureCorpusOptions {
    int PackageCount = 150;
    int MinTextures = 20;
    int MaxTextures = 40;
    int Dxt1Percent = 25;
    uint32_t Seed = 1;
};

struct TTextureCorpus {
    std::vector<std::filesystem::path> Files;
    uint64_t TotalBytes = 0;
    uint64_t TextureCount = 0;
};

// Writes the packages (Tex000.utx, ...) into Folder, which is created when missing.
TTextureCorpus WriteTextureCorpus(const std::filesystem::path& Folder,
                                  const TTextureCorpusOptions& Options = {});

// Reads every file of the corpus whole into Buffer, one after another; gives the bytes read.
uint64_t ReadCorpusWhole(const TTextureCorpus& Corpus, std::vector<char>& Buffer);

} // namespace polyforge::testkit
