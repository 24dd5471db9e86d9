// Work of the program's start that need not hold up the window, done on a
// thread of its own while the window's thread connects to the display and
// opens the data: the system's font configuration, then (once the
// application object exists) its list of fonts, the icons font and the
// sign-in page's logo.
#pragma once

#include <future>
#include <thread>

class StartupHelper {
public:
    // Starts the thread; call before the application object.
    StartupHelper();
    // Sets what was not given and waits for the thread.
    ~StartupHelper();
    StartupHelper(const StartupHelper &) = delete;
    StartupHelper &operator=(const StartupHelper &) = delete;

    // The application object exists: the thread may read the font list.
    void applicationMade();
    // Returns once the fonts are loaded (before the first text is measured).
    void waitForFonts();

private:
    std::promise<bool> m_applicationMade;
    std::promise<void> m_fontsLoaded;
    std::future<void> m_fontsReady;
    bool m_applicationGiven = false;
    std::thread m_thread;
};
