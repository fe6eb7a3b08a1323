#include "app/TextureSearch.h"
#include "packages/Bitmap.h"
#include "packages/Package.h"
#include "packages/TextureObjects.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageWriter.h"
#include "testkit/TestData.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace polyforge {
namespace {

namespace fs = std::filesystem;
using namespace testkit;

int32_t AddPlainTexture(PackageWriter& Writer, const std::string& Name, int32_t Side,
                        const std::string& ClassName = "Texture", uint32_t Seed = 1) {
    TTextureRecipe recipe;
    recipe.ClassName = ClassName;
    recipe.Width = Side;
    recipe.Height = Side;
    recipe.Seed = Seed;
    recipe.Palette = AddPalette(Writer, Name + "Pal", ProceduralPalette(Seed));
    return AddTexture(Writer, Name, recipe);
}

// A texture stripped of its mips, as the packages of dedicated servers are.
void AddStrippedTexture(PackageWriter& Writer, const std::string& Name) {
    ObjectWriter data;
    data.Bytes(PropertyListBuilder(Writer).Int("USize", 64).Int("VSize", 64).Finish());
    data.Byte(0);
    Writer.AddExport("Texture", Name, 0, std::move(data).Finish());
}

void WriteFile(const fs::path& File, const std::vector<uint8_t>& Bytes) {
    fs::create_directories(File.parent_path());
    WriteBytes(File, Bytes);
}

// Game/System: Core.u (no textures), Junk.u (not a package); Game/Textures: Alpha.utx,
// beta.UTX, Gamma.utx; Game/Maps/Level.unr (never searched).
class TextureSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        PackageWriter core;
        core.AddExport("Class", "Object", 0, TObjectData{EmptyPropertyList(core), {}});
        WriteFile(Game.Path() / "System" / "Core.u", core.Build());
        WriteFile(Game.Path() / "System" / "Junk.u", std::vector<uint8_t>(100, 0x5A));

        PackageWriter alpha;
        AddPlainTexture(alpha, "Wood", 128, "Texture", 2);
        alpha.AddExport("Sound", "Metal", 0, TObjectData{EmptyPropertyList(alpha), {}});
        WriteFile(Textures() / "Alpha.utx", alpha.Build());

        PackageWriter beta;
        AddStrippedTexture(beta, "Bare");
        AddPlainTexture(beta, "Lava", 32, "FireTexture", 3);
        AddPlainTexture(beta, "WOOD", 16, "Texture", 4);
        WriteFile(Textures() / "beta.UTX", beta.Build());

        PackageWriter gamma;
        AddPlainTexture(gamma, "Metal", 64, "Texture", 5);
        WriteFile(Textures() / "Gamma.utx", gamma.Build());

        PackageWriter level;
        AddPlainTexture(level, "Wood", 16);
        WriteFile(Game.Path() / "Maps" / "Level.unr", level.Build());
    }

    fs::path Textures() const { return Game.Path() / "Textures"; }

    std::vector<fs::path> Files() const {
        return CollectSearchFiles(Game.Path(), {"..\\System\\*.u", "..\\Maps\\*.unr",
                                                "..\\textures\\*.utx", "..\\Sounds\\*.uax"});
    }

    static std::vector<TSkinPackages> Entries(std::vector<std::string> Names) {
        std::vector<TSkinPackages> result(Names.size());
        for (std::size_t i = 0; i < Names.size(); ++i)
            result[i].TextureName = Names[i];
        return result;
    }

    TempDir Game;
};

std::vector<std::string> FileNames(const std::vector<std::string>& Paths) {
    std::vector<std::string> names;
    for (const std::string& path : Paths)
        names.push_back(fs::path(path).filename().string());
    return names;
}

TEST_F(TextureSearchTest, CollectsTheUAndUtxPatternsInOrder) {
    const std::vector<fs::path> found =
        CollectSearchFiles(Game.Path(), {"..\\TEXTURES\\*.UTX", "..\\Maps\\*.unr", "../System/*.u",
                                         (Game.Path() / "Textures").string() + "/G*.utx",
                                         "..\\Missing\\*.utx", "..\\System\\*.int"});
    std::vector<std::string> names;
    for (const fs::path& file : found) {
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
        names.push_back(file.filename().string());
    }
    // Gamma.utx, matched again by the fourth pattern, keeps the place of its first match.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Alpha.utx", "beta.UTX", "Gamma.utx", "Core.u", "Junk.u"}));
    EXPECT_EQ(found[0], (Game.Path() / "Textures" / "Alpha.utx").lexically_normal());
}

TEST_F(TextureSearchTest, FindsCandidatesInSearchOrderWithThumbnails) {
    TTextureSearch search(Entries({"wood", "Bare", "Lava", "Metal", "Missing"}), Files(), 1);
    search.Execute();
    ASSERT_TRUE(search.Complete());
    EXPECT_EQ(search.FilesTotal(), 5);
    const std::vector<TSkinPackages>& result = search.SkinPackages();

    EXPECT_EQ(FileNames(result[0].PackageFiles),
              (std::vector<std::string>{"Alpha.utx", "beta.UTX"}));
    EXPECT_EQ(result[0].Selected, 0);
    ASSERT_NE(result[0].Thumbnails[0], nullptr);
    EXPECT_EQ(result[0].Thumbnails[0]->Width(), 64); // mip 1 of 128
    ASSERT_NE(result[0].Thumbnails[1], nullptr);
    EXPECT_EQ(result[0].Thumbnails[1]->Width(), 16);
    // Stripped of its mips: a candidate without thumbnail, and the file goes on to Lava.
    EXPECT_EQ(FileNames(result[1].PackageFiles), (std::vector<std::string>{"beta.UTX"}));
    EXPECT_EQ(result[1].Thumbnails, (std::vector<std::shared_ptr<const TBitmap>>{nullptr}));
    // Fire textures get no thumbnail during the search.
    EXPECT_EQ(FileNames(result[2].PackageFiles), (std::vector<std::string>{"beta.UTX"}));
    EXPECT_EQ(result[2].Thumbnails[0], nullptr);
    EXPECT_EQ(FileNames(result[3].PackageFiles), (std::vector<std::string>{"Gamma.utx"}));
    EXPECT_EQ(result[4].Count(), 0);
    EXPECT_EQ(result[4].SelectedFile(), "");
}

// Candidates, their order, the chosen one and the thumbnails' pixels.
void ExpectSameResult(const TTextureSearch& A, const TTextureSearch& B) {
    ASSERT_EQ(A.SkinPackages().size(), B.SkinPackages().size());
    for (std::size_t i = 0; i < A.SkinPackages().size(); ++i) {
        const TSkinPackages& x = A.SkinPackages()[i];
        const TSkinPackages& y = B.SkinPackages()[i];
        EXPECT_EQ(x.PackageFiles, y.PackageFiles);
        EXPECT_EQ(x.Selected, y.Selected);
        ASSERT_EQ(x.Thumbnails.size(), y.Thumbnails.size());
        for (std::size_t t = 0; t < x.Thumbnails.size(); ++t) {
            ASSERT_EQ(x.Thumbnails[t] == nullptr, y.Thumbnails[t] == nullptr);
            if (x.Thumbnails[t]) {
                EXPECT_TRUE(
                    std::ranges::equal(x.Thumbnails[t]->Pixels(), y.Thumbnails[t]->Pixels()));
            }
        }
    }
}

TEST_F(TextureSearchTest, EveryPoolSizeGivesTheSingleReaderResult) {
    TTextureSearch single(Entries({"Wood", "Metal", "Bare", "Lava"}), Files(), 1);
    single.Execute();
    // Growing and shrinking pools, on the helper threads kept from the search before.
    for (int workers : {2, 3, 8, 0, 2}) {
        SCOPED_TRACE(workers);
        TTextureSearch pooled(Entries({"Wood", "Metal", "Bare", "Lava"}), Files(), workers);
        pooled.Execute();
        ASSERT_TRUE(pooled.Complete());
        ExpectSameResult(single, pooled);
    }
}

// Unreadable files are told apart, in list order, with their reason, whatever the pool; a
// file that two patterns match is read once, so its texture is found once.
TEST_F(TextureSearchTest, NamesTheFilesItCouldNotRead) {
    WriteFile(Textures() / "Cut.utx", std::vector<uint8_t>(3, 0xC1));
    const std::vector<fs::path> overlapping = CollectSearchFiles(
        Game.Path(), {"..\\System\\*.u", "..\\textures\\*.utx", "..\\Textures\\G*.utx"});
    for (int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        TTextureSearch search(Entries({"Metal"}), overlapping, workers);
        search.Execute();
        ASSERT_EQ(search.UnreadableFiles().size(), 2u);
        EXPECT_EQ(search.UnreadableFiles()[0].File.filename(), "Junk.u");
        EXPECT_EQ(search.UnreadableFiles()[1].File.filename(), "Cut.utx");
        for (const TUnreadableFile& file : search.UnreadableFiles())
            EXPECT_FALSE(file.Reason.empty()) << file.File;
        ASSERT_EQ(search.SkinPackages()[0].Count(), 1);
        EXPECT_EQ(fs::path(search.SkinPackages()[0].SelectedFile()).filename(), "Gamma.utx");
    }
}

TEST_F(TextureSearchTest, SearchesOnSeveralThreadsAtOnce) {
    TTextureSearch single(Entries({"Wood", "Metal", "Bare", "Lava"}), Files(), 1);
    single.Execute();
    std::vector<std::unique_ptr<TTextureSearch>> searches;
    for (int i = 0; i < 3; ++i)
        searches.push_back(std::make_unique<TTextureSearch>(
            Entries({"Wood", "Metal", "Bare", "Lava"}), Files(), 3));
    std::vector<std::thread> threads;
    for (auto& search : searches)
        threads.emplace_back([&search] { search->Execute(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& search : searches) {
        ASSERT_TRUE(search->Complete());
        ExpectSameResult(single, *search);
    }
}

TEST_F(TextureSearchTest, ThumbnailsOfALastFileAreSharedOutWithTheSameResult) {
    // Small files first, then one that holds every texture, large: a reader that runs out of
    // files takes over thumbnails of the last one.
    for (int i = 0; i < 6; ++i) {
        PackageWriter small;
        AddPlainTexture(small, "Filler", 16, "Texture", 10 + static_cast<uint32_t>(i));
        WriteFile(Textures() / ("Small" + std::to_string(i) + ".utx"), small.Build());
    }
    std::vector<std::string> names;
    PackageWriter last;
    for (int i = 0; i < 8; ++i) {
        names.push_back("Big" + std::to_string(i));
        AddPlainTexture(last, names.back(), 256, "Texture", 20 + static_cast<uint32_t>(i));
    }
    WriteFile(Textures() / "Zeta.utx", last.Build());
    names.push_back("Wood");

    TTextureSearch single(Entries(names), Files(), 1);
    single.Execute();
    for (const auto& entry : single.SkinPackages())
        for (const auto& thumbnail : entry.Thumbnails)
            ASSERT_NE(thumbnail, nullptr);
    for (int repeat = 0; repeat < 5; ++repeat) {
        TTextureSearch pooled(Entries(names), Files(), 2);
        pooled.Execute();
        ASSERT_TRUE(pooled.Complete());
        ExpectSameResult(single, pooled);
    }
}

TEST_F(TextureSearchTest, ReportsProgressOnTheCallingThread) {
    for (int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        TTextureSearch search(Entries({"Wood"}), Files(), workers);
        std::vector<std::pair<int, int>> calls;
        const std::thread::id caller = std::this_thread::get_id();
        search.OnProgress = [&](TTextureSearch& Sender) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            calls.emplace_back(Sender.FilesDone(), Sender.FilesTotal());
        };
        search.Execute();
        EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{
                             {0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
    }
}

TEST_F(TextureSearchTest, AStoppedSearchFillsNothing) {
    for (int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        TTextureSearch search(Entries({"Wood", "Metal"}), Files(), workers);
        search.OnProgress = [](TTextureSearch& Sender) {
            if (Sender.FilesDone() == 2)
                Sender.Terminate();
        };
        search.Execute();
        EXPECT_FALSE(search.Complete());
        EXPECT_EQ(search.FilesDone(), 2);
        for (const TSkinPackages& entry : search.SkinPackages())
            EXPECT_EQ(entry.Count(), 0) << entry.TextureName;
    }
    // A stop request after the last file comes too late to matter.
    TTextureSearch late(Entries({"Wood"}), Files(), 2);
    late.OnProgress = [](TTextureSearch& Sender) {
        if (Sender.FilesDone() == Sender.FilesTotal())
            Sender.Terminate();
    };
    late.Execute();
    EXPECT_TRUE(late.Complete());
    EXPECT_EQ(late.SkinPackages()[0].Count(), 2);
}

TEST_F(TextureSearchTest, NoFilesEndsAtOnce) {
    TTextureSearch search(Entries({"Wood"}), {}, 0);
    int calls = 0;
    search.OnProgress = [&](TTextureSearch& Sender) {
        ++calls;
        EXPECT_EQ(Sender.FilesTotal(), 0);
    };
    search.Execute();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(search.Complete());
    EXPECT_EQ(search.SkinPackages()[0].Count(), 0);
}

TEST_F(TextureSearchTest, SelectPackage) {
    TTextureSearch search(Entries({"Wood", "Lava"}), Files(), 1);
    search.Execute();
    std::vector<TSkinPackages> result = search.TakeSkinPackages();
    TSkinPackages& wood = result[0];
    TSkinPackages& lava = result[1];

    // Already a candidate: only selected.
    const std::string beta = wood.PackageFiles[1];
    EXPECT_TRUE(SelectPackage(wood, beta).Selected());
    EXPECT_EQ(wood.Selected, 1);
    EXPECT_EQ(wood.Count(), 2);
    wood.Selected = 0;
    // The same file reached through a link is that candidate too.
    const fs::path link = Game.Path() / "Beta-link.utx";
    std::error_code error;
    fs::create_symlink(beta, link, error);
    if (!error) {
        EXPECT_TRUE(SelectPackage(wood, link.string()).Selected());
        EXPECT_EQ(wood.Selected, 1);
        EXPECT_EQ(wood.Count(), 2);
    }

    // A file outside the search holding the texture is added and chosen.
    const std::string level = (Game.Path() / "Maps" / "Level.unr").string();
    EXPECT_TRUE(SelectPackage(wood, level).Selected());
    EXPECT_EQ(wood.Count(), 3);
    EXPECT_EQ(wood.Selected, 2);
    EXPECT_EQ(wood.SelectedFile(), level);
    EXPECT_NE(wood.Thumbnails[2], nullptr);

    // Files without the texture, or unreadable, change nothing and say why.
    const struct {
        fs::path File;
        TSelectResult Result;
        std::string Reason; // a part of it
    } refusals[] = {
        {Textures() / "Gamma.utx", srTextureMissing, ""},
        {Game.Path() / "System" / "Junk.u", srUnreadable, "Junk.u"},
        {Game.Path() / "nothing.utx", srUnreadable, "nothing.utx"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.File.string());
        const TPackageSelection selection = SelectPackage(wood, r.File.string());
        EXPECT_EQ(selection.Result, r.Result);
        EXPECT_FALSE(selection.Selected());
        if (r.Reason.empty()) {
            EXPECT_EQ(selection.Reason, "");
        } else {
            EXPECT_NE(selection.Reason.find(r.Reason), std::string::npos) << selection.Reason;
        }
        EXPECT_EQ(wood.Count(), 3);
        EXPECT_EQ(wood.Selected, 2);
    }

    // Picked by hand, a fire texture gets its thumbnail.
    TSkinPackages fire;
    fire.TextureName = "lava";
    EXPECT_TRUE(SelectPackage(fire, lava.PackageFiles[0]).Selected());
    ASSERT_EQ(fire.Count(), 1);
    EXPECT_NE(fire.Thumbnails[0], nullptr);
}

// Beside beta.UTX, a BETA.UTX of its own: choosing it takes that very file, not the candidate
// whose name differs only in letter case.
TEST_F(TextureSearchTest, SelectPackageTellsFilesApartByCase) {
    const fs::path upper = Textures() / "BETA.UTX";
    if (fs::exists(upper))
        GTEST_SKIP() << "the file system does not tell letter case apart";
    TTextureSearch search(Entries({"Wood"}), Files(), 1);
    search.Execute();
    TSkinPackages wood = search.TakeSkinPackages()[0];
    ASSERT_EQ(FileNames(wood.PackageFiles), (std::vector<std::string>{"Alpha.utx", "beta.UTX"}));
    PackageWriter other;
    AddPlainTexture(other, "Wood", 32, "Texture", 6);
    WriteFile(upper, other.Build());

    ASSERT_TRUE(SelectPackage(wood, upper.string()).Selected());
    EXPECT_EQ(wood.Count(), 3);
    EXPECT_EQ(wood.SelectedFile(), upper.string());
    ASSERT_NE(wood.Thumbnails[2], nullptr);
    EXPECT_EQ(wood.Thumbnails[2]->Width(), 32);
    ASSERT_TRUE(SelectPackage(wood, wood.PackageFiles[1]).Selected());
    EXPECT_EQ(wood.Selected, 1);
}

TEST(TextureStatus, StatusWordsAndRules) {
    auto withCounts = [](std::vector<int> Counts) {
        std::vector<TSkinPackages> entries(Counts.size());
        for (std::size_t i = 0; i < Counts.size(); ++i) {
            entries[i].PackageFiles.assign(static_cast<std::size_t>(Counts[i]), "x.utx");
            entries[i].Thumbnails.resize(static_cast<std::size_t>(Counts[i]));
        }
        return entries;
    };
    const auto words = withCounts({0, 1, 2, 5});
    EXPECT_STREQ(TextureStatusText(words[0]).Default, "missing");
    EXPECT_STREQ(TextureStatusText(words[1]).Key, "LabelStatusTexture(Found)");
    EXPECT_STREQ(TextureStatusText(words[2]).Default, "multiple");
    EXPECT_STREQ(TextureStatusText(words[3]).Key, "LabelStatusTexture(Multiple)");

    struct Case {
        std::vector<int> Counts;
        bool CanProceed;
        const TLocalText* Message;
    };
    const Case cases[] = {
        {{}, true, nullptr},
        {{1, 2, 1}, true, nullptr},
        {{1, 1, 1, 1, 1, 1, 1, 1}, true, nullptr},
        {{1, 0, 1}, false, &KTextStatusTexturesUnresolved},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1}, false, &KTextStatusTexturesNumber},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, false, &KTextStatusTexturesNumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Counts.size());
        const TTexturesStatus status = GetTexturesStatus(withCounts(c.Counts));
        EXPECT_EQ(status.CanProceed, c.CanProceed);
        EXPECT_EQ(status.Message, c.Message);
    }
    EXPECT_STREQ(KTextStatusTexturesNumber.Default,
                 "Too many textures used. Only up to eight are supported.");
    EXPECT_STREQ(KTextStatusTexturesUnresolved.Key, "LabelStatusTextures(Unresolved)");
}

TEST(RealTextureSearch, ServerStrippedTexturesStayCandidates) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    const fs::path stripped = SharedTestData() / "packages" / "UTtech1_serverstripped.utx";
    const fs::path full = SharedTestData() / "packages" / "Checkers.utx";
    // Two textures of the stripped package: the first one's missing mips must not end the
    // work on the file before the second is looked up.
    std::vector<TSkinPackages> entries;
    {
        TUTPackage package(stripped);
        for (int32_t i = 0; i < package.ExportCount() && entries.size() < 2; ++i)
            if (package.GetExport(i)->GetClassName() == "Texture") {
                entries.emplace_back();
                entries.back().TextureName = package.GetExport(i)->GetObjectName();
            }
    }
    ASSERT_EQ(entries.size(), 2u);
    TTextureSearch search(entries, {full, stripped}, 2);
    search.Execute();
    ASSERT_TRUE(search.Complete());
    for (const TSkinPackages& entry : search.SkinPackages()) {
        SCOPED_TRACE(entry.TextureName);
        ASSERT_EQ(entry.Count(), 1);
        EXPECT_EQ(entry.PackageFiles[0], stripped.string());
        EXPECT_EQ(entry.Thumbnails[0], nullptr);
    }
}

} // namespace
} // namespace polyforge
