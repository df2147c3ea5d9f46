// Quarnels64.dll against the fake sign-on service and web API on 127.0.0.1, with its real windows:
// the sign-in runs through the system's browser registration (the fake browser), the library's
// loopback listener and WinINet; a download shows the "ESI Download" dialog, which ends by itself.
// Every test loads the library in a program of its own, so it starts from the load-time state.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/fakes/esi_records.h"
#include "tests/fakes/fake_services.h"
#include "tests/support/file_text.h"
#include "tests/support/host_library.h"
#include "tests/windows/dialog_user.h"
#include "tests/windows/import_patch.h"
#include "tests/windows/win_test_support.h"

namespace {

using namespace std::chrono_literals;

class WinHostSignIn : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = wintest::ProgramFolder();
        browserLog_ = folder_ + "win_host_signin_browser.log";
        DeleteFileA(browserLog_.c_str());
        wintest::SetVariable("FAKE_BROWSER_LOG", browserLog_);
        wintest::SetVariable("QUARNELS_SSO_URL", signOn_.BaseUrl());
        wintest::SetVariable("QUARNELS_ESI_URL", api_.BaseUrl());
        browser_ = std::make_unique<wintest::BrowserRegistration>(folder_ + "win_fake_browser.exe");
        client_ = wintest::GiveClientId(QUARNELS_CONFIGURED_CLIENT_ID);
        signOn_.SetClient(client_, QUARNELS_CONFIGURED_CLIENT_SECRET);
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
        browser_.reset();
        DeleteFileA(browserLog_.c_str());
    }

    void Load() {
        module_ = LoadLibraryA("Quarnels64.dll");
        ASSERT_NE(module_, nullptr) << "cannot load Quarnels64.dll, error " << GetLastError();
        BindAll(module_, x);
    }

    std::string BrowserLog() const { return testsupport::ReadFileText(browserLog_); }

    fakes::FakeSignOn signOn_;
    fakes::FakeWebApi api_;
    std::string client_;
    std::string folder_;
    std::string browserLog_;
    std::unique_ptr<wintest::BrowserRegistration> browser_;
    HMODULE module_ = nullptr;
    QuarnelsExports x{};
};

TEST_F(WinHostSignIn, GetUserSignsInThroughTheBrowserAndTheLoopbackListener) {
    wintest::StoreRefreshToken("");
    Load();
    bool signInDialogShown = false;
    wintest::DialogsShown dialogs([&](HWND, const std::string& caption) { signInDialogShown |= caption == "Authentication"; });

    BSTR name = SysAllocStringByteLen("None", 4);
    EXPECT_EQ(x.GetUser(&name), 90000001);
    EXPECT_EQ(TakeBstr(name), "Fake Pilot");
    EXPECT_TRUE(signInDialogShown);
    EXPECT_TRUE(wintest::DialogsOf(GetCurrentProcessId(), "Authentication").empty());

    // The browser went to the authorize page, which sent it on to the listener with the code; the
    // listener answered once the code was exchanged.
    const std::string log = BrowserLog();
    EXPECT_NE(log.find("GET " + signOn_.AuthorizeUrl()), std::string::npos) << log;
    EXPECT_NE(log.find("GET http://localhost:3017/?code=fake-code"), std::string::npos) << log;
    const auto requests = signOn_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].Path(), "/v2/oauth/authorize");
    EXPECT_EQ(requests[1].Path(), "/v2/oauth/token");
    EXPECT_EQ(fakes::FormOf(requests[1].body)["grant_type"], "authorization_code");
    EXPECT_EQ(fakes::FormOf(requests[1].body)["code"], "fake-code");
    EXPECT_EQ(requests[1].Header("User-Agent"), "Quarnels");
    // A build without a secret signs in as a desktop program: the fake gave the token only for the
    // verifier of the challenge that the browser carried to the authorize page.
    if (std::string(QUARNELS_CONFIGURED_CLIENT_SECRET).empty()) {
        EXPECT_FALSE(requests[1].HasHeader("Authorization"));
        EXPECT_EQ(fakes::FormOf(requests[1].body)["client_id"], client_);
        EXPECT_EQ(fakes::QueryOf(requests[0].target)["code_challenge"],
                  fakes::S256Challenge(fakes::FormOf(requests[1].body)["code_verifier"]));
    } else {
        EXPECT_EQ(requests[1].Header("Authorization").rfind("Basic ", 0), 0u);
    }
    EXPECT_EQ(requests[2].Path(), "/v2/oauth/verify");
    EXPECT_EQ(requests[2].Header("Authorization"), "Bearer fake-access");
    EXPECT_EQ(wintest::StoredRefreshToken(), "fake-refresh-2");

    // The character is known for the rest of the load: no second sign-in.
    BSTR again = nullptr;
    EXPECT_EQ(x.GetUser(&again), 90000001);
    EXPECT_EQ(TakeBstr(again), "Fake Pilot");
    EXPECT_EQ(signOn_.RequestCount(), 3u);
}

TEST_F(WinHostSignIn, AnAbortedSignInWarnsAndLeavesNobodySignedIn) {
    wintest::StoreRefreshToken("");
    // The browser comes back with a state of another sign-in, which the listener does not take.
    signOn_.SetAuthorizeState("not-this-sign-in");
    Load();
    wintest::AbortingUser user;

    BSTR name = SysAllocStringByteLen("None", 4);
    EXPECT_EQ(x.GetUser(&name), 0);
    EXPECT_EQ(TakeBstr(name), "Not Authenticated");
    EXPECT_GE(user.Aborted(), 1);
    const auto boxes = user.Boxes();
    ASSERT_FALSE(boxes.empty());
    for (const std::string& text : boxes) EXPECT_EQ(text, "Authentication failed - No access to the ESI-API possible");
    EXPECT_TRUE(signOn_.RequestsTo("/v2/oauth/token").empty());
    EXPECT_EQ(wintest::StoredRefreshToken(), "");
}

// Whether anything accepts connections on the sign-in's loopback port.
bool SignInPortOpen() {
    const SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(3017);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool open = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    closesocket(probe);
    return open;
}

TEST_F(WinHostSignIn, AQuitMessageEndsTheSignInLikeAnAbortAndStaysQueued) {
    wintest::StoreRefreshToken("");
    // The browser comes back with a state of another sign-in: only the quit ends this one.
    signOn_.SetAuthorizeState("not-this-sign-in");
    Load();

    // The host application is closing while the sign-in waits.
    PostQuitMessage(0);
    BSTR name = SysAllocStringByteLen("None", 4);
    EXPECT_EQ(x.GetUser(&name), 0);
    EXPECT_EQ(TakeBstr(name), "Not Authenticated");
    MSG message;
    EXPECT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_FALSE(SignInPortOpen());
    EXPECT_TRUE(wintest::DialogsOf(GetCurrentProcessId(), "Authentication").empty());
    EXPECT_TRUE(signOn_.RequestsTo("/v2/oauth/token").empty());
}

TEST_F(WinHostSignIn, DownloadDialogShowsWhileTheDownloadRunsAndEndsByItself) {
    // A user who signed in before: the stored token is refreshed, no browser is needed.
    wintest::StoreRefreshToken("fake-refresh");
    std::atomic<bool> shown{false};
    std::string title;
    api_.SetHandler("/characters/90000001/industry/jobs", [&](const fakes::HttpRequest&) {
        // The answer waits until the dialog stands on the screen with its title.
        wintest::WaitUntil(
            [&] {
                for (HWND dialog : wintest::DialogsOf(GetCurrentProcessId(), "ESI Download")) {
                    HWND label = GetDlgItem(dialog, 1000);
                    if (label && wintest::WindowText(label) != "Statisch") {
                        title = wintest::WindowText(label);
                        return true;
                    }
                }
                return false;
            },
            20s);
        shown = !title.empty();
        // Small Shield Extender II (380) and its Tech I kin (377), from their blueprints 1013 and 1010.
        return fakes::HttpResponse::Text(
            200,
            fakes::JsonArray({fakes::esi::IndustryJobRecord(fakes::esi::kManufacturing, 1013, 380, 12),
                              fakes::esi::IndustryJobRecord(fakes::esi::kManufacturing, 1010, 377, 5)}),
            "application/json");
    });
    Load();

    HostText item("SMALL SHIELD EXTENDER II");
    EXPECT_EQ(x.GetProduction(item.Arg()), 12);
    EXPECT_TRUE(shown);
    EXPECT_EQ(title, "Industry jobs");
    EXPECT_TRUE(wintest::DialogsOf(GetCurrentProcessId(), "ESI Download").empty());
    // Fresh data are not downloaded again.
    EXPECT_EQ(x.GetProduction(item.Arg()), 12);
    EXPECT_EQ(api_.RequestCount(), 1u);
    const auto calls = api_.Requests();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Header("Authorization"), "Bearer fake-access");
    EXPECT_EQ(calls[0].Header("X-Compatibility-Date"), "2026-08-18");
    EXPECT_EQ(BrowserLog(), "");
}

// WinINet is told to follow no redirect: the answer is a failed status, with its box, and the address
// it names never sees the request or its token.
TEST_F(WinHostSignIn, ARedirectIsAFailedDownloadAndItsAddressIsNeverAsked) {
    wintest::StoreRefreshToken("fake-refresh");
    fakes::RoutedServer elsewhere;
    const std::string book = "/markets/10000002/orders?order_type=sell&page=1&type_id=34";
    elsewhere.Set(book, 200, fakes::JsonArray({fakes::esi::MarketOrderRecord(60003760, 10, 5.0)}));
    api_.Set(book, fakes::HttpResponse::Redirect(302, elsewhere.BaseUrl() + book.substr(1)));
    Load();

    // The box comes on the download's own thread: it is looked for among the program's windows.
    std::string boxText;
    std::thread user([&boxText] {
        const HWND box = wintest::WaitForDialog(GetCurrentProcessId(), "EveOnline", 20s);
        if (!box) return;
        boxText = wintest::WindowText(GetDlgItem(box, 0xFFFF));
        wintest::Press(box, IDOK);
    });
    HostText hub("Jita"), item("Tritanium");
    short sell = 1;
    int quantity = 10;
    EXPECT_EQ(x.GetMarket(hub.Arg(), item.Arg(), &sell, &quantity), 0.0);
    user.join();
    EXPECT_EQ(boxText.rfind("Web Access failed: 302", 0), 0u) << boxText;
    EXPECT_EQ(api_.RequestCount(), 1u);
    EXPECT_EQ(elsewhere.RequestCount(), 0u);
}

// Excel passes and reads texts in the ANSI code page, Windows-1252 in Western Europe, while the
// sign-on service and the web API speak UTF-8: a container that the game names "MÜLL" is found as
// "müll" typed in 1252, and the character's name comes back in 1252.
TEST_F(WinHostSignIn, NamesCrossInTheHostsCodePage) {
    if (GetACP() != 1252)
        GTEST_SKIP() << "not in code page 1252: Wine takes the ANSI code page from the locale, here " << GetACP()
                     << " (scripts/test-windows.sh runs in C.UTF-8, which gives 1252)";
    wintest::StoreRefreshToken("fake-refresh");
    signOn_.SetCharacter(90000001, "J\xC3\xB6rg S\xC3\xA4ther");
    const long long mull = 1030000000001, plain = 1030000000002;
    api_.Set("/characters/90000001/assets?page=1", 200,
             fakes::JsonArray({fakes::esi::AssetRecord(34, 100, mull), fakes::esi::AssetRecord(34, 7, plain)}));
    api_.Set("/characters/90000001/assets/names", 200,
             fakes::JsonArray({fakes::esi::AssetNameRecord(mull, "M\xC3\x9CLL"),
                               fakes::esi::AssetNameRecord(plain, "Mull")}));
    api_.Set("/characters/90000001", 200,
             fakes::esi::CharacterRecord(fakes::esi::kCorporation, "J\xC3\xB6rg S\xC3\xA4ther"));
    api_.Set("/corporations/98000001/assets?page=1", 403,
             fakes::esi::ErrorBody("Character does not have required role(s)"));
    Load();

    BSTR name = nullptr;
    EXPECT_EQ(x.GetUser(&name), 90000001);
    EXPECT_EQ(TakeBstr(name), "J\xF6rg S\xE4ther");
    HostText item("tritanium"), container("m\xFCll");
    EXPECT_EQ(x.GetAssets(item.Arg(), container.Arg()), 100);
    // The reason of an answer that is none names what was asked as the host typed it, in 1252.
    HostText misspelt("tritan\xEFum");
    EXPECT_EQ(x.GetAssets(misspelt.Arg(), container.Arg()), 0);
    BSTR reason = nullptr;
    EXPECT_EQ(x.GetAnswerState(&reason), 1);
    EXPECT_EQ(TakeBstr(reason), "tritan\xEFum in containers named m\xFCll: no item is named \"tritan\xEFum\"");
    EXPECT_EQ(BrowserLog(), "");
}

// The host closing: a WM_QUIT ends the real dialog manager's loop while the download still runs.
// The query waits for the download, and the quit message stays for the host's own loop.
TEST_F(WinHostSignIn, AQuitMessageDuringADownloadWaitsForIt) {
    wintest::StoreRefreshToken("fake-refresh");
    // Answers only once the dialog's window is gone (shown or not), so the download outlasts the
    // modal loop.
    api_.SetHandler("/markets/10000043/orders", [](const fakes::HttpRequest&) {
        EXPECT_TRUE(wintest::WaitUntil([] { return !FindWindowA("#32770", "ESI Download"); }, 20s));
        return fakes::HttpResponse::Text(200, fakes::JsonArray({fakes::esi::MarketOrderRecord(60008494, 8, 2.5)}),
                                         "application/json");
    });
    Load();

    HostText hub("Amarr"), item("Tritanium");
    short sell = 1;
    int quantity = 8;
    ExpectQuitMessageKeptThrough(
        [&] { EXPECT_DOUBLE_EQ(x.GetMarket(hub.Arg(), item.Arg(), &sell, &quantity), 20.0); });
    EXPECT_EQ(api_.RequestCount(), 1u);
}

// Holds every thread of the library that closes the handle of its own thread, as a thread of the
// class library does on its way out of the library's code, until Release: the host can then free
// the library while those threads have yet to return through its code.
class ThreadEndsHeld {
public:
    explicit ThreadEndsHeld(HMODULE library) : m_release(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        s_current = this;
        m_patched = wintest::ReplaceImport(library, "CloseHandle", reinterpret_cast<const void*>(&HoldingCloseHandle));
    }
    ~ThreadEndsHeld() {
        Release(std::chrono::seconds(20));
        s_current = nullptr;
        for (HANDLE thread : m_held) CloseHandle(thread);
        CloseHandle(m_release);
    }
    ThreadEndsHeld(const ThreadEndsHeld&) = delete;
    ThreadEndsHeld& operator=(const ThreadEndsHeld&) = delete;

    bool Patched() const { return m_patched; }
    size_t WaitForHeld(size_t count, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, limit, [&] { return m_held.size() >= count; });
        return m_held.size();
    }
    // Lets the held threads go on; true once all of them have ended.
    bool Release(std::chrono::milliseconds limit) {
        SetEvent(m_release);
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held.empty() ||
               WaitForMultipleObjects(DWORD(m_held.size()), m_held.data(), TRUE, DWORD(limit.count())) < WAIT_TIMEOUT;
    }

private:
    static BOOL WINAPI HoldingCloseHandle(HANDLE handle) {
        ThreadEndsHeld* self = s_current;
        if (self && GetThreadId(handle) == GetCurrentThreadId()) self->Hold();
        return CloseHandle(handle);
    }
    void Hold() {
        HANDLE thread = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, SYNCHRONIZE, FALSE, 0);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_held.push_back(thread);
        }
        m_changed.notify_all();
        WaitForSingleObject(m_release, 20000);
    }

    static inline std::atomic<ThreadEndsHeld*> s_current{nullptr};
    HANDLE m_release;
    bool m_patched = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<HANDLE> m_held;
};

// The threads that outlive an export are the sign-in's: the loopback listener's and the dialog's
// wait thread end only after they have let GetUser return. (A download's worker is waited for.)
TEST_F(WinHostSignIn, AHostMayFreeTheLibraryTheMomentASignInReturns) {
    for (int round = 0; round < 3; ++round) {
        wintest::StoreRefreshToken("");
        Load();
        ThreadEndsHeld threadEnds(module_);
        ASSERT_TRUE(threadEnds.Patched());
        BSTR name = nullptr;
        EXPECT_EQ(x.GetUser(&name), 90000001) << "round " << round;
        EXPECT_EQ(TakeBstr(name), "Fake Pilot");
        ASSERT_EQ(threadEnds.WaitForHeld(2, 10s), 2u) << "round " << round;
        ASSERT_TRUE(FreeLibrary(module_));
        module_ = nullptr;
        // Had they no reference of their own, their way back would lead through unmapped code.
        ASSERT_TRUE(threadEnds.Release(10s)) << "round " << round;
        // The last of them let go of the library as it ended, so the next round loads it afresh.
        EXPECT_EQ(GetModuleHandleA("Quarnels64.dll"), nullptr) << "round " << round;
    }
    EXPECT_EQ(signOn_.RequestsTo("/v2/oauth/token").size(), 3u);
}

}  // namespace
