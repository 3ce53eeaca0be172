// Credentials never leave a device URI.
#include <gtest/gtest.h>

#include "platform/cups_device_uri.hpp"

namespace {

TEST(DeviceUri, LosesItsUserInformation) {
    struct Case {
        std::string uri, expected;
    };
    // clang-format off
    const Case cases[] = {
        {"ipp://127.0.0.1:631/ipp/print", "ipp://127.0.0.1:631/ipp/print"},
        {"ipp://rig-user:rig-secret@127.0.0.1:631/ipp/print", "ipp://127.0.0.1:631/ipp/print"},
        {"smb://user:p%40ss@server/share", "smb://server/share"},
        {"smb://WORKGROUP/user:pass@server/share", "smb://server/share"},
        {"lpd://guest@printhost/queue", "lpd://printhost/queue"},
        {"ipps://u:p@[::1]:8631/ipp/print?waitjob=false", "ipps://[::1]:8631/ipp/print?waitjob=false"},
        {"socket://10.0.0.5:9100?contact=a@b", "socket://10.0.0.5:9100?contact=a@b"},
        {"usb://Maker/Model?serial=1234", "usb://Maker/Model?serial=1234"},
        {"file:///dev/null", "file:///dev/null"},
        {"hp:/usb/Model?serial=1", "hp:/usb/Model?serial=1"},
        {"", ""},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(platform::without_userinfo(c.uri), c.expected) << c.uri;
}

}  // namespace
