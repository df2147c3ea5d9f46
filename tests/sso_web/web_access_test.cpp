// The HTTP request function against the fake web API: what is sent, what is read back, and when the
// user is told of a failed status.
#include "framework/afxinet.h"
#include "tests/sso_web/sso_test_support.h"

namespace {

using fakes::HttpRequest;
using fakes::HttpResponse;
using ssotest::Box;
using ssotest::Boxes;
using ssotest::Str;

// Each test gets its own fake server, client and box observer. The output fields start at values
// WebAccess would not write (status -1, response "left over", pages 77), so a test can tell
// whether a call touched them.
class WebAccessTest : public ::testing::Test {
protected:
    fakes::RoutedServer api;
    std::unique_ptr<OAuth2> client = ssotest::MakeClient(nullptr, nullptr);
    qp::observer::ScopedObserver observer{QP_BOX_DEFAULT};
    int status = -1;
    CString response = "left over";
    int pages = 77;

    // Sends a GET with an empty body and no credentials or extra headers. The page count always
    // has a place to go: `pages`, unless the caller passes another.
    BOOL Get(const std::string& path, OAuth2::FailureBox failureBox = OAuth2::kBoxForFailures, int* pageCount = nullptr) {
        // The path is appended to BaseUrl with no separator, so paths are passed without a leading
        // slash: Set("/paged") is reached by Get("paged").
        return client->WebAccess(CHttpConnection::HTTP_VERB_GET, (api.BaseUrl() + path).c_str(), CString(), &status,
                                 &response, nullptr, nullptr, nullptr, pageCount ? pageCount : &pages, failureBox);
    }
};

TEST_F(WebAccessTest, SendsTheVerbObjectBodyAndHeadersAsGiven) {
    api.Set("/v1/thing/", 200, "[1,2,3]");
    const char* headers = "accept: application/json\r\nauthorization: Bearer tok\r\n";
    // The URL carries a query string; the target check below expects path and query to reach the
    // server unchanged.
    ASSERT_TRUE(client->WebAccess(CHttpConnection::HTTP_VERB_POST, (api.BaseUrl() + "v1/thing/?page=2").c_str(), "[42]",
                                  &status, &response, nullptr, nullptr, headers, nullptr, OAuth2::kBoxForFailures));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(Str(response), "[1,2,3]");
    EXPECT_EQ(Str(client->errorText), "OK");
    const auto requests = api.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/v1/thing/?page=2");
    EXPECT_EQ(requests[0].body, "[42]");
    EXPECT_EQ(requests[0].Header("accept"), "application/json");
    EXPECT_EQ(requests[0].Header("authorization"), "Bearer tok");
    // Besides the caller's headers, the request carries the library's own User-Agent and goes out
    // as HTTP/1.0.
    EXPECT_EQ(requests[0].Header("User-Agent"), "Quarnels");
    EXPECT_EQ(requests[0].version, "HTTP/1.0");
    // With no user and password given, no Basic authorization may be added next to the caller's
    // Bearer header.
    EXPECT_FALSE(requests[0].HasHeader("Authorization") && requests[0].Header("Authorization").find("Basic") == 0);
    EXPECT_TRUE(Boxes().empty());
}

// A Basic header is sent only when both user and password are non-null. For "user" and "pw" it is
// "Basic " followed by the Base64 of "user:pw"; with either one missing there is no Authorization
// header at all.
TEST_F(WebAccessTest, BasicCredentialsOnlyWithUserAndPassword) {
    api.Set("/token", 200, "{}");
    const std::string url = api.BaseUrl() + "token";
    ASSERT_TRUE(client->WebAccess(CHttpConnection::HTTP_VERB_POST, url.c_str(), "", &status, &response, "user", "pw",
                                  nullptr, nullptr, OAuth2::kBoxForFailures));
    ASSERT_TRUE(client->WebAccess(CHttpConnection::HTTP_VERB_POST, url.c_str(), "", &status, &response, "user", nullptr,
                                  nullptr, nullptr, OAuth2::kBoxForFailures));
    ASSERT_TRUE(client->WebAccess(CHttpConnection::HTTP_VERB_POST, url.c_str(), "", &status, &response, nullptr, "pw",
                                  nullptr, nullptr, OAuth2::kBoxForFailures));
    const auto requests = api.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].Header("Authorization"), "Basic " + fakes::Base64("user:pw"));
    EXPECT_FALSE(requests[1].HasHeader("Authorization"));
    EXPECT_FALSE(requests[2].HasHeader("Authorization"));
    // An empty body string goes out as an empty body.
    EXPECT_TRUE(requests[0].body.empty());
}

// The X-Pages header is matched in any letter case and a leading space is ignored (" 12" gives
// 12). An answer without it leaves the count as it was.
TEST_F(WebAccessTest, PageCountFromTheHeaderInAnyCase) {
    api.Set("/paged", 200, "[]", {{"X-Pages", "5"}});
    api.Set("/spaced", 200, "[]", {{"x-PAGES", " 12"}});
    api.Set("/plain", 200, "[]");
    ASSERT_TRUE(Get("paged"));
    EXPECT_EQ(pages, 5);
    ASSERT_TRUE(Get("spaced"));
    EXPECT_EQ(pages, 12);
    // Reset so that the next check proves the plain answer wrote nothing, rather than still
    // showing the 12 left from before.
    pages = 77;
    ASSERT_TRUE(Get("plain"));
    EXPECT_EQ(pages, 77);
    // Without a place for it the count is not written anywhere.
    ASSERT_TRUE(client->WebAccess(CHttpConnection::HTTP_VERB_GET, (api.BaseUrl() + "paged").c_str(), "", &status,
                                  &response, nullptr, nullptr, nullptr, nullptr, OAuth2::kBoxForFailures));
    EXPECT_EQ(status, 200);
}

// A 70000-byte body comes back whole in `response` for both statuses. The failure box, after its
// prefix, shows at most 29999 characters, and they must be the body's final ones.
TEST_F(WebAccessTest, LongBodyIsReadWholeButOnlyItsLastChunkIsShown) {
    std::string body;
    // The loop stops once the size reaches 70000; the resize then trims the last partial "[n]" so
    // the length is exact.
    for (int i = 0; body.size() < 70000; ++i) body += "[" + std::to_string(i) + "]";
    body.resize(70000);
    api.Set("/big", 200, body);
    api.Set("/bigfail", 500, body);
    ASSERT_TRUE(Get("big"));
    EXPECT_EQ(Str(response), body);
    EXPECT_TRUE(Boxes().empty());

    // A 500 still returns TRUE, since the request itself went through; the failure only shows up
    // as a box.
    ASSERT_TRUE(Get("bigfail"));
    EXPECT_EQ(status, 500);
    EXPECT_EQ(Str(response), body);
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string prefix = "Web Access failed: 500\n";
    ASSERT_EQ(boxes[0].text.compare(0, prefix.size(), prefix), 0);
    const std::string shown = boxes[0].text.substr(prefix.size());
    EXPECT_GT(shown.size(), 0u);
    EXPECT_LE(shown.size(), 29999u);
    // The shown text must equal the last shown.size() bytes of the body.
    EXPECT_EQ(body.compare(body.size() - shown.size(), shown.size(), shown), 0) << "not the end of the body";
}

// The answer is taken as a C string, so everything after a NUL is lost: "abc\0def" becomes "abc".
TEST_F(WebAccessTest, BodyIsCutAtANulByte) {
    api.Set("/nul", 200, std::string("abc\0def", 7));
    ASSERT_TRUE(Get("nul"));
    EXPECT_EQ(Str(response), "abc");
}

// Statuses 200 to 299 pass silently, and a 403 is also silent when kNoBoxFor403 is passed. Every
// other status here opens one box, in call order. Each of these calls returns TRUE.
TEST_F(WebAccessTest, StatusBoxes) {
    api.Set("/s200", 200, "fine");
    api.Set("/s299", 299, "odd but fine");
    api.Set("/s300", 300, "choices");
    api.Set("/s403", 403, "{\"error\":\"forbidden\"}");
    api.Set("/s404", 404, "{\"error\":\"not found\"}");

    EXPECT_TRUE(Get("s200"));
    EXPECT_TRUE(Get("s299"));
    EXPECT_EQ(status, 299);
    // kNoBoxFor403 only suppresses the box; the body is still written to `response`.
    EXPECT_TRUE(Get("s403", OAuth2::kNoBoxFor403));
    EXPECT_EQ(Str(response), "{\"error\":\"forbidden\"}");
    EXPECT_TRUE(Boxes().empty());

    EXPECT_TRUE(Get("s300"));
    EXPECT_TRUE(Get("s403", OAuth2::kBoxForFailures));
    EXPECT_TRUE(Get("s404"));
    EXPECT_EQ(status, 404);
    EXPECT_EQ(Str(response), "{\"error\":\"not found\"}");
    // errorText takes the status text of the last answer, "Not Found" for the 404.
    EXPECT_EQ(Str(client->errorText), "Not Found");

    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    // The box text is "Web Access failed: ", the status, a newline, then the body.
    EXPECT_EQ(boxes[0].text, "Web Access failed: 300\nchoices");
    EXPECT_EQ(boxes[1].text, "Web Access failed: 403\n{\"error\":\"forbidden\"}");
    EXPECT_EQ(boxes[2].text, "Web Access failed: 404\n{\"error\":\"not found\"}");
    for (const Box& box : boxes) {
        EXPECT_EQ(box.caption, "EveOnline");
        EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONINFORMATION));
    }
}

// With QP_BOX_WAIT the box stays open, and WebAccess does not return until the user presses a
// button.
TEST_F(WebAccessTest, AFailedStatusWaitsForTheUser) {
    QpObserverSetBoxAnswer(QP_BOX_WAIT);
    api.Set("/gone", 410, "gone for good");
    // The call runs on a worker thread because it blocks on the open box while the test answers
    // it.
    ssotest::Worker<BOOL> call([this] { return Get("gone"); });
    const unsigned box = qp::observer::WaitBox();
    ASSERT_NE(box, 0u);
    EXPECT_EQ(qp::observer::BoxText(box), "Web Access failed: 410\ngone for good");
    // Still not done after 100 ms shows the call is held by the box and not merely slow.
    EXPECT_FALSE(call.Done(std::chrono::milliseconds(100)));
    ASSERT_TRUE(QpObserverPress(box, IDOK));
    EXPECT_TRUE(call.Get());
}

// A redirect would send the request again, its token or credentials with it, to wherever the answer
// points: it is a failed status like any other, and the address it names is never asked.
TEST_F(WebAccessTest, RedirectsAreNotFollowed) {
    // A second server, so the test can prove that no request ever reaches the redirect's target.
    fakes::RoutedServer elsewhere;
    elsewhere.Set("/new", 200, "moved here", {{"X-Pages", "3"}});
    for (int redirect : {301, 302, 303, 307, 308}) {
        api.Set("/old", HttpResponse::Redirect(redirect, elsewhere.BaseUrl() + "new"));
        ASSERT_TRUE(client->WebAccess(CHttpConnection::HTTP_VERB_POST, (api.BaseUrl() + "old").c_str(), "[1]", &status,
                                      &response, "user", "pw", nullptr, &pages, OAuth2::kBoxForFailures));
        // The status is the redirect code itself and the response stays empty. The count is also
        // untouched, although the target would have answered with X-Pages 3.
        EXPECT_EQ(status, redirect);
        EXPECT_EQ(Str(response), "");
        EXPECT_EQ(pages, 77);
    }
    EXPECT_EQ(elsewhere.RequestCount(), 0u);
    EXPECT_EQ(api.RequestCount(), 5u);
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 5u);
    // A redirect carries no body, so the box text ends at the newline.
    EXPECT_EQ(boxes[0].text, "Web Access failed: 301\n");
    EXPECT_EQ(boxes[4].text, "Web Access failed: 308\n");
}

// A 407 answered every time is retried until three requests have been made; then WebAccess returns
// FALSE. The status is 407, `response` stays empty, and the single box still shows the refusal's
// body.
TEST_F(WebAccessTest, ThreeProxyRefusalsGiveUp) {
    HttpResponse refusal = HttpResponse::Text(407, "proxy wants a password");
    refusal.headers.emplace_back("Proxy-Authenticate", "Basic realm=\"fake\"");
    api.Set("/guarded", refusal);
    EXPECT_FALSE(Get("guarded"));
    EXPECT_EQ(api.RequestCount(), 3u);
    EXPECT_EQ(status, 407);
    EXPECT_EQ(Str(response), "");
    EXPECT_EQ(pages, 77);
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Web Access failed: 407\nproxy wants a password");
}

// A first 407 followed by a 200 ends in success after two requests, with no box. The client has
// proxy credentials set for this case.
TEST_F(WebAccessTest, AProxyRefusalThenAnAnswer) {
    std::atomic<int> calls{0};
    api.SetHandler("/once", [&calls](const HttpRequest&) {
        return ++calls == 1 ? HttpResponse::Text(407, "not yet") : HttpResponse::Text(200, "now");
    });
    client->proxyUser = "pu";
    client->proxyPassword = "pp";
    EXPECT_TRUE(Get("once"));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(Str(response), "now");
    EXPECT_EQ(api.RequestCount(), 2u);
    EXPECT_TRUE(Boxes().empty());
}

// DeadPort gives a port nobody listens on. The call returns FALSE and leaves status and pages
// alone, but empties `response`. errorText is replaced with a non-empty internet error text, and
// no box is shown.
TEST_F(WebAccessTest, UnreachableServerGivesTheInternetErrorQuietly) {
    client->errorText = "before";
    const std::string url = "http://127.0.0.1:" + std::to_string(ssotest::DeadPort()) + "/x";
    EXPECT_FALSE(client->WebAccess(CHttpConnection::HTTP_VERB_GET, url.c_str(), "", &status, &response, nullptr,
                                   nullptr, nullptr, &pages, OAuth2::kBoxForFailures));
    EXPECT_EQ(Str(response), "");
    EXPECT_EQ(status, -1);
    EXPECT_EQ(pages, 77);
    EXPECT_NE(Str(client->errorText), "before");
    EXPECT_FALSE(client->errorText.IsEmpty());
    EXPECT_TRUE(Boxes().empty());
}

// When the server closes the connection without answering, the call returns FALSE with a new,
// non-empty errorText and no box.
TEST_F(WebAccessTest, AnswerCutShortIsAnInternetErrorKeepingWhatWasDone) {
    api.Set("/cut", HttpResponse::CloseWithoutAnswer());
    client->errorText = "before";
    EXPECT_FALSE(Get("cut"));
    EXPECT_NE(Str(client->errorText), "before");
    EXPECT_FALSE(client->errorText.IsEmpty());
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
