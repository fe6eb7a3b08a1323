#pragma once
// The program entry of the wizard: its command line, the settings read before any window,
// the application object and the message loop.

namespace polyforge {

// Runs the wizard; the process's exit status.
int RunWizard(int argc, char** argv);

} // namespace polyforge
