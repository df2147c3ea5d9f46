// The user of the library's dialogs and message boxes on the test's thread, where GetUser opens them:
// a hook that sees each dialog as it comes on the screen, and a user who aborts every sign-in and
// answers every box with OK.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/windows/win_test_support.h"

namespace wintest {

// Calls the handler with each dialog ("#32770") that this thread activates, and its caption, as
// the dialog comes on the screen. GetUser runs the sign-in dialog and the message boxes on the
// thread that called it, so a hook of that thread sees each of them as it opens.
class DialogsShown {
public:
    using Handler = std::function<void(HWND dialog, const std::string& caption)>;
    explicit DialogsShown(Handler handler) : m_handler(std::move(handler)) {
        s_current = this;
        m_hook = SetWindowsHookExA(WH_CBT, &OnWindowEvent, nullptr, GetCurrentThreadId());
        EXPECT_NE(m_hook, nullptr) << "cannot hook the thread's windows, error " << GetLastError();
    }
    ~DialogsShown() {
        if (m_hook) UnhookWindowsHookEx(m_hook);
        s_current = nullptr;
    }
    DialogsShown(const DialogsShown&) = delete;
    DialogsShown& operator=(const DialogsShown&) = delete;

private:
    static LRESULT CALLBACK OnWindowEvent(int code, WPARAM wParam, LPARAM lParam) {
        HWND window = reinterpret_cast<HWND>(wParam);
        if (code == HCBT_ACTIVATE && s_current && ClassOf(window) == "#32770") {
            char caption[256] = {};
            GetWindowTextA(window, caption, sizeof(caption));
            s_current->m_handler(window, caption);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline DialogsShown* s_current = nullptr;  // one at a time, on the test's thread
    Handler m_handler;
    HHOOK m_hook = nullptr;
};

// Plays a user who aborts every sign-in dialog and answers every message box of the library with
// OK, keeping the texts of the boxes. Any other dialog with an OK button (a box of the system, as
// when no browser can be started) is answered with OK too, and its caption kept.
class AbortingUser {
public:
    AbortingUser() : m_dialogs([this](HWND dialog, const std::string& caption) { Answer(dialog, caption); }) {}
    int Aborted() const { return m_aborted; }
    const std::vector<std::string>& Boxes() const { return m_boxes; }
    const std::vector<std::string>& OtherDialogs() const { return m_others; }

private:
    void Answer(HWND dialog, const std::string& caption) {
        if (dialog == m_lastAnswered) return;
        m_lastAnswered = dialog;
        if (caption == "Authentication") {
            ++m_aborted;
            Press(dialog, IDCANCEL);
        } else if (caption == "Quarnels64") {  // the class library captions its boxes with the module's name
            m_boxes.push_back(WindowText(GetDlgItem(dialog, 0xFFFF)));
            Press(dialog, IDOK);
        } else {
            m_others.push_back(caption);
            if (GetDlgItem(dialog, IDOK)) Press(dialog, IDOK);
        }
    }

    int m_aborted = 0;
    HWND m_lastAnswered = nullptr;
    std::vector<std::string> m_boxes;
    std::vector<std::string> m_others;
    DialogsShown m_dialogs;
};

}  // namespace wintest
