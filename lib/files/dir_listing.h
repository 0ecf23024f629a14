// The names of the directories the program looks into, read once and kept
// while the program itself is the only writer: our own creates, renames and
// deletes update the kept listing, so a look-up of a name in any letter case
// costs no directory scan once its directory is known. A directory whose
// identity or change times differ from what was kept is read again, so a
// change by another program is seen as well; after a child program every
// listing is dropped (ForgetDirectoryListings).
//
// At most kKeptDirectoryListings listings are kept: looking into one more
// directory drops the listing looked into longest ago, so a long-lived
// process that looks into many directories keeps a bounded amount.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zep {

inline constexpr size_t kKeptDirectoryListings = 32;

// The entries of dir named name in any letter case (the exact name
// included when it exists), sorted in byte order; none when the directory
// cannot be read (and then *listed, when given, is false).
std::vector<std::string> CaseMatchesIn(const std::string& dir, std::string_view name,
                                       bool* listed = nullptr);

// Every name in dir ("." and ".." never), sorted; false when it cannot be read.
bool NamesIn(const std::string& dir, std::vector<std::string>* names);

// Our own changes to dir: a name that now exists, one that is gone.
void ListingAdded(const std::string& dir, std::string_view name);
void ListingRemoved(const std::string& dir, std::string_view name);

// Drops every kept listing (another program may have written).
void ForgetDirectoryListings();

// How many times a directory was read whole (for tests of the cost).
uint64_t DirectoryReads();
// How many listings are kept now (for tests of the bound).
size_t KeptDirectoryListingCount();

}  // namespace zep
