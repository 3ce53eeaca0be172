"""The built-in answers of the account stand-in when it serves a run rather than a test: one local
account that signs in through an authorize page, the token endpoint with PKCE, revocation, the
profile and an event list with one sample event and no ready sheets.

It hands out no sheet address: downloads stay with the rules of the real service.
Refresh tokens are kept in a file of the stand-in's folder, so a session stored by one run still
refreshes at the next; codes, pending sign-ins and access tokens live only in memory.
"""
import base64
import hashlib
import html
import json
import os
import re
import secrets
import threading
import time
import urllib.parse

ACCOUNT = {"id": 1, "name": "Local User", "email": "local.user@example.test", "avatarUrl": None}
SAMPLE_EVENT_ID = "local-sample-event"
ACCESS_LIFETIME = 3600
CODE_LIFETIME = 600
PENDING_LIFETIME = 900
# RFC 7636: 43 to 128 characters of the unreserved set.
VERIFIER = re.compile(r"^[A-Za-z0-9._~-]{43,128}$")
CHALLENGE = re.compile(r"^[A-Za-z0-9_-]{43}$")
EVENTS_PATH = re.compile(r"^/api/v1/events(?:/([^/]+)(/prints)?)?$")
PAGE_POLICY = ("default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; "
               "frame-ancestors 'none'; form-action 'self' http://127.0.0.1:*")


def _json(status, value, headers=()):
    return {"status": status, "body": json.dumps(value),
            "headers": [["Content-Type", "application/json"], ["Cache-Control", "no-store"],
                        *headers]}


def _oauth_error(status, code):
    return _json(status, {"error": code})


def _page(status, title, body):
    text = (f'<!doctype html>\n<html lang="en"><head><meta charset="utf-8">'
            f'<meta name="referrer" content="no-referrer"><title>{html.escape(title)}</title>'
            '<style>body{font-family:sans-serif;background:#f4f5f7;margin:0}'
            'main{max-width:26rem;margin:12vh auto;background:#fff;padding:2rem;border-radius:12px;'
            'box-shadow:0 2px 12px rgba(0,0,0,.08)}button{font-size:1rem;padding:.6rem 1.2rem}'
            f'</style></head><body><main>{body}</main></body></html>\n')
    return {"status": status, "body": text,
            "headers": [["Content-Type", "text/html; charset=utf-8"], ["Cache-Control", "no-store"],
                        ["Referrer-Policy", "no-referrer"], ["X-Content-Type-Options", "nosniff"],
                        ["Content-Security-Policy", PAGE_POLICY]]}


def _refusal(text):
    """A sign-in request that is not sent anywhere: a bad client or return address is never
    redirected to (RFC 6749, 4.1.2.1)."""
    return _page(400, "Sign-in refused", "<h1>Sign-in refused</h1><p>" + html.escape(text) + "</p>")


def loopback_callback(uri):
    """Whether `uri` is the application's one-shot listener: http on 127.0.0.1 with a port,
    the path /callback, nothing else."""
    try:
        parts = urllib.parse.urlsplit(uri)
        port = parts.port
    except ValueError:
        return False
    return (parts.scheme == "http" and parts.hostname == "127.0.0.1" and port is not None
            and parts.netloc == f"127.0.0.1:{port}" and parts.path == "/callback"
            and not parts.query and not parts.fragment)


def challenge_of(verifier):
    digest = hashlib.sha256(verifier.encode("ascii")).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


def _single(pairs):
    """The pairs as a dictionary, or None when a key occurs twice."""
    found = {}
    for key, value in pairs:
        if key in found:
            return None
        found[key] = value
    return found


class LocalAccount:
    def __init__(self, folder, client_id, clock=time.monotonic):
        self.client_id = client_id
        self.clock = clock
        self.lock = threading.Lock()
        self.tokens_file = os.path.join(folder, "refresh-tokens.json")
        self.pending = {}  # sign-in requests shown on the page, by their one-time id
        self.codes = {}
        self.access = {}  # access token -> expiry on `clock`
        self.refresh = set(self._load_refresh())

    def _load_refresh(self):
        try:
            with open(self.tokens_file) as stored:
                return json.load(stored)
        except (OSError, ValueError):
            return []

    def _save_refresh(self):
        temporary = self.tokens_file + ".new"
        with open(os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as out:
            json.dump(sorted(self.refresh), out)
        os.replace(temporary, self.tokens_file)

    def answer(self, method, path, query, headers, form_pairs):
        """The reply for one request, in the scripted server's reply form; None for a path that is
        not the service's."""
        with self.lock:
            if path == "/oauth/authorize" and method == "GET":
                return self._authorize_page(urllib.parse.parse_qsl(query, keep_blank_values=True))
            if path == "/oauth/authorize" and method == "POST":
                return self._approve(form_pairs)
            if path == "/api/oauth/token" and method == "POST":
                return self._token(form_pairs)
            if path == "/api/oauth/revoke" and method == "POST":
                return self._revoke(form_pairs)
            if path == "/api/v1/me" or EVENTS_PATH.match(path):
                if not self._authorized(headers):
                    return _json(401, {"error": "invalid_token"},
                                 [["WWW-Authenticate", 'Bearer error="invalid_token"']])
                return self._profile() if path == "/api/v1/me" else self._events(path, query)
        return None

    def _expire(self):
        now = self.clock()
        for table in (self.pending, self.codes):
            for key in [key for key, entry in table.items() if entry["expires"] <= now]:
                del table[key]
        for token in [token for token, expires in self.access.items() if expires <= now]:
            del self.access[token]

    def _authorize_page(self, pairs):
        query = _single(pairs)
        if query is None:
            return _refusal("A sign-in parameter was given twice.")
        if query.get("client_id") != self.client_id:
            return _refusal("This application is not registered with the local account service.")
        if not loopback_callback(query.get("redirect_uri", "")):
            return _refusal("The return address is not the application's loopback callback.")
        if (query.get("response_type") != "code" or query.get("code_challenge_method") != "S256"
                or not CHALLENGE.match(query.get("code_challenge", ""))
                or not query.get("state")):
            return _refusal("The sign-in request is incomplete.")
        self._expire()
        request = secrets.token_urlsafe(24)
        self.pending[request] = {"redirect_uri": query["redirect_uri"], "state": query["state"],
                                 "challenge": query["code_challenge"],
                                 "expires": self.clock() + PENDING_LIFETIME}
        name, email = html.escape(ACCOUNT["name"]), html.escape(ACCOUNT["email"])
        return _page(200, "Local account: sign in",
                     "<h1>CORVANTA local account</h1>"
                     "<p>This account service runs on your machine for the run command. "
                     f"It has one account: <strong>{name}</strong> ({email}).</p>"
                     '<form method="post" action="/oauth/authorize">'
                     f'<input type="hidden" name="request" value="{request}">'
                     f'<button id="approve" type="submit" autofocus>Sign in as {name}</button>'
                     "</form>")

    def _approve(self, pairs):
        form = _single(pairs) or {}
        self._expire()
        pending = self.pending.pop(form.get("request", ""), None)
        if pending is None:
            return _refusal("This sign-in page has expired. Start sign-in again in the "
                            "application.")
        code = secrets.token_urlsafe(32)
        self.codes[code] = {"redirect_uri": pending["redirect_uri"],
                            "challenge": pending["challenge"],
                            "expires": self.clock() + CODE_LIFETIME}
        target = pending["redirect_uri"] + "?" + urllib.parse.urlencode(
            {"code": code, "state": pending["state"]})
        return {"status": 303, "body": "",
                "headers": [["Location", target], ["Cache-Control", "no-store"],
                            ["Referrer-Policy", "no-referrer"]]}

    def _token(self, pairs):
        form = _single(pairs)
        if form is None:
            return _oauth_error(400, "invalid_request")
        if form.get("client_id") != self.client_id:
            return _oauth_error(401, "invalid_client")
        grant = form.get("grant_type")
        if grant == "authorization_code":
            return self._exchange(form)
        if grant == "refresh_token":
            token = form.get("refresh_token", "")
            if token not in self.refresh:
                return _oauth_error(400, "invalid_grant")
            # Rotated: a refresh token is good for one use.
            self.refresh.discard(token)
            return self._issue()
        return _oauth_error(400, "unsupported_grant_type")

    def _exchange(self, form):
        self._expire()
        # A code is spent by its first presentation, right or wrong.
        code = self.codes.pop(form.get("code", ""), None)
        verifier = form.get("code_verifier", "")
        if (code is None or form.get("redirect_uri") != code["redirect_uri"]
                or not loopback_callback(form.get("redirect_uri", ""))
                or not VERIFIER.match(verifier)
                or not secrets.compare_digest(challenge_of(verifier), code["challenge"])):
            return _oauth_error(400, "invalid_grant")
        return self._issue()

    def _issue(self):
        access, refresh = secrets.token_urlsafe(32), secrets.token_urlsafe(32)
        self.access[access] = self.clock() + ACCESS_LIFETIME
        self.refresh.add(refresh)
        self._save_refresh()
        return _json(200, {"access_token": access, "refresh_token": refresh,
                           "token_type": "bearer", "expires_in": ACCESS_LIFETIME})

    def _revoke(self, pairs):
        form = _single(pairs) or {}
        if form.get("client_id") != self.client_id:
            return _oauth_error(401, "invalid_client")
        token = form.get("token", "")
        self.access.pop(token, None)
        if token in self.refresh:
            self.refresh.discard(token)
            self._save_refresh()
        # RFC 7009: an unknown token is answered like a revoked one.
        return {"status": 200, "body": "", "headers": [["Cache-Control", "no-store"]]}

    def _authorized(self, headers):
        self._expire()
        values = [value for name, value in headers if name.lower() == "authorization"]
        if len(values) != 1 or not values[0].startswith("Bearer "):
            return False
        return values[0][len("Bearer "):] in self.access

    def _profile(self):
        return _json(200, ACCOUNT)

    def _events(self, path, query):
        event_id, prints = EVENTS_PATH.match(path).groups()
        asked = _single(urllib.parse.parse_qsl(query)) or {}
        page = int(asked["page"]) if asked.get("page", "").isdigit() else 1
        if event_id is None:
            sample = {"uuid": SAMPLE_EVENT_ID, "name": "Sample event",
                      "startDate": time.strftime("%Y-%m-%d")}
            return _json(200, {"page": page, "totalPages": 1,
                               "data": [sample] if page == 1 else []})
        if event_id == SAMPLE_EVENT_ID and prints:
            return _json(200, {"page": page, "totalPages": 1, "data": []})
        return _json(404, {"error": "not_found"})
