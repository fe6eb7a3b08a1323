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
    TTextureRecipe Recipe;
    Recipe.ClassName = ClassName;
    Recipe.Width = Side;
    Recipe.Height = Side;
    Recipe.Seed = Seed;
    Recipe.Palette = AddPalette(Writer, Name + "Pal", ProceduralPalette(Seed));
    return AddTexture(Writer, Name, Recipe);
}

// A texture stripped of its mips, as the packages of dedicated servers are.
void AddStrippedTexture(PackageWriter& Writer, const std::string& Name) {
    ObjectWriter Data;
    Data.Bytes(PropertyListBuilder(Writer).Int("USize", 64).Int("VSize", 64).Finish());
    Data.Byte(0);
    Writer.AddExport("Texture", Name, 0, std::move(Data).Finish());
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
        PackageWriter Core;
        Core.AddExport("Class", "Object", 0, TObjectData{EmptyPropertyList(Core), {}});
        WriteFile(Game.Path() / "System" / "Core.u", Core.Build());
        WriteFile(Game.Path() / "System" / "Junk.u", std::vector<uint8_t>(100, 0x5A));

        PackageWriter Alpha;
        AddPlainTexture(Alpha, "Wood", 128, "Texture", 2);
        Alpha.AddExport("Sound", "Metal", 0, TObjectData{EmptyPropertyList(Alpha), {}});
        WriteFile(Textures() / "Alpha.utx", Alpha.Build());

        PackageWriter Beta;
        AddStrippedTexture(Beta, "Bare");
        AddPlainTexture(Beta, "Lava", 32, "FireTexture", 3);
        AddPlainTexture(Beta, "WOOD", 16, "Texture", 4);
        WriteFile(Textures() / "beta.UTX", Beta.Build());

        PackageWriter Gamma;
        AddPlainTexture(Gamma, "Metal", 64, "Texture", 5);
        WriteFile(Textures() / "Gamma.utx", Gamma.Build());

        PackageWriter Level;
        AddPlainTexture(Level, "Wood", 16);
        WriteFile(Game.Path() / "Maps" / "Level.unr", Level.Build());
    }

    fs::path Textures() const { return Game.Path() / "Textures"; }

    std::vector<fs::path> Files() const {
        return CollectSearchFiles(Game.Path(), {"..\\System\\*.u", "..\\Maps\\*.unr",
                                                "..\\textures\\*.utx", "..\\Sounds\\*.uax"});
    }

    static std::vector<TSkinPackages> Entries(std::vector<std::string> Names) {
        std::vector<TSkinPackages> Result(Names.size());
        for (std::size_t I = 0; I < Names.size(); ++I)
            Result[I].TextureName = Names[I];
        return Result;
    }

    TempDir Game;
};

std::vector<std::string> FileNames(const std::vector<std::string>& Paths) {
    std::vector<std::string> Names;
    for (const std::string& Path : Paths)
        Names.push_back(fs::path(Path).filename().string());
    return Names;
}

TEST_F(TextureSearchTest, CollectsTheUAndUtxPatternsInOrder) {
    const std::vector<fs::path> Found =
        CollectSearchFiles(Game.Path(), {"..\\TEXTURES\\*.UTX", "..\\Maps\\*.unr", "../System/*.u",
                                         (Game.Path() / "Textures").string() + "/G*.utx",
                                         "..\\Missing\\*.utx", "..\\System\\*.int"});
    std::vector<std::string> Names;
    for (const fs::path& File : Found) {
        EXPECT_TRUE(fs::is_regular_file(File)) << File;
        Names.push_back(File.filename().string());
    }
    // Gamma.utx, matched again by the fourth pattern, keeps the place of its first match.
    EXPECT_EQ(Names,
              (std::vector<std::string>{"Alpha.utx", "beta.UTX", "Gamma.utx", "Core.u", "Junk.u"}));
    EXPECT_EQ(Found[0], (Game.Path() / "Textures" / "Alpha.utx").lexically_normal());
}

TEST_F(TextureSearchTest, FindsCandidatesInSearchOrderWithThumbnails) {
    TTextureSearch Search(Entries({"wood", "Bare", "Lava", "Metal", "Missing"}), Files(), 1);
    Search.Execute();
    ASSERT_TRUE(Search.Complete());
    EXPECT_EQ(Search.FilesTotal(), 5);
    const std::vector<TSkinPackages>& Result = Search.SkinPackages();

    EXPECT_EQ(FileNames(Result[0].PackageFiles),
              (std::vector<std::string>{"Alpha.utx", "beta.UTX"}));
    EXPECT_EQ(Result[0].Selected, 0);
    ASSERT_NE(Result[0].Thumbnails[0], nullptr);
    EXPECT_EQ(Result[0].Thumbnails[0]->Width(), 64); // mip 1 of 128
    ASSERT_NE(Result[0].Thumbnails[1], nullptr);
    EXPECT_EQ(Result[0].Thumbnails[1]->Width(), 16);
    // Stripped of its mips: a candidate without thumbnail, and the file goes on to Lava.
    EXPECT_EQ(FileNames(Result[1].PackageFiles), (std::vector<std::string>{"beta.UTX"}));
    EXPECT_EQ(Result[1].Thumbnails, (std::vector<std::shared_ptr<const TBitmap>>{nullptr}));
    // Fire textures get no thumbnail during the search.
    EXPECT_EQ(FileNames(Result[2].PackageFiles), (std::vector<std::string>{"beta.UTX"}));
    EXPECT_EQ(Result[2].Thumbnails[0], nullptr);
    EXPECT_EQ(FileNames(Result[3].PackageFiles), (std::vector<std::string>{"Gamma.utx"}));
    EXPECT_EQ(Result[4].Count(), 0);
    EXPECT_EQ(Result[4].SelectedFile(), "");
}

// Candidates, their order, the chosen one and the thumbnails' pixels.
void ExpectSameResult(const TTextureSearch& A, const TTextureSearch& B) {
    ASSERT_EQ(A.SkinPackages().size(), B.SkinPackages().size());
    for (std::size_t I = 0; I < A.SkinPackages().size(); ++I) {
        const TSkinPackages& X = A.SkinPackages()[I];
        const TSkinPackages& Y = B.SkinPackages()[I];
        EXPECT_EQ(X.PackageFiles, Y.PackageFiles);
        EXPECT_EQ(X.Selected, Y.Selected);
        ASSERT_EQ(X.Thumbnails.size(), Y.Thumbnails.size());
        for (std::size_t T = 0; T < X.Thumbnails.size(); ++T) {
            ASSERT_EQ(X.Thumbnails[T] == nullptr, Y.Thumbnails[T] == nullptr);
            if (X.Thumbnails[T]) {
                EXPECT_TRUE(std::ranges::equal(X.Thumbnails[T]->Pixels(), Y.Thumbnails[T]->Pixels()));
            }
        }
    }
}

TEST_F(TextureSearchTest, EveryPoolSizeGivesTheSingleReaderResult) {
    TTextureSearch Single(Entries({"Wood", "Metal", "Bare", "Lava"}), Files(), 1);
    Single.Execute();
    // Growing and shrinking pools, on the helper threads kept from the search before.
    for (int Workers : {2, 3, 8, 0, 2}) {
        SCOPED_TRACE(Workers);
        TTextureSearch Pooled(Entries({"Wood", "Metal", "Bare", "Lava"}), Files(), Workers);
        Pooled.Execute();
        ASSERT_TRUE(Pooled.Complete());
        ExpectSameResult(Single, Pooled);
    }
}

// Unreadable files are told apart, in list order, with their reason, whatever the pool; a
// file that two patterns match is read once, so its texture is found once.
TEST_F(TextureSearchTest, NamesTheFilesItCouldNotRead) {
    WriteFile(Textures() / "Cut.utx", std::vector<uint8_t>(3, 0xC1));
    const std::vector<fs::path> Overlapping = CollectSearchFiles(
        Game.Path(), {"..\\System\\*.u", "..\\textures\\*.utx", "..\\Textures\\G*.utx"});
    for (int Workers : {1, 3}) {
        SCOPED_TRACE(Workers);
        TTextureSearch Search(Entries({"Metal"}), Overlapping, Workers);
        Search.Execute();
        ASSERT_EQ(Search.UnreadableFiles().size(), 2u);
        EXPECT_EQ(Search.UnreadableFiles()[0].File.filename(), "Junk.u");
        EXPECT_EQ(Search.UnreadableFiles()[1].File.filename(), "Cut.utx");
        for (const TUnreadableFile& File : Search.UnreadableFiles())
            EXPECT_FALSE(File.Reason.empty()) << File.File;
        ASSERT_EQ(Search.SkinPackages()[0].Count(), 1);
        EXPECT_EQ(fs::path(Search.SkinPackages()[0].SelectedFile()).filename(), "Gamma.utx");
    }
}

TEST_F(TextureSearchTest, SearchesOnSeveralThreadsAtOnce) {
    TTextureSearch Single(Entries({"Wood", "Metal", "Bare", "Lava"}), Files(), 1);
    Single.Execute();
    std::vector<std::unique_ptr<TTextureSearch>> Searches;
    for (int I = 0; I < 3; ++I)
        Searches.push_back(std::make_unique<TTextureSearch>(
            Entries({"Wood", "Metal", "Bare", "Lava"}), Files(), 3));
    std::vector<std::thread> Threads;
    for (auto& Search : Searches)
        Threads.emplace_back([&Search] { Search->Execute(); });
    for (std::thread& Thread : Threads)
        Thread.join();
    for (const auto& Search : Searches) {
        ASSERT_TRUE(Search->Complete());
        ExpectSameResult(Single, *Search);
    }
}

TEST_F(TextureSearchTest, ThumbnailsOfALastFileAreSharedOutWithTheSameResult) {
    // Small files first, then one that holds every texture, large: a reader that runs out of
    // files takes over thumbnails of the last one.
    for (int I = 0; I < 6; ++I) {
        PackageWriter Small;
        AddPlainTexture(Small, "Filler", 16, "Texture", 10 + static_cast<uint32_t>(I));
        WriteFile(Textures() / ("Small" + std::to_string(I) + ".utx"), Small.Build());
    }
    std::vector<std::string> Names;
    PackageWriter Last;
    for (int I = 0; I < 8; ++I) {
        Names.push_back("Big" + std::to_string(I));
        AddPlainTexture(Last, Names.back(), 256, "Texture", 20 + static_cast<uint32_t>(I));
    }
    WriteFile(Textures() / "Zeta.utx", Last.Build());
    Names.push_back("Wood");

    TTextureSearch Single(Entries(Names), Files(), 1);
    Single.Execute();
    for (const auto& Entry : Single.SkinPackages())
        for (const auto& Thumbnail : Entry.Thumbnails)
            ASSERT_NE(Thumbnail, nullptr);
    for (int Repeat = 0; Repeat < 5; ++Repeat) {
        TTextureSearch Pooled(Entries(Names), Files(), 2);
        Pooled.Execute();
        ASSERT_TRUE(Pooled.Complete());
        ExpectSameResult(Single, Pooled);
    }
}

TEST_F(TextureSearchTest, ReportsProgressOnTheCallingThread) {
    for (int Workers : {1, 4}) {
        SCOPED_TRACE(Workers);
        TTextureSearch Search(Entries({"Wood"}), Files(), Workers);
        std::vector<std::pair<int, int>> Calls;
        const std::thread::id Caller = std::this_thread::get_id();
        Search.OnProgress = [&](TTextureSearch& Sender) {
            EXPECT_EQ(std::this_thread::get_id(), Caller);
            Calls.emplace_back(Sender.FilesDone(), Sender.FilesTotal());
        };
        Search.Execute();
        EXPECT_EQ(Calls, (std::vector<std::pair<int, int>>{
                             {0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
    }
}

TEST_F(TextureSearchTest, AStoppedSearchFillsNothing) {
    for (int Workers : {1, 4}) {
        SCOPED_TRACE(Workers);
        TTextureSearch Search(Entries({"Wood", "Metal"}), Files(), Workers);
        Search.OnProgress = [](TTextureSearch& Sender) {
            if (Sender.FilesDone() == 2)
                Sender.Terminate();
        };
        Search.Execute();
        EXPECT_FALSE(Search.Complete());
        EXPECT_EQ(Search.FilesDone(), 2);
        for (const TSkinPackages& Entry : Search.SkinPackages())
            EXPECT_EQ(Entry.Count(), 0) << Entry.TextureName;
    }
    // A stop request after the last file comes too late to matter.
    TTextureSearch Late(Entries({"Wood"}), Files(), 2);
    Late.OnProgress = [](TTextureSearch& Sender) {
        if (Sender.FilesDone() == Sender.FilesTotal())
            Sender.Terminate();
    };
    Late.Execute();
    EXPECT_TRUE(Late.Complete());
    EXPECT_EQ(Late.SkinPackages()[0].Count(), 2);
}

TEST_F(TextureSearchTest, NoFilesEndsAtOnce) {
    TTextureSearch Search(Entries({"Wood"}), {}, 0);
    int Calls = 0;
    Search.OnProgress = [&](TTextureSearch& Sender) {
        ++Calls;
        EXPECT_EQ(Sender.FilesTotal(), 0);
    };
    Search.Execute();
    EXPECT_EQ(Calls, 1);
    EXPECT_TRUE(Search.Complete());
    EXPECT_EQ(Search.SkinPackages()[0].Count(), 0);
}

TEST_F(TextureSearchTest, SelectPackage) {
    TTextureSearch Search(Entries({"Wood", "Lava"}), Files(), 1);
    Search.Execute();
    std::vector<TSkinPackages> Result = Search.TakeSkinPackages();
    TSkinPackages& Wood = Result[0];
    TSkinPackages& Lava = Result[1];

    // Already a candidate: only selected.
    const std::string Beta = Wood.PackageFiles[1];
    EXPECT_TRUE(SelectPackage(Wood, Beta).Selected());
    EXPECT_EQ(Wood.Selected, 1);
    EXPECT_EQ(Wood.Count(), 2);
    Wood.Selected = 0;
    // The same file reached through a link is that candidate too.
    const fs::path Link = Game.Path() / "Beta-link.utx";
    std::error_code Error;
    fs::create_symlink(Beta, Link, Error);
    if (!Error) {
        EXPECT_TRUE(SelectPackage(Wood, Link.string()).Selected());
        EXPECT_EQ(Wood.Selected, 1);
        EXPECT_EQ(Wood.Count(), 2);
    }

    // A file outside the search holding the texture is added and chosen.
    const std::string Level = (Game.Path() / "Maps" / "Level.unr").string();
    EXPECT_TRUE(SelectPackage(Wood, Level).Selected());
    EXPECT_EQ(Wood.Count(), 3);
    EXPECT_EQ(Wood.Selected, 2);
    EXPECT_EQ(Wood.SelectedFile(), Level);
    EXPECT_NE(Wood.Thumbnails[2], nullptr);

    // Files without the texture, or unreadable, change nothing and say why.
    const struct {
        fs::path File;
        TSelectResult Result;
        std::string Reason; // a part of it
    } Refusals[] = {
        {Textures() / "Gamma.utx", srTextureMissing, ""},
        {Game.Path() / "System" / "Junk.u", srUnreadable, "Junk.u"},
        {Game.Path() / "nothing.utx", srUnreadable, "nothing.utx"},
    };
    for (const auto& R : Refusals) {
        SCOPED_TRACE(R.File.string());
        const TPackageSelection Selection = SelectPackage(Wood, R.File.string());
        EXPECT_EQ(Selection.Result, R.Result);
        EXPECT_FALSE(Selection.Selected());
        if (R.Reason.empty()) {
            EXPECT_EQ(Selection.Reason, "");
        } else {
            EXPECT_NE(Selection.Reason.find(R.Reason), std::string::npos) << Selection.Reason;
        }
        EXPECT_EQ(Wood.Count(), 3);
        EXPECT_EQ(Wood.Selected, 2);
    }

    // Picked by hand, a fire texture gets its thumbnail.
    TSkinPackages Fire;
    Fire.TextureName = "lava";
    EXPECT_TRUE(SelectPackage(Fire, Lava.PackageFiles[0]).Selected());
    ASSERT_EQ(Fire.Count(), 1);
    EXPECT_NE(Fire.Thumbnails[0], nullptr);
}

// Beside beta.UTX, a BETA.UTX of its own: choosing it takes that very file, not the candidate
// whose name differs only in letter case.
TEST_F(TextureSearchTest, SelectPackageTellsFilesApartByCase) {
    const fs::path Upper = Textures() / "BETA.UTX";
    if (fs::exists(Upper))
        GTEST_SKIP() << "the file system does not tell letter case apart";
    TTextureSearch Search(Entries({"Wood"}), Files(), 1);
    Search.Execute();
    TSkinPackages Wood = Search.TakeSkinPackages()[0];
    ASSERT_EQ(FileNames(Wood.PackageFiles), (std::vector<std::string>{"Alpha.utx", "beta.UTX"}));
    PackageWriter Other;
    AddPlainTexture(Other, "Wood", 32, "Texture", 6);
    WriteFile(Upper, Other.Build());

    ASSERT_TRUE(SelectPackage(Wood, Upper.string()).Selected());
    EXPECT_EQ(Wood.Count(), 3);
    EXPECT_EQ(Wood.SelectedFile(), Upper.string());
    ASSERT_NE(Wood.Thumbnails[2], nullptr);
    EXPECT_EQ(Wood.Thumbnails[2]->Width(), 32);
    ASSERT_TRUE(SelectPackage(Wood, Wood.PackageFiles[1]).Selected());
    EXPECT_EQ(Wood.Selected, 1);
}

TEST(TextureStatus, StatusWordsAndRules) {
    auto WithCounts = [](std::vector<int> Counts) {
        std::vector<TSkinPackages> Entries(Counts.size());
        for (std::size_t I = 0; I < Counts.size(); ++I) {
            Entries[I].PackageFiles.assign(static_cast<std::size_t>(Counts[I]), "x.utx");
            Entries[I].Thumbnails.resize(static_cast<std::size_t>(Counts[I]));
        }
        return Entries;
    };
    const auto Words = WithCounts({0, 1, 2, 5});
    EXPECT_STREQ(TextureStatusText(Words[0]).Default, "missing");
    EXPECT_STREQ(TextureStatusText(Words[1]).Key, "LabelStatusTexture(Found)");
    EXPECT_STREQ(TextureStatusText(Words[2]).Default, "multiple");
    EXPECT_STREQ(TextureStatusText(Words[3]).Key, "LabelStatusTexture(Multiple)");

    struct Case {
        std::vector<int> Counts;
        bool CanProceed;
        const TLocalText* Message;
    };
    const Case Cases[] = {
        {{}, true, nullptr},
        {{1, 2, 1}, true, nullptr},
        {{1, 1, 1, 1, 1, 1, 1, 1}, true, nullptr},
        {{1, 0, 1}, false, &TextStatusTexturesUnresolved},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1}, false, &TextStatusTexturesNumber},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, false, &TextStatusTexturesNumber},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Counts.size());
        const TTexturesStatus Status = GetTexturesStatus(WithCounts(C.Counts));
        EXPECT_EQ(Status.CanProceed, C.CanProceed);
        EXPECT_EQ(Status.Message, C.Message);
    }
    EXPECT_STREQ(TextStatusTexturesNumber.Default,
                 "Too many textures used. Only up to eight are supported.");
    EXPECT_STREQ(TextStatusTexturesUnresolved.Key, "LabelStatusTextures(Unresolved)");
}

TEST(RealTextureSearch, ServerStrippedTexturesStayCandidates) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    const fs::path Stripped = SharedTestData() / "packages" / "UTtech1_serverstripped.utx";
    const fs::path Full = SharedTestData() / "packages" / "Checkers.utx";
    // Two textures of the stripped package: the first one's missing mips must not end the
    // work on the file before the second is looked up.
    std::vector<TSkinPackages> Entries;
    {
        TUTPackage Package(Stripped);
        for (int32_t I = 0; I < Package.ExportCount() && Entries.size() < 2; ++I)
            if (Package.GetExport(I)->GetClassName() == "Texture") {
                Entries.emplace_back();
                Entries.back().TextureName = Package.GetExport(I)->GetObjectName();
            }
    }
    ASSERT_EQ(Entries.size(), 2u);
    TTextureSearch Search(Entries, {Full, Stripped}, 2);
    Search.Execute();
    ASSERT_TRUE(Search.Complete());
    for (const TSkinPackages& Entry : Search.SkinPackages()) {
        SCOPED_TRACE(Entry.TextureName);
        ASSERT_EQ(Entry.Count(), 1);
        EXPECT_EQ(Entry.PackageFiles[0], Stripped.string());
        EXPECT_EQ(Entry.Thumbnails[0], nullptr);
    }
}

} // namespace
} // namespace polyforge
