#pragma once
// What the wizard does when it is asked to stop by a signal: a running build stops as the
// compile window's Cancel stops it (the compiler and its children ended, the old package back,
// the temporaries gone), then the windows close and the program ends with 128 + the signal.

#include <functional>

namespace polyforge {

class TFormCompile;

class TWizardStop {
public:
    // Quit ends the program with the status it is given (the application's exit).
    TWizardStop(TFormCompile& FormCompile, std::function<void(int Status)> Quit);

    // The first signal counts; the wizard is ending already when more come.
    void Stop(int Signal);
    // 128 + the signal once one came; 0 before.
    int Status() const { return FSignal ? 128 + FSignal : 0; }

private:
    void CloseAndQuit();

    TFormCompile& FFormCompile;
    std::function<void(int Status)> FQuit;
    int FSignal = 0;
};

} // namespace polyforge
