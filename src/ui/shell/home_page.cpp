#include "shell/home_page.h"

#include "assistant/ai_chat_page.h"
#include "base/failure.h"
#include "distributions/distributions_page.h"
#include "dashboard/dashboard_page.h"
#include "shell/application_page.h"
#include "shell/desktop_layout.h"
#include "kit/page_loading_shimmer.h"
#include "kit/theme.h"
#include "profile/profile_page.h"
#include "partners/partners_page.h"
#include "reports/reports_page.h"
#include "employees/employees_page.h"
#include "founders/founders_page.h"
#include "expenses/finances_page.h"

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

} // namespace

HomePage::HomePage(UiContext &ctx, bool partnerMode, QWidget *parent)
    : QWidget(parent), m_ctx(ctx),
      m_model(ctx, partnerMode, ctx.clock())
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
    static const QHash<QString, QString> titles{
        {QStringLiteral("dashboard"), QStringLiteral("Tableau de bord")},
        {QStringLiteral("configuration"), QStringLiteral("Accueil")},
        {QStringLiteral("profil"), QStringLiteral("Profil")},
        {QStringLiteral("notifications"), QStringLiteral("Messages")},
        {QStringLiteral("website"), QStringLiteral("Site web")},
        {QStringLiteral("partners"), QStringLiteral("Partenaires")},
        {QStringLiteral("employees"), QStringLiteral("Employés")},
        {QStringLiteral("founder"), QStringLiteral("Fondateurs")},
        {QStringLiteral("billing"), QStringLiteral("Dépenses")},
        {QStringLiteral("reports"), QStringLiteral("Rapports")},
        {QStringLiteral("distributions"), QStringLiteral("Répartitions")},
        {QStringLiteral("configs"), QStringLiteral("Applications")},
        {QStringLiteral("ai"), QStringLiteral("Assistant IA")},
    };
    if (titles.contains(sectionId))
        return titles.value(sectionId);
    return partnerMode ? titles.value(QStringLiteral("configuration")) : titles.value(QStringLiteral("dashboard"));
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
    heading->setStyleSheet(QStringLiteral("color: #0F172A;"));
    column->addWidget(heading);
    column->addStretch();
}

QWidget *HomePage::sectionPage()
{
    const QString id = m_model.sectionId();
    const bool partner = m_model.partnerMode();
    // The dashboard waits for the first load behind the skeleton.
    if (!partner && m_model.loading() && SectionPlaceholder::titleFor(id, false) == QStringLiteral("Tableau de bord"))
        return new PageLoadingShimmer(4, 5);
    QString routed = id;
    if (partner) {
        if (id != QLatin1String("profil") && id != QLatin1String("notifications") && id != QLatin1String("website"))
            routed = QStringLiteral("configuration");
    } else {
        static const QStringList known{"website", "partners", "profil", "employees", "founder", "billing",
                                       "reports", "distributions", "configs", "notifications", "ai"};
        if (!known.contains(id))
            routed = QStringLiteral("dashboard");
        if (routed == QLatin1String("distributions") && m_model.isOwner())
            return new DistributionsPage(m_ctx);
        if (routed == QLatin1String("partners") && m_ctx.firestore)
            return new PartnersPage(m_ctx);
        if (routed == QLatin1String("ai") && m_ctx.firestore && m_ctx.auth)
            return new AIChatPage(m_ctx);
        if (routed == QLatin1String("reports") && m_ctx.firestore)
            return new ReportsPage(m_ctx);
        if (routed == QLatin1String("employees") && m_ctx.firestore)
            return new EmployeesPage(m_ctx);
        if (routed == QLatin1String("founder") && m_ctx.firestore)
            return new FoundersPage(m_ctx);
        if (routed == QLatin1String("billing") && m_ctx.firestore)
            return new FinancesPage(m_ctx);
    }
    // The partner's own profile is the same page, over its own enterprise.
    if (routed == QLatin1String("profil"))
        return new ProfilePage(m_ctx);
    if (!partner && routed == QLatin1String("dashboard"))
        return new DashboardPage(m_ctx, m_model);
    return new SectionPlaceholder(routed, SectionPlaceholder::titleFor(routed, partner));
}

void HomePage::rebuild()
{
    // A completed load (a new refresh key) builds the frame anew, so that it
    // and the section's page start afresh; otherwise the frame stays and
    // shows the new section.
    if (m_frame && m_frameKey == m_model.refreshKey()) {
        m_frame->showSection(sectionPage(), m_model.frameArgs());
        return;
    }
    if (m_frame) {
        layout()->removeWidget(m_frame);
        m_frame->hide();
        m_frame->deleteLater();
    }
    m_frameKey = m_model.refreshKey();
    auto *frame = new DesktopLayout(sectionPage(), m_model.frameArgs(), m_ctx, this);
    frame->onNavigate = [this](const QString &id) { m_model.navigate(id); };
    frame->onLogout = [this] { logout(); };
    frame->onRefresh = [this]() -> QCoro::Task<void> { return reloadOrRaise(&m_model); };
    m_frame = frame;
    layout()->addWidget(frame);
}

QCoro::Task<void> HomePage::logout()
{
    QPointer<HomePage> self(this);
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Confirmer la déconnexion"));
    dialog.setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    auto *column = new QVBoxLayout(&dialog);
    auto *title = new QLabel(QStringLiteral("Confirmer la déconnexion"), &dialog);
    title->setTextFormat(Qt::PlainText);
    title->setFont(theme::font(18, QFont::Bold));
    auto *text = new QLabel(QStringLiteral("Voulez-vous vraiment vous déconnecter?"), &dialog);
    text->setTextFormat(Qt::PlainText);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), &dialog);
    cancel->setFlat(true);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: #10B981; border: none; padding: 8px 16px; }"));
    auto *confirm = new QPushButton(QStringLiteral("Se déconnecter"), &dialog);
    confirm->setObjectName(QStringLiteral("confirmLogout"));
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: #10B981; color: white; border: none; padding: 8px 16px; }"));
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addWidget(title);
    column->addWidget(text);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, &dialog, &QDialog::accept);
    const int answer = dialog.exec();
    if (answer != QDialog::Accepted || !self)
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
    close->setStyleSheet(QStringLiteral("QPushButton { background: #F1F5F9; border: none; padding: 10px 18px; }"));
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
