#pragma once
// The texts the windows put into controls at run time and into message boxes, by key, with
// their built-in English text (escapes as in a language file). The language file template
// lists them beside the captions of the controls.

#include <span>

namespace polyforge {

struct TFormText {
    const char* Key;
    const char* Default;
};

std::span<const TFormText> FormMainTexts();

// The captions of the compile window's controls.
std::span<const TFormText> FormCompileCaptions();

// The built-in text of a key of FormMainTexts; an unknown key is a programming error.
const char* FormMainDefault(const char* Key);

} // namespace polyforge
