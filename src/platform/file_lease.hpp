#pragma once
// Detects a program that has a file open for writing, whether or not it locks it: a read lease
// cannot be taken while any descriptor of the file is open for writing.
namespace platform {

// What a check learnt about other processes writing a file.
enum class WriterAnswer {
    none,         // nothing has the file open for writing
    held,         // some process has it open for writing
    cannot_tell,  // the check could not look
};

// The answer of a read lease on the file of `fd` (opened read-only), released at once. The kernel
// grants leases only on the caller's own files (or with CAP_LEASE) and not on every file system:
// a refused lease cannot tell.
WriterAnswer lease_writer_answer(int fd);

// A writer opening a file while our lease is held makes the kernel send SIGIO, whose default ends
// the process: called once at start-up.
void ignore_lease_signals();

}  // namespace platform
