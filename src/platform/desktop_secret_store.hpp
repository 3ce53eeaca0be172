#pragma once
// One item of the Secret Service's default collection, named by a schema and two attributes.
// A locked item is neither missing nor readable: it is unlocked first (a desktop asks the user),
// and one that stays locked fails the read or the delete.
#include <optional>
#include <string>

#include "platform/result.hpp"

namespace platform {

struct SecretItemName {
    std::string schema;   // also the "service" attribute
    std::string account;  // the "account" attribute
    std::string label;
};

class SecretStore {
  public:
    // Connects to the Secret Service; the failure text when none answers.
    static Result<SecretStore> open();

    SecretStore(SecretStore&& other) noexcept;
    SecretStore& operator=(SecretStore&& other) noexcept;
    SecretStore(const SecretStore&) = delete;
    SecretStore& operator=(const SecretStore&) = delete;
    ~SecretStore();

    // The secret as text; nothing when there is no such item. Fails when the item stays locked or
    // its secret is not UTF-8 text.
    Result<std::optional<std::string>> read(const SecretItemName& name);
    // Creates the item or replaces its secret.
    Status write(const SecretItemName& name, const std::string& secret);
    // No item is success.
    Status remove(const SecretItemName& name);

  private:
    explicit SecretStore(void* service) : service_(service) {}

    void* service_ = nullptr;  // SecretService*
};

}  // namespace platform
