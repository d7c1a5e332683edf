// The process exit codes of a run, in the Windows Installer's numbering so that a deployment
// tool reads them as it reads an installer's.
#pragma once

namespace ExitCode {
constexpr int Success = 0;
// A batch mode (listing or extracting the payload) or a named admin file failed.
constexpr int Failure = 1;
constexpr int Cancelled = 1602;
constexpr int ProductFailed = 1603;
// A run that did not install anything must not look like a successful one.
constexpr int NothingInstalled = ProductFailed;
constexpr int ExtractionFailed = 1612;
// Another installation kept this one from installing.
constexpr int InstallerBusy = 1618;
// Another instance of the program runs already.
constexpr int AnotherInstance = InstallerBusy;
constexpr int InvalidCommandLine = 1639;
constexpr int RestartRequired = 3010;

// Writes the run's "Exit code:" line with the full code: a process exit status keeps only
// its low 8 bits here (1618 arrives as 82), while an administrator looks for the
// installer's own code in the log.
void log(int code);
} // namespace ExitCode
