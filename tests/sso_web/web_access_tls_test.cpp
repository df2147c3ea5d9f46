// https through the request function: the certificate is checked in full, chain and host name.
#include <cstdlib>

#include "framework/afxinet.h"
#include "tests/platform_inet/tls_support.h"
#include "tests/sso_web/sso_test_support.h"
#include "tests/support/scoped_env.h"

namespace {

using fakes::HttpRequest;
using fakes::HttpResponse;
using ssotest::Boxes;
using ssotest::Str;

class WebAccessTls : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        authority = new tls_support::Authority("Quarnels Sign-On Test Authority");
        trusted = new tls_support::TempFile(authority->CertificatePem());
        // Read by the transfer library on the thread that sends; no request runs yet.
        certificates = new testsupport::ScopedEnv("SSL_CERT_FILE", trusted->Path());
    }
    static void TearDownTestSuite() {
        delete certificates;
        delete trusted;
        delete authority;
    }

    // One GET through WebAccess to a TLS server with this identity, addressed by `host`, which gives
    // `answer`.
    BOOL Fetch(const tls_support::Identity& identity, const std::string& host,
               const HttpResponse& answer = HttpResponse::Text(200, "{\"secret\":1}")) {
        fakes::HttpServer server([&answer](const HttpRequest&) { return answer; }, tls_support::TlsStreams(identity));
        EXPECT_TRUE(server.Start());
        const std::string url = "https://" + host + ":" + std::to_string(server.Port()) + "/v1/x";
        return client->WebAccess(CHttpConnection::HTTP_VERB_GET, url.c_str(), "", &status, &response, nullptr, nullptr,
                                 nullptr, nullptr, OAuth2::kBoxForFailures);
    }

    static tls_support::Authority* authority;
    static tls_support::TempFile* trusted;
    static testsupport::ScopedEnv* certificates;
    std::unique_ptr<OAuth2> client = ssotest::MakeClient(nullptr, nullptr);
    qp::observer::ScopedObserver observer{QP_BOX_DEFAULT};
    int status = 0;
    CString response;
};

tls_support::Authority* WebAccessTls::authority = nullptr;
tls_support::TempFile* WebAccessTls::trusted = nullptr;
testsupport::ScopedEnv* WebAccessTls::certificates = nullptr;

TEST_F(WebAccessTls, TrustedCertificateForTheHost) {
    EXPECT_TRUE(Fetch(authority->Issue({"localhost"}), "localhost"));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(Str(response), "{\"secret\":1}");
}

// An https answer that redirects is a failed status: the request does not go out again, its token with
// it, and to plain http least of all.
TEST_F(WebAccessTls, ARedirectIsAFailedStatus) {
    fakes::RoutedServer plain;
    plain.Set("/v1/x", 200, "{\"secret\":2}");
    EXPECT_TRUE(
        Fetch(authority->Issue({"localhost"}), "localhost", HttpResponse::Redirect(302, plain.BaseUrl() + "v1/x")));
    EXPECT_EQ(status, 302);
    EXPECT_EQ(Str(response), "");
    EXPECT_EQ(plain.RequestCount(), 0u);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Web Access failed: 302\n");
}

TEST_F(WebAccessTls, WrongHostNameOrDateFailsAsAnInternetError) {
    client->errorText = "before";
    EXPECT_FALSE(Fetch(authority->Issue({"elsewhere.example"}), "localhost"));
    EXPECT_NE(Str(client->errorText), "before");
    EXPECT_FALSE(client->errorText.IsEmpty());

    client->errorText = "before";
    EXPECT_FALSE(Fetch(authority->Issue({"localhost"}, -30, -1), "localhost"));
    EXPECT_NE(Str(client->errorText), "before");
    EXPECT_EQ(Str(response), "");
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
