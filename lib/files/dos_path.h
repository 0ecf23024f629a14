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

namespace zep {

struct Context;

// The host path for a DOS name, lexically: separators become '/', a drive
// becomes the root, a relative name is joined to the current directory.
// Nothing is looked up and no letter case is changed.
std::string HostPath(const Context& ctx, std::string_view dos_name);

// The path of the existing entry (file, directory, anything) that a host
// path names: exact first, else the same name in any case, per component.
std::optional<std::string> FindEntry(std::string_view host_path);

// The path under which to create a file: its directory found as FindEntry
// finds it, the last component exactly as given.
std::string PathToCreate(std::string_view host_path);

// Deletes entries that differ from the last component of host_path only in
// letter case (not the exact name itself): the twins a new file replaces.
void RemoveCaseTwins(std::string_view host_path);

// DOS wildcard match, case-insensitive: "*.*" matches every name (with or
// without a point), "*.MSG", "?".
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// The names (not paths) of the entries of a directory matching a DOS
// pattern, sorted; hidden entries (a leading point) included.
std::vector<std::string> ListMatching(std::string_view host_dir, std::string_view pattern);

}  // namespace zep
