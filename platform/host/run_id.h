// Which run of the program a recovery copy or a save's temporary file belongs to, and whether
// that run is still going.
// On the desktop a run is named by its process id and a random number: a process id alone
// comes back (after a reboot, in another PID namespace) and two runs would share a name. A
// run holds a lock on a file of its own in the folder given to HoldRunLock while it runs, so
// that a run that ended is told from one still going even when its process id is in use
// again; a run without such a file (an older one, or none could be made) is judged by its
// process id alone.
// In the browser every page has the same process id, so each page gets a number of its own;
// the page holds the folder alone while it runs (it waits for the folder's lock), so every
// other page's run has ended.
#pragma once
#include <string>
#include <string_view>

const std::string& OwnRunId();
// A run's name as OwnRunId gives it, or the bare process id that older runs used.
bool IsRunId(std::string_view text);
// The process id in a run's name.
long RunProcessId(std::string_view id);
bool RunIsGoing(std::string_view id);

// Takes this run's lock file in folder (a private folder of the user's), leaving any it held
// elsewhere; ReleaseRunLock removes it as the run ends. Runs that ended without removing
// theirs leave them to RemoveEndedRunLocks.
void HoldRunLock(const std::string& folder);
void ReleaseRunLock();
void RemoveEndedRunLocks();

// Takes the lock of a run that has ended in folder, so that of several runs starting at once
// one alone takes what it left: a claim to give to ReleaseEndedRun, which removes the lock
// file, or -1 when another run holds it. In the browser the page holds the folder alone and
// the claim is kClaimedAlone.
constexpr int kClaimedAlone = -2;
int ClaimEndedRun(const std::string& folder, std::string_view id);
void ReleaseEndedRun(const std::string& folder, std::string_view id, int claim);
