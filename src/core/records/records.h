// The enterprise's staff, partners, expenses and stored reports, with their
// stored forms. Payment, document and spender records and a report's figures
// stay plain ordered maps that keep every stored key.
#pragma once

#include "base/clock.h"
#include "base/date_time.h"
#include "base/value.h"

#include <QList>
#include <QString>

#include <optional>

using RecordMap = ValueMap;         // a payment, document or spender record
using RecordList = QList<ValueMap>; // a list of such records, in stored order

// Raised by a conversion from a stored map that cannot give a record.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// An employee, or a founder when isMember is true; one element of the
// "employees" array of its enterprise's document.
struct Employee {
    QString id;
    QString enterpriseId;
    QString fullName;
    QString contact;
    std::optional<QString> email;
    std::optional<QString> position;
    std::optional<double> monthlySalary;
    std::optional<double> sharePercentage;
    bool isMember = false;
    bool isAnnualSalary = false;
    std::optional<DateTime> employmentStartDate;
    RecordList payments;
    std::optional<QString> description;
    std::optional<QString> website;
    std::optional<QString> profilePhoto;
    RecordList documents;
    DateTime createdAt;
    DateTime updatedAt;

    // Strict: a missing required key, an unparsable date or a value of the
    // wrong kind raises ConversionError.
    static Employee fromMap(const ValueMap &map, const QString &id);
    // Lenient, as the pages read an element of "employees": the text "id"
    // is required; a missing text is empty, a missing or unreadable
    // "createdAt" or "updatedAt" is now, an unreadable start date none. The
    // enterprise's id, when given, replaces the stored "enterpriseId". A
    // value of the wrong kind raises ConversionError.
    static Employee fromEntry(const ValueMap &element, const QString &enterpriseId, const DateTime &now);
    // The 16 stored keys, without "id" and "documents".
    ValueMap toMap() const;

    // Replacements; an omitted one keeps the current value.
    struct Changes {
        std::optional<QString> fullName;
        std::optional<QString> contact;
        std::optional<QString> email;
        std::optional<QString> position;
        std::optional<double> monthlySalary;
        std::optional<double> sharePercentage;
        std::optional<DateTime> employmentStartDate;
        std::optional<RecordList> payments;
        std::optional<QString> description;
        std::optional<QString> website;
        std::optional<QString> profilePhoto;
        std::optional<RecordList> documents;
        std::optional<DateTime> updatedAt;
    };
    Employee copyWith(const Changes &changes) const;

    friend bool operator==(const Employee &, const Employee &) = default;
};

// A client company, one "Partenaires" document.
struct Partner {
    QString id;
    QString enterpriseId;
    std::optional<QString> partnerEnterpriseId;
    std::optional<QString> partnerUid;
    QString name;
    QString email;
    QString contact;
    QString company;
    std::optional<QString> logoUrl;
    QString projectDescription;
    std::optional<DateTime> companyCreatedAt;
    QString role;
    QString sector;
    std::optional<DateTime> targetDate;
    std::optional<QString> projectManagerId;
    std::optional<QString> projectManagerName;
    std::optional<QString> projectManagerEmail;
    std::optional<QString> projectManagerContact;
    std::optional<QString> projectManagerRole;
    bool referrerIsFounder = false;
    std::optional<QString> referrerFounderId;
    std::optional<QString> referrerName;
    std::optional<QString> referrerContact;
    std::optional<QString> referrerDescription;
    QString plan = QStringLiteral("lifetime");
    double amount = 0;
    QString status = QStringLiteral("programmed");
    bool statusManuallySet = false;
    std::optional<DateTime> subscriptionStartDate;
    RecordList payments;
    RecordList documents;
    DateTime createdAt;
    DateTime updatedAt;

    // Lenient: missing keys and unparsable dates take their defaults
    // ("now" from the clock for the creation and update dates); a value of
    // the wrong kind still raises ConversionError.
    static Partner fromMap(const ValueMap &map, const QString &id, const Clock &clock = Clock::system());
    // The 32 stored keys, in field order.
    ValueMap toMap() const;

    struct Changes {
        std::optional<QString> partnerEnterpriseId;
        std::optional<QString> partnerUid;
        std::optional<QString> logoUrl;
        std::optional<QString> projectManagerName;
        std::optional<QString> projectManagerEmail;
        std::optional<QString> projectManagerContact;
        std::optional<QString> projectManagerRole;
        std::optional<QString> status;
        std::optional<bool> statusManuallySet;
        std::optional<DateTime> subscriptionStartDate;
        std::optional<RecordList> payments;
        std::optional<RecordList> documents;
        std::optional<DateTime> updatedAt;
    };
    Partner copyWith(const Changes &changes) const;

    friend bool operator==(const Partner &, const Partner &) = default;
};

// An expense, one "Depenses" document.
struct Expense {
    QString id;
    QString enterpriseId;
    double amount = 0;
    QString description;
    DateTime expenseDate;
    RecordList spenders;
    RecordList documents;
    DateTime createdAt;
    DateTime updatedAt;

    // Absent dates and unparsable date texts read as "now"; a present value
    // of another kind (a database timestamp included) raises ConversionError.
    static Expense fromMap(const ValueMap &map, const QString &id, const Clock &clock = Clock::system());
    ValueMap toMap() const;

    friend bool operator==(const Expense &, const Expense &) = default;
};

// A stored period report, one "Rapports" document.
struct Report {
    QString id;
    QString enterpriseId;
    QString name;
    DateTime startDate;
    DateTime endDate;
    QStringList selectedMetrics;
    ValueMap data;
    DateTime createdAt;
    DateTime updatedAt;

    static Report fromMap(const ValueMap &map, const QString &id);
    ValueMap toMap() const;

    friend bool operator==(const Report &, const Report &) = default;
};
