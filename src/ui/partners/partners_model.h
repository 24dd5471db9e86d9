// The partners page's state and actions, apart from its widgets: the load
// (enterprise, partners, the records that do not read as partners,
// founders),
// the write-back of automatic statuses, every change to a partner (each
// applied to the partner as stored, in one transaction, so that two changes
// made from the same loaded copy both survive), the contract and the report.
// A failed action raises its error; the page shows it.
#pragma once

#include "base/clock.h"
#include "kit/load_state.h"
#include "records/enterprise_data.h"
#include "records/records.h"
#include "services/firestore_service.h"
#include "services/attachments_service.h"
#include "services/r2_service.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>

#include <optional>

class PartnersModel : public QObject {
    Q_OBJECT
public:
    using State = section::LoadState::Phase;

    PartnersModel(FirestoreService &firestore, const Clock &clock, ImgBBService &images,
                  AttachmentsService &attachments, QObject *parent = nullptr);

    State state() const { return m_load.phase(); }
    // The error of a first load that failed.
    QString loadError() const { return m_load.error(); }
    const section::LoadState &loadState() const { return m_load; }
    const std::optional<EnterpriseData> &enterprise() const { return m_enterprise; }
    QString enterpriseId() const { return m_enterprise ? m_enterprise->id : QString(); }
    const QList<Partner> &partners() const { return m_partners; }
    // The enterprise's records that do not read as partners: listed so that
    // they can be deleted, counted nowhere, never written.
    const QList<UnreadablePartner> &unreadable() const { return m_unreadable; }
    const QList<Employee> &founders() const { return m_founders; }
    std::optional<Partner> partner(const QString &id) const;
    const Clock &clock() const { return m_clock; }
    // Where the logos are sent.
    ImgBBService &images() const { return m_images; }

    // Reads everything again and stores it when it is the newest load;
    // then writes back the automatic statuses that changed. Never raises:
    // a failed first load ends in State::Failed; a later one keeps the data and says so
    // (LoadState::laterFailed).
    QCoro::Task<void> load();
    // Writes back each partner (not set by hand) whose automatic status
    // differs from the stored one; stops at the first failure.
    QCoro::Task<void> syncLifecycle(QList<Partner> partners);
    QString status(const Partner &partner) const;

    // A manual payment as the dialog entered it.
    struct PaymentInput {
        QString amountText;
        QString description;
        QString founderId;
        DateTime paymentDate;
    };
    // True when the entry may be recorded: an amount above 0, a description
    // and a founder of the page.
    bool paymentAcceptable(const PaymentInput &input) const;
    QCoro::Task<void> addPayment(QString partnerId, PaymentInput input);
    QCoro::Task<void> setManualStatus(QString partnerId, QString status);
    // Uploads the file and appends its record; raises when the upload gives
    // no address.
    QCoro::Task<void> addDocument(QString partnerId, QString filePath);
    QCoro::Task<void> editDocument(QString partnerId, QString documentId, QString name, QString description);
    // Removes the record, then the stored file; gives false when the file
    // could not be removed. A failed record write raises and keeps the file.
    QCoro::Task<bool> deleteDocument(QString partnerId, ValueMap document);
    QCoro::Task<void> changeLogo(QString partnerId, QByteArray imageBytes);
    QCoro::Task<void> deletePartner(QString partnerId);

    // The existing enterprises that may be linked (none already linked).
    QCoro::Task<QList<AvailablePartnerCompany>> availableCompanies();
    // The partner the form starts from when an existing enterprise is linked.
    Partner prepareExisting(const AvailablePartnerCompany &company) const;

    // The contract (project manager's missing details filled from the
    // founders) saved in Downloads; gives the saved file's path (the page
    // opens it).
    QCoro::Task<QString> downloadContract(Partner partner);
    // The partner report over [start, end], saved and opened; gives the
    // file's path.
    QCoro::Task<QString> exportReport(QDate start, QDate end);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> modify(QString partnerId, std::function<Partner(Partner)> change);

    FirestoreService &m_firestore;
    const Clock &m_clock;
    ImgBBService &m_images;
    AttachmentsService &m_attachments;
    section::LoadState m_load;
    std::optional<EnterpriseData> m_enterprise;
    QList<Partner> m_partners;
    QList<UnreadablePartner> m_unreadable;
    QList<Employee> m_founders;
};
