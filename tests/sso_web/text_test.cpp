// URLs, encoders, splitters and JSON reading rules: everything of the sign-on code that works on
// text alone.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "library/sso/json_document.h"
#include "library/sso/oauth2.h"
#include "library/sso/proof_key.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies each field's name and value into std::string using their lengths, so embedded NUL bytes
// survive and gtest can compare and print whole lists with ==.
Pairs ToPairs(const OAuth2::FieldList& fields) {
    Pairs pairs;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i)
        pairs.emplace_back(std::string(fields[i].name.GetString(), size_t(fields[i].name.GetLength())),
                           std::string(fields[i].value.GetString(), size_t(fields[i].value.GetLength())));
    return pairs;
}

// Starts from an empty list, so the result holds only the fields split from this text.
Pairs Query(const char* text) {
    OAuth2::FieldList fields;
    OAuth2::SplitQuery(text, fields);
    return ToPairs(fields);
}

// Starts from an empty list, so the result holds only the members found in this text.
Pairs FlatJson(const char* text) {
    OAuth2::FieldList fields;
    OAuth2::SplitFlatJson(text, fields);
    return ToPairs(fields);
}

// Builds the std::string from the CString's length rather than its first NUL, so decoded text such
// as "\0x" compares intact.
std::string Str(const CString& text) { return std::string(text.GetString(), size_t(text.GetLength())); }

// Passes the explicit size, so input holding NUL or high bytes reaches the code under test
// unchanged; a plain char* would stop at the first NUL.
CString Bytes(const std::string& bytes) { return CString(bytes.data(), int(bytes.size())); }

// ---- URLs ----

class UrlTest : public ::testing::Test {
protected:
    // Each test gets a fresh client, reset by SetUp, so changes made by one test never reach
    // another.
    OAuth2 client;
    // With useBasicAuth set and a secret present, token bodies carry no client credentials until a
    // test clears the flag; the refresh token holds "/" and "+" so its encoding shows in every
    // refresh body.
    void SetUp() override {
        client.authorizeUrl = "https://sso.example/oauth/authorize";
        client.tokenUrl = "https://sso.example/oauth/token";
        client.clientId = "cid";
        client.clientSecret = "secret";
        client.useBasicAuth = 1;
        client.stateNonce = 4711;
        client.refreshToken = "rt/1+";
    }
};

// With no port set, the redirect is built on 3017; it is also percent-encoded here exactly as the
// authorize URL embeds it.
TEST_F(UrlTest, RedirectUriIsTheLoopbackHostOnThePort) {
    EXPECT_EQ(Str(client.GetRedirectUri()), "http://localhost:3017/");
    EXPECT_EQ(Str(OAuth2::UrlEncode(client.GetRedirectUri())), "http%3A%2F%2Flocalhost%3A3017%2F");
    client.port = 8080;
    EXPECT_EQ(Str(client.GetRedirectUri()), "http://localhost:8080/");
}

// The scope is appended raw, blank included, while the redirect is encoded; with an empty scope
// the "&scope=" part disappears, but a state of 0 is still written.
TEST_F(UrlTest, AuthorizeUrlCarriesTheEncodedRedirectTheNonceAndTheScopesAsTheyAre) {
    client.scope = "a.read b.write";
    EXPECT_EQ(Str(client.GetAuthorizeUrl()),
              "https://sso.example/oauth/authorize?response_type=code&client_id=cid"
              "&redirect_uri=http%3A%2F%2Flocalhost%3A3017%2F&state=4711&scope=a.read b.write");
    client.scope.Empty();
    client.stateNonce = 0;
    EXPECT_EQ(Str(client.GetAuthorizeUrl()),
              "https://sso.example/oauth/authorize?response_type=code&client_id=cid"
              "&redirect_uri=http%3A%2F%2Flocalhost%3A3017%2F&state=0");
}

// A default-constructed client shows which endpoints, scopes and client id it starts with, without
// the values SetUp assigns.
TEST_F(UrlTest, BuiltInScopesAndEndpointsFormTheAuthorizeUrl) {
    OAuth2 fresh;
    // The addresses the library ships with: the second generation of the sign-on service.
    EXPECT_EQ((std::vector<std::string>{Str(fresh.authorizeUrl), Str(fresh.tokenUrl), Str(fresh.verifyUrl),
                                        Str(fresh.esiBaseUrl)}),
              (std::vector<std::string>{"https://login.eveonline.com/v2/oauth/authorize",
                                        "https://login.eveonline.com/v2/oauth/token",
                                        "https://login.eveonline.com/v2/oauth/verify", "https://esi.evetech.net/"}));
    // The build's own application, else the placeholder, is built in; an id given in the ini file
    // would be chosen over it.
    const std::string configured = QUARNELS_CONFIGURED_CLIENT_ID;
    // The expected id depends on a build-time macro: when it expands to an empty string the
    // placeholder id is expected instead.
    EXPECT_EQ(Str(fresh.builtInClientId), configured.empty() ? "3f7c21d09ab84e56b0c4e8a21d5f9b07" : configured);
    const std::string client = Str(fresh.clientId);
    EXPECT_GT(fresh.stateNonce, 0);
    // A sign-in without a secret sends its challenge too.
    ASSERT_TRUE(fresh.DrawSignInSecrets());
    // Whether the challenge tail is expected follows UsesProofKey, since the chosen client may or
    // may not have a secret.
    const std::string proofKey =
        fresh.UsesProofKey() ? "&code_challenge=" + Str(fresh.codeChallenge) + "&code_challenge_method=S256" : "";
    EXPECT_EQ(Str(fresh.GetAuthorizeUrl()),
              "https://login.eveonline.com/v2/oauth/authorize?response_type=code&client_id=" + client +
                  "&redirect_uri=http%3A%2F%2Flocalhost%3A3017%2F&state=" + std::to_string(fresh.stateNonce) +
                  "&scope=esi-skills.read_skills.v1 esi-wallet.read_character_wallet.v1 esi-assets.read_assets.v1 "
                  "esi-industry.read_character_jobs.v1 esi-markets.read_character_orders.v1 "
                  "esi-assets.read_corporation_assets.v1" + proofKey);
}

// A desktop program's sign-in (no secret): every sign-in draws a new state and a new code verifier,
// 32 random bytes in base64url without padding, and the authorize URL carries its S256 challenge.
TEST_F(UrlTest, ASignInWithoutASecretCarriesTheChallengeOfANewVerifier) {
    // RFC 7636's example, and base64url without padding of two bytes that use both URL-safe letters.
    CString challenge;
    // Known verifier and challenge pair; the challenge is the unpadded base64url of the verifier's
    // SHA-256.
    ASSERT_TRUE(MakeCodeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk", &challenge));
    EXPECT_EQ(Str(challenge), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // Plain Base64 of these bytes is "+/8=": base64url swaps "+" for "-" and "/" for "_" and drops
    // the "=", giving "-_8".
    const unsigned char urlSafe[] = {0xfb, 0xff};
    EXPECT_EQ(Str(Base64UrlEncode(urlSafe, 2)), "-_8");

    client.clientSecret.Empty();
    client.useBasicAuth = 0;
    ASSERT_TRUE(client.DrawSignInSecrets());
    const std::string firstVerifier = Str(client.codeVerifier);
    const int32_t firstState = client.stateNonce;
    // 32 bytes are 256 bits; at 6 bits per character that needs 43 characters (42 give only 252
    // bits), and no padding follows.
    EXPECT_EQ(firstVerifier.size(), 43u);
    EXPECT_EQ(firstVerifier.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    ASSERT_TRUE(MakeCodeChallenge(client.codeVerifier, &challenge));
    EXPECT_EQ(Str(client.codeChallenge), Str(challenge));
    const std::string url = Str(client.GetAuthorizeUrl());
    const std::string tail = "&code_challenge=" + Str(challenge) + "&code_challenge_method=S256";
    ASSERT_GE(url.size(), tail.size());
    EXPECT_EQ(url.substr(url.size() - tail.size()), tail);

    // A second draw must replace both the verifier and the state; the first values were copied
    // above so they can be compared.
    ASSERT_TRUE(client.DrawSignInSecrets());
    EXPECT_NE(Str(client.codeVerifier), firstVerifier);
    EXPECT_NE(client.stateNonce, firstState);
    EXPECT_GT(client.stateNonce, 0);

    // A client with a secret signs in as before: no verifier, no challenge.
    client.clientSecret = "secret";
    client.useBasicAuth = 1;
    // Drawing again with a secret clears the verifier left by the earlier draw, so no challenge
    // appears in the URL.
    ASSERT_TRUE(client.DrawSignInSecrets());
    EXPECT_TRUE(client.codeVerifier.IsEmpty());
    EXPECT_EQ(Str(client.GetAuthorizeUrl()).find("code_challenge"), std::string::npos);
}

// Overrides only the redirect, to show that GetAuthorizeUrl obtains it through the virtual call
// rather than building it itself.
class VirtualRedirect : public OAuth2 {
public:
    CString GetRedirectUri() override { return "urn:x"; }
};

TEST(UrlOverride, AuthorizeUrlAsksTheVirtualRedirectUri) {
    VirtualRedirect client;
    // The ":" is encoded as %3A, and the surrounding "&" marks pin the parameter between client_id
    // and state.
    EXPECT_NE(Str(client.GetAuthorizeUrl()).find("&redirect_uri=urn%3Ax&"), std::string::npos);
}

TEST_F(UrlTest, TokenBodiesEncodeTheirValuesAndCarryClientCredentialsOnlyWithoutBasicAuthorization) {
    // A blank becomes %20, not "+", and "/" is escaped too; with Basic authorization the body
    // names no client.
    EXPECT_EQ(Str(client.GetTokenBody("a/b c")), "grant_type=authorization_code&code=a%2Fb%20c");
    EXPECT_EQ(Str(client.GetRefreshBody()), "grant_type=refresh_token&refresh_token=rt%2F1%2B");

    client.useBasicAuth = 0;
    // Without Basic authorization the id and the secret move into the body, each encoded; "s+/="
    // becomes "s%2B%2F%3D".
    client.clientSecret = "s+/=";
    EXPECT_EQ(Str(client.GetRefreshBody()),
              "grant_type=refresh_token&refresh_token=rt%2F1%2B&client_id=cid&client_secret=s%2B%2F%3D");

    // A desktop program: its id, and with a code the verifier that proves it asked for it.
    client.clientSecret.Empty();
    client.codeVerifier = "v-_1";
    // The verifier is encoded like any value, so even "-" and "_" become %2D and %5F.
    EXPECT_EQ(Str(client.GetTokenBody("x")), "grant_type=authorization_code&code=x&client_id=cid&code_verifier=v%2D%5F1");
    EXPECT_EQ(Str(client.GetRefreshBody()), "grant_type=refresh_token&refresh_token=rt%2F1%2B&client_id=cid");

    client.useBasicAuth = 1;
    client.refreshToken.Empty();
    // An empty refresh token still sends the parameter, with an empty value.
    EXPECT_EQ(Str(client.GetRefreshBody()), "grant_type=refresh_token&refresh_token=");
}

// ---- encoders ----

TEST(Encoders, PercentEncodingKeepsOnlyAsciiLettersAndDigits) {
    // Even the marks "-", ".", "_" and "~" are escaped; only ASCII letters and digits pass
    // through.
    EXPECT_EQ(Str(OAuth2::UrlEncode("a-b.c_d~e")), "a%2Db%2Ec%5Fd%7Ee");
    EXPECT_EQ(Str(OAuth2::UrlEncode(Bytes("\xE4"))), "%E4");
    // Tab, blank and NUL each become a %XX escape in uppercase hex.
    EXPECT_EQ(Str(OAuth2::UrlEncode(Bytes(std::string("\t \0Zz09", 7)))), "%09%20%00Zz09");
    EXPECT_EQ(Str(OAuth2::UrlEncode("")), "");
}

TEST(Encoders, PercentDecoding) {
    // Hex digits are read in either case.
    EXPECT_EQ(Str(OAuth2::UrlDecode("%41%3a%3A")), "A::");
    EXPECT_EQ(Str(OAuth2::UrlDecode("a%20b")), "a b");
    EXPECT_EQ(Str(OAuth2::UrlDecode("100%25")), "100%");
    // "+" is kept as it is, unlike form decoding, which would turn it into a blank.
    EXPECT_EQ(Str(OAuth2::UrlDecode("a+b")), "a+b");
    EXPECT_EQ(Str(OAuth2::UrlDecode("%00x")), std::string("\0x", 2));
    // A "%" with fewer than two bytes behind it ends the text.
    EXPECT_EQ(Str(OAuth2::UrlDecode("abc%")), "abc");
    EXPECT_EQ(Str(OAuth2::UrlDecode("abc%4")), "abc");
    EXPECT_EQ(Str(OAuth2::UrlDecode("%")), "");
    // Our choice for a "%" that does not start an escape: it stands for itself.
    EXPECT_EQ(Str(OAuth2::UrlDecode("%zz%41")), "%zzA");
}

// Every byte value must survive encode then decode; "%41" and "100% sure" show that a literal "%"
// is escaped rather than read as a ready escape.
TEST(Encoders, DecodingUndoesEncodingForEveryByte) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(char(i));
    for (const std::string& text : {all, std::string("%41"), std::string("100% sure"), std::string()}) {
        EXPECT_EQ(Str(OAuth2::UrlDecode(OAuth2::UrlEncode(Bytes(text)))), text);
    }
}

TEST(Encoders, Base64WithPaddingAndNoLineBreaks) {
    EXPECT_EQ(Str(Base64Encode("abc", 3)), "YWJj");
    EXPECT_EQ(Str(Base64Encode("ab", 2)), "YWI=");
    EXPECT_EQ(Str(Base64Encode("a", 1)), "YQ==");
    EXPECT_EQ(Str(Base64Encode("", 0)), "");
    EXPECT_EQ(Str(Base64Encode("\0\xff\xfe", 3)), "AP/+");
    EXPECT_EQ(Str(Base64Encode("a\0b", 3)), "YQBi");
    const std::string hundred(100, 'x');
    const std::string encoded = Str(Base64Encode(hundred.data(), 100));
    // 100 bytes are 33 full groups of three plus one byte: 34 groups of 4 characters make 136, and
    // the final lone "x" gives "eA==".
    EXPECT_EQ(encoded.size(), 136u);
    EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(encoded.substr(132), "eA==");
}

// ---- query splitting ----

TEST(SplitQuery, PairsInOrderWithDecodedValues) {
    EXPECT_EQ(Query("code=abc&state=123"), (Pairs{{"code", "abc"}, {"state", "123"}}));
    // Empty segments from "&&" are skipped, "c" without "=" is dropped, "=x" keeps an empty name
    // and "d=" an empty value.
    EXPECT_EQ(Query("a=1&&b=2&c&=x&d="), (Pairs{{"a", "1"}, {"b", "2"}, {"", "x"}, {"d", ""}}));
    // Only the first "=" splits; the rest stays in the value.
    EXPECT_EQ(Query("a=b=c"), (Pairs{{"a", "b=c"}}));
    EXPECT_EQ(Query("a=%41%3a"), (Pairs{{"a", "A:"}}));
    // Names are not decoded, and "+" in a value stays "+".
    EXPECT_EQ(Query("x%41=1&a=1+2"), (Pairs{{"x%41", "1"}, {"a", "1+2"}}));
    // Names are kept case-sensitive and both duplicates stay, in order; the trailing "&" adds
    // nothing.
    EXPECT_EQ(Query("Code=1&code=2&"), (Pairs{{"Code", "1"}, {"code", "2"}}));
}

TEST(SplitQuery, NothingToSplit) {
    EXPECT_TRUE(Query("").empty());
    EXPECT_TRUE(Query("&").empty());
    EXPECT_TRUE(Query("abc").empty());
}

// SplitQuery empties the list before filling it; SplitFlatJson appends instead, as
// KeepsWhatTheListHeld shows.
TEST(SplitQuery, ReplacesWhatTheListHeld) {
    OAuth2::FieldList fields;
    OAuth2::SplitQuery("old=1&older=2", fields);
    OAuth2::SplitQuery("new=3", fields);
    EXPECT_EQ(ToPairs(fields), (Pairs{{"new", "3"}}));
    OAuth2::SplitQuery("", fields);
    EXPECT_EQ(fields.GetSize(), 0);
}

// ---- flat JSON splitting ----

TEST(SplitFlatJson, TokenAnswerGivesItsMembersInOrder) {
    // Numbers, true and null come back as the text they were written with, never converted.
    EXPECT_EQ(FlatJson("{\"access_token\":\"abc\",\"token_type\":\"Bearer\",\"expires_in\":1200,"
                       "\"refresh_token\":\"def\"}"),
              (Pairs{{"access_token", "abc"}, {"token_type", "Bearer"}, {"expires_in", "1200"}, {"refresh_token", "def"}}));
    EXPECT_EQ(FlatJson("{\"a\":true,\"b\":null,\"c\":-1.5e3}"), (Pairs{{"a", "true"}, {"b", "null"}, {"c", "-1.5e3"}}));
}

TEST(SplitFlatJson, WhiteSpaceAndLineBreaks) {
    EXPECT_EQ(FlatJson("{\r\n  \"a\" \t:  \"x y\" ,\n \"b\" : 1 \r\n}"), (Pairs{{"a", "x y"}, {"b", "1"}}));
    // Line breaks inside a quoted value are dropped, and blanks around names and values are
    // trimmed even inside the quotes.
    EXPECT_EQ(FlatJson("{\"a\":\"x\r\ny\"}"), (Pairs{{"a", "xy"}}));
    EXPECT_EQ(FlatJson("{\" a \":\" x \"}"), (Pairs{{"a", "x"}}));
}

TEST(SplitFlatJson, SeparatorsInsideQuotesStay) {
    // While inside quotes, ",", ":" and "}" do not separate members.
    EXPECT_EQ(FlatJson("{\"a\":\"x,y}z\",\"b:c\":\"2\"}"), (Pairs{{"a", "x,y}z"}, {"b:c", "2"}}));
}

TEST(SplitFlatJson, ObjectsThatAreEmptyUnclosedOrSeveral) {
    EXPECT_TRUE(FlatJson("{}").empty());
    EXPECT_TRUE(FlatJson("").empty());
    // A member is only taken once a "," or "}" outside quotes ends it, so an unclosed last member
    // is lost; an empty member after a trailing comma is dropped.
    EXPECT_TRUE(FlatJson("{\"a\":1").empty());
    EXPECT_EQ(FlatJson("{\"a\":1,\"b\":2"), (Pairs{{"a", "1"}}));
    EXPECT_EQ(FlatJson("{\"a\":1,}"), (Pairs{{"a", "1"}}));
    // Text before the first "{" is skipped and reading stops at the first closing "}", so a second
    // object is ignored.
    EXPECT_EQ(FlatJson("junk {\"a\":1}{\"b\":2}"), (Pairs{{"a", "1"}}));
}

TEST(SplitFlatJson, NestingAndEscapesAreNotUnderstood) {
    // The inner "{" stays in the value "{b:1" once quotes are stripped, the inner "}" ends the
    // whole object, and "d" is never reached.
    EXPECT_EQ(FlatJson("{\"a\":{\"b\":1,\"c\":2},\"d\":3}"), (Pairs{{"a", "{b:1"}, {"c", "2"}}));
    // The escaped quote flips the quote flag: the closing brace then stands within quotes.
    EXPECT_TRUE(FlatJson("{\"a\":\"x\\\"y\",\"b\":1}").empty());
    // A backslash is kept as is, so the value holds both backslashes.
    EXPECT_EQ(FlatJson("{\"a\":\"x\\\\\"}"), (Pairs{{"a", "x\\\\"}}));
}

// SplitQuery filled the list; SplitFlatJson then appends behind its entries.
TEST(SplitFlatJson, KeepsWhatTheListHeld) {
    OAuth2::FieldList fields;
    OAuth2::SplitQuery("q=1", fields);
    OAuth2::SplitFlatJson("{\"j\":2}", fields);
    EXPECT_EQ(ToPairs(fields), (Pairs{{"q", "1"}, {"j", "2"}}));
}

// Matching ignores case and empty values are passed over, so the first name match with a non-empty
// value wins; no match gives an empty string.
TEST(GetFieldValue, FirstNonEmptyValueOfTheNameInAnyCase) {
    OAuth2::FieldList fields;
    OAuth2::SplitFlatJson("{\"access_token\":\"\",\"other\":\"o\",\"ACCESS_token\":\"second\",\"access_token\":\"third\"}",
                          fields);
    EXPECT_EQ(Str(OAuth2::GetFieldValue(fields, "ACCESS_TOKEN")), "second");
    EXPECT_EQ(Str(OAuth2::GetFieldValue(fields, "other")), "o");
    EXPECT_EQ(Str(OAuth2::GetFieldValue(fields, "refresh_token")), "");
    // The member is appended to the same list, and an empty value still reads as "".
    OAuth2::SplitFlatJson("{\"empty\":\"\"}", fields);
    EXPECT_EQ(Str(OAuth2::GetFieldValue(fields, "empty")), "");
}

// ---- URL splitting ----

struct UrlParts {
    int isHttps;
    std::string server;
    int port;
    std::string object;
    bool operator==(const UrlParts& other) const {
        return isHttps == other.isHttps && server == other.server && port == other.port && object == other.object;
    }
};

std::ostream& operator<<(std::ostream& out, const UrlParts& parts) {
    return out << "{" << parts.isHttps << ", " << parts.server << ", " << parts.port << ", " << parts.object << "}";
}

// The outputs start at -1 and "stale", so each assertion also proves SplitUrl writes all four
// outputs, even when the URL has no scheme.
UrlParts Split(const char* url) {
    int isHttps = -1, port = -1;
    CString server = "stale", object = "stale";
    OAuth2::SplitUrl(url, &isHttps, &server, &port, &object);
    return UrlParts{isHttps, Str(server), port, Str(object)};
}

TEST(SplitUrl, SchemeServerPortAndObject) {
    // https, in any case, defaults to port 443; any other scheme counts as http on port 80.
    EXPECT_EQ(Split("https://host/a?b=1"), (UrlParts{1, "host", 443, "/a?b=1"}));
    EXPECT_EQ(Split("HTTPS://host/"), (UrlParts{1, "host", 443, "/"}));
    EXPECT_EQ(Split("http://host:8080/x"), (UrlParts{0, "host", 8080, "/x"}));
    EXPECT_EQ(Split("https://host:8443"), (UrlParts{1, "host", 8443, ""}));
    EXPECT_EQ(Split("https://host"), (UrlParts{1, "host", 443, ""}));
    EXPECT_EQ(Split("ftp://host/x"), (UrlParts{0, "host", 80, "/x"}));
    // Without "://" the server and object come back empty and the port is 80.
    EXPECT_EQ(Split("host/path"), (UrlParts{0, "", 80, ""}));
    // A port that is no number reads as 0; the object after it is still taken.
    EXPECT_EQ(Split("https://host:abc/x"), (UrlParts{1, "host", 0, "/x"}));
    EXPECT_EQ(Split("https://"), (UrlParts{1, "", 443, ""}));
    // The first "://" decides, so a later one stays in the object.
    EXPECT_EQ(Split("://h/p://q"), (UrlParts{0, "h", 80, "/p://q"}));
}

// ---- JSON reading ----

std::string CapturedDebugOutput(JsonDocument& document, const char* text, BOOL* parsed) {
    ::testing::internal::CaptureStderr();
    *parsed = document.Parse(text);
    // Parse reports a failure on stderr; capturing it lets the assertions check what was reported.
    return ::testing::internal::GetCapturedStderr();
}

// A failed parse sets root to null, even when the earlier parse had succeeded.
TEST(JsonDocument, FailedParseEmptiesTheHolderAndReportsTheRest) {
    JsonDocument document;
    ASSERT_TRUE(document.Parse("{\"a\":1}"));
    ASSERT_NE(document.root, nullptr);
    BOOL parsed = TRUE;
    // An empty text fails without printing anything.
    EXPECT_EQ(CapturedDebugOutput(document, "", &parsed), "");
    EXPECT_FALSE(parsed);
    EXPECT_EQ(document.root, nullptr);

    ASSERT_TRUE(document.Parse("[1]"));
    CapturedDebugOutput(document, "{\"a\":1,}", &parsed);
    EXPECT_FALSE(parsed);
    EXPECT_EQ(document.root, nullptr);
    // Only the text from where parsing failed is reported, plus a newline: here the "}" that came
    // where a ":" was due.
    EXPECT_EQ(CapturedDebugOutput(document, "{\"a\":1,\"b\"} tail", &parsed), "} tail\n");
    EXPECT_FALSE(parsed);

    // Text that is no JSON at all is reported whole, which helps when a gateway answers with HTML.
    EXPECT_EQ(CapturedDebugOutput(document, "<html>Bad Gateway</html>", &parsed), "<html>Bad Gateway</html>\n");
    EXPECT_FALSE(parsed);
}

TEST(JsonDocument, LeadingBlanksAndTrailingTextAreAccepted) {
    JsonDocument document;
    // Leading blanks are skipped, and text after the first complete value is ignored.
    ASSERT_TRUE(document.Parse(" \t\r\n[1, 2]"));
    EXPECT_EQ(JsonArraySize(document.root), 2);
    ASSERT_TRUE(document.Parse("[1,2] and more"));
    EXPECT_EQ(JsonArraySize(document.root), 2);
    EXPECT_EQ(JsonInt(JsonNextChild(JsonFirstChild(document.root))), 2);
    // The text ends at its first NUL.
    ASSERT_TRUE(document.Parse(Bytes(std::string("[3]\0garbage", 11))));
    // A NUL first leaves empty text, which fails like "".
    ASSERT_FALSE(document.Parse(Bytes(std::string("\0[3]", 4))));
}

TEST(JsonDocument, MembersMatchWithoutCaseAndTheFirstMatchDecides) {
    JsonDocument document;
    ASSERT_TRUE(document.Parse("{\"Type_ID\":5}"));
    EXPECT_EQ(JsonInt(document.root, "type_id"), 5);
    // The first member matching in any case decides even when it is a string; JsonInt then reads 0
    // instead of going on to the 7.
    ASSERT_TRUE(document.Parse("{\"type_id\":\"x\",\"type_id\":7}"));
    EXPECT_EQ(JsonInt(document.root, "type_id"), 0);
    EXPECT_EQ(Str(JsonText(document.root, "TYPE_ID")), "x");
    EXPECT_EQ(JsonMember(document.root, "missing"), nullptr);
    EXPECT_EQ(JsonMember(nullptr, "type_id"), nullptr);
}

TEST(JsonDocument, ValuesByKindWithDefaultsForMissingOrMistyped) {
    JsonDocument document;
    ASSERT_TRUE(document.Parse("{\"id\":1234567890123,\"neg\":-2.9,\"price\":12.5,\"name\":\"Jita\",\"yes\":true,"
                               "\"no\":false,\"quoted\":\"true\",\"one\":1,\"nil\":null,\"big\":3000000000}"));
    const cJSON* root = document.root;
    EXPECT_EQ(JsonInt64(root, "id"), 1234567890123LL);
    // The fraction is cut toward zero, so -2.9 reads as -2 in both widths.
    EXPECT_EQ(JsonInt64(root, "neg"), -2);
    EXPECT_EQ(JsonInt(root, "neg"), -2);
    EXPECT_DOUBLE_EQ(JsonDouble(root, "price"), 12.5);
    EXPECT_EQ(Str(JsonText(root, "name")), "Jita");
    EXPECT_EQ(JsonFlag(root, "yes"), 1);
    // Only a JSON true reads as 1; false, the string "true", the number 1, null and a missing
    // member all give 0.
    for (const char* notTrue : {"no", "quoted", "one", "nil", "missing"}) EXPECT_EQ(JsonFlag(root, notTrue), 0) << notTrue;
    // Mistyped or missing members read as their zero values.
    EXPECT_EQ(JsonInt(root, "name"), 0);
    EXPECT_EQ(JsonInt64(root, "yes"), 0);
    EXPECT_EQ(JsonDouble(root, "nil"), 0.0);
    EXPECT_EQ(Str(JsonText(root, "price")), "");
    EXPECT_EQ(Str(JsonText(root, "missing")), "");
    // A 32-bit read takes the library's integer value of the number, which saturates.
    EXPECT_EQ(JsonInt(root, "big"), INT_MAX);
    EXPECT_EQ(JsonInt64(root, "big"), 3000000000LL);
}

TEST(JsonDocument, ArraysAreWalkedByTheirChildrenWhateverTheKind) {
    JsonDocument document;
    // An object counts its members as children, so its size is 1; the child is the string member
    // itself, not an object, so reads by name on it give defaults.
    ASSERT_TRUE(document.Parse("{\"only\":\"member\"}"));
    ASSERT_EQ(JsonArraySize(document.root), 1);
    const cJSON* element = JsonFirstChild(document.root);
    EXPECT_EQ(JsonInt(element, "only"), 0);
    EXPECT_EQ(Str(JsonText(element, "only")), "");
    ASSERT_TRUE(document.Parse("[{\"a\":1},{\"a\":2},{\"b\":3}]"));
    ASSERT_EQ(JsonArraySize(document.root), 3);
    std::vector<int> values;
    // JsonChildren walks each child in order; the third lacks "a" and reads 0.
    for (const cJSON* child : JsonChildren(document.root)) values.push_back(JsonInt(child, "a"));
    EXPECT_EQ(values, (std::vector<int>{1, 2, 0}));
    ASSERT_TRUE(document.Parse("42"));
    // A scalar has no children, and null is treated like an empty array.
    EXPECT_EQ(JsonArraySize(document.root), 0);
    EXPECT_EQ(JsonArraySize(nullptr), 0);
    EXPECT_EQ(JsonChildren(document.root).begin() != JsonChildren(document.root).end(), false);
    EXPECT_EQ(JsonChildren(nullptr).begin() != JsonChildren(nullptr).end(), false);
}

}  // namespace
