#include "compile/UserLanguage.h"

#include "support/Localization.h"

#include <QLocale>

namespace polyforge {

void ApplySystemLanguage() {
    SetUserLanguageId(LanguageIdFromLocaleName(QLocale::system().name().toStdString()));
}

} // namespace polyforge
