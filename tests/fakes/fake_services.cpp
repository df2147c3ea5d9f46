// The fake sign-on service's endpoints and checks, the fake web API's routes, and their small encoders.
#include "tests/fakes/fake_services.h"

#include <cctype>
#include <stdexcept>
#include <utility>

#include "platform/win32api.h"
#include "tests/fakes/esi_records.h"
#include "tests/support/ascii_case.h"

namespace fakes {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Any character that is not a hex digit gives -1, which callers use to reject a percent
    // escape.
    return -1;
}

// Every answer from both fakes is labelled application/json through this helper.
HttpResponse Json(int status, const std::string& body) { return HttpResponse::Text(status, body, "application/json"); }

// The part of an "Authorization" header value behind the scheme, or empty when the scheme differs.
std::string Credentials(const HttpRequest& request, const std::string& scheme) {
    const std::string value = request.Header("Authorization");
    // A value no longer than the scheme cannot hold credentials. The scheme is compared without
    // regard to ASCII case, and the spaces after it are skipped. For example, "bearer  abc" with
    // scheme "Bearer" gives "abc".
    if (value.size() <= scheme.size()) return std::string();
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(value[i])) != std::tolower(static_cast<unsigned char>(scheme[i])))
            return std::string();
    size_t start = scheme.size();
    while (start < value.size() && value[start] == ' ') ++start;
    return value.substr(start);
}
}  // namespace

std::string PercentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A percent sign is decoded only when two hex digits follow it; otherwise it is copied as
        // a literal. For example, "%41" becomes 'A' and "%4G" stays as it is. A plus sign is not
        // turned into a space here.
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Parts without '=' are dropped, and names are not decoded. Because emplace keeps the first value,
// a repeated name keeps its first occurrence; for example, "/x?a=1&b=%20&a=2" gives a="1" and b="
// ". A target with no '?' gives an empty map.
std::map<std::string, std::string> QueryOf(const std::string& target) {
    std::map<std::string, std::string> query;
    const size_t mark = target.find('?');
    if (mark == std::string::npos) return query;
    size_t start = mark + 1;
    while (start <= target.size()) {
        size_t end = target.find('&', start);
        if (end == std::string::npos) end = target.size();
        const std::string part = target.substr(start, end - start);
        const size_t equals = part.find('=');
        if (equals != std::string::npos) query.emplace(part.substr(0, equals), PercentDecode(part.substr(equals + 1)));
        start = end + 1;
    }
    return query;
}

std::map<std::string, std::string> FormOf(const std::string& body) {
    // Plus signs become spaces before percent-decoding, so an encoded %2B still ends up as '+'.
    // For example, "a=b+c%2B" gives a="b c+".
    std::string spaced = body;
    for (char& c : spaced)
        if (c == '+') c = ' ';
    return QueryOf("?" + spaced);
}

std::string S256Challenge(const std::string& verifier) {
    // The system's hash: Windows' own under Wine, OpenSSL's on Linux (its digests are checked against
    // published vectors by the platform's tests).
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    UCHAR digest[32] = {};
    // If hashing fails, the result is empty. Token refuses an empty stored challenge before it
    // compares, so an empty result never matches.
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return "";
    const NTSTATUS hashed = BCryptHash(algorithm, nullptr, 0, reinterpret_cast<UCHAR*>(const_cast<char*>(verifier.data())),
                                       ULONG(verifier.size()), digest, sizeof(digest));
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!BCRYPT_SUCCESS(hashed)) return "";
    // The 32-byte digest is made base64url: padding is dropped, '+' becomes '-', and '/' becomes
    // '_'.
    std::string text = Base64(std::string(reinterpret_cast<const char*>(digest), sizeof(digest)));
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return text;
}

std::string Base64(const std::string& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    // Bits are gathered eight at a time and a character is emitted for every six. For example, 'M'
    // gives 'T', then its last two bits shifted left give 'Q', and padding gives "TQ==".
    for (unsigned char byte : bytes) {
        bits = (bits << 8) | byte;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += alphabet[(bits >> count) & 63];
        }
    }
    if (count > 0) out += alphabet[(bits << (6 - count)) & 63];
    while (out.size() % 4) out += '=';
    return out;
}

// ---- FakeSignOn ----

std::string FakeSignOn::TokenAnswer(const std::string& accessToken, const std::string& refreshToken) {
    // The refresh token and the access token are both quoted so that any text a test passes stays
    // valid JSON.
    return "{\"access_token\":" + JsonQuoted(accessToken) + ",\"token_type\":\"Bearer\",\"expires_in\":1199," +
           "\"refresh_token\":" + JsonQuoted(refreshToken) + "}";
}

std::string FakeSignOn::JwtWithClaims(const std::string& claims) {
    // This uses the same base64url step as S256Challenge. The third part is a fixed text, not a
    // signature over the first two parts.
    const auto base64url = [](const std::string& bytes) {
        std::string text = Base64(bytes);
        while (!text.empty() && text.back() == '=') text.pop_back();
        for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
        return text;
    };
    return base64url("{\"alg\":\"RS256\",\"kid\":\"JWT-Signature-Key\",\"typ\":\"JWT\"}") + "." +
           base64url(claims) + "." + base64url("signature~~~");
}

std::string FakeSignOn::Jwt(int characterId, const std::string& name) {
    // The character id goes into the sub claim after its fixed prefix, and the name is quoted.
    return JwtWithClaims("{\"scp\":[\"esi-skills.read_skills.v1\"],\"jti\":\"b1f7\",\"sub\":\"CHARACTER:EVE:" +
                         std::to_string(characterId) + "\",\"azp\":\"client\",\"name\":" + JsonQuoted(name) +
                         ",\"owner\":\"owner-hash\",\"exp\":1900000000,\"iss\":\"login.eveonline.com\"}");
}

// The handler captures this, and the server starts at once, so requests can arrive before the test
// calls any setter. Until then the defaults apply.
FakeSignOn::FakeSignOn() : m_server([this](const HttpRequest& request) { return Handle(request); }) {
    m_server.Start();
}

// Stopping happens in the destructor body, before any member is destroyed.
FakeSignOn::~FakeSignOn() { m_server.Stop(); }

std::string FakeSignOn::BaseUrl() const {
    const std::string url = m_server.Url("/");
    // The server's URL ends in a slash, which is removed here so callers can append paths like
    // "/v2/oauth/token".
    return url.substr(0, url.size() - 1);
}

void FakeSignOn::SetClient(const std::string& id, const std::string& secret) {
    // Setters take the same mutex that the handlers hold while they read these fields to answer
    // requests.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clientId = id;
    m_clientSecret = secret;
}

void FakeSignOn::SetChallenge(const std::string& challenge) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_challenge = challenge;
    // This sets the method along with the challenge. A later authorize request overwrites both.
    m_challengeMethod = "S256";
}

void FakeSignOn::SetAuthorizeCode(const std::string& code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_code = code;
}

void FakeSignOn::SetAuthorizeState(const std::string& state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = state;
}

void FakeSignOn::SetAuthorizeQuery(const std::string& query) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A non-empty query replaces the whole code and state answer of the authorize redirect.
    m_query = query;
}

void FakeSignOn::SetExpectedCode(const std::string& code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_expectedCode = code;
}

void FakeSignOn::SetExpectedRefreshToken(const std::string& token) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_expectedRefresh = token;
}

void FakeSignOn::SetTokenAnswer(int status, const std::string& body) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The custom answer is sent only after every client and grant check has passed.
    m_customToken = true;
    m_tokenStatus = status;
    m_tokenBody = body;
}

void FakeSignOn::SetAccessToken(const std::string& token) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_accessToken = token;
}

void FakeSignOn::SetCharacter(int id, const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_characterId = id;
    m_characterName = name;
}

void FakeSignOn::SetVerifyAnswer(int status, const std::string& body) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_customVerify = true;
    m_verifyStatus = status;
    m_verifyBody = body;
}

std::vector<HttpRequest> FakeSignOn::RequestsTo(const std::string& path) const {
    std::vector<HttpRequest> matching;
    // Requests are matched on the path alone, so query strings do not stop a match.
    for (const HttpRequest& request : m_server.Requests())
        if (request.Path() == path) matching.push_back(request);
    return matching;
}

HttpResponse FakeSignOn::Handle(const HttpRequest& request) {
    const std::string path = request.Path();
    if (path == "/v2/oauth/authorize") return Authorize(request);
    if (path == "/v2/oauth/token") return Token(request);
    if (path == "/v2/oauth/verify") return Verify(request);
    return Json(404, "{\"error\":\"not_found\"}");
}

HttpResponse FakeSignOn::Authorize(const HttpRequest& request) {
    std::map<std::string, std::string> query = QueryOf(request.target);
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string redirect = query["redirect_uri"];
    // The map's operator[] yields an empty value for a missing parameter, so a missing
    // redirect_uri or response_type fails here.
    if (redirect.empty() || query["response_type"] != "code") return Json(400, "{\"error\":\"invalid_request\"}");
    // The code handed out belongs to this challenge (none for a client with a secret).
    m_challenge = query["code_challenge"];
    m_challengeMethod = query["code_challenge_method"];
    std::string answer = m_query;
    // The state is the one set by the test if there is one; otherwise the request's own state is
    // echoed. For example, with code "c" and state "s", the answer is "code=c&state=s".
    if (answer.empty()) answer = "code=" + m_code + "&state=" + (m_state.empty() ? query["state"] : m_state);
    return HttpResponse::Redirect(302, redirect + (redirect.find('?') == std::string::npos ? "?" : "&") + answer);
}

HttpResponse FakeSignOn::Token(const HttpRequest& request) {
    // Parameters in the URL are refused: they would end up in logs.
    if (request.target != request.Path()) return Json(400, "{\"error\":\"invalid_request\"}");
    const std::string contentType = request.Header("Content-Type");
    // This is a prefix check, so a suffix such as "; charset=UTF-8" is still accepted.
    if (contentType.rfind("application/x-www-form-urlencoded", 0) != 0)
        return Json(400, "{\"error\":\"invalid_request\"}");
    std::map<std::string, std::string> form = FormOf(request.body);
    std::lock_guard<std::mutex> lock(m_mutex);

    const std::string grant = form["grant_type"];
    bool granted = false;
    // An empty code or refresh token is never granted, even when the expected value is also empty.
    if (grant == "authorization_code")
        granted = !form["code"].empty() && form["code"] == m_expectedCode;
    else if (grant == "refresh_token")
        granted = !form["refresh_token"].empty() && form["refresh_token"] == m_expectedRefresh;

    // A client with a secret names itself by Basic credentials (or, when it sends none, by its id and
    // secret in the body); a desktop program by its id alone, and proves with the code verifier that
    // it asked for the code. The service documents no mix of the two.
    const std::string basic = Credentials(request, "Basic");
    const bool withVerifier = form.count("code_verifier") > 0;
    const bool anyClient = m_clientId.empty() && m_clientSecret.empty();
    // The grant is computed first, but the method and client checks can answer with their own
    // errors before it counts.
    if (request.method != "POST") return Json(401, "{\"error\":\"invalid_client\"}");
    if (!basic.empty() || form.count("client_secret")) {
        const std::string presented =
            !basic.empty() ? basic : Base64(form["client_id"] + ":" + form["client_secret"]);
        if (withVerifier) return Json(400, "{\"error\":\"invalid_request\"}");
        // With no client set, any client that presents a secret passes. With a client set, a
        // secret is required and must match "id:secret".
        if (!anyClient && (m_clientSecret.empty() || presented != Base64(m_clientId + ":" + m_clientSecret)))
            return Json(401, "{\"error\":\"invalid_client\"}");
    } else {
        const std::string id = form["client_id"];
        // A public client needs a non-empty id, no secret set on the fake, and a matching id when
        // one is set.
        if (id.empty() || !m_clientSecret.empty() || (!m_clientId.empty() && id != m_clientId))
            return Json(401, "{\"error\":\"invalid_client\"}");
        // Only authorization codes need the verifier; refresh grants skip this check.
        if (grant == "authorization_code" &&
            (m_challenge.empty() || m_challengeMethod != "S256" || S256Challenge(form["code_verifier"]) != m_challenge))
            return Json(400, "{\"error\":\"invalid_grant\",\"error_description\":\"code verifier\"}");
    }
    if (!granted) return Json(400, "{\"error\":\"invalid_grant\"}");

    if (m_customToken) return Json(m_tokenStatus, m_tokenBody);
    // The default answer always gives the refresh token "fake-refresh-2".
    return Json(200, TokenAnswer(m_accessToken, "fake-refresh-2"));
}

HttpResponse FakeSignOn::Verify(const HttpRequest& request) {
    const std::string token = Credentials(request, "Bearer");
    std::lock_guard<std::mutex> lock(m_mutex);
    // The token must equal the current access token exactly.
    if (request.method != "GET" || token.empty() || token != m_accessToken)
        return Json(401, "{\"error\":\"invalid_token\"}");
    if (m_customVerify) return Json(m_verifyStatus, m_verifyBody);
    return Json(200, "{\"CharacterID\":" + std::to_string(m_characterId) +
                         ",\"CharacterName\":" + JsonQuoted(m_characterName) +
                         ",\"ExpiresOn\":\"2030-01-01T00:00:00\",\"Scopes\":\"\",\"TokenType\":\"Character\"}");
}

// ---- RoutedServer ----

RoutedServer::RoutedServer(Gate gate)
    : m_gate(gate), m_server([this](const HttpRequest& request) { return Handle(request); }) {
    // The gate, if there is one, runs before route lookup on every request.
    m_server.Start();
}

RoutedServer::~RoutedServer() { m_server.Stop(); }

// Unlike FakeSignOn's, this URL keeps its trailing slash.
std::string RoutedServer::BaseUrl() const { return m_server.Url("/"); }

void RoutedServer::Set(const std::string& target, const HttpResponse& response) {
    // The response is captured by value, so later changes to the caller's object do not reach the
    // route.
    SetHandler(target, [response](const HttpRequest&) { return response; });
}

void RoutedServer::Set(const std::string& target, int status, const std::string& body, const HeaderList& headers) {
    HttpResponse response = Json(status, body);
    // Extra headers come after the JSON content type.
    for (const auto& header : headers) response.headers.push_back(header);
    Set(target, response);
}

void RoutedServer::SetHandler(const std::string& target, HttpHandler handler) {
    // The target is checked before the lock is taken, so a refused target leaves the routes
    // unchanged. A repeated target replaces the earlier handler.
    CheckTarget(target);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes[target] = std::move(handler);
}

// The base server accepts every target.
void RoutedServer::CheckTarget(const std::string&) const {}

HttpResponse RoutedServer::Handle(const HttpRequest& request) {
    HttpResponse refusal;
    if (m_gate && m_gate(request, &refusal)) return refusal;
    HttpHandler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A route for the full target, query included, wins over one for the bare path.
        auto found = m_routes.find(request.target);
        if (found == m_routes.end()) found = m_routes.find(request.Path());
        if (found != m_routes.end()) handler = found->second;
    }
    // The handler runs outside the lock, so it may call Set or SetHandler itself without
    // deadlocking.
    if (handler) return handler(request);
    return Json(404, esi::ErrorBody2026(404, "Not found"));
}

// ---- FakeWebApi ----

namespace {
// What the web API refuses before it looks at the path.
bool RefuseUndatedOrUntyped(const HttpRequest& request, HttpResponse* answer) {
    // The date must match exactly; a missing header reads as not matching.
    if (request.Header("X-Compatibility-Date") != esi::kCompatibilityDate) {
        *answer = Json(400, esi::ErrorBody2026(400, "Invalid compatibility date",
                                               "[\"X-Compatibility-Date must be 2026-08-18\"]"));
        return true;
    }
    const std::string type = request.Header("Content-Type");
    // Only POST needs a body type. The whole value is compared, ignoring case, so
    // "application/json; charset=utf-8" is refused with 415.
    if (request.method == "POST" && !testsupport::EqualIgnoringAsciiCase(type, "application/json")) {
        *answer =
            Json(415, esi::ErrorBody2026(415, "Unsupported media type", "[\"The body must be application/json\"]"));
        return true;
    }
    return false;
}

// A path of the web API's versions before its dates: "/v5/...", "/latest/...", "/legacy/...", "/dev/...".
bool HasVersionPrefix(const std::string& path) {
    const size_t end = path.find('/', 1);
    // Examples: "/v5/x" and "/latest/x" match. "/v/x", "/version/x" and a bare "/v5" with no
    // second slash do not.
    if (path.empty() || path[0] != '/' || end == std::string::npos) return false;
    const std::string first = path.substr(1, end - 1);
    if (first == "latest" || first == "legacy" || first == "dev") return true;
    return first.size() > 1 && first[0] == 'v' && first.find_first_not_of("0123456789", 1) == std::string::npos;
}
}  // namespace

FakeWebApi::FakeWebApi() : RoutedServer(&RefuseUndatedOrUntyped) {}

void FakeWebApi::CheckTarget(const std::string& target) const {
    const std::string path = target.substr(0, target.find('?'));
    // The query is cut off before the path checks, but the datasource search looks at the whole
    // target. For example, "/markets/orders/" throws because of its trailing slash.
    if (HasVersionPrefix(path) || (path.size() > 1 && path.back() == '/') ||
        target.find("datasource=") != std::string::npos)
        throw std::invalid_argument("not a path of today's web API: " + target);
}

}  // namespace fakes
