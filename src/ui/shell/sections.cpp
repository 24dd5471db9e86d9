/*
 * Builds the table of the program's sections: each row gives an id, a title, a sidebar label and
 * icon, its entries for enterprise and partner mode, the features that search can reach with their
 * keywords, and a function that makes the section's page. Every page maker takes the UiContext and
 * the HomeData alike, so a single function type fits the table's page field; makers that need only
 * the context ignore the home data. table() fills the rows, and all() keeps them in a
 * function-local static that is built on the first call. find() and home() scan those rows and
 * hand out references into them, which stay valid for the rest of the program.
 */
#include "shell/sections.h"

#include "applications/application_config_admin_page.h"
#include "assistant/ai_chat_page.h"
#include "dashboard/dashboard_page.h"
#include "distributions/distributions_page.h"
#include "employees/employees_page.h"
#include "finances/finances_page.h"
#include "founders/founders_page.h"
#include "messages/notifications_page.h"
#include "partner_home/partner_home_page.h"
#include "partners/partners_page.h"
#include "profile/profile_page.h"
#include "reports/reports_page.h"

namespace {

// The page of a section that needs only the context.
template <typename P>
QWidget *pageOf(UiContext &ctx, HomeData &)
{
    // Each page class used here yields a plain function with the same signature as the
    // hand-written makers below, so a row can store pageOf<SomePage> directly; the HomeData
    // argument is unnamed because these pages do not use it.
    return new P(ctx);
}

// The dashboard and the partner home are the rows whose pages are given the shared HomeData.
QWidget *dashboardPage(UiContext &ctx, HomeData &home) { return new DashboardPage(ctx, home); }
QWidget *partnerHomePage(UiContext &ctx, HomeData &home) { return new PartnerHomePage(ctx, home); }
QWidget *applicationsPage(UiContext &ctx, HomeData &home)
{
    // The lambda keeps the address of the HomeData rather than the object, so that HomeData must
    // outlive the page whose callback uses it.
    HomeData *main = &home;
    // Choosing an application on this page calls openApplication on the same HomeData that the
    // other pages share.
    return new ApplicationConfigAdminPage(ctx, [main](const ApplicationConfig &a) { main->openApplication(a); });
}

// Rows use designated initialisers, so any field left out keeps its default: the website row gives
// no page, and the ai row gives no label, icon or enterprise entry. The order of the rows is the
// order in which find() and home() check them.
QList<Section> table()
{
    const QString websiteLabel = QStringLiteral("Site de l\u2019entreprise");
    // clang-format off
    return {
        {.id = "dashboard", .title = "Tableau de bord", .label = "Dashboard", .icon = "dashboard",
         .enterprise = {1}, .routedIn = kEnterpriseMode, .homeOf = kEnterpriseMode,
         .features = {{"Revenus entrants", "trending_up", {"revenus", "recettes", "kpi"}},
                      {"Montant restant à recevoir", "pending_actions", {"recevoir", "impayés", "kpi"}},
                      {"Sorties de trésorerie", "account_balance_wallet", {"trésorerie", "dépenses", "kpi"}},
                      {"Projets réalisés", "task_alt", {"projets", "kpi"}},
                      {"Activité récente", "history", {"activité", "journal", "dashboard"}}},
         .page = dashboardPage},
        {.id = "partners", .title = "Partenaires", .label = "Partenaires", .icon = "handshake",
         .enterprise = {2}, .routedIn = kEnterpriseMode,
         .features = {{"Ajouter un partenaire", "person_add", {"créer", "nouveau", "partenaire"}},
                      {"Rapport partenaires", "picture_as_pdf", {"pdf", "export", "rapport"}},
                      {"Paiement partenaire", "payments", {"paiement", "encaissement"}},
                      {"Documents partenaires", "folder", {"document", "fichier", "logo"}}},
         .page = pageOf<PartnersPage>},
        {.id = "configs", .title = "Applications", .label = "Configs", .icon = "tune",
         .enterprise = {3, {"configuration", "admin", "administration", "pages"}}, .routedIn = kEnterpriseMode,
         .page = applicationsPage},
        {.id = "website", .title = "Site web", .label = websiteLabel, .icon = "language",
         .enterprise = {4, {"vitrine", "site internet", "domaine"}}, .partner = {3}, .needsWebsite = true,
         .routedIn = kBothModes},
        {.id = "notifications", .title = "Messages", .label = "Notifications", .icon = "notifications",
         .enterprise = {5, {"messages", "annonces", "alertes"}}, .routedIn = kBothModes,
         .page = pageOf<NotificationsPage>},
        {.id = "employees", .title = "Employés", .label = "Employés", .icon = "work",
         .enterprise = {6}, .routedIn = kEnterpriseMode,
         .features = {{"Ajouter un employé", "person_add", {"créer", "nouveau", "employé"}},
                      {"Rapport employés", "picture_as_pdf", {"pdf", "export", "rapport"}},
                      {"Paiement employé", "payments", {"paiement", "salaire"}},
                      {"Documents employés", "folder", {"document", "fichier", "photo"}}},
         .page = pageOf<EmployeesPage>},
        {.id = "founder", .title = "Fondateurs", .label = "Fondateurs", .icon = "person",
         .enterprise = {7}, .routedIn = kEnterpriseMode,
         .features = {{"Ajouter un fondateur", "person_add", {"créer", "nouveau", "fondateur"}},
                      {"Rapport fondateurs", "picture_as_pdf", {"pdf", "export", "rapport"}},
                      {"Parts des fondateurs", "pie_chart", {"parts", "pourcentage", "actionnaires"}}},
         .page = pageOf<FoundersPage>},
        {.id = "billing", .title = "Dépenses", .label = "Dépenses", .icon = "account_balance",
         .enterprise = {8}, .routedIn = kEnterpriseMode,
         .features = {{"Ajouter une dépense", "add", {"créer", "nouvelle", "dépense"}},
                      {"Rapport dépenses", "picture_as_pdf", {"pdf", "export", "rapport"}},
                      {"Filtrer les dépenses", "filter_list", {"filtre", "période", "date"}}},
         .page = pageOf<FinancesPage>},
        {.id = "reports", .title = "Rapports", .label = "Rapports", .icon = "bar_chart",
         .enterprise = {9}, .ownerOnly = true, .lockedLabel = "Rapports • Bloqués", .routedIn = kEnterpriseMode,
         .features = {{"Nouveau rapport", "add", {"créer", "rapport"}},
                      {"Rechercher un rapport", "search", {"recherche", "rapport"}},
                      {"Exporter un rapport", "download", {"pdf", "export", "télécharger"}}},
         .page = pageOf<ReportsPage>},
        {.id = "distributions", .title = "Répartitions", .label = "Distributions", .icon = "account_tree",
         .enterprise = {10}, .ownerOnly = true, .lockedLabel = "Distributions • Bloquées", .routedIn = kEnterpriseMode,
         .features = {{"Calcul des parts", "pie_chart", {"distribution", "répartition", "parts", "paiements"}},
                      {"Exporter le rapport de distributions", "picture_as_pdf",
                       {"distribution", "répartition", "pdf", "export", "rapport"}},
                      {"Rechercher un partenaire à distribuer", "search",
                       {"distribution", "partenaire", "recherche", "paiement"}},
                      {"Contrôler les anomalies de distribution", "warning_amber",
                       {"distribution", "anomalie", "problème", "cohérence"}},
                      {"Comprendre les règles de distribution", "help_outline",
                       {"distribution", "règles", "méthode", "explication"}},
                      {"Actualiser les calculs", "refresh", {"rafraîchir", "actualiser"}}},
         .page = pageOf<DistributionsPage>},
        {.id = "ai", .title = "Assistant IA", .routedIn = kEnterpriseMode, .pushed = true,
         .features = {{"Brivane AI", "auto_awesome", {"assistant", "intelligence artificielle", "chat"}},
                      {"Analyse financière", "analytics", {"ia", "assistant", "finances"}},
                      {"Exporter une analyse IA", "picture_as_pdf", {"ia", "pdf", "export"}}},
         .page = [](UiContext &ctx, HomeData &) -> QWidget * { return new AIChatPage(ctx); }},
        // The partner's own profile is the same page, over its own enterprise.
        {.id = "profil", .title = "Profil", .label = "Profile d'entreprise", .icon = "business",
         .enterprise = {11}, .partner = {1}, .routedIn = kBothModes,
         .features = {{"Modifier le profil entreprise", "business", {"entreprise", "branding", "logo"}},
                      {"Documents officiels", "folder", {"document", "fichier"}},
                      {"Modifier les informations personnelles", "person", {"nom", "email", "compte"}},
                      {"Changer le mot de passe", "lock", {"sécurité", "mot passe"}}},
         .page = pageOf<ProfilePage>},
        // The partner home.
        {.id = "configuration", .title = "Accueil", .label = "Configuration", .icon = "settings_suggest",
         .partner = {2, {"admin", "administration", "configs", "pages"}}, .routedIn = kPartnerMode,
         .homeOf = kPartnerMode, .page = partnerHomePage},
    };
    // clang-format on
}

} // namespace

namespace sections {

const QList<Section> &all()
{
    // A function-local static is initialised once, even when threads race on the first call, so
    // every caller shares the same rows.
    static const QList<Section> rows = table();
    return rows;
}

const Section *find(const QString &id)
{
    // A linear scan over the thirteen rows with a case-sensitive QString comparison; if two rows
    // shared an id, the first would win. For example, find("profil") returns the profile row,
    // while find("profile") returns nullptr.
    for (const Section &section : all())
        if (section.id == id)
            return &section;
    // An unknown id gives nullptr, so callers must check the result before using it.
    return nullptr;
}

const Section &home(bool partnerMode)
{
    // The mode selects a single flag; rows marked kBothModes are tested against that same flag.
    const unsigned mode = partnerMode ? kPartnerMode : kEnterpriseMode;
    // The first row whose homeOf shares a bit with the mode is returned. With the rows above,
    // enterprise mode gives the dashboard and partner mode gives the configuration row.
    for (const Section &section : all())
        if (section.homeOf & mode)
            return section;
    // This is reached only if no row names a home for the mode, so the table must keep a home row
    // for each mode; Q_UNREACHABLE tells the compiler this path never happens.
    Q_UNREACHABLE();
}

} // namespace sections
