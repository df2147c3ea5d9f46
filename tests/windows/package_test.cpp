// The library of the users' package: the build unpacks the zip that scripts/package-windows.sh made
// into the folder "package" beside this program, and the test loads Quarnels64.dll from there, as a
// user's Excel loads the one from the zip, against the fake sign-on service.
#include <string>

#include "tests/fakes/fake_services.h"
#include "tests/support/file_text.h"
#include "tests/support/host_library.h"
#include "tests/windows/dialog_user.h"
#include "tests/windows/win_test_support.h"

namespace {

// The ini file's ClientId as the user leaves it: given by SetUpQuarnels, or none (null).
void SetClientIdSetting(const char* id) {
    ASSERT_TRUE(WritePrivateProfileStringA("Quarnel", "ClientId", id, LibraryIniPath().c_str()));
}

// As a new user meets it: SignIn before the client id is given tells how to give it and sends
// nothing; once SetUpQuarnels has written it, SignIn in the same Excel signs in as a desktop program,
// whose code the fake service exchanges only with the verifier of the challenge that the browser
// carried to the authorize page.
TEST(WinPackage, ThePackagedLibrarySignsInWithTheClientIdThatTheUserGives) {
    const std::string folder = wintest::ProgramFolder();
    const std::string browserLog = folder + "win_package_browser.log";
    DeleteFileA(browserLog.c_str());
    fakes::FakeSignOn signOn;
    signOn.SetClient(testsupport::kTestClientId, "");
    wintest::SetVariable("FAKE_BROWSER_LOG", browserLog);
    wintest::SetVariable("QUARNELS_SSO_URL", signOn.BaseUrl());
    wintest::StoreRefreshToken("");
    SetClientIdSetting(nullptr);

    const std::string packaged = folder + "package\\Quarnels64.dll";
    HMODULE module = LoadLibraryA(packaged.c_str());
    ASSERT_NE(module, nullptr) << "cannot load " << packaged << ", error " << GetLastError();
    char loaded[MAX_PATH] = {};
    GetModuleFileNameA(module, loaded, MAX_PATH);
    EXPECT_EQ(std::string(loaded), packaged);
    QuarnelsExports x{};
    BindAll(module, x);

    // No browser can start yet: a library that signed in without being given an id fails at once and
    // meets the user who answers its boxes, instead of waiting on a box of the listener's thread.
    {
        wintest::BrowserRegistration noBrowser(folder + "no_such_browser.exe");
        wintest::AbortingUser user;
        BSTR name = SysAllocStringByteLen("None", 4);
        EXPECT_EQ(x.GetUser(&name), 0);
        EXPECT_EQ(TakeBstr(name), "Not Authenticated");
        EXPECT_EQ(user.Aborted(), 0);
        EXPECT_TRUE(user.OtherDialogs().empty()) << user.OtherDialogs().front();
        ASSERT_EQ(user.Boxes().size(), 1u);
        const std::string box = user.Boxes()[0];
        EXPECT_EQ(box.rfind("Quarnels has no client id of your application, so it cannot sign you in.", 0), 0u) << box;
        EXPECT_NE(box.find("ClientId=<client id> into the section [Quarnel] of " + LibraryIniPath()), std::string::npos)
            << box;
    }
    EXPECT_EQ(signOn.RequestCount(), 0u);
    EXPECT_EQ(testsupport::ReadFileText(browserLog), "");

    SetClientIdSetting(testsupport::kTestClientId);
    wintest::BrowserRegistration browser(folder + "win_fake_browser.exe");
    BSTR name = SysAllocStringByteLen("None", 4);
    EXPECT_EQ(x.GetUser(&name), 90000001);
    EXPECT_EQ(TakeBstr(name), "Fake Pilot");
    const auto requests = signOn.Requests();
    ASSERT_EQ(requests.size(), 3u);
    auto authorize = fakes::QueryOf(requests[0].target);
    EXPECT_EQ(requests[0].Path(), "/v2/oauth/authorize");
    EXPECT_EQ(authorize["client_id"], testsupport::kTestClientId);
    EXPECT_EQ(authorize["code_challenge_method"], "S256");
    auto exchange = fakes::FormOf(requests[1].body);
    EXPECT_EQ(requests[1].Path(), "/v2/oauth/token");
    EXPECT_FALSE(requests[1].HasHeader("Authorization"));
    EXPECT_EQ(exchange["client_id"], testsupport::kTestClientId);
    EXPECT_EQ(exchange["code_verifier"].size(), 43u);
    EXPECT_EQ(authorize["code_challenge"], fakes::S256Challenge(exchange["code_verifier"]));
    EXPECT_EQ(wintest::StoredRefreshToken(), "fake-refresh-2");

    FreeLibrary(module);
    SetClientIdSetting(nullptr);
    DeleteFileA(browserLog.c_str());
}

}  // namespace
