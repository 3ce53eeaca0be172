#pragma once
// Detects a program that has a file open for writing, whether or not it locks it: a read lease
// cannot be taken while any descriptor of the file is open for writing.
#include "platform/file_io.hpp"

namespace platform {

// EAGAIN while some process has the file of `fd` (opened read-only) open for writing, else 0. The
// lease is released at once. Where leases are refused (network file systems, a file of another
// user) nothing can be learnt and the answer is 0.
ErrorNumber check_no_writer(int fd);

// A writer opening a file while our lease is held makes the kernel send SIGIO, whose default ends
// the process: called once at start-up.
void ignore_lease_signals();

}  // namespace platform
