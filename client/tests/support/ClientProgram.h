#pragma once
// The whole client in a test program, started as the program starts it.

#include <gtest/gtest.h>

#include <string>

namespace korvanth::client::test {

// Registers the engine's, geometry's and renderer's classes, makes toolkit
// asserts case failures, starts the toolkit with a ClientApp whose first
// argument is `programPath` (the program folder follows from it), and runs
// the application's start-up. Once per test process.
::testing::AssertionResult StartClientProgram(const std::string& programPath);

} // namespace korvanth::client::test
