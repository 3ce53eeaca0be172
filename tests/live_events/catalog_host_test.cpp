// live_events_catalog through the test host: the account probe, then every page of the event's
// prints, newest first, each print made a sheet or the whole list refused.
#include <gtest/gtest.h>

#include "support/signed_in_host.hpp"

namespace {

// Page and total go out as given, whatever the number of prints, so a caller can claim more pages
// than it fills. An empty list gives an empty data array.
std::string prints_page(int page, int total, const std::vector<std::string>& prints) {
    std::string data;
    for (const std::string& entry : prints)
        data += (data.empty() ? "" : ",") + entry;
    return R"({"page":)" + std::to_string(page) + R"(,"totalPages":)" + std::to_string(total) +
           R"(,"data":[)" + data + "]}";
}

// The members are appended after a comma, so they must hold at least one pair and start without a
// comma. Callers have to supply id, amount and contentType themselves.
std::string print(const std::string& members) {
    return R"({"name":"p","createdAt":"2026-01-02T03:04:05Z","fileUrl":"https://files.example/f",)" +
           members + "}";
}

class Catalog : public testing_support::SignedInHost {
  protected:
    // Queues the replies before the call: an empty event list for the probe, then one reply per
    // page on the same path, handed out in the order given. The answer is an object with either ok
    // or error.
    nlohmann::json catalog_after_probe(const std::vector<std::string>& pages) {
        rig.server().reply("/api/v1/events", 200, prints_page(1, 0, {}));
        for (const std::string& page : pages)
            rig.server().reply("/api/v1/events/ev-1/prints", 200, page);
        return host->call("live_events_catalog", {{"eventId", "ev-1"}});
    }
};

// Print 8 stands on both pages but is listed once. Print 7 has a null fileUrl and is left out
// without an error. Print 9 names no file, so its name is built from the id and the content type
// as sheet-9.pdf. The numeric ids come out as strings, and a missing isPrinted counts as not sent.
TEST_F(Catalog, TheProbeThenThePagesOnceEachPrint) {
    const nlohmann::json answer = catalog_after_probe({
        prints_page(
            1, 2,
            {print(R"("id":9,"amount":2,"contentType":"application/pdf","isPrinted":true)"),
             print(R"("id":8,"amount":1,"contentType":"image/png","fileName":"b.png")"),
             R"({"id":7,"name":"p","amount":1,"createdAt":"c","contentType":"image/png","fileUrl":null})"}),
        prints_page(2, 2,
                    {print(R"("id":8,"amount":1,"contentType":"image/png","fileName":"b.png")"),
                     print(R"("id":5,"amount":3,"contentType":"image/png")")}),
    });
    EXPECT_EQ(answer, nlohmann::json::parse(R"({"ok":[
        {"sheet":{"id":"9","fileName":"sheet-9.pdf","sha256":"","bytes":0,"copies":2,"createdAt":"2026-01-02T03:04:05Z","serverManaged":true},"markedSent":true},
        {"sheet":{"id":"8","fileName":"b.png","sha256":"","bytes":0,"copies":1,"createdAt":"2026-01-02T03:04:05Z","serverManaged":true},"markedSent":false},
        {"sheet":{"id":"5","fileName":"sheet-5.png","sha256":"","bytes":0,"copies":3,"createdAt":"2026-01-02T03:04:05Z","serverManaged":true},"markedSent":false}]})"));
    std::vector<std::string> order;
    for (const auto& entry : rig.server().log())
        order.push_back(entry["path"].get<std::string>() + "?" + entry["query"].get<std::string>());
    // The log proves the sequence: sign-in, a probe limited to one event, then pages of 100 until
    // totalPages is reached. The first two paths have an empty query, hence the bare question
    // mark.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "/api/oauth/token?", "/api/v1/me?", "/api/v1/events?page=1&limit=1",
                         "/api/v1/events/ev-1/prints?sort=desc&page=1&limit=100",
                         "/api/v1/events/ev-1/prints?sort=desc&page=2&limit=100"}));
}

TEST_F(Catalog, OnePrintThatCannotBeASheetRefusesTheWholeList) {
    // Copy counts of 0 and 100 are both refused, as is the id 0. The last two rows show that the
    // file extension must agree with the content type and that an upper-case PDF extension is not
    // accepted.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"("id":1,"amount":0,"contentType":"application/pdf")",
         "Invalid CORVANTA sheet or copy count."},
        {R"("id":1,"amount":100,"contentType":"application/pdf")",
         "Invalid CORVANTA sheet or copy count."},
        {R"("id":0,"amount":1,"contentType":"application/pdf")",
         "Invalid CORVANTA sheet or copy count."},
        {R"("id":1,"amount":1,"contentType":"image/jpeg")",
         "Only ready PDF and PNG sheets are supported."},
        {R"("id":1,"amount":1,"contentType":"application/pdf","fileName":"photo.png")",
         "CORVANTA sheet file type does not match its name."},
        {R"("id":1,"amount":1,"contentType":"application/pdf","fileName":"report.PDF")",
         "Invalid ready sheet metadata."},
    };
    for (const auto& [members, text] : cases) {
        // Every row queues its own probe and page, so a refusal in one row leaves no reply behind
        // for the next.
        EXPECT_EQ(catalog_after_probe({prints_page(1, 1, {print(members)})}),
                  (nlohmann::json{{"error", text}}))
            << members;
    }
    // The space makes the identifier invalid. No replies are queued for this call or the next,
    // since both are refused on their arguments.
    EXPECT_EQ(host->call("live_events_catalog", {{"eventId", "ev 1"}}),
              (nlohmann::json{{"error", "Invalid preset identifier."}}));
    EXPECT_EQ(
        host->call("live_events_catalog", {{"eventId", "ev-1"}, {"source", "emulator"}}),
        (nlohmann::json{{"error", "Development event sources are unavailable in public Print."}}));
}

}  // namespace
