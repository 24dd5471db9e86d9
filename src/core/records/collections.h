// The names of the stored collections, as the cloud project and every
// installation know them.
#pragma once

#include <QString>

inline const QString kEnterprises = QStringLiteral("Entreprises");
inline const QString kUsers = QStringLiteral("Utilisateurs");
inline const QString kPartners = QStringLiteral("Partenaires");
inline const QString kExpenses = QStringLiteral("Depenses");
inline const QString kReports = QStringLiteral("Rapports");
inline const QString kMessages = QStringLiteral("notifications");
inline const QString kApplications = QStringLiteral("EnterpriseApplications");
inline const QString kPages = QStringLiteral("EnterprisePages");
