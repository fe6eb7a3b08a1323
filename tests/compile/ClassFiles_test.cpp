#include "compile/ClassFiles.h"
#include "testkit/TestData.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace polyforge {
namespace {

namespace fs = std::filesystem;

TEST(ClassHeader, EditPackagesRules) {
    const struct {
        const char* Name;
        const char* Source;
        std::vector<std::string> Expected;
    } cases[] = {
        {"HeaderComment",
         "// Include EditPackages=MyTex in UnrealTournament.ini\r\nclass A extends Decoration;\r\n",
         {"Core", "Engine", "MyTex"}},
        {"NameEndsAtNonIdentifier", "//EditPackages=My_Tex2.u\r\n", {"Core", "Engine", "My_Tex2"}},
        {"CoreInOtherCaseAddsNothing", "// Include EditPackages=core in x\r\n", {"Core", "Engine"}},
        {"RepeatedOnce",
         "// EditPackages=A\r\n// EditPackages=a\r\n# EditPackages=B\r\n",
         {"Core", "Engine", "A", "B"}},
        {"AfterTheFirstCodeLineIsNotSeen",
         "class A extends Decoration;\r\n\r\nvar int X; // EditPackages=Late\r\n// "
         "EditPackages=Later\r\n",
         {"Core", "Engine"}},
        {"IndentedAndBlankLines", "   \r\n\t// EditPackages=Deep\r\n", {"Core", "Engine", "Deep"}},
        {"MarkerIsCaseSensitive", "// editpackages=Lower\r\n", {"Core", "Engine"}},
        {"EmptyNameIsSkipped", "// EditPackages= x\r\n", {"Core", "Engine"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> packages{"Core", "Engine"};
        std::istringstream in(c.Source);
        ScanClassHeader(in, packages);
        EXPECT_EQ(packages, c.Expected);
    }
}

TEST(ClassHeader, CollectsFromEveryClassInNameOrder) {
    testkit::TempDir dir;
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.Path() / name, std::ios::binary) << text;
    };
    write("b.uc", "// Include EditPackages=Second in UnrealTournament.ini\r\n");
    write("A.UC", "// Include EditPackages=First in UnrealTournament.ini\r\n"
                  "// Include EditPackages=Second in UnrealTournament.ini\r\n");
    write("C.uc.error", "// EditPackages=Skipped\r\n");
    write("notes.txt", "// EditPackages=Text\r\n");
    EXPECT_EQ(CollectEditPackages(dir.Path()),
              (std::vector<std::string>{"Core", "Engine", "First", "Second"}));
    EXPECT_EQ(ListClassFiles(dir.Path()).size(), 2u);
    EXPECT_EQ(CollectEditPackages(dir.Path() / "missing"),
              (std::vector<std::string>{"Core", "Engine"}));
}

} // namespace
} // namespace polyforge
