#pragma once
// The test host restarted over a stored session of the fake service: the first account command
// refreshes the token and reads the profile of account 7, "Ada".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/account_rig.hpp"

namespace testing_support {

// The stored session of account 7, "Ada", with the fake service answering every refresh and profile
// read of the host started next.
inline void keep_signed_in(AccountRig& rig) {
    rig.store_secret(R"({"client_id":")" + AccountRig::client_id() +
                     R"(","refresh_token":"rt-stored"})");
    rig.server().default_reply(
        "/api/oauth/token",
        {200,
         R"({"access_token":"at-new","refresh_token":"rt-new","token_type":"bearer","expires_in":3600})"});
    rig.server().default_reply("/api/v1/me", {200, R"({"id":7,"name":"Ada","email":"a@e.test"})"});
}

inline std::unique_ptr<AccountHost> start_signed_in_host(
    AccountRig& rig, const std::vector<std::string>& extra_arguments = {}) {
    rig.store_secret(R"({"client_id":")" + AccountRig::client_id() +
                     R"(","refresh_token":"rt-stored"})");
    std::unique_ptr<AccountHost> host = rig.start_host({}, extra_arguments);
    rig.server().reply(
        "/api/oauth/token", 200,
        R"({"access_token":"at-new","refresh_token":"rt-new","token_type":"bearer","expires_in":3600})");
    rig.server().reply("/api/v1/me", 200, R"({"id":7,"name":"Ada","email":"a@e.test"})");
    return host;
}

class SignedInHost : public ::testing::Test {
  protected:
    void SetUp() override { host = start_signed_in_host(rig); }

    AccountRig rig;
    std::unique_ptr<AccountHost> host;
};

}  // namespace testing_support
