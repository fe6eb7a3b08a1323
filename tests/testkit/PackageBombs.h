#pragma once
// Small packages that make a careless reader do without end: exports nested thousands of
// outers deep, and struct definitions whose members multiply level by level.

#include "testkit/PackageWriter.h"

#include <cstdint>

namespace polyforge::testkit {

// Depth groups, each inside the one before (the first at the top), all named "G".
PackageWriter OuterChainBomb(int32_t Depth);

// Structs S0 to S<Levels> in class Thing: S0 empty, each other one holding Width members of
// the struct below it. Object Thing0 holds Properties properties "P" (by array index) of the
// outermost struct, each with an empty value, so every one of them unfolds into Width^Levels
// members, all decoded from nothing.
PackageWriter NestedStructBomb(int32_t Levels, int32_t Width, int32_t Properties);

} // namespace polyforge::testkit
