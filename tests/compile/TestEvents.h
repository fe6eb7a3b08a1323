#pragma once
// Running the event loop in tests until something has happened.

#include <functional>

namespace polyforge::testing {

// Processes events until Done() is true or TimeoutMs have passed; returns Done().
bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs = 20000);

} // namespace polyforge::testing
