#pragma once

#include <QtGlobal>

// How the update check calls the installer's maintenance tool, and what it relies on in the
// tool's answer.
namespace UpdateCheck {

// The tool lies in the folder of the application's executable.
#ifdef Q_OS_WIN
inline constexpr char toolFileName[] = "maintenancetool.exe";
#else
inline constexpr char toolFileName[] = "maintenancetool";
#endif

// Asks whether a newer version exists; the answer is on the tool's standard output.
inline constexpr char checkArgument[] = "--checkupdates";
// Replaces the installation; the tool is started detached and the application quits.
inline constexpr char updaterArgument[] = "--updater";
// The answer offers an update when it holds this, case-sensitively, before any NUL byte.
inline constexpr char updatesMarker[] = "<updates>";

// The longest the check may run before it counts as timed out.
inline constexpr int checkTimeoutMs = 30000;
// After a time-out or when the check is abandoned: how long the killed tool may take to end.
inline constexpr int killWaitMs = 5000;
// The check looks this often whether it has been asked to stop.
inline constexpr int interruptionPollMs = 100;

} // namespace UpdateCheck
