#pragma once
// The user's system language for the language table, taken from the system locale.

namespace polyforge {

// Hands the system locale's language to SetUserLanguageId; front ends call it at start.
void ApplySystemLanguage();

} // namespace polyforge
