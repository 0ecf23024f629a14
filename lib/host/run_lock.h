// The run lock of a game directory: two runs of the tools in one game
// directory (cron and a BBS event, a timer and the sysop by hand) never work
// on its files at the same time. The lock is flock(2) on the directory itself:
// no lock file is made, so nothing in the directory can lead it elsewhere,
// and the kernel lets go of it when the process that holds it ends, however
// it ends. A run locks every directory it changes: the game directory and
// those its path files lead to (files/run_dirs.h), each once, in one order.
//
// The holder keeps the directory open across exec, so the programs it starts
// (onnowfix's pack, zepcfg's ddsetup, a shell script of a league) hold it
// with it: a child finds the lock among the descriptors it was given and does
// not wait for its own parent. A run started by `flock <dir> command` is
// treated the same way.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "environment.h"

namespace zep {

// How long a run waits for another by default, and the variable that sets it
// in seconds (0: do not wait).
inline constexpr std::chrono::seconds kRunLockDefaultWait{600};
inline constexpr char kRunLockWaitVariable[] = "ZEP_LOCK_WAIT";
// The exit code of a run that gave up waiting (EWOULDBLOCK).
inline constexpr int kExitRunLockTimeout = 11;

// The wait the environment asks for: ZEP_LOCK_WAIT in whole seconds, else
// the default (also for a value that is not a number).
std::chrono::seconds RunLockWait(const Environment& env);

struct RunLockResult {
  int fd = -1;          // the descriptor that holds the lock; -1: none
  bool shared = false;  // held with the run that started this one
  bool waited = false;  // another run held it first
  int code = 0;         // not 0: the run must end with this exit code
  std::string report;   // then the line that says why
};

// Takes the lock of the game directory dir, waiting at most `wait` for a run
// that holds it, with a line on `lines` when it waits and when it goes on.
// A file system that cannot lock (some network file systems) lets the run go
// on without the lock, with a line saying so. The descriptor stays open
// until the process ends, without close-on-exec.
RunLockResult TakeRunLock(const std::string& dir, std::chrono::milliseconds wait, std::FILE* lines);

// The same for every directory a run changes (the game directory first, then
// those its path files lead to): each directory once, whatever name leads to
// it, taken in the order of their device and inode numbers, so two runs
// that lock some of the same directories never wait for each other in a
// circle. `wait` is for all of them together; a run that gives up lets go of
// those it took. The result's fd is the first directory's.
RunLockResult TakeRunLocks(const std::vector<std::string>& dirs, std::chrono::milliseconds wait,
                           std::FILE* lines);

// A run that leaves the lock while it waits for the sysop (zepcfg at a
// screen): Leave lets go of every lock this process took itself (not those it
// holds with the run that started it), Retake takes them again in the same
// order, waiting as TakeRunLocks does. Until Retake, RunLockHolds is false.
void LeaveRunLocks();
RunLockResult RetakeRunLocks(std::chrono::milliseconds wait, std::FILE* lines);
// RetakeRunLocks with the environment's wait and no lines (a screen is
// up); a run that cannot have them back ends with the result's code and
// report (a ProgramExit).
void RetakeRunLocksOrEnd(const Environment& env);

// Whether this process holds its run locks now (it took them and has not left them).
bool RunLocksHeld();
// How often this process has taken its run locks back (RetakeRunLocks that
// took any): another run may have worked in between.
uint64_t RunLockRetakes();

// Whether this process holds the run lock of the directory open as fd (the
// same directory, by device and inode). No other run works there, so a lock
// of that directory for a moment (host/work_files.h) is held already: a
// flock of it would wait for our own run lock.
bool RunLockHolds(int fd);
// Whether a descriptor this process was given by the run that started it
// holds the lock of the directory fd is open on (a child of a run, pkzip
// started by zepibbs, works in its parent's locked directories); fd's own
// lock is not touched. Ask only after a lock of fd was refused.
bool InheritedRunLockHolds(int fd);

}  // namespace zep
