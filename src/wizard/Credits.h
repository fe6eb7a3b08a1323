#pragma once
// The credits of the wizard's last page in the user's language.

#include "wizard/FormMain.h"

#include <filesystem>

namespace polyforge {

// Credits with each stock line (as the build ships it) in the current language, from the
// language file beside Executable; lines a build was configured with stay as they are.
TCredits LocalizeCredits(const TCredits& Credits, const std::filesystem::path& Executable);

// The credits of a build that kept the stock lines.
TCredits StockCredits();

} // namespace polyforge
