#pragma once
// The program entry of the wizard: its command line, the settings read before any window,
// the application object and the message loop.

#include <filesystem>
#include <string>

class QTranslator;

namespace polyforge {

// Loads Qt's own texts (file dialog, message box buttons) for the language Code into
// Translator: "qtbase_<locale>.qm" beside Executable, else in Qt's own folder. Only a
// language with a language file of its own beside Executable gets them, so Qt's dialogs
// speak the wizard's language. False when nothing was loaded.
bool LoadQtTranslation(QTranslator& Translator, const std::filesystem::path& Executable,
                       const std::string& Code);

// Runs the wizard; the process's exit status.
int RunWizard(int argc, char** argv);

} // namespace polyforge
