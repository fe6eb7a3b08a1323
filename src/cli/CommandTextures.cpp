#include <cstdio>

#include "cli/Commands.h"

namespace polyforge::cli {

int RunTextures(const TArguments&) {
    std::fputs("polyforge-cli textures: not available yet\n", stderr);
    return 1;
}

} // namespace polyforge::cli
