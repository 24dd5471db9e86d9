// The data categories the assistant may read, as the user switches them on
// and off; the assistant page and the dashboard's compact assistant read the
// same stored switches.
#pragma once

#include "services/firestore_service.h"

#include <QList>
#include <QString>

struct DataAccessOption {
    QString id;
    QString title;
    QString description;
    bool enabledByDefault = false;
};

// The six categories, in the order the page lists them.
const QList<DataAccessOption> &dataAccessOptions();

// The stored switches with every category they lack added at its default.
AccessPreferences completedAccessPreferences(AccessPreferences stored);

// Whether a category is on (an absent category is off).
bool isAccessAllowed(const AccessPreferences &preferences, const QString &id);
// Sets the category's switch in place, or adds it at the end.
void setAccess(AccessPreferences &preferences, const QString &id, bool allowed);
