#include <cstdio>

#include "cli/Commands.h"

namespace polyforge::cli {

int RunConvert(const TArguments&) {
    std::fputs("polyforge-cli convert: not available yet\n", stderr);
    return 1;
}

} // namespace polyforge::cli
