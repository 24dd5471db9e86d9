// What the main page shares with the sections' pages that show what it
// loaded (the dashboard, the partner home): the mode, the enterprise and its
// lists or the partner's record, the signed-in user's name, the state of
// its loads (the kit's LoadState) and a new load, the choices of the
// dashboard which it keeps across rebuilds, and the object whose life state
// kept for the main page's life shares. The shell's main page model
// implements it, so that no section includes the shell.
#pragma once

#include "kit/load_state.h"
#include "records/enterprise_data.h"
#include "records/records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QObject;
struct ApplicationConfig;

// How a load ended: succeeded, or failed with the error's text. A load that
// ended finding no enterprise for the account is not a success, but it has
// read everything it could: noEnterprise tells it from a failed read.
struct LoadOutcome {
    bool succeeded = true;
    QString error;
    bool noEnterprise = false;
};

class HomeData {
public:
    virtual ~HomeData() = default;

    // The partner's portal (else the enterprise's own pages).
    virtual bool partnerMode() const = 0;
    virtual const std::optional<EnterpriseData> &enterprise() const = 0;
    // The signed-in partner's record (partner mode; none before a load or
    // when no partner is linked).
    virtual const std::optional<Partner> &partner() const = 0;
    virtual const QList<Employee> &employees() const = 0;
    virtual const QList<Partner> &partners() const = 0;
    virtual const QList<Expense> &expenses() const = 0;
    virtual QString displayName() const = 0;
    // The state of the main page's loads: each shows loading while it runs;
    // a later failure keeps what is shown.
    virtual const section::LoadState &loadState() const = 0;
    // A load is running.
    bool loading() const { return loadState().loading(); }
    // The error of the last load that failed; empty once a load succeeds.
    QString lastLoadError() const { return loadState().lastError(); }
    // A new load of the main page; it raises nothing (see the outcome).
    virtual QCoro::Task<LoadOutcome> load() = 0;
    // Starts a new load of the main page without waiting for it.
    virtual void reload() = 0;
    // Opens a web application full screen above the main page.
    virtual void openApplication(const ApplicationConfig &application) = 0;
    // The object that lives as long as the main page's state: what a
    // section keeps across the main page's rebuilds is its child.
    virtual QObject *keeper() = 0;

    // The dashboard's period ("Ce mois", ...).
    virtual QString periodLabel() const = 0;
    virtual void setPeriodLabel(const QString &label) = 0;
    // The dashboard pie's touched slice (-1: none).
    virtual int pieTouchIndex() const = 0;
    virtual void setPieTouchIndex(int index) = 0;
};
