#pragma once
// Exception roots shared by every unit: input/output failures and the silent abort.

#include <stdexcept>
#include <string>

namespace polyforge {

// A failed open, read, write, create or rename of a file or folder; callers tell it
// apart from format errors.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised after an error was already reported through an event; front ends do not show it.
class EAbort : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace polyforge
