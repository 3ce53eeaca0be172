#pragma once
// OpenSSL's process-wide set-up, done once before anything else uses it.

namespace platform {

// Initialises OpenSSL without its exit-time clean-up. That clean-up also retires the key under
// which each thread's OpenSSL state is freed when the thread ends, so a receiver thread that ends
// while the process exits would leave its state behind. Call first thing at start-up.
void keep_crypto_library_to_exit();

}  // namespace platform
