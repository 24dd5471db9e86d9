// A configured application over the whole window, outside the desktop
// frame: a top bar and the application's viewer under it.
#pragma once

#include "kit/ui_context.h"

#include <QWidget>

class QLineEdit;
class QToolButton;
class FrameClock;
class QVariantAnimation;

class ApplicationPageModel : public QObject {
    Q_OBJECT
public:
    ApplicationPageModel(UiContext &ctx, ApplicationConfig application, std::optional<EnterpriseData> enterprise,
                         bool partnerMode, QObject *parent = nullptr);

    const ApplicationConfig &application() const { return m_application; }
    bool partnerMode() const { return m_partnerMode; }
    // The last loading state the viewer reported; true until its first report.
    bool viewerLoading() const { return m_viewerLoading; }
    void setViewerLoading(bool loading);

    // The text and the address of the support chat (partner mode).
    QString supportText() const;
    QUrl supportChatUrl() const;

Q_SIGNALS:
    void changed();

private:
    UiContext &m_ctx;
    ApplicationConfig m_application;
    std::optional<EnterpriseData> m_enterprise;
    bool m_partnerMode;
    bool m_viewerLoading = true;
};

class ApplicationFullscreenPage : public QWidget {
    Q_OBJECT
public:
    ApplicationFullscreenPage(UiContext &ctx, ApplicationConfig application, std::optional<EnterpriseData> enterprise,
                              bool partnerMode, QWidget *parent = nullptr);
    ApplicationPageModel &model() { return m_model; }
    QWidget *leftBlock() const { return m_leftBlock; }
    QWidget *assistantButton() const { return m_assistant; }
    QWidget *supportButton() const { return m_support; }
    QWidget *closeButton() const { return m_close; }
    QLineEdit *searchField() const { return m_search; }
    QVariantAnimation *highlight() const { return m_shimmer; }
    FrameClock *highlightClock() const { return m_shimmerClock; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refreshLook();

    UiContext &m_ctx;
    ApplicationPageModel m_model;
    QWidget *m_leftBlock = nullptr;
    QWidget *m_assistant = nullptr;
    QWidget *m_support = nullptr;
    QWidget *m_close = nullptr;
    QLineEdit *m_search = nullptr;
    QVariantAnimation *m_shimmer = nullptr;
    FrameClock *m_shimmerClock = nullptr;
};
