// The check program run as a process, the way a user starts it, against the fake sign-on service
// and the fake browser.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fakes/fake_services.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

// Declared here so RunProgram can copy this test process's own environment into the child's.
extern char** environ;

namespace {

// exitCode stays -1 when the spawn fails or the child ends without exiting normally, for instance
// when a signal kills it.
struct RunResult {
    int exitCode = -1;
    std::vector<std::string> lines;  // standard output, line by line
    std::string errors;              // standard error
};

// Runs the program with the given environment changes, standard output and standard error into
// files.
RunResult RunProgram(const std::string& program, const std::map<std::string, std::string>& settings,
                     const std::string& outputFile) {
    // The file for standard error sits beside the output file: "…/stdout.txt" gives
    // "…/stdout.txt.stderr".
    const std::string errorFile = outputFile + ".stderr";
    std::vector<std::string> environment;
    // Each inherited variable is kept unless settings names it, so the child sees only the given
    // value. The name is the text before the first '='; an entry without '=' counts as a name in
    // full.
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (!settings.count(name)) environment.push_back(text);
    }
    // An empty value, such as XDG_DATA_HOME below, is still set as an empty variable, not removed.
    for (const auto& setting : settings) environment.push_back(setting.first + "=" + setting.second);
    std::vector<char*> envp;
    // envp points into the strings of environment, so environment must stay unchanged until
    // posix_spawn has run.
    for (std::string& text : environment) envp.push_back(&text[0]);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard input is /dev/null, so a program that reads the terminal gets end of file instead
    // of blocking the test.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string path = program;
    // argv needs mutable char*, hence the copy; argv[0] is the path as given.
    char* argv[] = {&path[0], nullptr};
    pid_t child = 0;
    RunResult result;
    // The path is used as given, without a PATH search.
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // On a failed spawn the result has exitCode -1 and no lines.
    if (spawned != 0) return result;
    int status = 0;
    // Blocks with no timeout: a program that never ends holds the test here.
    waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream output(testsupport::ReadFileText(outputFile));
    // getline splits on '\n' only, so a '\r' the program writes stays at the end of its line.
    for (std::string line; std::getline(output, line);) result.lines.push_back(line);
    result.errors = testsupport::ReadFileText(errorFile);
    return result;
}

class CheckProgram : public ::testing::Test {
protected:
    // When the build has no client id, the test writes kGivenId into the ini file with CRLF line
    // ends, and clientLine_ expects that id with its source.
    void SetUp() override {
        ASSERT_FALSE(home_.empty());
        // The application: the build's own, else an id given in the ini file as a user gives it.
        const std::string configured = QUARNELS_CONFIGURED_CLIENT_ID;
        if (configured.empty()) {
            // A failed mkdir, for instance of a folder that already exists, is ignored; the later
            // write shows any real failure.
            mkdir((home_ + "/.local").c_str(), 0700);
            mkdir((home_ + "/.local/share").c_str(), 0700);
            std::ofstream(home_ + "/.local/share/Quarnels.ini") << "[Quarnel]\r\nClientId=" << kGivenId << "\r\n";
        }
        clientLine_ = "Client id ... " + (configured.empty() ? std::string(kGivenId) + " (Quarnels.ini)"
                                                             : configured + " (built in)");
        signedIn_ = {"Load Quarnels64.dll ... OK", "Version ... 1,0,0,7", clientLine_, "GetUser ... Fake Pilot"};
    }
    static constexpr char kGivenId[] = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

    // With XDG_DATA_HOME empty, the XDG default $HOME/.local/share applies, which is where Ini()
    // reads. The sign-on address is the fake's, and the sign-in waits up to 20 seconds.
    std::map<std::string, std::string> Settings(const std::string& browser) const {
        return {{"HOME", home_},
                {"XDG_DATA_HOME", ""},
                {"BROWSER", browser},
                {"QUARNELS_SSO_URL", signOn_.BaseUrl()},
                {"QUARNELS_ESI_URL", "http://127.0.0.1:9/"},
                {"QUARNELS_CHECK_SIGNIN_SECONDS", "20"}};
    }

    RunResult Run(const std::string& program, const std::string& browser) {
        return RunProgram(program, Settings(browser), home_ + "/stdout.txt");
    }

    std::string Ini() const { return testsupport::ReadFileText(home_ + "/.local/share/Quarnels.ini"); }

    // homeFolder_ is declared before home_: members are built in declaration order, so Path() is
    // valid when home_ copies it.
    const testsupport::TempFolder homeFolder_{"quarnels-check"};
    const std::string home_ = homeFolder_.Path();
    // Records every request it serves; the tests count them by path and grant type.
    fakes::FakeSignOn signOn_;
    std::string clientLine_;
    std::vector<std::string> signedIn_;
};

TEST_F(CheckProgram, ACompleteRunListsTheThreeLinesAndStoresTheNewRefreshToken) {
    const RunResult run = Run(QUARNELS_CHECK_PROGRAM, QUARNELS_FAKE_BROWSER);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, signedIn_);
    // The run must have stored the fake's second refresh token; the loop below checks that no
    // "fake-" token reaches the output.
    EXPECT_NE(Ini().find("RefreshKey=fake-refresh-2"), std::string::npos) << Ini();
    // The tokens stay the library's.
    for (const std::string& line : run.lines) EXPECT_EQ(line.find("fake-"), std::string::npos) << line;
}

TEST_F(CheckProgram, WithoutAnyClientIdNothingIsSentAndOneBoxSaysHowToGiveIt) {
    if (std::string(QUARNELS_CONFIGURED_CLIENT_ID) != "") GTEST_SKIP() << "this build has an application of its own";
    // Replaces the ini file SetUp wrote with one whose ClientId is empty.
    std::ofstream(home_ + "/.local/share/Quarnels.ini") << "[Quarnel]\r\nClientId=\r\n";
    const RunResult run = Run(QUARNELS_CHECK_PROGRAM, QUARNELS_FAKE_BROWSER);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{
                  "Load Quarnels64.dll ... OK", "Version ... 1,0,0,7",
                  "Client id ... none: run the macro SetUpQuarnels, or write ClientId=<client id> into Quarnels.ini",
                  "GetUser ... Not Authenticated"}));
    EXPECT_EQ(signOn_.RequestCount(), 0u);
    // One box, which names the macro and the file; no sign-in window, no other box.
    const std::string box = "Quarnels has no client id of your application";
    const size_t first = run.errors.find(box);
    EXPECT_NE(first, std::string::npos) << run.errors;
    // Searching again from just after the first match proves that the box appears only once.
    EXPECT_EQ(run.errors.find(box, first + 1), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("SetUpQuarnels"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("AppData\\Local\\Quarnels.ini"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("Authentication"), std::string::npos) << run.errors;
}

TEST_F(CheckProgram, EveryRunClearsTheStoredTokenAndSignsInAnew) {
    ASSERT_EQ(Run(QUARNELS_CHECK_PROGRAM, QUARNELS_FAKE_BROWSER).lines, signedIn_);
    const RunResult second = Run(QUARNELS_CHECK_PROGRAM, QUARNELS_FAKE_BROWSER);
    EXPECT_EQ(second.lines, signedIn_);
    // Two browser sign-ins and no refresh: the stored token was cleared before each load.
    int codeExchanges = 0, refreshes = 0;
    for (const fakes::HttpRequest& request : signOn_.RequestsTo("/v2/oauth/token")) {
        const auto query = fakes::FormOf(request.body);
        const auto grant = query.find("grant_type");
        if (grant == query.end()) continue;
        // The comparison adds 0 or 1.
        codeExchanges += grant->second == "authorization_code";
        refreshes += grant->second == "refresh_token";
    }
    EXPECT_EQ(codeExchanges, 2);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(signOn_.RequestsTo("/v2/oauth/authorize").size(), 2u);
}

TEST_F(CheckProgram, WithoutTheLibraryOnlyTheLoadLineIsListedAndTheKeyIsClearedAllTheSame) {
    // The program and the platform library alone, in a folder of their own.
    const testsupport::TempFolder programFolder("quarnels-check");
    const std::string folder = programFolder.Path();
    ASSERT_FALSE(folder.empty());
    // Only the program and the platform library are copied, so the Quarnels64 library is absent
    // beside the program. chmod restores the execute permission that an ofstream copy does not
    // keep.
    for (const std::string& file : {std::string(QUARNELS_CHECK_PROGRAM), std::string(QUARNELS_PLATFORM_LIBRARY)}) {
        // When no '/' is found, rfind gives npos, and npos + 1 wraps to 0, so the whole path is
        // the name.
        const std::string name = file.substr(file.rfind('/') + 1);
        std::ofstream(folder + "/" + name, std::ios::binary) << testsupport::ReadFileText(file);
        chmod((folder + "/" + name).c_str(), 0755);
    }
    mkdir((home_ + "/.local").c_str(), 0700);
    mkdir((home_ + "/.local/share").c_str(), 0700);
    // Overwrites any ini file SetUp wrote, leaving only a stored refresh key.
    std::ofstream(home_ + "/.local/share/Quarnels.ini") << "[Quarnel]\r\nRefreshKey=old-token\r\n";

    const RunResult run = Run(folder + "/QuarnelCheck", QUARNELS_FAKE_BROWSER);
    EXPECT_EQ(run.lines, std::vector<std::string>{"Load Quarnels64.dll ... Failed"});
    // The old key must be gone while the RefreshKey entry itself remains, emptied.
    EXPECT_EQ(Ini().find("old-token"), std::string::npos) << Ini();
    EXPECT_NE(Ini().find("RefreshKey="), std::string::npos) << Ini();
    EXPECT_EQ(signOn_.RequestCount(), 0u);
}

TEST_F(CheckProgram, ASignInThatNobodyCompletesSaysHowLongItWaitsAndEndsWithNotAuthenticated) {
    // A browser that opens nothing: the sign-in waits for the user, who gives up.
    auto settings = Settings("true");
    settings["QUARNELS_CHECK_SIGNIN_SECONDS"] = "1";
    const RunResult run = RunProgram(QUARNELS_CHECK_PROGRAM, settings, home_ + "/stdout.txt");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"Load Quarnels64.dll ... OK", "Version ... 1,0,0,7", clientLine_,
                                                   "GetUser ... Not Authenticated"}));
    // No code exchange may happen when nobody signs in.
    EXPECT_EQ(signOn_.RequestsTo("/v2/oauth/token").size(), 0u);
    // Nothing else tells the person at the terminal that the program waits for them.
    const std::string notice = "QuarnelCheck: waiting up to 1 s for the sign-in in the browser";
    const size_t first = run.errors.find(notice);
    EXPECT_NE(first, std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find(notice, first + 1), std::string::npos) << run.errors;
    // The notice must tell the user how to stop waiting.
    EXPECT_NE(run.errors.find("Ctrl+C"), std::string::npos) << run.errors;
}

}  // namespace
