// The version every program of the toolset shows with --version.
#pragma once

namespace zep {

inline constexpr char kToolsVersion[] = "1.0.0";

}  // namespace zep
