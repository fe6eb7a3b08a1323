#pragma once
// The language file of the built-in English texts: every key of both windows with its text,
// the template translators start from.

#include <string>

namespace polyforge {

class TFormMain;

// The whole file, from the main window's components and the texts the code looks up.
std::string LanguageTemplate(TFormMain& FormMain);

// A text as a language file value: escapes for backslashes, line breaks and tabs, quotes
// where blanks at either end or a leading quote must survive.
std::string LanguageFileValue(const std::string& Text);

} // namespace polyforge
