#pragma once
// The benchmarks measure peak memory with the tests' helper.
#include "../tests/support/peak_memory.hpp"
