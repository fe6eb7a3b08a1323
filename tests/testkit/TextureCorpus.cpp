#include "testkit/TextureCorpus.h"

#include "testkit/PackageContent.h"
#include "testkit/PackageWriter.h"

#include <fstream>
#include <random>
#include <string>

namespace polyforge::testkit {

namespace {

// Sides of real texture packages: mostly 64 to 256, some narrow.
const std::pair<int32_t, int32_t> KSizes[] = {{256, 256}, {256, 256}, {128, 128}, {128, 128},
                                              {128, 128}, {128, 64},  {64, 64},   {64, 64},
                                              {64, 64},   {256, 128}, {32, 32},   {64, 32}};

std::string Numbered(const char* prefix, int n, int width) {
    std::string digits = std::to_string(n);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return prefix + digits;
}

} // namespace

TTextureCorpus WriteTextureCorpus(const std::filesystem::path& Folder,
                                  const TTextureCorpusOptions& Options) {
    std::filesystem::create_directories(Folder);
    std::mt19937 random(Options.Seed);
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    TTextureCorpus corpus;
    for (int p = 0; p < Options.PackageCount; ++p) {
        PackageWriter writer(static_cast<uint16_t>(pick(61, 69)));
        const int groupCount = pick(1, 4);
        std::vector<int32_t> groups;
        for (int g = 0; g < groupCount; ++g)
            groups.push_back(writer.AddGroup(Numbered("Group", g, 1)));
        std::vector<int32_t> palettes;
        for (int k = pick(1, 3); k > 0; --k)
            palettes.push_back(AddPalette(writer, Numbered("Pal", k, 1),
                                          ProceduralPalette(static_cast<uint32_t>(random())),
                                          groups.front()));
        const int textures = pick(Options.MinTextures, Options.MaxTextures);
        for (int t = 0; t < textures; ++t) {
            const auto [w, h] = KSizes[pick(0, static_cast<int>(std::size(KSizes)) - 1)];
            TTextureRecipe recipe;
            recipe.Width = w;
            recipe.Height = h;
            recipe.Seed = static_cast<uint32_t>(random());
            if (pick(0, 99) < Options.Dxt1Percent) {
                recipe.Format = KFormatDxT1;
            } else {
                recipe.Format = KFormatP8;
                recipe.Palette = palettes[static_cast<std::size_t>(
                    pick(0, static_cast<int>(palettes.size()) - 1))];
            }
            recipe.ExtraProperties = [](PropertyListBuilder& props) {
                props.Float("DrawScale", 1.0f).Int("PolyFlags", 0x40);
            };
            AddTexture(writer, Numbered("Tex", t, 2), recipe,
                       groups[static_cast<std::size_t>(pick(0, groupCount - 1))]);
            ++corpus.TextureCount;
        }
        const auto path = Folder / (Numbered("Tex", p, 3) + ".utx");
        const auto bytes = writer.Build();
        WriteBytes(path, bytes);
        corpus.TotalBytes += bytes.size();
        corpus.Files.push_back(path);
    }
    return corpus;
}

uint64_t ReadCorpusWhole(const TTextureCorpus& Corpus, std::vector<char>& Buffer) {
    uint64_t total = 0;
    for (const auto& file : Corpus.Files) {
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        Buffer.resize(static_cast<std::size_t>(in.tellg()));
        in.seekg(0);
        in.read(Buffer.data(), static_cast<std::streamsize>(Buffer.size()));
        total += Buffer.size();
    }
    return total;
}

} // namespace polyforge::testkit
