#include "compile/DecorationBuild.h"

#include "compile/ClassFiles.h"
#include "compile/CompilerLocator.h"
#include "support/SysTools.h"

namespace polyforge {

void PrepareDecorationBuild(TCompileSession& Session, const TDecorationBuild& Build) {
    // First, as it may fail: a session that cannot build is left as it was.
    Session.Compiler = FindCompiler(Build.UnrealDirectory, Build.CompilerOverride);
    Session.UnrealDirectory = Build.UnrealDirectory;
    Session.PackagePaths = Build.PackagePaths;
    Session.PackageName = Build.PackageName;
    Session.EditPackages =
        CollectEditPackages(PackageClassesFolder(Build.UnrealDirectory, Build.PackageName));
}

} // namespace polyforge
