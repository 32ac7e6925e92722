#pragma once
// The few framework types and constants the program is written in terms of.

namespace vorel {

using BOOL = int;
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

}  // namespace vorel
