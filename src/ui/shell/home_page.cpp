#include "shell/home_page.h"

#include "base/failure.h"
#include "kit/dialog_sheet.h"
#include "kit/page_loading_shimmer.h"
#include "kit/startup_probe.h"
#include "kit/theme.h"
#include "shell/application_page.h"
#include "shell/desktop_layout.h"
#include "shell/sections.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The frame's refresh: the load, raising its failure for the frame's notice.
// The model is only touched before the first suspension.
QCoro::Task<void> reloadOrRaise(HomePageModel *model)
{
    const LoadOutcome outcome = co_await model->load();
    if (!outcome.succeeded)
        throw Failure(outcome.error);
}

const QString kLockedSuffix = QStringLiteral("-locked");

} // namespace

HomePage::~HomePage() = default;

HomePage::HomePage(UiContext &ctx, bool partnerMode, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_model(ctx, partnerMode, ctx.clock())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_model, &HomePageModel::changed, this, &HomePage::rebuild);
    connect(&m_model, &HomePageModel::applicationRequested, this, &HomePage::openApplication);
    rebuild();
    m_model.load();
}

QString SectionPlaceholder::titleFor(const QString &sectionId, bool partnerMode)
{
    const Section *section = sections::find(sectionId);
    return section ? section->title : sections::home(partnerMode).title;
}

SectionPlaceholder::SectionPlaceholder(const QString &sectionId, const QString &title, QWidget *parent)
    : QWidget(parent), m_sectionId(sectionId)
{
    setObjectName(QStringLiteral("section-") + sectionId);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(theme::font(26, QFont::Bold));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kText)));
    column->addWidget(heading);
    column->addStretch();
}

QString HomePage::route() const
{
    const bool partner = m_model.partnerMode();
    const Section *section = sections::find(m_model.sectionId());
    // An id the mode does not route shows the mode's home.
    if (!section || !(section->routedIn & (partner ? kPartnerMode : kEnterpriseMode)))
        section = &sections::home(partner);
    // The dashboard waits for the first load behind the skeleton.
    if (!partner && m_model.loading() && section == &sections::home(false))
        return QStringLiteral("loading");
    // A non-owner who reached an owner's section sees the section's name only.
    if (section->ownerOnly && !m_model.isOwner())
        return section->id + kLockedSuffix;
    return section->id;
}

QWidget *HomePage::sectionPage()
{
    const QString routed = route();
    if (routed == QLatin1String("loading"))
        return new PageLoadingShimmer(4, 5);
    const Section *section = sections::find(routed);
    if (section && section->page)
        return section->page(m_ctx, m_model);
    const QString id = section ? routed : routed.chopped(kLockedSuffix.size());
    return new SectionPlaceholder(id, SectionPlaceholder::titleFor(id, m_model.partnerMode()));
}

void HomePage::rebuild()
{
    // A completed load (a new refresh key) builds the frame anew, so that it
    // and the section's page start afresh. Otherwise the frame stays: it
    // shows another section's page, or keeps the page it shows (with its
    // open dialogs and typed text) and takes the new values, as when the
    // go-live instant passes, the applications change or a load starts.
    // The first data of a frame that has shown only the skeleton go into
    // that frame: it is already on screen and entering, and building it
    // again would start its entrance over.
    const bool firstData = m_frame && !m_frameHasShownData && m_route == QLatin1String("loading")
                           && m_frameKey != m_model.refreshKey() && !m_model.loading();
    if (firstData) {
        m_frameKey = m_model.refreshKey();
        m_frameHasShownData = true;
        m_route = route();
        m_frame->showSection(sectionPage(), m_model.frameArgs());
        StartupProbe::mark("home page");
        return;
    }
    if (m_frame && m_frameKey == m_model.refreshKey()) {
        const QString routed = route();
        if (routed == m_route && m_frame->page()) {
            m_frame->setValues(m_model.frameArgs());
            return;
        }
        m_route = routed;
        m_frame->showSection(sectionPage(), m_model.frameArgs());
        return;
    }
    QPointer<DesktopLayout> old = m_frame;
    m_frameKey = m_model.refreshKey();
    m_route = route();
    m_frameHasShownData = m_route != QLatin1String("loading");
    auto *frame = new DesktopLayout(sectionPage(), m_model.frameArgs(), m_ctx, this);
    frame->onNavigate = [this](const QString &id) { m_model.navigate(id); };
    frame->onLogout = [this] { logout(); };
    frame->onRefresh = [this]() -> QCoro::Task<void> { return reloadOrRaise(&m_model); };
    m_frame = frame;
    layout()->addWidget(frame);
    // Shown in the same pass as the old frame goes: no empty page between.
    if (isVisible())
        frame->show();
    if (old) {
        m_focus.park(old, this);
        layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_focus.handBack(frame);
    StartupProbe::mark("home frame");
}

QCoro::Task<void> HomePage::logout()
{
    QPointer<HomePage> self(this);
    auto *sheet = new DialogSheet(this, QStringLiteral("Confirmer la déconnexion"), 420);
    QPointer<DialogSheet> guard(sheet);
    sheet->setObjectName(QStringLiteral("logoutDialog"));
    sheet->addText(QStringLiteral("Voulez-vous vraiment vous déconnecter?"));
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, DialogSheet::kDismissed);
    sheet->addButton(QStringLiteral("Se déconnecter"), DialogSheet::ButtonStyle::Filled, 1)
        ->setObjectName(QStringLiteral("confirmLogout"));
    const int answer = co_await sheet->run();
    if (guard)
        guard->deleteLater();
    if (answer != 1 || !self)
        co_return;
    co_await m_ctx.auth->signOut();
}

QWidget *makePlaceholderRoute(UiContext &ctx, const QString &title)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("placeholderRoute"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(32, 24, 32, 32);
    auto *close = new QPushButton(QStringLiteral("Fermer"), page);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; padding: 10px 18px; }")
                             .arg(theme::hex(theme::kSlate100)));
    auto *heading = new QLabel(title, page);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(theme::font(26, QFont::Bold));
    column->addWidget(close, 0, Qt::AlignLeft);
    column->addWidget(heading);
    column->addStretch();
    UiContext *context = &ctx;
    QObject::connect(close, &QPushButton::clicked, page, [context] {
        if (context->popPage)
            context->popPage();
    });
    return page;
}

void HomePage::openApplication(const ApplicationConfig &application)
{
    if (m_ctx.pushPage)
        m_ctx.pushPage(new ApplicationFullscreenPage(m_ctx, application, m_model.enterprise(), m_model.partnerMode()));
}
