// The main page's logic: it loads the signed-in user's enterprise and the
// records of its mode, holds the current section, applies the rules of the
// section choices, and gives the desktop frame its values. The widget
// (home_page) only shows this state.
#pragma once

#include "base/clock.h"
#include "kit/home_data.h"
#include "kit/load_state.h"
#include "kit/ui_context.h"
#include "shell/desktop_layout.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class HomePageModel : public QObject, public HomeData {
    Q_OBJECT
public:
    HomePageModel(UiContext &ctx, bool partnerMode, const Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~HomePageModel() override;

    // Loads the enterprise and the records of the mode. It raises nothing:
    // a failed read (or no enterprise) keeps what the page had and is
    // reported in the outcome. Only the newest of several loads running at
    // once changes the state.
    QCoro::Task<LoadOutcome> load() override;
    void reload() override { load(); }
    QObject *keeper() override { return this; }
    void openApplication(const ApplicationConfig &application) override { Q_EMIT applicationRequested(application); }
    static QString noEnterpriseText() { return QStringLiteral("Aucune entreprise n'est liée à ce compte."); }

    bool partnerMode() const override { return m_partnerMode; }
    QString sectionId() const { return m_sectionId; }
    const section::LoadState &loadState() const override { return m_load; }
    // Changes after every completed load: the frame and the page of the
    // section start afresh.
    quint64 refreshKey() const { return m_refreshKey; }
    QString periodLabel() const override { return m_periodLabel; }
    void setPeriodLabel(const QString &label) override { m_periodLabel = label; }
    // The dashboard pie's touched slice (-1: none); kept across rebuilds.
    int pieTouchIndex() const override { return m_pieTouchIndex; }
    void setPieTouchIndex(int index) override { m_pieTouchIndex = index; }

    const std::optional<EnterpriseData> &enterprise() const override { return m_enterprise; }
    const std::optional<Partner> &partner() const override { return m_partner; }
    const QList<Employee> &employees() const override { return m_employees; }
    const QList<Partner> &partners() const override { return m_partners; }
    const QList<Expense> &expenses() const override { return m_expenses; }
    const QList<ApplicationConfig> &applications() const { return m_applications; }

    // The values the frame shows.
    QString displayName() const override;
    QString email() const;
    bool isOwner() const;
    bool showWebsite() const;
    bool setupLocked() const;
    QList<NavigationItem> applicationItems() const;
    DesktopLayoutArgs frameArgs() const;

    // A section chosen in the frame: applies the rules, then changes the
    // section or asks for an application to be opened.
    void navigate(const QString &sectionId);

    // Arms the set-up timer for the partner's go-live instant (cancelling
    // an armed one). A timer cannot wait longer than about 24.8 days, so a
    // later instant is reached in steps.
    void schedulePartnerSetupRefresh(std::optional<DateTime> target);
    bool setupTimerActive() const { return m_setupTimer.isActive(); }
    int setupTimerInterval() const { return m_setupTimer.interval(); }
    static constexpr qint64 kLongestTimerStepMs = qint64(20) * 24 * 3600 * 1000;

Q_SIGNALS:
    void changed();
    void applicationRequested(const ApplicationConfig &application);
    // A load found no enterprise for the signed-in account (a founder
    // removed while its window was open): the start-up gate takes the
    // window back to the sign-in, as the account's next sign-in would.
    void enterpriseGone();

private:
    void onApplicationsChanged();
    QCoro::Task<void> reloadApplications();

    UiContext &m_ctx;
    const Clock &m_clock;
    bool m_partnerMode;
    QString m_sectionId;
    QString m_periodLabel = QStringLiteral("Ce mois");
    int m_pieTouchIndex = -1;
    section::LoadState m_load;
    quint64 m_refreshKey = 1;
    quint64 m_applicationsGeneration = 0;
    std::optional<EnterpriseData> m_enterprise;
    std::optional<Partner> m_partner;
    QList<Employee> m_employees;
    QList<Partner> m_partners;
    QList<Expense> m_expenses;
    QList<ApplicationConfig> m_applications;
    QStringList m_partnerNavigationOrder;
    QTimer m_setupTimer;
    std::optional<DateTime> m_setupTarget;
    QPointer<HomePageModel> m_self;
};
