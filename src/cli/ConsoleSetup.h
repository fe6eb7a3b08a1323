#pragma once
// What a console needs before the first word is printed. On Windows: UTF-8 output the
// console shows as such, "\n" line ends as elsewhere, and the console's Ctrl+Break, close,
// log-off and shut-down events taken as Ctrl+C. Nothing elsewhere.

namespace polyforge::cli {

void PrepareConsole();

#ifdef _WIN32
// Whether the C runtime's file Descriptor is a console (the NUL device is not, though
// _isatty says so).
bool IsConsole(int Descriptor);
#endif

} // namespace polyforge::cli
