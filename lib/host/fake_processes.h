// A ProcessRunner for tests: records every child it is asked to start and
// answers with a scripted result instead of starting anything.
#pragma once

#include <functional>
#include <vector>

#include "process.h"

namespace zep {

class FakeProcesses final : public ProcessRunner {
 public:
  ChildRun StartAndWait(const ProcessSpec& child) override {
    started.push_back(child);
    if (on_start) return on_start(child);
    return {};
  }

  // Every child asked for, in order.
  std::vector<ProcessSpec> started;
  // What a start does and gives (the child's work on files, its status, a
  // start failure); unset: the child "ran" and ended with exit code 0.
  std::function<ChildRun(const ProcessSpec&)> on_start;
};

// A ChildRun of a child that ended with the exit code, or (kSignalled +
// number) by a signal.
inline ChildRun ChildEnded(int status) {
  ChildRun run;
  run.status = status;
  return run;
}

}  // namespace zep
