// Terminal keys as the DOS keys the programs read: a code-page-437 byte, or
// 0 followed by a scan code for a cursor or function key.
#pragma once

#include <cstdint>
#include <vector>

namespace zep {

// One key as the terminal library reported it: function_key for a decoded
// key code (cursor, function and editing keys), else a Unicode character.
// Empty when the key has no DOS form.
std::vector<int> DosKeysFor(bool function_key, uint32_t key);

}  // namespace zep
