// What the main page shares with a section's page that shows the lists it
// loaded (the dashboard): the enterprise and its lists, the signed-in user's
// name, the error of its last load and a new load, and the choices of that
// page which it keeps across rebuilds. The shell passes its main page's
// model through this, so that no section includes the shell.
#pragma once

#include "records/enterprise_data.h"
#include "records/records.h"

#include <QList>
#include <QString>

#include <optional>

class HomeData {
public:
    virtual ~HomeData() = default;

    virtual const std::optional<EnterpriseData> &enterprise() const = 0;
    virtual const QList<Employee> &employees() const = 0;
    virtual const QList<Partner> &partners() const = 0;
    virtual const QList<Expense> &expenses() const = 0;
    virtual QString displayName() const = 0;
    // The error of the last load that failed; empty once a load succeeds.
    virtual QString lastLoadError() const = 0;
    // Starts a new load of the main page.
    virtual void reload() = 0;

    // The dashboard's period ("Ce mois", ...).
    virtual QString periodLabel() const = 0;
    virtual void setPeriodLabel(const QString &label) = 0;
    // The dashboard pie's touched slice (-1: none).
    virtual int pieTouchIndex() const = 0;
    virtual void setPieTouchIndex(int index) = 0;
};
