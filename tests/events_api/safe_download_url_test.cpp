// Which sheet addresses may be fetched at all, and which resolved addresses may be contacted.
#include "events_api/safe_download.hpp"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include "events_api/public_address.hpp"

namespace {

const std::string not_public = "The sheet must be downloaded over HTTPS from a public named host.";

TEST(SafeDownloadUrl, RefusesWhatIsNotHttpsFromAPublicNamedHost) {
    const std::vector<std::pair<std::string, std::string>> refused{
        {"not a url", "Invalid sheet download address."},
        {"http://files.example.com/a.pdf", not_public},
        {"https://user@files.example.com/a.pdf", not_public},
        {"https://user:pw@files.example.com/a.pdf", not_public},
        {"https://files.example.com/a.pdf#top", not_public},
        {"https://files.example.com:8443/a.pdf", not_public},
        {"https://localhost/a.pdf", not_public},
        {"https://LocalHost/a.pdf", not_public},
        {"https://localhost./a.pdf", not_public},
        {"https://printer.local/a.pdf", not_public},
        {"https://printer.local./a.pdf", not_public},
        {"https://a.localhost/a.pdf", not_public},
        {"https://intranet/a.pdf", not_public},
        {"https://intranet./a.pdf", not_public},
        {"https://203.0.113.5/a.pdf", not_public},
        {"https://203.0.113.5./a.pdf", not_public},
        {"https://[2001:db8::1]/a.pdf", not_public},
        {"https://127.1/a.pdf", not_public},
        {"https://0x7f.0.0.1/a.pdf", not_public},
        {"https://2130706433/a.pdf", not_public},
        {"https://files.example.0x10/a.pdf", not_public},
    };
    for (const auto& [text, error] : refused) {
        auto url = events_api::safe_download_url(text);
        ASSERT_FALSE(url) << text << " gave " << url->text;
        EXPECT_EQ(url.error(), error) << text;
    }
}

TEST(SafeDownloadUrl, AnswersTheSerialisedFormAndItsHost) {
    // The host is put in lower case, the default port 443 is dropped and a bare host gains the
    // path "/". The query keeps its escapes, and a final dot stays in both the text and the host.
    // A digit inside a label, as in cdn1, does not make the name an address.
    const std::vector<std::tuple<std::string, std::string, std::string>> accepted{
        {"https://files.example.com/a.pdf?sig=x&y=%20",
         "https://files.example.com/a.pdf?sig=x&y=%20", "files.example.com"},
        {"https://Files.Example.COM:443/a.pdf", "https://files.example.com/a.pdf",
         "files.example.com"},
        {"HTTPS://files.example.com", "https://files.example.com/", "files.example.com"},
        {"https://files.example.com./a.pdf", "https://files.example.com./a.pdf",
         "files.example.com."},
        {"https://cdn1.example.com/x", "https://cdn1.example.com/x", "cdn1.example.com"},
    };
    for (const auto& [text, serialised, host] : accepted) {
        auto url = events_api::safe_download_url(text);
        ASSERT_TRUE(url) << text << ": " << url.error();
        EXPECT_EQ(url->text, serialised);
        EXPECT_EQ(url->host, host);
    }
}

// Tries IPv6 first and falls back to IPv4. Text that is neither fails the expectation, but the
// function still goes on with 0.0.0.0.
bool public_address(const std::string& text) {
    std::array<std::uint8_t, 16> v6{};
    if (inet_pton(AF_INET6, text.c_str(), v6.data()) == 1)
        return events_api::public_ipv6(v6);
    in_addr v4{};
    EXPECT_EQ(inet_pton(AF_INET, text.c_str(), &v4), 1) << text;
    return events_api::public_ipv4(ntohl(v4.s_addr));
}

TEST(PublicAddress, TheRangesThatAreNeverContacted) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"0.1.2.3", false},
        {"10.1.2.3", false},
        {"100.63.255.255", true},
        {"100.64.0.1", false},
        {"100.127.255.255", false},
        {"100.128.0.0", true},
        {"127.0.0.1", false},
        {"169.254.1.1", false},
        {"172.15.0.1", true},
        {"172.16.0.1", false},
        {"172.31.255.255", false},
        {"172.32.0.1", true},
        {"192.168.1.20", false},
        {"198.51.100.10", true},
        {"203.0.113.5", true},
        {"8.8.8.8", true},
        {"223.255.255.255", true},
        {"224.0.0.1", false},
        {"240.0.0.1", false},
        {"255.255.255.255", false},
        {"::", false},
        {"::1", false},
        {"::2", true},
        {"fe80::1", false},
        {"febf::1", false},
        {"fec0::1", true},
        {"fc00::1", false},
        {"fd12::1", false},
        {"ff02::1", false},
        {"::ffff:8.8.8.8", false},
        {"::ffff:10.0.0.1", false},
        {"2001:db8::10", true},
        {"64:ff9b::808:808", true},
        {"64:ff9b::a01:203", false},
        {"64:ff9b::7f00:1", false},
        {"64:ff9b:1::808:808", false},
        {"2002:808:808::1", true},
        {"2002:a01:203::1", false},
        {"2002:c0a8:114::", false},
        {"2003::1", true},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(public_address(text), expected) << text;
}

}  // namespace
