#include "wizard/Credits.h"

#include "support/Localization.h"
#include "Version.h"
#include "wizard/FormTexts.h"
#include "WizardCredits.h"

namespace polyforge {

TCredits BuildCredits() {
    return {POLYFORGE_CREDIT_LINE1, POLYFORGE_CREDIT_LINE2, POLYFORGE_EMAIL};
}

TCredits StockCredits() {
    return {POLYFORGE_STOCK_CREDIT_LINE1, POLYFORGE_STOCK_CREDIT_LINE2, POLYFORGE_EMAIL};
}

TCredits LocalizeCredits(const TCredits& Credits, const std::filesystem::path& Executable) {
    TCredits result = Credits;
    const auto file = FindLanguageFile(Executable, GetLanguageCode(0));
    if (file.empty())
        return result;
    ReadLanguageSection(file, "FormMain");
    if (Credits.Line1 == POLYFORGE_STOCK_CREDIT_LINE1)
        result.Line1 = FormatText(Localize("FormMain", "Credit1", FormMainDefault("Credit1")),
                                  {POLYFORGE_VERSION});
    if (Credits.Line2 == POLYFORGE_STOCK_CREDIT_LINE2)
        result.Line2 = Localize("FormMain", "Credit2", FormMainDefault("Credit2"));
    return result;
}

} // namespace polyforge
