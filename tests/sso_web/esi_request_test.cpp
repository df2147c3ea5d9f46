// The web API request: token and character first, then one request with the bearer header and the
// API date.
#include <ctime>

#include "tests/fakes/esi_records.h"
#include "tests/sso_web/sso_test_support.h"

namespace {

using fakes::FakeSignOn;
using fakes::FakeWebApi;
using ssotest::Boxes;
using ssotest::Str;

// Every test here starts with a stored refresh token, a fresh access token and a known character,
// so a request needs nothing from the sign-on service unless the test clears or ages one of these.
class EsiRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        ssotest::WriteStoredRefreshToken("fake-refresh");
        client = ssotest::MakeClient(&signOn, &api);
        client->accessToken = "fake-access";
        // Stamped now, so the token counts as fresh; AgedTokenIsRefreshedBeforeTheRequest sets it
        // 901 seconds back to make it count as aged.
        client->tokenTime = CTime(time(nullptr));
        // A known id lets &user& be filled in without asking the service; the tests that set it to
        // 0 see the verify request instead.
        client->characterId = 90000001;
    }
    // The API date goes with every request to the web API, and with none to the sign-on service.
    void TearDown() override {
        for (const auto& request : api.Requests())
            EXPECT_EQ(request.Header("X-Compatibility-Date"), "2026-08-18") << request.target;
        for (const auto& request : signOn.Requests())
            EXPECT_FALSE(request.HasHeader("X-Compatibility-Date")) << request.target;
    }

    FakeSignOn signOn;
    FakeWebApi api;
    std::unique_ptr<OAuth2> client;
    // Records the UI that Boxes() later reads back, for the length of one test.
    qp::observer::ScopedObserver observer{QP_BOX_DEFAULT};
    // Out-parameter for the page count, starting at 1; ErrorBodiesAreReturnedAndPagesKept sets it
    // to 9 to see that an error leaves it untouched.
    int pages = 1;
};

TEST_F(EsiRequestTest, KnownTokenAndCharacterMakeOneRequest) {
    const std::string skills = fakes::esi::SkillsAnswer({});
    // The X-Pages header of 2 is what the call must write back into pages.
    api.Set("/characters/90000001/skills", 200, skills, {{"X-Pages", "2"}});
    // The path is given without a leading slash and with &user&, which becomes 90000001 from
    // characterId in the target the fake sees.
    EXPECT_EQ(Str(client->EsiRequest("GET", "characters/&user&/skills", "", &pages, FALSE)), skills);
    EXPECT_EQ(pages, 2);
    // Fresh token plus known id: no refresh and no verify.
    EXPECT_EQ(signOn.RequestCount(), 0u);
    const auto requests = api.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/characters/90000001/skills");
    EXPECT_EQ(requests[0].Header("accept"), "application/json");
    EXPECT_EQ(requests[0].Header("authorization"), "Bearer fake-access");
    EXPECT_EQ(requests[0].Header("X-Compatibility-Date"), "2026-08-18");
}

TEST_F(EsiRequestTest, EveryPlaceholderIsReplacedAndOtherPathsStayAsTheyAre) {
    // Both &user& are replaced, and the query string after them is kept as it is.
    api.Set("/characters/90000001/standings/90000001", 200, "[]");
    api.Set("/markets/10000002/orders", 200, "[]");
    client->EsiRequest("GET", "characters/&user&/standings/&user&?page=3", "", &pages, FALSE);
    // This path has an & in its query but no placeholder, so it must reach the fake unchanged.
    client->EsiRequest("GET", "markets/10000002/orders?order_type=all&page=1", "", &pages, FALSE);
    const auto requests = api.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/characters/90000001/standings/90000001?page=3");
    EXPECT_EQ(requests[1].target, "/markets/10000002/orders?order_type=all&page=1");
    EXPECT_EQ(requests[1].Header("authorization"), "Bearer fake-access");
}

// A POST says that its body is JSON; a GET has no body to say anything of.
TEST_F(EsiRequestTest, PostInAnyCaseSelectsPostEverythingElseGet) {
    const std::string ids = "[1041000001001,1041000001002]";
    api.Set("/characters/90000001/assets/names", 200, "[]");
    // Case does not matter for POST. "PUT" also starts with P, so it is handed the body too, yet
    // it is expected to go out as GET without a Content-Type. The empty method has '\0' as its
    // first character, so it gets no body.
    for (const char* method : {"POST", "post", "pOsT", "GET", "get", "PUT", ""}) {
        const bool post = method[0] == 'p' || method[0] == 'P';
        client->EsiRequest(method, "characters/&user&/assets/names", post ? ids.c_str() : "", nullptr, FALSE);
    }
    const auto requests = api.Requests();
    ASSERT_EQ(requests.size(), 7u);
    const char* expected[] = {"POST", "POST", "POST", "GET", "GET", "GET", "GET"};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(requests[i].method, expected[i]) << i;
        // Header gives an empty string when the header is absent, so the last four requests carry
        // no Content-Type.
        EXPECT_EQ(requests[i].Header("Content-Type"), i < 3 ? "application/json" : "") << i;
    }
    EXPECT_EQ(requests[0].body, ids);
    // None of the seven calls showed a box.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(EsiRequestTest, ErrorBodiesAreReturnedAndPagesKept) {
    const std::string noRole = "{\"error\":\"Character does not have required role(s)\"}";
    api.Set("/corporations/98000001/assets", 403, noRole);
    pages = 9;
    // With TRUE as the last argument the 403 body comes back and no box is shown. The FALSE call
    // below does bring one.
    EXPECT_EQ(Str(client->EsiRequest("GET", "corporations/98000001/assets?page=1", "", &pages, TRUE)), noRole);
    EXPECT_EQ(pages, 9);
    EXPECT_TRUE(Boxes().empty());

    // The body of the web API's errors since 2026.
    const std::string notFound = "{\"error\":\"Not found\",\"status\":404,\"details\":[]}";
    // No answer is set for /missing, so the fake replies with 404 and the body above. With FALSE
    // that body is both returned and shown.
    EXPECT_EQ(Str(client->EsiRequest("GET", "characters/&user&/missing", "", &pages, FALSE)), notFound);
    ASSERT_EQ(Boxes().size(), 1u);
    // Box text: "Web Access failed: ", the status, a newline, then the body.
    EXPECT_EQ(Boxes()[0].text, "Web Access failed: 404\n" + notFound);
}

TEST_F(EsiRequestTest, UnknownCharacterIsLearntFirst) {
    // Zero means the character is unknown, so the request has to ask the verify endpoint first.
    client->characterId = 0;
    signOn.SetCharacter(95465499, "Seven");
    // The wallet's balance is a bare number.
    api.Set("/characters/95465499/wallet", 200, "1.5");
    // The id from verify fills &user&, and the name is stored on the client as well.
    EXPECT_EQ(Str(client->EsiRequest("GET", "characters/&user&/wallet", "", nullptr, FALSE)), "1.5");
    EXPECT_EQ(signOn.RequestsTo("/v2/oauth/verify").size(), 1u);
    ASSERT_EQ(api.RequestCount(), 1u);
    EXPECT_EQ(api.Requests()[0].target, "/characters/95465499/wallet");
    EXPECT_EQ(Str(client->characterName), "Seven");
}

TEST_F(EsiRequestTest, CharacterThatCannotBeLearntGivesZero) {
    client->characterId = 0;
    // Verify fails with 503, so no id can be learnt.
    signOn.SetVerifyAnswer(503, "down");
    // The request still goes out, with 0 in place of &user&.
    api.Set("/characters/0/orders", 200, "[]");
    client->EsiRequest("GET", "characters/&user&/orders", "", nullptr, FALSE);
    ASSERT_EQ(api.RequestCount(), 1u);
    EXPECT_EQ(api.Requests()[0].target, "/characters/0/orders");
}

TEST_F(EsiRequestTest, AgedTokenIsRefreshedBeforeTheRequest) {
    // Ages the token by 901 seconds, so it is refreshed through the token endpoint before the
    // request is sent.
    client->tokenTime = CTime(time(nullptr) - 901);
    signOn.SetAccessToken("renewed");
    api.Set("/characters/90000001/skills", 200, fakes::esi::SkillsAnswer({}));
    client->EsiRequest("GET", "characters/&user&/skills", "", nullptr, FALSE);
    ASSERT_EQ(api.RequestCount(), 1u);
    // The header carries the renewed token, not fake-access.
    EXPECT_EQ(api.Requests()[0].Header("authorization"), "Bearer renewed");
    EXPECT_EQ(signOn.RequestsTo("/v2/oauth/token").size(), 1u);
}

}  // namespace
