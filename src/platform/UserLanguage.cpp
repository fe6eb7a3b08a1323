#include "platform/UserLanguage.h"

#include "platform/QtText.h"
#include "support/Localization.h"

#include <QLocale>

namespace polyforge {

void ApplySystemLanguage() {
    SetUserLanguageId(LanguageIdFromLocaleName(ToUtf8(QLocale::system().name())));
}

} // namespace polyforge
