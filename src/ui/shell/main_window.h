// The program's one window: the start-up gate at the bottom of a stack of
// pages; pages pushed above it (the assistant, a full-screen application)
// close back to it without a reload.
#pragma once

#include <functional>

#include "kit/ui_context.h"
#include "kit/window_size.h"

#include <QMainWindow>

class QStackedWidget;
class AuthWrapper;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // ctx may be null (a window without services, for tests of the frame).
    explicit MainWindow(UiContext *ctx = nullptr, bool connected = false, QWidget *parent = nullptr);
    // A window without its gate yet: the program shows it first and opens
    // its services while it is on screen (startGate then fills it).
    enum class Gate { Later };
    explicit MainWindow(Gate);
    // What the window shows until startGate: the sign-in page's background
    // (LoginPage::makeCover), or the plain background of the loading
    // skeleton where a remembered account may lead there instead.
    enum class Cover { SignIn, Plain };
    void showCover(Cover cover);
    void startGate(UiContext *ctx, bool connected);
    // Runs the events until the window has been shown on screen once (at
    // most timeoutMs).
    void waitUntilExposed(int timeoutMs = 2000);
    // Calls then, once, after the window's next frame has been drawn, or
    // after timeoutMs should no frame come (a window started minimised).
    void afterNextFrame(std::function<void()> then, int timeoutMs);

    // The smallest window, and the room the window manager's frame takes
    // (window_size.h).
    static constexpr int kMinimumWidth = window_size::kMinimumWidth;
    static constexpr int kMinimumHeight = window_size::kMinimumHeight;
    static constexpr int kFrameWidth = window_size::kFrameWidth;
    static constexpr int kTitleHeight = window_size::kTitleHeight;
    static constexpr int kFrameHeight = window_size::kFrameHeight;
    // The least height on the lowest screens, where the smallest window
    // would not fit.
    static constexpr int kLeastHeight = 360;
    // The window's first place on a screen whose free area (without its
    // panels) is available: 1280 x 800 where that fits with the title bar
    // and borders, else as much as fits, centred; never narrower than the
    // smallest window, and lower than it only on a screen lower than it
    // (its frame then fills the free area's height).
    static QRect initialGeometry(const QRect &available);

    void pushPage(QWidget *page);
    void popPage();
    int pageCount() const;
    QWidget *topPage() const;
    AuthWrapper *gate() const { return m_gate; }

protected:
    bool event(QEvent *event) override;

private:
    QStackedWidget *m_stack;
    bool m_exposed = false;
    std::function<void()> m_afterFrame;
    void runAfterFrame();
    AuthWrapper *m_gate = nullptr;
    QWidget *m_cover = nullptr;
};
