// Generated game directories for the benchmarks.
#pragma once

#include <string>
#include <vector>

namespace zep::bench {

// site.dat, data/ghetto<N>.dat for boards x gangsters, an empty ansi/: the
// paths of the gangster files.
std::vector<std::string> MakeLeague(const std::string& game, int boards, int gangsters);

// A player file of records records of record_size bytes: one in ten dead,
// and every fiftieth (2 %) on line with a player number of its own from 1 up;
// the others' numbers are never those.
void MakePlayerFile(const std::string& path, long records, size_t record_size);

// The per-player files of the players on line in such a file, in the data
// directory: newp.<n> for every other one of them, newf.<n> for the rest.
// Returns how many.
long MakePlayerFiles(const std::string& data_dir, long records);

}  // namespace zep::bench
