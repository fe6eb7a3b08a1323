#pragma once
// Translating a window from its language file: each component's caption and hint, and the
// title and filter of its file dialogs, looked up under the window's name.

#include <filesystem>
#include <QString>
#include <string>
#include <vector>

class QObject;
class QWidget;

namespace polyforge {

// The window's components: a walk of its child objects, parents before their children and
// children in the order of the parent's list, taking every object with a name of its own
// (not empty, not one of Qt's "qt_" parts). Dialogs are taken but not entered: their parts
// belong to Qt. Raising a widget moves it to the end of its parent's list, so a window takes
// this list once, right after creating its controls, and keeps it as its component list.
std::vector<QObject*> FormComponents(QWidget* Form);

// Reads the window's section (the window's object name) from the language file of the
// current language beside Executable and replaces the texts of Components, walking them
// from the last to the first. Without a language file nothing changes.
void LocalizeForm(QWidget* Form, const std::filesystem::path& Executable,
                  const std::vector<QObject*>& Components);
// The same over FormComponents(Form).
void LocalizeForm(QWidget* Form, const std::filesystem::path& Executable);

// Localize for a window, in Qt's text type (the table holds UTF-8).
QString LocalizeText(const QWidget* Form, const std::string& Key, const QString& Default);

// The language table's FormatText in Qt's text type: the "%s" of Text filled in turn.
QString FillPlaceholders(const QString& Text, const QString& First, const QString& Second = {});

// The steps of LocalizeForm, by the names of the original component model: "Caption",
// "Hint", "Title" and "Filter", and the classes "TControl", "TMenuItem" and "TCommonDialog".
bool InheritsFromClassName(const QObject* Component, const std::string& ClassName);
bool HasStringProperty(const QObject* Component, const std::string& PropertyName);
QString GetStringProperty(const QObject* Component, const std::string& PropertyName);
void SetStringProperty(QObject* Component, const std::string& PropertyName, const QString& Value);
void LocalizeProperty(const QWidget* Form, QObject* Component, const std::string& Key,
                      const std::string& PropertyName);

// File dialog filters in the language file's form ("Prefabs|*.t3d|All Files|*.*") and as
// Qt's name filters ("Prefabs (*.t3d)", "All Files (*)").
QStringList FilterToNameFilters(const QString& Filter);
QString NameFiltersToFilter(const QStringList& NameFilters);

} // namespace polyforge
