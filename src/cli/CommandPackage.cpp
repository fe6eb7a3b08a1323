#include <cstdio>

#include "cli/Commands.h"

namespace polyforge::cli {

int RunPackage(const TArguments&) {
    std::fputs("polyforge-cli package: not available yet\n", stderr);
    return 1;
}

} // namespace polyforge::cli
