// A private home folder, clients aimed at the fakes, a dead port, loopback visits and the boxes shown.
// The system's socket headers before the platform's, which then takes them instead of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "tests/sso_web/sso_test_support.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>

#include "library/sso/endpoints.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_client.h"

namespace ssotest {

namespace {
// Owns the temporary home folder from HomeEnvironment::SetUp until TearDown resets it.
std::unique_ptr<testsupport::TempFolder> g_folder;
// Copy of that folder's path; Home and IniFile build on it.
std::string g_home;

// Registered once for every test program that links this file.
::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new HomeEnvironment);
}  // namespace

void HomeEnvironment::SetUp() {
    g_folder = std::make_unique<testsupport::TempFolder>("quarnels-sso");
    g_home = g_folder->Path();
    ASSERT_FALSE(g_home.empty());
    // mkdir makes one level at a time, so .local comes before .local/share, which is where IniFile
    // expects the INI.
    ASSERT_EQ(mkdir((g_home + "/.local").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((g_home + "/.local/share").c_str(), 0700), 0);
    // Set before any thread of a test starts: nothing else reads the environment at the same time.
    setenv("HOME", g_home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    // Any browser started through BROWSER runs true, which exits at once without opening anything.
    setenv("BROWSER", "true", 1);
    // A placeholder built-in client id is passed on as an empty string, so sign-ins get no id from
    // it.
    const CString builtIn = ClientIdSetting();
    testsupport::GiveClientIdForSignIns(IsPlaceholderClientId(builtIn) ? std::string() : Str(builtIn));
}

void HomeEnvironment::TearDown() { g_folder.reset(); }

const std::string& HomeEnvironment::Home() { return g_home; }

std::string HomeEnvironment::IniFile() { return g_home + "/.local/share/Quarnels.ini"; }

// Writes to the INI path the client itself reads, under Quarnel/RefreshKey. An empty token stands
// for having none, as in the sign-in fallback tests, and a failed write fails the test.
void WriteStoredRefreshToken(const char* token) {
    ASSERT_TRUE(WritePrivateProfileStringA("Quarnel", "RefreshKey", token, OAuth2::GetIniPath()));
}

std::unique_ptr<OAuth2> MakeClient(fakes::FakeSignOn* signOn, fakes::FakeWebApi* webApi) {
    std::unique_ptr<OAuth2> client(new OAuth2);
    AimAtFakes(*client, signOn, webApi);
    return client;
}

// Either fake may be null; the URLs that fake would replace keep the client's own values.
void AimAtFakes(OAuth2& client, fakes::FakeSignOn* signOn, fakes::FakeWebApi* webApi) {
    if (signOn) {
        client.authorizeUrl = signOn->AuthorizeUrl().c_str();
        client.tokenUrl = signOn->TokenUrl().c_str();
        client.verifyUrl = signOn->VerifyUrl().c_str();
        // The fake sign-on learns the client's id and secret so it can check them on token
        // requests.
        signOn->SetClient(client.clientId.GetString(), client.clientSecret.GetString());
    }
    if (webApi) client.esiBaseUrl = webApi->BaseUrl().c_str();
}

// Copies GetLength characters, so a NUL inside the text does not cut the result short.
std::string Str(const CString& text) { return std::string(text.GetString(), size_t(text.GetLength())); }

int DeadPort() {
    // Bound once and closed: the system hands the port out again only much later.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 in the zeroed address lets the system pick a free loopback port, and getsockname
    // reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // If the socket cannot be bound or read, port 1 is returned instead.
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        address.sin_port = htons(1);
    close(s);
    return ntohs(address.sin_port);
}

// Sends one HTTP/1.1 GET and reads until the listener closes the connection or 10 seconds pass
// without data. An empty string means no connection or no answer.
std::string VisitLoopback(int port, const std::string& target) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{10, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    std::string answer;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                                    "\r\nUser-Agent: test\r\n\r\n";
        // MSG_NOSIGNAL turns a listener that has already closed into a failed send, not a SIGPIPE
        // that would end the test program.
        if (send(s, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
            char buffer[4096];
            ssize_t got;
            while ((got = recv(s, buffer, sizeof(buffer), 0)) > 0) answer.append(buffer, size_t(got));
        }
    }
    close(s);
    return answer;
}

// Walks every record from serial 1 on and keeps only the message boxes, in the order they were
// recorded.
std::vector<Box> Boxes() {
    std::vector<Box> boxes;
    const unsigned count = QpObserverRecordCount();
    for (unsigned serial = 1; serial <= count; ++serial) {
        const QpUiRecord record = qp::observer::Record(serial);
        if (record.kind != QP_UI_MESSAGEBOX) continue;
        boxes.push_back(Box{qp::observer::Caption(serial), qp::observer::BoxText(serial), record.type});
    }
    return boxes;
}

}  // namespace ssotest
