#include "wizard/WizardStop.h"

#include "support/SysTools.h"
#include "wizard/FormCompile.h"

#include <QApplication>
#include <string>
#include <utility>

namespace polyforge {

TWizardStop::TWizardStop(TFormCompile& FormCompile, std::function<void(int Status)> Quit)
    : FFormCompile(FormCompile), FQuit(std::move(Quit)) {}

void TWizardStop::Stop(int Signal) {
    if (FSignal)
        return;
    FSignal = Signal;
    WriteLog("Stop signal " + std::to_string(Signal) + ": the wizard ends");
    FFormCompile.StopBuild([this] { CloseAndQuit(); });
}

void TWizardStop::CloseAndQuit() {
    // The last window closed must not end the program with status 0 before Quit.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::closeAllWindows();
    FQuit(Status());
}

} // namespace polyforge
