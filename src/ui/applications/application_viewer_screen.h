// The viewer of one configured web application: the application's pages in
// an embedded web view, and in its place a spinner, a loading panel, the
// blocked notice or a failure with "Réessayer" (ApplicationViewerModel
// decides which). Anything that would leave the application goes to the
// external browser.
#pragma once

#include "applications/application_viewer_model.h"
#include "kit/ui_context.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;

class ApplicationViewerScreen : public QWidget {
    Q_OBJECT
public:
    ApplicationViewerScreen(UiContext &ctx, const ApplicationConfig &application,
                            std::function<void(bool)> loadingListener, QWidget *parent = nullptr);
    ~ApplicationViewerScreen() override;

    ApplicationViewerModel &model() { return *m_model; }
    webview::Controller *webView() const { return m_webView; }
    // The widget shown now (tests read its texts).
    QWidget *currentView() const;

    // Where the viewer keeps cookies and site storage across runs: a folder
    // of the data folder, owner-only; empty when it cannot be made.
    static QString storageFolder(const UiContext &ctx);

private:
    void refresh();

    ApplicationViewerModel *m_model = nullptr;
    QPointer<webview::Controller> m_webView;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_configError = nullptr;
    QLabel *m_configErrorText = nullptr;
    QWidget *m_blocked = nullptr;
    QLabel *m_blockedText = nullptr;
    QWidget *m_loadingPanel = nullptr;
    QLabel *m_loadingText = nullptr;
    QWidget *m_loadError = nullptr;
    QLabel *m_loadErrorText = nullptr;
};
