// The responsive preview section of the website page: a header, then the
// site in a frame of the chosen device's size (an address bar and the
// viewport with its web view, its loading and failure layers), or before
// publication a placeholder. The device toggles that open it stand in the
// page's launch hero (deviceControls).
#pragma once

#include "kit/elided_label.h"
#include "websites/website_preview_model.h"

#include <QPointer>
#include <QWidget>

class ElidedLabel;
class QAbstractButton;
class QLabel;
class QPushButton;

class WebsitePreview : public QWidget {
    Q_OBJECT
public:
    explicit WebsitePreview(QWidget *parent = nullptr);
    ~WebsitePreview() override;

    WebsitePreviewModel &model() { return *m_model; }

    // The site's address once it is published; none before.
    void setLiveAddress(const std::optional<QString> &address) { m_model->setLiveAddress(address); }
    // The three toggles (desktop, tablet, mobile), compact in a narrow hero.
    QWidget *deviceControls(bool compact, QWidget *parent = nullptr);
    // Reloads the web view; raises a Failure when the request cannot be
    // handed over (the profile save counts it as its own failure).
    QCoro::Task<void> reloadWebsitePreview();

    bool isPreviewVisible() const { return m_model->isVisible(); }
    bool hasWebView() const { return m_webView != nullptr; }
    webview::Controller *webView() const { return m_webView; }

    static constexpr int kBodyMargin = 20;
    // How far the panel's shadow reaches below it.
    static constexpr int kShadowDepth = 4;
    // How long a device toggle takes to light up or go out.
    static constexpr int kToggleMs = 180;

    // Parts that tests look at.
    QWidget *body() const { return m_body; }
    QWidget *frame() const { return m_viewport; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *widthLabel() const { return m_width; }
    QWidget *loadingLayer() const { return m_loadingLayer; }
    QWidget *errorLayer() const { return m_errorLayer; }
    QLabel *errorText() const { return m_errorText; }
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *reloadButton() const { return m_reload; }
    QAbstractButton *closeButton() const { return m_close; }
    QWidget *placeholder() const { return m_placeholder; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString createAndLoad(const QUrl &address);
    void refresh();
    void layoutFrame();

    WebsitePreviewModel *m_model = nullptr;
    QPointer<webview::Controller> m_webView;
    int m_generation = 0;
    QLabel *m_title = nullptr;
    QPushButton *m_reload = nullptr;
    QAbstractButton *m_close = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_live = nullptr;
    QWidget *m_bar = nullptr;
    ElidedLabel *m_address = nullptr;
    QWidget *m_lock = nullptr;
    QLabel *m_width = nullptr;
    QWidget *m_viewport = nullptr;
    QWidget *m_viewportSpinner = nullptr;
    QWidget *m_loadingLayer = nullptr;
    QWidget *m_errorLayer = nullptr;
    LinesLabel *m_errorText = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_placeholder = nullptr;
};
