// Where DOS names meet the Linux file system.
//
// Names that come from files, from other boards or from the keyboard may use
// '\' or '/' as separators, and a leading drive "X:" stands for the root of
// the file system. DOS names are case-insensitive: every look-up first tries
// the exact name, then an entry of the same name in any letter case,
// component by component. A file the system creates gets the case its name
// is written in here, and replaces an existing twin in another case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/ascii_case.h"

namespace zep {

struct Context;

// The host path for a DOS name, lexically: separators become '/', a drive
// becomes the root, a relative name is joined to the current directory.
// Repeated separators, "." levels and trailing separators are dropped.
// Nothing is looked up and no letter case is changed.
std::string HostPath(const Context& ctx, std::string_view dos_name);
// The same, relative to the directory cwd.
std::string HostPathIn(std::string_view cwd, std::string_view dos_name);

// SameNameIgnoringCase (host/ascii_case.h) compares DOS names.
// The name with ASCII letters in lower case: equal for names that
// SameNameIgnoringCase takes as the same.
std::string FoldCase(std::string_view name);

// What a look-up of a host path finds: the one entry it names, or, where a
// component of the path has several entries in different letter case (case
// twins) and none of them is the exact name of an inner directory, all of
// them. The last component counts its exact name among its twins.
struct EntryLookup {
  std::optional<std::string> path;   // the one entry, when there is exactly one
  std::vector<std::string> twins;    // the host paths of the twins, sorted
  bool Twins() const { return twins.size() > 1; }
};
EntryLookup LookUpEntry(std::string_view host_path);

// The one-line error of a look-up that found case twins: the operation,
// the name and the entries, as they are on disk; nothing was changed.
// Ends the program with exit code ENOTUNIQ.
[[noreturn]] void FailCaseTwins(const Context& ctx, std::string_view operation,
                                const std::vector<std::string>& twins);

// A host path as a message names it: relative to the current directory
// when it lies under it, else absolute; '/' separated, as on disk.
std::string DiskName(const Context& ctx, std::string_view host_path);

// The path of the existing entry (file, directory, anything) that a host
// path names: exact first, else the same name in any case, per component.
// Among several twins of one component the first in byte order is taken
// (LookUpEntry tells about twins).
std::optional<std::string> FindEntry(std::string_view host_path);

// The path under which to create a file: its directory found as FindEntry
// finds it, the last component exactly as given.
std::string PathToCreate(std::string_view host_path);

// Deletes entries that differ from the last component of host_path only in
// letter case (not the exact name itself): the twins a new file replaces.
// Directories are left alone; a failed delete is not reported.
void RemoveCaseTwins(std::string_view host_path);

// DOS wildcard match, case-insensitive: "*.*" matches every name (with or
// without a point), "*.MSG", "?". A '*' of the pattern matches any run of
// characters, '*' included.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// The names (not paths) of the entries of a directory matching a DOS
// pattern, sorted; hidden entries (a leading point) included, "." and ".."
// never. A directory that cannot be found or read gives none. Listings are
// kept (dir_listing.h), so repeated look-ups do not read the directory again.
std::vector<std::string> ListMatching(std::string_view host_dir, std::string_view pattern);

// The host paths of the entries matching a DOS pattern with its directory
// part ("C:\FD\NETMAIL\*.MSG", "inzip/*.*"), sorted by name.
std::vector<std::string> ListPattern(const Context& ctx, std::string_view dos_pattern);

// The directories of a program search path (the value of PATH), in order,
// as host paths: split at ':' (Linux) and ';' (DOS), empty elements skipped.
std::vector<std::string> SearchPathDirectories(const Context& ctx, std::string_view path);

// The host path of a standard subdirectory of the current directory
// ("data", "ansi", "infiles"...), with a trailing '/'. An existing directory
// of that name in another letter case is used as it is on disk.
std::string GameSubdir(const Context& ctx, std::string_view name);

}  // namespace zep
