/*
 * Keeps the assistant's data-access switches as a list of (category id, on) pairs over a fixed
 * catalogue of six categories. Stored switches are completed against the catalogue, read, and set
 * through these functions.
 */
#include "services/assistant_access.h"

const QList<DataAccessOption> &dataAccessOptions()
{
    static const QList<DataAccessOption> options{
        {QStringLiteral("enterprise"), QStringLiteral("Données entreprise"),
         QStringLiteral("Informations de base de votre entreprise"), true},
        {QStringLiteral("employees"), QStringLiteral("Employés"), QStringLiteral("Liste et informations des employés"),
         false},
        {QStringLiteral("partners"), QStringLiteral("Partenaires"),
         QStringLiteral("Partenaires enregistrés dans l’entreprise"), false},
        {QStringLiteral("expenses"), QStringLiteral("Dépenses"), QStringLiteral("Dépenses et sorties enregistrées"),
         false},
        {QStringLiteral("reports"), QStringLiteral("Rapports"), QStringLiteral("Rapports et indicateurs enregistrés"),
         false},
        {QStringLiteral("configuration"), QStringLiteral("Configuration"),
         QStringLiteral("Configuration et paramètres de l’entreprise"), true},
    };
    return options;
}

// Keeps the stored entries as they are, including ids outside the catalogue, and appends each
// missing category in catalogue order at its default. For example, stored {("employees", true)}
// gives employees on, then enterprise on, partners, expenses and reports off, and configuration
// on.
AccessPreferences completedAccessPreferences(AccessPreferences stored)
{
    for (const DataAccessOption &option : dataAccessOptions()) {
        bool present = false;
        for (const auto &entry : stored)
            present = present || entry.first == option.id;
        if (!present)
            stored.append({option.id, option.enabledByDefault});
    }
    return stored;
}

bool isAccessAllowed(const AccessPreferences &preferences, const QString &id)
{
    bool allowed = false;
    // The loop never breaks, so with duplicate ids the last entry decides.
    for (const auto &entry : preferences) {
        if (entry.first == id)
            allowed = entry.second;
    }
    return allowed;
}

void setAccess(AccessPreferences &preferences, const QString &id, bool allowed)
{
    bool found = false;
    // Every entry with the id is set, so duplicates agree afterwards.
    for (auto &entry : preferences) {
        if (entry.first == id) {
            entry.second = allowed;
            found = true;
        }
    }
    if (!found)
        preferences.append({id, allowed});
}
