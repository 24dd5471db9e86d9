// The partner form's state and its save, apart from the widgets: four steps,
// twelve texts, two dates, the project manager and introducer, the plan.
// Saving checks the entries, then writes by the way the form was opened: a
// new partner provisions its login and enterprise first; an existing
// enterprise is linked; an edit rewrites the stored partner.
#pragma once

#include "base/clock.h"
#include "records/records.h"
#include "services/auth_service.h"
#include "services/firestore_service.h"

#include <QCoroTask>

#include <array>
#include <functional>
#include <optional>

class PartnerFormModel {
public:
    enum Text {
        Name,
        Email,
        Contact,
        Company,
        Logo,
        Description,
        Role,
        Sector,
        ReferrerName,
        ReferrerContact,
        ReferrerDescription,
        Amount,
        TextCount
    };
    static constexpr int kSteps = 4;

    PartnerFormModel(AuthService &auth, FirestoreService &firestore, const Clock &clock, std::optional<Partner> given,
                     QString enterpriseId, QList<Employee> founders, bool existingEnterprise);

    std::array<QString, TextCount> texts;
    std::optional<DateTime> companyCreatedAt;
    std::optional<DateTime> targetDate;
    std::optional<QString> projectManagerId;
    std::optional<QString> referrerFounderId;
    bool referrerIsFounder = false;
    QString plan = QStringLiteral("1_year");

    int step() const { return m_step; }
    bool saving() const { return m_saving; }
    const QList<Employee> &founders() const { return m_founders; }
    const Clock &clock() const { return m_clock; }
    bool isNewPartner() const { return !m_given && !m_existing; }
    // Moves one step on; false on the last step (the caller saves).
    bool next();
    void back();

    // The partner the entries give, or none when a required entry is
    // missing or the amount is outside the plan's range.
    std::optional<Partner> build() const;

    // Checks and writes. False when an entry is refused (nothing written);
    // raises the write's error. A login made by an earlier attempt whose
    // partner write failed is reused, so a second attempt does not run into
    // "e-mail already in use".
    QCoro::Task<bool> save();
    // The amount as the form first shows it: "150000.0", "175000.5".
    static QString amountText(double amount);
    // An edit applied to the partner as stored: the fields the form edits
    // from edited, everything else (payments written back normalised,
    // documents, status, links, creation) from stored.
    static Partner withFormFields(Partner stored, const Partner &edited);
    // The stored partner's id after a successful save.
    QString savedPartnerId() const { return m_savedId; }
    // The login a save made, to be shown once (also when the partner write
    // then failed); none afterwards.
    std::optional<NewLogin> takeNewLogin() { return std::exchange(m_newLogin, std::nullopt); }

private:
    AuthService &m_auth;
    FirestoreService &m_firestore;
    const Clock &m_clock;
    std::optional<Partner> m_given;
    QString m_enterpriseId;
    QList<Employee> m_founders;
    bool m_existing;
    int m_step = 0;
    bool m_saving = false;
    // The login provisioned by an attempt whose partner write failed, and
    // the e-mail it was made for.
    std::optional<PartnerAccount> m_account;
    QString m_accountEmail;
    QString m_savedId;
    std::optional<NewLogin> m_newLogin;
};
