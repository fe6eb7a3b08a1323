// polyforge-cli package over real packages and damaged files: exact output, exit status.

#include "cli/RunCli.h"
#include "testkit/DamagedPackages.h"
#include "testkit/DefinitionContent.h"
#include "testkit/PackageBombs.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageWriter.h"
#include "testkit/PrefabText.h"
#include "testkit/TestData.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace polyforge {
namespace {

namespace fs = std::filesystem;

class PackageCommand : public ::testing::Test {
protected:
    TCliRun Run(const std::vector<std::string>& Args) {
        return RunCli("package", Args, Dir.Path());
    }
    static std::string Real(const char* Name) {
        return (testkit::SharedTestData() / "packages" / Name).string();
    }
    testkit::TempDir Dir;
};

// The same over the game's files beside the checkout.
using RealPackageCommand = PackageCommand;

TEST_F(RealPackageCommand, TablesOfARealPackage) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    const auto crypt = Real("Crypt.utx");
    TCliRun r = Run({"info", crypt});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "tag\t0x9E2A83C1\nversion\t61\nlicensee\t0\nflags\t1\nnames\t24\n"
                     "exports\t5\nimports\t5\nheritage\t1\ngenerations\t0\n");
    r = Run({"exports", crypt});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "0\tPalette\tPalette3\t1027\t331\n"
                     "1\tPalette\tPalette1\t1027\t1358\n"
                     "2\tTexture\tMask.C_chnm2\t22017\t2385\n"
                     "3\tTexture\tcRivtStl\t22001\t24402\n"
                     "4\tPackage\tMask\t1\t46403\n");
    r = Run({"imports", crypt});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "0\tPackage\t\tEngine\n1\tClass\tEngine\tTexture\n2\tClass\tEngine\tPalette\n"
                     "3\tClass\tCore\tPackage\n4\tPackage\t\tCore\n");
    r = Run({"names", crypt});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.substr(0, r.Out.find('\n', r.Out.find('\n') + 1) + 1),
              "0\tNone\t67568656\n1\tInternalTime\t458768\n");
}

TEST_F(RealPackageCommand, PropertiesWithStructsArraysAndObjects) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    TCliRun r = Run({"props", Real("Crypt.utx"), "mask.c_CHNM2"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("Palette=Palette'Palette3'\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("USize=64\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("MipZero=(R="), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("InternalTime(1)="), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("None"), std::string::npos) << r.Out;
}

TEST_F(RealPackageCommand, PropertiesNameBytesByTheEnginePackageBesideAMap) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    const auto map = Dir.Path() / "test_map.unr";
    fs::copy_file(Real("test_map.unr"), map);
    TCliRun r = Run({"props", map.string(), "Brush1"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.substr(0, r.Out.find('\n') + 1), "CsgOper=2\n");
    fs::copy_file(Real("Engine_469d.u"), Dir.Path() / "Engine.u");
    fs::copy_file(Real("Core_469d.u"), Dir.Path() / "Core.u");
    r = Run({"props", map.string(), "Brush1"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.substr(0, r.Out.find('\n') + 1), "CsgOper=CSG_Subtract\n");
    EXPECT_NE(r.Out.find("\nMainScale=(X=1.00, Y=1.00, Z=1.00, SheerRate=0.00, SheerAxis="),
              std::string::npos)
        << r.Out;
}

TEST_F(PackageCommand, PropertiesShowStructsByTheirDefinition) {
    // Class Thing declares enum EMode and struct Pair { int Count; EMode Mode; }.
    using namespace testkit;
    PackageWriter w;
    const int32_t thing = AddClass(w, "Thing", 0);
    const int32_t mode = w.NextExportReference();
    AddFields(w, thing, {TFieldRecipe::Enum("EMode", {"M_Off", "M_On"})});
    AddStruct(w, "Pair", thing, {{"IntProperty", "Count"}, {"ByteProperty", "Mode", mode}});
    StructValueWriter value(w);
    value.Int(12);
    value.Byte(1);
    PropertyListBuilder list(w);
    list.Struct("P", "Pair", value.Data()).Struct("Q", "Elsewhere", value.Data());
    TExportRow row;
    row.Class = thing;
    row.Name = w.Name("Thing0");
    row.Data = TObjectData{list.Finish(), {}};
    w.AddExport(std::move(row));
    const auto file = Dir.Path() / "Mod.u";
    w.Write(file);
    const TCliRun r = Run({"props", file.string(), "Thing0"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "P=(Count=12, Mode=M_On)\nQ=<0c00000001>\n");
}

TEST_F(RealPackageCommand, TextureMipBecomesAPng) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    const auto png = Dir.Path() / "mip.png";
    TCliRun r =
        Run({"texture", Real("Crypt.utx"), "Mask.C_chnm2", "-o", png.string(), "--mip", "1"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    const std::string bytes = testkit::ReadWholeFile(png);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // IHDR: width and height, big-endian, at 16 and 20.
    EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\0\x20\0\0\0\x80", 8));
    EXPECT_FALSE(fs::exists(png.string() + ".tmp"));

    r = Run({"texture", Real("NivenFX.utx"), "Water_Niv", "-o", png.string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "polyforge-cli package: Water_Niv has no palette of its own; written in "
                     "grey levels\n");

    r = Run({"texture", Real("Crypt.utx"), "Mask.C_chnm2", "-o", png.string(), "--mip", "40"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "polyforge-cli package: Mask.C_chnm2 has 9 mips; there is no mip 40\n");
}

TEST_F(RealPackageCommand, CheckReportsOkOrTheFirstError) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    TCliRun r = Run({"check", Real("Engine_469d.u")});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "ok\t5668\n");

    const auto bad = Dir.Path() / "bad.utx";
    std::ofstream(bad, std::ios::binary) << "not a package at all";
    r = Run({"check", bad.string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "error\tException processing package " + TableField(bad) +
                         " ERROR! This isn't an Unreal package\n");
}

TEST_F(PackageCommand, SeveralFilesPutTheFileFirstOnEachLine) {
    testkit::PackageWriter writer;
    testkit::AddPalette(writer, "Pal", testkit::ProceduralPalette(1));
    const auto one = (Dir.Path() / "One.utx").string(), two = (Dir.Path() / "Two.utx").string();
    const auto bad = (Dir.Path() / "Bad.utx").string();
    writer.Write(one);
    testkit::AddTexture(writer, "Tex", {});
    writer.Write(two);
    testkit::WriteTextFile(bad, "not a package");

    TCliRun r = Run({"exports", one, two});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind(TableField(one) + "\t0\tPalette\tPal\t", 0), 0u) << r.Out;
    EXPECT_NE(r.Out.find("\n" + TableField(two) + "\t0\tPalette\tPal\t"), std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("\n" + TableField(two) + "\t1\tTexture\tTex\t"), std::string::npos)
        << r.Out;
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 3);
    // Each file's own lines, in order, with the file before them.
    const auto withFile = [](const std::string& file, const std::string& lines) {
        std::string out;
        for (std::size_t at = 0; at < lines.size();) {
            std::size_t end = lines.find('\n', at);
            end = end == std::string::npos ? lines.size() : end + 1;
            out += TableField(file) + '\t' + lines.substr(at, end - at);
            at = end;
        }
        return out;
    };
    for (const char* command : {"names", "imports"}) {
        SCOPED_TRACE(command);
        r = Run({command, one, two});
        ASSERT_EQ(r.Status, 0) << r.Err;
        const auto oneLines = Run({command, one}).Out, twoLines = Run({command, two}).Out;
        ASSERT_FALSE(twoLines.empty());
        EXPECT_EQ(r.Out, withFile(one, oneLines) + withFile(two, twoLines));
    }

    // A file that cannot be read is reported; the others are still listed.
    r = Run({"info", bad, one});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out.rfind(TableField(one) + "\ttag\t0x9E2A83C1\n", 0), 0u) << r.Out;
    EXPECT_EQ(r.Err.rfind("polyforge-cli package: ", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find("Bad.utx"), std::string::npos) << r.Err;

    r = Run({"check", one, bad, two});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out.substr(0, r.Out.find('\n') + 1), TableField(one) + "\tok\t1\n");
    EXPECT_EQ(r.Out.substr(r.Out.rfind('\n', r.Out.size() - 2) + 1), TableField(two) + "\tok\t2\n");
    EXPECT_NE(r.Out.find("\n" + TableField(bad) + "\terror\t"), std::string::npos) << r.Out;
}

// The rows whose names can be made are listed, each other one is reported, and the status is 1.
TEST_F(PackageCommand, ExportsListsTheGoodRowsAndReportsTheBadOnes) {
    const auto loop = (Dir.Path() / "Loop.utx").string();
    testkit::WriteBytes(loop, testkit::DamagedPackage("outer_chain_loop").Bytes);
    TCliRun r = Run({"exports", loop});
    EXPECT_EQ(r.Status, 1);
    // Base, Pal, Rock, Ice and Comp lie on the loop; Lava, Small and Info do not.
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < r.Out.size(); at = r.Out.find('\n', at) + 1)
        rows.push_back(r.Out.substr(at, r.Out.find('\t', r.Out.find('\t', at) + 1) - at));
    EXPECT_EQ(rows, (std::vector<std::string>{"4\tFireTexture", "5\tFont", "6\tZoneInfo"}))
        << r.Out;
    for (const int index : {0, 1, 2, 3, 7})
        EXPECT_NE(r.Err.find("polyforge-cli package: " + TableField(loop) + ": export " +
                             std::to_string(index) + ": The outer chain of object reference " +
                             std::to_string(index + 1) + " loops back on itself\n"),
                  std::string::npos)
            << index << "\n"
            << r.Err;

    const auto chain = (Dir.Path() / "Chain.u").string();
    testkit::OuterChainBomb(16000).Write(chain);
    r = Run({"exports", chain});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 64);
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 16000 - 64);
    EXPECT_NE(r.Err.find("export 64: The outer chain of object reference 65 nests deeper than 64"),
              std::string::npos);
}

// Values of structs that unfold into millions of members are cut for the object as a whole.
TEST_F(PackageCommand, PropsOfNestedStructDefinitionsStaySmall) {
    const auto file = (Dir.Path() / "Structs.u").string();
    testkit::NestedStructBomb(16, 2, 1000).Write(file);
    const TCliRun r = Run({"props", file, "Thing0"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1000);
    EXPECT_EQ(r.Out.rfind("P(0)=(M0=(M0=", 0), 0u);
    EXPECT_LT(r.Out.size(), 1u << 20);
    EXPECT_NE(r.Out.find("\nP(999)=()\n"), std::string::npos);
}

TEST_F(PackageCommand, WrongUseExitsWith2AndFailuresWith1) {
    struct TCase {
        std::vector<std::string> Args;
        int Status;
    };
    const std::vector<TCase> cases = {
        {{}, 2},
        {{"frobnicate", "x.utx"}, 2},
        {{"info"}, 2},
        {{"props", "x.utx"}, 2},
        {{"texture", "x.utx", "Tex"}, 2},
        {{"texture", "x.utx", "Tex", "-o", "a.png", "--mip", "one"}, 2},
        {{"info", (Dir.Path() / "missing.utx").string()}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.empty() ? std::string("(none)") : c.Args[0]);
        const TCliRun r = Run(c.Args);
        EXPECT_EQ(r.Status, c.Status) << r.Err;
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err.rfind("polyforge-cli package: ", 0), 0u) << r.Err;
    }
    const TCliRun help = Run({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Out.rfind("Usage: polyforge-cli package", 0), 0u);
}

} // namespace
} // namespace polyforge
