#include "shell/main_window.h"

#include "shell/auth_wrapper.h"
#include "shell/login_page.h"
#include "kit/theme.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QEvent>
#include <QScreen>
#include <QStackedWidget>

#include <algorithm>
#include <utility>

MainWindow::MainWindow(UiContext *ctx, bool connected, QWidget *parent) : MainWindow(Gate::Later)
{
    setParent(parent);
    startGate(ctx, connected);
}

MainWindow::MainWindow(Gate) : QMainWindow(nullptr)
{
    setWindowTitle(QStringLiteral("Brivane Vedureve"));
    if (const QScreen *shown = screen()) {
        const QRect placed = initialGeometry(shown->availableGeometry());
        // A screen whose free area is lower than the smallest window: the
        // smallest height follows the screen (the sidebar's entries and the
        // pages scroll), so that the whole window, its account row and
        // "Se déconnecter" with it, stays on the screen.
        setMinimumSize(kMinimumWidth, qMin(kMinimumHeight, placed.height()));
        setGeometry(placed);
    } else {
        setMinimumSize(kMinimumWidth, kMinimumHeight);
        resize(window_size::kLargestWidth, window_size::kLargestHeight);
    }
    m_stack = new QStackedWidget(this);
    setCentralWidget(m_stack);
}

QRect MainWindow::initialGeometry(const QRect &available)
{
    const QSize size(window_size::firstWidth(available.width()),
                     std::clamp(available.height() - kFrameHeight, kLeastHeight, window_size::kLargestHeight));
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(available.center());
    // A screen barely wider than the window (a 1024-pixel screen): the
    // window itself stays within the free area, its side borders past it;
    // a narrower one keeps the window's left edge on the screen.
    if (size.width() + kFrameWidth > available.width())
        placed.moveLeft(available.left() + qMax(0, (available.width() - size.width()) / 2));
    // Its title bar on the free area: on a screen lower than 800 pixels
    // and its frame, the window takes the free area's whole height, the
    // title bar at its top and the bottom border at its bottom.
    placed.moveTop(qMax(placed.top(), available.top() + kTitleHeight));
    return placed;
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint)
        m_exposed = m_exposed || isVisible();
    // The frame is drawn while this event is handled: what waits for it
    // runs after.
    if (event->type() == QEvent::UpdateRequest && m_afterFrame)
        QTimer::singleShot(0, this, [this] { runAfterFrame(); });
    return QMainWindow::event(event);
}

void MainWindow::afterNextFrame(std::function<void()> then, int timeoutMs)
{
    m_afterFrame = std::move(then);
    QTimer::singleShot(timeoutMs, this, [this] { runAfterFrame(); });
}

void MainWindow::runAfterFrame()
{
    if (const std::function<void()> then = std::exchange(m_afterFrame, {}))
        then();
}

void MainWindow::waitUntilExposed(int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!m_exposed && waited.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    QCoreApplication::processEvents();
}

void MainWindow::startGate(UiContext *ctx, bool connected)
{
    if (ctx) {
        ctx->pushPage = [this](QWidget *page) { pushPage(page); };
        ctx->popPage = [this] { popPage(); };
        ctx->returnToGate = [this](bool recheck) {
            while (pageCount() > 1)
                popPage();
            if (recheck && m_gate)
                m_gate->model().decide();
        };
    }
    m_gate = new AuthWrapper(ctx, connected, m_stack);
    m_stack->insertWidget(0, m_gate);
    m_stack->setCurrentWidget(m_gate);
    if (m_cover) {
        m_stack->removeWidget(m_cover);
        delete std::exchange(m_cover, nullptr);
    }
}

void MainWindow::showCover(Cover cover)
{
    if (m_cover || m_gate)
        return;
    if (cover == Cover::SignIn) {
        m_cover = LoginPage::makeCover(m_stack);
    } else {
        m_cover = new QWidget(m_stack);
        QPalette palette = m_cover->palette();
        palette.setColor(QPalette::Window, theme::kBackground);
        m_cover->setPalette(palette);
        m_cover->setAutoFillBackground(true);
    }
    // The mouse goes through it: hidden for the first page, a widget that
    // took the pointer's entry asks the display where the pointer is now
    // (a round trip to the display while the page waits to be painted).
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stack->addWidget(m_cover);
    m_stack->setCurrentWidget(m_cover);
}

void MainWindow::pushPage(QWidget *page)
{
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
}

void MainWindow::popPage()
{
    if (m_stack->count() <= 1)
        return;
    QWidget *top = m_stack->widget(m_stack->count() - 1);
    m_stack->removeWidget(top);
    top->deleteLater();
    m_stack->setCurrentIndex(m_stack->count() - 1);
}

int MainWindow::pageCount() const { return m_stack->count(); }

QWidget *MainWindow::topPage() const { return m_stack->currentWidget(); }
