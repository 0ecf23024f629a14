// Opening a DOS name as a file descriptor, shared by DosFile and CopyFile.
#pragma once

#include <string>

#include "dos_file.h"

namespace zep {

// Opens host_path for mode (O_CLOEXEC): an existing file is found in any
// letter case; a created one gets the case written and replaces its case
// twins. A directory is never opened as a file (EISDIR). Returns the
// descriptor and sets *opened to the path used, or returns -1 with errno.
int OpenHostFile(const std::string& host_path, DosFile::Mode mode, std::string* opened);

}  // namespace zep
