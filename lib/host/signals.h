// How the process meets signals.
//
// - SIGPIPE and SIGXFSZ are ignored: a write to a closed pipe or past the
//   file-size limit fails with EPIPE or EFBIG and goes through the run-time
//   error report, or (standard output) is simply lost; the job goes on.
// - SIGINT, SIGTERM and SIGHUP are caught. With no child program running, the
//   unfinished work files (work_files.h) are removed, the console has its
//   last word (the terminal is handed back; the plain console writes the
//   lines of its screen that have not gone out) and the process ends by the
//   same signal. While a child program runs
//   and is waited for, the signal is passed on to the child (a Ctrl+C from
//   the terminal has reached it already) and the caller ends once the child
//   has ended (see TakeTermination).
//
// Children are started with the default dispositions and an empty signal
// mask, whatever this process ignores or blocks.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace zep {

// Installs the rules above; called once by ToolMain before anything else.
void InstallSignalHandling();

// The console's last word, called from the handler before the process ends
// by a signal (nullptr: none): a last-resort hand-back of the terminal, or
// the plain console's held lines.
void SetConsoleEnd(void (*end)());

// Writes from the handler: in pieces the output takes without waiting, each
// given up to a second to be taken, so that an output nobody reads (a full
// pipe) never holds the end up for long. Async-signal-safe.
void WriteBeforeEnd(int fd, const char* data, size_t size);

// The child program being waited for, to which termination signals are
// passed on (0: none). Set with the termination signals blocked, so that
// none falls between the start of the child and this call.
void SetForegroundChild(pid_t pid);

// Blocks or unblocks SIGINT, SIGTERM and SIGHUP around a child's start.
void BlockTerminationSignals(bool block);

// The termination signal that came in while a child ran and was passed on to
// it, or 0; cleared by the call.
int TakeTermination();

// Ends the process by sig now: unfinished work files removed, the default
// action, the signal raised. Used once the console was given back.
[[noreturn]] void EndBySignal(int sig);

}  // namespace zep
