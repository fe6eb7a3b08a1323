#include "cli/ConsoleSetup.h"

#ifdef _WIN32
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace polyforge::cli {

#ifdef _WIN32
namespace {

// Ctrl+C reaches the C runtime's own handler, which raises SIGINT. The other events end the
// same way. A closed console ends the process once this returns, so the handler waits for the
// build to stop and clean up (the system allows a few seconds).
BOOL WINAPI OnConsoleEvent(DWORD Event) {
    if (Event == CTRL_C_EVENT)
        return FALSE;
    std::raise(SIGINT);
    if (Event != CTRL_BREAK_EVENT)
        Sleep(10000);
    return TRUE;
}

// The console's code page before ours, given back when the program ends: the console
// outlives it.
UINT GPreviousOutputCodePage = 0;

void RestoreOutputCodePage() {
    if (GPreviousOutputCodePage != 0)
        SetConsoleOutputCP(GPreviousOutputCodePage);
}

} // namespace

bool IsConsole(int Descriptor) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(Descriptor));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void PrepareConsole() {
    GPreviousOutputCodePage = GetConsoleOutputCP();
    if (GPreviousOutputCodePage != 0 && SetConsoleOutputCP(CP_UTF8))
        std::atexit(RestoreOutputCodePage);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}
#else
void PrepareConsole() {}
#endif

} // namespace polyforge::cli
