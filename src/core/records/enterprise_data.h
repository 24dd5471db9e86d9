// An enterprise: one "Entreprises" document.
#pragma once

#include "records/records.h"

struct EnterpriseData {
    QString id;
    QString userId;
    QString name;
    QString sector;
    QStringList selectedModules;
    DateTime createdAt;
    DateTime updatedAt;
    std::optional<QString> description;
    std::optional<QString> slogan;
    std::optional<QString> logoUrl;
    std::optional<QStringList> brandingColors;
    RecordList employees;
    RecordList documents;
    QStringList partnerNavigationOrder;
    QString partnerLandingPage = QStringLiteral("configuration");

    // Text fields must be text when present; lists are read leniently (other
    // elements dropped, other values empty); dates accept a database
    // timestamp or ISO text and fall back to the epoch.
    static EnterpriseData fromMap(const ValueMap &data, const QString &id);
    // The 14 stored keys; absent optional fields written as null.
    ValueMap toMap() const;

    friend bool operator==(const EnterpriseData &, const EnterpriseData &) = default;
};

// A database timestamp as a local date-time.
DateTime timestampToDateTime(const Timestamp &t);
// A date-time as a database timestamp (the reverse of timestampToDateTime).
Timestamp dateTimeToTimestamp(const DateTime &dt);
