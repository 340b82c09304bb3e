#pragma once

// The terminal side of the same executable: "vorel compare", "models", "history" and "show". They run on a
// QCoreApplication, so no display or GUI platform is needed.
namespace CommandLine {

// Whether the arguments name a command (or ask for help or the version) rather than start the window.
// Options the window understands (Qt's own, such as -platform) start the window as before.
bool wantsCommand(int argc, char* argv[]);

// Runs the command and returns the process's exit status: 0 done, 1 some model failed, 2 a usage error or
// a store that cannot be opened, 130 stopped by Ctrl+C.
int run(int argc, char* argv[]);

} // namespace CommandLine
