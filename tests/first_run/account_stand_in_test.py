#!/usr/bin/env python3
"""The account stand-in's own answers (fake_account_server.py --local-account), as the
application and a browser meet them: the authorize page refuses what it must not redirect to, the
token endpoint refuses a wrong PKCE verifier, a spent code, another return address and another
client with the error bodies the application reads, refresh tokens rotate and outlive a restart,
and profile and events answer only a valid bearer.

usage: account_stand_in_test.py
"""
import base64
import hashlib
import http.client
import json
import os
import re
import secrets
import shutil
import ssl
import subprocess
import sys
import tempfile
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(os.path.dirname(HERE), "support")
# Imported from the source tree, which a test run leaves as it was.
sys.dont_write_bytecode = True
sys.path.insert(0, SUPPORT)
from local_account_service import ACCOUNT, SAMPLE_EVENT_ID  # noqa: E402

CLIENT = "cp_00000000000000000000000000000000"
OTHER_CLIENT = "cp_11111111111111111111111111111111"
CALLBACK = "http://127.0.0.1:48123/callback"

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


class StandIn:
    def __init__(self, folder):
        self.owner = secrets.token_hex(16)
        self.process = subprocess.Popen(
            ["python3", os.path.join(SUPPORT, "fake_account_server.py"), folder, self.owner,
             "--local-account", CLIENT], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        started = json.loads(self.process.stdout.readline())
        self.port, self.ca = started["port"], started["ca"]
        self.context = ssl.create_default_context(cafile=self.ca)
        status, _, body = self.request("GET", "/__owner")
        if body != self.owner:
            self.close()
            raise RuntimeError("what answers on the stand-in's port is not it")

    def request(self, method, path, form=None, headers=None):
        """One request, redirects not followed: status, headers, body."""
        connection = http.client.HTTPSConnection("127.0.0.1", self.port, context=self.context,
                                                 timeout=30)
        body = urllib.parse.urlencode(form) if form is not None else None
        sent = dict(headers or {})
        if body is not None:
            sent["Content-Type"] = "application/x-www-form-urlencoded"
        connection.request(method, path, body=body, headers=sent)
        answer = connection.getresponse()
        text = answer.read().decode()
        connection.close()
        return answer.status, dict(answer.getheaders()), text

    def command(self, request):
        self.process.stdin.write(json.dumps(request) + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def close(self):
        self.process.stdin.close()
        self.process.terminate()
        self.process.wait(timeout=30)


def pkce():
    verifier = base64.urlsafe_b64encode(os.urandom(32)).rstrip(b"=").decode()
    challenge = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest())
    return verifier, challenge.rstrip(b"=").decode()


def authorize_query(challenge, **changes):
    """The authorize query in the application's order, with `changes` put in or (None) left out."""
    pairs = {"response_type": "code", "client_id": CLIENT, "redirect_uri": CALLBACK,
             "code_challenge": challenge, "code_challenge_method": "S256", "state": "state-1"}
    pairs.update(changes)
    return urllib.parse.urlencode({k: v for k, v in pairs.items() if v is not None})


def signed_in_code(stand_in, challenge, redirect=CALLBACK):
    """What the browser gets once the user presses the page's button: the callback address."""
    status, _, page = stand_in.request(
        "GET", "/oauth/authorize?" + authorize_query(challenge, redirect_uri=redirect))
    request = re.search(r'name="request" value="([^"]+)"', page)
    if status != 200 or request is None:
        return None
    status, headers, _ = stand_in.request("POST", "/oauth/authorize",
                                          form={"request": request.group(1)})
    return headers.get("Location") if status == 303 else None


def code_of(location):
    return dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(location).query))["code"]


def token(stand_in, **form):
    status, _, body = stand_in.request("POST", "/api/oauth/token", form={"client_id": CLIENT,
                                                                          **form})
    return status, json.loads(body)


def check_authorize_page(stand_in):
    _, challenge = pkce()
    # A wrong client or return address is refused on the page: never redirected to.
    refusals = [
        ("another client", {"client_id": OTHER_CLIENT}),
        ("an https return address", {"redirect_uri": "https://evil.example/callback"}),
        ("a return address on localhost", {"redirect_uri": "http://localhost:48123/callback"}),
        ("a return address on another host", {"redirect_uri": "http://10.0.0.1:48123/callback"}),
        ("a return address without a port", {"redirect_uri": "http://127.0.0.1/callback"}),
        ("another path", {"redirect_uri": "http://127.0.0.1:48123/other"}),
        ("a return address with a query", {"redirect_uri": CALLBACK + "?next=x"}),
        ("the plain challenge method", {"code_challenge_method": "plain"}),
        ("no state", {"state": None}),
        ("another response type", {"response_type": "token"}),
    ]
    for name, changes in refusals:
        status, headers, _ = stand_in.request("GET", "/oauth/authorize?"
                                              + authorize_query(challenge, **changes))
        check(status == 400 and "Location" not in headers,
              f"the authorize page refuses {name}: {status}")
    status, headers, _ = stand_in.request(
        "GET", "/oauth/authorize?" + authorize_query(challenge) + "&state=again")
    check(status == 400 and "Location" not in headers, "the authorize page refuses a doubled state")

    status, _, page = stand_in.request("GET", "/oauth/authorize?" + authorize_query(challenge))
    check(status == 200 and ACCOUNT["name"] in page and ACCOUNT["email"] in page
          and page.count("<button") == 1, "the authorize page shows one button for the account")
    request = re.search(r'name="request" value="([^"]+)"', page).group(1)
    status, headers, _ = stand_in.request("POST", "/oauth/authorize", form={"request": request})
    location = urllib.parse.urlsplit(headers.get("Location", ""))
    query = dict(urllib.parse.parse_qsl(location.query))
    check(status == 303 and f"{location.scheme}://{location.netloc}{location.path}" == CALLBACK
          and query.get("state") == "state-1" and len(query.get("code", "")) >= 43,
          "its button sends the browser to the callback with a code and the same state")
    status, headers, _ = stand_in.request("POST", "/oauth/authorize", form={"request": request})
    check(status == 400 and "Location" not in headers, "the page's button works once")


def check_token_endpoint(stand_in):
    verifier, challenge = pkce()
    refusals = [
        ("a wrong verifier", {"code_verifier": pkce()[0]}, 400, "invalid_grant"),
        ("another return address", {"redirect_uri": "http://127.0.0.1:48124/callback"}, 400,
         "invalid_grant"),
        ("another client", {"client_id": OTHER_CLIENT}, 401, "invalid_client"),
        ("an unknown code", {"code": "no-such-code"}, 400, "invalid_grant"),
        ("a short verifier", {"code_verifier": "abc"}, 400, "invalid_grant"),
    ]
    for name, changes, status, error in refusals:
        code = code_of(signed_in_code(stand_in, challenge))
        form = {"grant_type": "authorization_code", "code": code, "redirect_uri": CALLBACK,
                "code_verifier": verifier, **changes}
        got_status, body = token(stand_in, **form)
        check((got_status, body) == (status, {"error": error}),
              f"the token endpoint refuses {name}: {got_status} {body}")
        if changes.get("client_id") is None and "code" not in changes:
            # A code is spent by a wrong attempt too.
            again = token(stand_in, grant_type="authorization_code", code=code,
                          redirect_uri=CALLBACK, code_verifier=verifier)
            check(again == (400, {"error": "invalid_grant"}),
                  f"a code presented with {name} is spent: {again}")

    code = code_of(signed_in_code(stand_in, challenge))
    exchange = {"grant_type": "authorization_code", "code": code, "redirect_uri": CALLBACK,
                "code_verifier": verifier}
    status, tokens = token(stand_in, **exchange)
    check(status == 200 and tokens.get("token_type") == "bearer"
          and tokens.get("expires_in") == 3600 and tokens.get("refresh_token"),
          "the right verifier, code, address and client get tokens")
    check(token(stand_in, **exchange) == (400, {"error": "invalid_grant"}),
          "a code is good for one exchange")
    check(token(stand_in, grant_type="password") == (400, {"error": "unsupported_grant_type"}),
          "another grant is refused")
    return tokens


def check_session(stand_in, tokens):
    def get(path, access):
        headers = {"Authorization": "Bearer " + access} if access else {}
        status, _, body = stand_in.request("GET", path, headers=headers)
        return status, json.loads(body)

    check(get("/api/v1/me", None)[0] == 401, "the profile needs a bearer token")
    check(get("/api/v1/me", "not-issued")[0] == 401, "the profile needs an issued token")
    check(get("/api/v1/me", tokens["access_token"]) == (200, ACCOUNT),
          "the profile is the local account")
    status, page = get("/api/v1/events?page=1&limit=1", tokens["access_token"])
    check(status == 200 and page["page"] == 1 and page["totalPages"] == 1
          and [event["uuid"] for event in page["data"]] == [SAMPLE_EVENT_ID],
          f"the event list holds the sample event: {page}")
    check(get("/api/v1/events?page=2&limit=100", tokens["access_token"])
          == (200, {"page": 2, "totalPages": 1, "data": []}), "a later page echoes its number")
    status, prints = get(f"/api/v1/events/{SAMPLE_EVENT_ID}/prints?sort=desc&page=1&limit=100",
                         tokens["access_token"])
    check((status, prints["data"]) == (200, []), "the sample event has no ready sheets")
    check(get("/api/v1/events/another/prints", tokens["access_token"])[0] == 404,
          "another event is not there")
    check(get("/api/v1/events", None)[0] == 401, "the events need a bearer token")

    status, rotated = token(stand_in, grant_type="refresh_token",
                            refresh_token=tokens["refresh_token"])
    check(status == 200 and rotated["refresh_token"] != tokens["refresh_token"],
          "a refresh answers new tokens")
    check(token(stand_in, grant_type="refresh_token", refresh_token=tokens["refresh_token"])
          == (400, {"error": "invalid_grant"}), "a refresh token is good for one use")
    return rotated


def check_revocation(stand_in, tokens):
    status, _, body = stand_in.request("POST", "/api/oauth/revoke",
                                       form={"client_id": OTHER_CLIENT,
                                             "token": tokens["refresh_token"]})
    check((status, json.loads(body)) == (401, {"error": "invalid_client"}),
          "revocation refuses another client")
    status, _, _ = stand_in.request("POST", "/api/oauth/revoke",
                                    form={"client_id": CLIENT, "token": tokens["refresh_token"]})
    check(status == 200, "revocation answers 200")
    check(token(stand_in, grant_type="refresh_token", refresh_token=tokens["refresh_token"])
          == (400, {"error": "invalid_grant"}), "a revoked refresh token is refused")


def run_checks(temp):
    folder = os.path.join(temp, "account")
    stand_in = StandIn(folder)
    try:
        check_authorize_page(stand_in)
        tokens = check_token_endpoint(stand_in)
        tokens = check_session(stand_in, tokens)
        stand_in.command({"op": "reply", "path": "/api/v1/me", "status": 500, "body": "{}"})
        status, _, _ = stand_in.request("GET", "/api/v1/me")
        check(status == 500, "a scripted reply still comes before the built-in answer")
    finally:
        stand_in.close()
    with open(os.path.join(folder, "ca.pem")) as pem:
        authority = pem.read()
    stand_in = StandIn(folder)
    try:
        with open(os.path.join(folder, "ca.pem")) as pem:
            check(pem.read() == authority, "a later start keeps the authority")
        status, renewed = token(stand_in, grant_type="refresh_token",
                                refresh_token=tokens["refresh_token"])
        check(status == 200, "a refresh token outlives a restart of the stand-in")
        check_revocation(stand_in, renewed)
    finally:
        stand_in.close()


def main():
    temp = tempfile.mkdtemp(prefix="account-stand-in-")
    try:
        run_checks(temp)
    except Exception as error:  # a stand-in that vanished is one more failure
        check(False, f"the checks ran to their end ({type(error).__name__}: {error})")
    finally:
        shutil.rmtree(temp, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
