/*
 * Makes one explicit OpenSSL initialisation call and discards its result.
 */
#include "platform/crypto_library.hpp"

#include <openssl/crypto.h>

namespace platform {

void keep_crypto_library_to_exit() {
    (void)OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

}  // namespace platform
