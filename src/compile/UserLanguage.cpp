#include "compile/UserLanguage.h"

#include <QLocale>

#include "support/Localization.h"

namespace polyforge {

void ApplySystemLanguage() {
    SetUserLanguageId(LanguageIdFromLocaleName(QLocale::system().name().toStdString()));
}

} // namespace polyforge
