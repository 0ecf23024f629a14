// The file name an archive entry is unpacked under.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zep {

// The last component of an entry's stored name ('/', '\' and a drive's ':'
// all separate components). None for a name that ends in a separator (a
// directory entry), for ".", "..", and for a name holding a control
// character or longer than a file name may be.
std::optional<std::string> SafeEntryName(std::string_view stored);

// Whether a file's own name goes into an archive as it is: a board (DOS or
// ours) unpacks it under that same name. A '\' or ':' in a Linux name would
// be read there as a directory or a drive, so such a file is left out.
bool PacksAsItself(std::string_view name);

// The stored name made fit for one screen line: control characters as '?',
// cut to 60 characters.
std::string ShownName(std::string_view stored);

}  // namespace zep
