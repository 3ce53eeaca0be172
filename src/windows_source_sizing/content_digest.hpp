#pragma once
// The SHA-256 of a whole open file, to tell whether a source changed while it was being sized.
#include "platform/crypto_sha256.hpp"
#include "platform/result.hpp"

namespace windows_print::source_sizing {

// Reads the file from its start to its end; the file position is left at the end.
Result<platform::Sha256Digest> digest(int descriptor);

}  // namespace windows_print::source_sizing
