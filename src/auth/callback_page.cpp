/*
 * Builds the complete HTTP response that ends the browser's part of a sign-in, header lines and
 * HTML in one string. callback_response chooses between a 200 page and a 400 page; for the first,
 * returned_page puts the logo and the nonce into the template. The same nonce goes into the
 * Content-Security-Policy header, and the browser runs the page's script only if the two agree.
 */
#include "auth/callback_page.hpp"

#include <charconv>

#include "platform/crypto_base64.hpp"

namespace auth {

namespace {

// Embedded as base64 in a data: address, the one image source the policy allows.
constexpr std::string_view logo_svg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 285 85" width="285" height="85"><g fill="none" stroke="#4e358a" stroke-width="7" stroke-linecap="round"><path d="M52 24a24 24 0 1 0 0 37"/><path d="M40 34a12 12 0 1 0 0 17" stroke="#18887f"/></g><text x="74" y="55" font-family="Roboto,Inter,Arial,sans-serif" font-size="30" font-weight="600" letter-spacing="1" fill="#202a30">CORVANTA</text></svg>)";

// The script replaces the address with "/", so the query of the callback does not stay in the
// address bar or the tab's history. It closes the window after 800 milliseconds only when another
// window opened it; otherwise the note asks the user to.
constexpr std::string_view returned_template = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="referrer" content="no-referrer">
<title>Return to CORVANTA</title>
<style>
body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;background:#f4f5f8;font-family:system-ui,-apple-system,"Segoe UI",Roboto,Arial,sans-serif;color:#202a30}
.card{background:#fff;border-radius:16px;box-shadow:0 8px 30px rgba(32,42,48,.12);padding:40px 48px;max-width:420px;text-align:center}
.logo{width:190px;height:auto}
.badge{width:56px;height:56px;margin:24px auto 8px;border-radius:50%;background:#18887f;color:#fff;font-size:30px;line-height:56px}
h1{font-size:22px;margin:12px 0 8px}
p{margin:0 0 8px;line-height:1.5}
.note{font-size:13px;color:#5b6770}
</style>
</head>
<body>
<main class="card">
<img class="logo" src="data:image/svg+xml;base64,__LOGO__" alt="CORVANTA">
<div class="badge" aria-hidden="true">&#10003;</div>
<h1>Return to CORVANTA</h1>
<p>Your browser has handed sign-in back to the app.</p>
<p class="note">You can close this tab and continue in CORVANTA.</p>
</main>
<script nonce="__NONCE__">
history.replaceState(null, "", "/");
if (window.opener) { setTimeout(function () { window.close(); }, 800); }
</script>
</body>
</html>
)";

constexpr std::string_view not_completed_page = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Sign-in not completed</title>
</head>
<body>
<h1>Sign-in was not completed</h1>
<p>Return to CORVANTA and start sign-in again.</p>
</body>
</html>
)";

// The search goes on behind the inserted value, so a value that contains the placeholder is not
// expanded again. The placeholder must not be empty, since find would match it everywhere.
void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

std::string returned_page(std::string_view nonce) {
    std::string page(returned_template);
    // The names here must match the template's exactly; one without a match would be left in the
    // page as it stands.
    replace_all(page, "__LOGO__", platform::base64_encode(logo_svg));
    replace_all(page, "__NONCE__", nonce);
    return page;
}

std::string decimal(std::size_t number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return std::string(digits, end);
}

}  // namespace

std::string callback_response(bool accepted, std::string_view nonce) {
    // Finished before the header is written, as Content-Length needs its final size.
    const std::string body = accepted ? returned_page(nonce) : std::string(not_completed_page);
    std::string response = accepted ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 400 Bad Request\r\n";
    response += "Content-Type: text/html; charset=utf-8\r\n";
    response += "Cache-Control: no-store\r\n";
    response += "Referrer-Policy: no-referrer\r\n";
    // Whatever is not listed is blocked by default-src 'none'. The page's style element needs
    // 'unsafe-inline', and its script needs the nonce.
    response +=
        "Content-Security-Policy: default-src 'none'; img-src data:; style-src "
        "'unsafe-inline'; script-src 'nonce-";
    // Goes in as given, here and in the page, so it must hold no quotes or line breaks.
    response += nonce;
    response += "'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n";
    response += "X-Content-Type-Options: nosniff\r\n";
    response += "Connection: close\r\n";
    // size() counts bytes, as Content-Length requires; the empty line after it ends the header.
    response += "Content-Length: " + decimal(body.size()) + "\r\n\r\n";
    return response + body;
}

}  // namespace auth
