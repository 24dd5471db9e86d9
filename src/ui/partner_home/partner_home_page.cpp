/*
 * Builds the partner home page: a borderless scroll area whose canvas centres one width-capped
 * column holding whichever of the skeleton, the pending view or the dashboard the model's view()
 * names. The model is shared through PartnerHomeModel::of and keeps the actions' state, so the
 * page only swaps views: show() parks the focus, drops the old view, builds the new one (a
 * dashboard seeded with the ring progress the old one had drawn) and reapplies the entrance fade.
 * frameValuesChanged() decides when a swap is needed, while the model's changed signal only
 * refreshes the flags of the views in place.
 */
#include "partner_home/partner_home_page.h"

#include "kit/theme.h"
#include "partner_home/partner_dashboard.h"
#include "partner_home/partner_pending_view.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The figures a rebuild would change; a rebuild that changes none keeps
// the dashboard as it is (its card's turn and its rings' glide with it).
bool sameFigures(const partnerhome::Figures &a, const partnerhome::Figures &b)
{
    // Every figure is compared exactly except elapsedShare, which tolerates drift under 0.005:
    // 0.412 against 0.415 counts as the same, 0.412 against 0.418 (a gap of 0.006) forces a
    // rebuild.
    return a.contractFound == b.contractFound && a.progress == b.progress && a.daysToGoLive == b.daysToGoLive
           && a.paid == b.paid && a.amount == b.amount && a.subscriptionEnd == b.subscriptionEnd
           && a.contractStart == b.contractStart && a.daysToContractEnd == b.daysToContractEnd
           && qAbs(a.elapsedShare - b.elapsedShare) < 0.005 && a.greetingName == b.greetingName
           && a.companyLine == b.companyLine && a.targetDate == b.targetDate;
}

} // namespace

PartnerHomeNotices &PartnerHomeNotices::of(PartnerHomeModel &model)
{
    // Only direct children are searched, so there is at most one notices object per model, created
    // on first call as the model's child and freed with it.
    if (auto *kept = model.findChild<PartnerHomeNotices *>(QString(), Qt::FindDirectChildrenOnly))
        return *kept;
    return *new PartnerHomeNotices(model);
}

PartnerHomeNotices::PartnerHomeNotices(PartnerHomeModel &model) : QObject(&model)
{
    using Kind = PartnerHomeModel::NoticeKind;
    connect(&model, &PartnerHomeModel::notice, this, [this](const QString &text, Kind kind) {
        // Notices told before any showEvent has set a window, or after that window is destroyed
        // (the QPointer turns null), are dropped.
        if (!m_window)
            return;
        // Any kind other than Success or Error is shown with the Info look.
        const theme::Notice look = kind == Kind::Success ? theme::Notice::Success
                                   : kind == Kind::Error ? theme::Notice::Error
                                                         : theme::Notice::Info;
        theme::showSnackBar(m_window, text, look, 4000);
    });
}

// Taking the model through PartnerHomeModel::of makes every page built over the same main page
// share one request text and one set of flags.
PartnerHomePage::PartnerHomePage(UiContext &ctx, HomeData &main, QWidget *parent)
    : QWidget(parent), m_model(PartnerHomeModel::of(ctx, main))
{
    setObjectName(QStringLiteral("partnerHomePage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_canvas = new QWidget;
    m_canvas->setObjectName(QStringLiteral("partnerHomeCanvas"));
    auto *centre = new QHBoxLayout(m_canvas);
    centre->setContentsMargins(24, 28, 24, 36);
    centre->addStretch(1);
    auto *holder = new QWidget(m_canvas);
    m_column = new QVBoxLayout(holder);
    m_column->setContentsMargins(0, 0, 0, 0);
    // The holder's stretch of 100 against two stretches of 1 gives it nearly all the width until
    // the maximum width set in show() stops it; the rest is then split evenly, centring the
    // column.
    centre->addWidget(holder, 100);
    centre->addStretch(1);
    m_scroll->setWidget(m_canvas);
    outer->addWidget(m_scroll);

    // The pointers are null for views already deleted, so only live views are refreshed; no view
    // is rebuilt here.
    connect(&m_model, &PartnerHomeModel::changed, this, [this] {
        if (m_dashboard)
            m_dashboard->applyFlags();
        if (m_pending)
            m_pending->applyFlags();
    });
    connect(m_model.entrance(), &QVariantAnimation::valueChanged, this, &PartnerHomePage::applyEntrance);
    // A home opened anew shows the contract card's front.
    m_model.setContractCardTurned(false);
    // The first view is built at once rather than waiting for the first frameValuesChanged().
    show(m_model.view());
}

PartnerHomePage::~PartnerHomePage() = default;

void PartnerHomePage::frameValuesChanged()
{
    const PartnerHomeModel::View view = m_model.view();
    // A dashboard still showing identical figures is kept, so its card's turn and rings go on
    // undisturbed.
    if (view == m_view && view == PartnerHomeModel::View::Dashboard && m_dashboard
        && sameFigures(m_dashboard->figures(), m_model.figures()))
        return;
    // Loading or Pending shown again is kept as it is; only a change of view, or a dashboard whose
    // figures moved, reaches show().
    if (view == m_view && view != PartnerHomeModel::View::Dashboard)
        return;
    show(view);
}

void PartnerHomePage::show(PartnerHomeModel::View view)
{
    // Read before the old dashboard goes, so the new one's ring starts where the old one stood;
    // with no dashboard it starts from 0.
    const double ringFrom = m_dashboard ? m_dashboard->drawnProgress() : 0.0;
    if (m_content) {
        // The focus in the view that goes (the refresh button that started
        // this load) waits on the page, and comes back to the same control
        // of the new view.
        m_focus.park(m_content, this);
        m_column->removeWidget(m_content);
        m_content->hide();
        // Removed and hidden now, deleted on the event loop, so a call still running inside the
        // old view is not cut off under it.
        m_content->deleteLater();
    }
    m_view = view;
    QWidget *holder = m_column->parentWidget();
    QWidget *content = nullptr;
    // Skeleton and dashboard use a 920 px column on white; the pending view narrows it to 760 px
    // on the theme background.
    int maxWidth = 920;
    QString background = QStringLiteral("white");
    switch (view) {
    case PartnerHomeModel::View::Loading: content = m_skeleton = new PartnerSkeleton(holder); break;
    case PartnerHomeModel::View::Pending:
        content = m_pending = new PartnerPendingView(m_model, holder);
        maxWidth = 760;
        background = theme::hex(theme::kBackground);
        break;
    case PartnerHomeModel::View::Dashboard:
        content = m_dashboard = new PartnerDashboard(m_model, m_model.figures(), ringFrom, holder);
        break;
    }
    holder->setMaximumWidth(maxWidth);
    // The selector names the canvas by object name, so the background does not cascade to the
    // widgets inside it.
    m_canvas->setStyleSheet(QStringLiteral("QWidget#partnerHomeCanvas { background: %1; }").arg(background));
    m_content = content;
    m_column->addWidget(content);
    content->show(); // now, not on the next turn of the loop: a load's skeleton shows at once
    // Focus is handed back only after the new view is in the layout and shown, so the matching
    // control can take it.
    m_focus.handBack(content);
    // A view built mid-fade starts at the fade's current opacity instead of fully drawn.
    applyEntrance();
}

void PartnerHomePage::applyEntrance()
{
    // The dashboard fades in with the main page's entrance, once: shown
    // after the fade has run, it shows at once.
    const double opacity = m_model.entranceValue();
    if (!m_dashboard || opacity >= 1) {
        // Once the entrance is over, the effect is removed only if it is the one this page
        // installed.
        if (m_fade && m_dashboard && m_dashboard->graphicsEffect() == m_fade)
            m_dashboard->setGraphicsEffect(nullptr);
        return;
    }
    // The effect is the dashboard's child, so a rebuilt dashboard gets a fresh one; the comparison
    // also catches an effect replaced on the same dashboard.
    if (!m_fade || m_dashboard->graphicsEffect() != m_fade) {
        m_fade = new QGraphicsOpacityEffect(m_dashboard);
        m_dashboard->setGraphicsEffect(m_fade);
    }
    m_fade->setOpacity(opacity);
}

void PartnerHomePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Set on every show, so notices follow the page into whatever window holds it now.
    PartnerHomeNotices::of(m_model).setWindow(window());
}
