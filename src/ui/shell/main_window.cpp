#include "shell/main_window.h"

#include "shell/auth_wrapper.h"

#include <QStackedWidget>

MainWindow::MainWindow(UiContext *ctx, bool connected, QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Brivane Vedureve"));
    resize(1280, 800);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    m_stack = new QStackedWidget(this);
    setCentralWidget(m_stack);
    if (ctx) {
        ctx->pushPage = [this](QWidget *page) { pushPage(page); };
        ctx->popPage = [this] { popPage(); };
    }
    m_gate = new AuthWrapper(ctx, connected, m_stack);
    m_stack->addWidget(m_gate);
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
