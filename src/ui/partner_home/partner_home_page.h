// The partner home as the main page's section "configuration": the loading
// skeleton, the pending state or the dashboard, chosen by the home's model
// (kept with the main page), on a scrolling page. It shows the model's
// notices at the bottom of the window and follows the main page's values
// (frameValuesChanged): a load starting or the go-live instant passing.
#pragma once

#include "kit/keyboard_focus.h"
#include "partner_home/partner_dashboard.h"
#include "partner_home/partner_home_model.h"
#include "partner_home/partner_pending_view.h"

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QScrollArea;
class QVBoxLayout;

// Shows the partner home's notices at the bottom of the window of the
// home's current view. Kept with the home's model, so that a notice told
// while a load replaces the view still shows (the window stays).
class PartnerHomeNotices : public QObject {
    Q_OBJECT
public:
    static PartnerHomeNotices &of(PartnerHomeModel &model);
    void setWindow(QWidget *window) { m_window = window; }

private:
    explicit PartnerHomeNotices(PartnerHomeModel &model);

    QPointer<QWidget> m_window;
};

class PartnerHomePage : public QWidget {
    Q_OBJECT
public:
    PartnerHomePage(UiContext &ctx, HomeData &main, QWidget *parent = nullptr);
    ~PartnerHomePage() override;

    PartnerHomeModel &model() const { return m_model; }
    PartnerHomeModel::View shownView() const { return m_view; }
    PartnerDashboard *dashboard() const { return m_dashboard; }
    PartnerPendingView *pendingView() const { return m_pending; }
    PartnerSkeleton *skeleton() const { return m_skeleton; }

public Q_SLOTS:
    void frameValuesChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void show(PartnerHomeModel::View view);
    void applyEntrance();

    PartnerHomeModel &m_model;
    PartnerHomeModel::View m_view = PartnerHomeModel::View::Loading;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_canvas = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_content;
    QPointer<PartnerDashboard> m_dashboard;
    QPointer<PartnerPendingView> m_pending;
    QPointer<PartnerSkeleton> m_skeleton;
    QPointer<QGraphicsOpacityEffect> m_fade;
    theme::RebuiltFocus m_focus;
};
