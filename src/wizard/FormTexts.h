#pragma once
// The texts the windows put into controls at run time and into message boxes, by key, with
// their built-in English text (escapes as in a language file). The language file template
// lists them beside the captions of the controls.

#include "support/Localization.h"

#include <span>

namespace polyforge {

std::span<const TLocalText> FormMainTexts();

// The captions of the compile window's controls, and the texts it looks up.
std::span<const TLocalText> FormCompileCaptions();
std::span<const TLocalText> FormCompileTexts();
const char* FormCompileDefault(const char* Key);

// The built-in text of a key of FormMainTexts; an unknown key is a programming error.
const char* FormMainDefault(const char* Key);

// The preview window: the captions of its controls, and the texts it looks up.
std::span<const TLocalText> FormPreviewCaptions();
std::span<const TLocalText> FormPreviewTexts();
const char* FormPreviewCaption(const char* Name);
const char* FormPreviewDefault(const char* Key);

} // namespace polyforge
