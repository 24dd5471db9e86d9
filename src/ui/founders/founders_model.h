// The founders page's state and actions, apart from its widgets: the load
// (the enterprise, its people, its partners and the partner record linked
// to it), the balances the partners' payments owe each founder, and every
// change to a founder. Only the enterprise's owner may change anything:
// each action checks it again. Writes of a founder's own fields go through
// a transaction on the founder as stored, so a payout or another change
// made since the load survives. A failed action raises; a NoticeFailure's
// text is shown as it is, any other failure after "Erreur: ".
#pragma once

#include "base/clock.h"
#include "kit/load_state.h"
#include "base/failure.h"
#include "records/enterprise_data.h"
#include "records/records.h"
#include "services/auth_service.h"
#include "services/firestore_service.h"
#include "services/attachments_service.h"
#include "services/r2_service.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QObject>

#include <optional>

class NoticeFailure : public Failure {
public:
    using Failure::Failure;
};

class FoundersModel : public QObject {
    Q_OBJECT
public:
    using State = section::LoadState::Phase;

    FoundersModel(FirestoreService &firestore, AuthService *auth, const Clock &clock, ImgBBService &images,
                  AttachmentsService &attachments, QObject *parent = nullptr);

    State state() const { return m_load.phase(); }
    QString loadError() const { return m_load.error(); }
    const section::LoadState &loadState() const { return m_load; }
    const std::optional<EnterpriseData> &enterprise() const { return m_enterprise; }
    QString enterpriseId() const { return m_enterprise ? m_enterprise->id : QString(); }
    const std::optional<Partner> &ownPartner() const { return m_ownPartner; }
    // Everyone as loaded, salaried employees and founders, in stored order.
    const QList<Employee> &employees() const { return m_employees; }
    // The members, in stored order.
    QList<Employee> founders() const;
    const QHash<QString, double> &balances() const { return m_balances; }
    double due(const QString &founderId) const { return m_balances.value(founderId, 0); }
    const Clock &clock() const { return m_clock; }
    // Where the photos may be read from (the image host's folder).
    QString imagesFolder() const { return m_images.localFolder(); }

    // The signed-in user owns the loaded enterprise.
    bool canManage() const;

    // A card's identity: the founder's id and its last change.
    static QString cardKey(const Employee &founder);
    // The avatar's letter: the name's first character upper-cased, "?".
    static QString initial(const Employee &founder);

    // Never raises: a failed first load ends in State::Failed, a later one
    // keeps the figures shown.
    QCoro::Task<void> load();

    // The member dialogs' five texts as typed.
    struct MemberInput {
        QString name;
        QString position;
        QString contact;
        QString email;
        QString share;
    };
    // Name and contact typed (blanks count as typed).
    static bool complete(const MemberInput &input);
    // False when nothing was done (an incomplete form, no enterprise). A
    // typed e-mail gets its login first, so a refused login adds nothing.
    // Adding changes no founder that was there: an address that a
    // founder's row holds (trimmed, any capitals) is refused, in French,
    // naming that founder, before any login is made. Only a row that an
    // earlier attempt at the same add wrote without seeing the end of its
    // write, as this model noted, is completed instead of added again.
    QCoro::Task<bool> addFounder(MemberInput input);
    // The refusal of an add whose address the founder's row holds.
    static QString alreadyListed(const Employee &founder, const QString &email);
    // Changes the founder's own fields; an emptied e-mail or position or
    // an unreadable share keeps the stored one. A new e-mail gets its login
    // first; the old one's login then no longer enters the enterprise. A
    // place still waiting without a code (named before codes) is named
    // again, with one.
    QCoro::Task<bool> editFounder(Employee founder, MemberInput input);
    // Removes the founder and takes its login off the enterprise.
    QCoro::Task<void> removeFounder(Employee founder);
    // The login the last add or edit made, to be shown once (also when a
    // later step failed); none afterwards.
    std::optional<NewLogin> takeNewLogin() { return std::exchange(m_newLogin, std::nullopt); }
    // The last add or edit named an address that already had a login: the
    // one-time code that opens the founder's place for that login (locked
    // when its founder was removed), the company the login runs (it keeps
    // opening that one; no place waits), or that the login already enters
    // the enterprise (the owner's own address among them).
    // To be shown once; none afterwards.
    struct ExistingLogin {
        QString email;
        QString code;
        QString ownCompany;
        bool entersAlready = false;
        bool ownAddress = false;
        bool locked = false;
        // An earlier attempt made the login and was cut short before its
        // first password was shown; whether a message to choose one went.
        bool passwordLost = false;
        bool passwordResetSent = false;
        // An earlier attempt was cut short before it noted a login: this
        // one may be the one it made.
        bool perhapsLeft = false;
    };
    std::optional<ExistingLogin> takeExistingLogin() { return std::exchange(m_existingLogin, std::nullopt); }

    // How a founder reaches the enterprise, as the owner sees it: Unknown
    // without an e-mail or for anyone but the owner; Joined with the
    // owner's own address, a login of its own or a place taken; Waiting while its place waits for the
    // login's proved e-mail and code; None when nothing lets that address in
    // (its login runs a company of its own).
    enum class Access { Unknown, Joined, Waiting, None };
    Access accessOf(const Employee &founder) const;

    // What may still be paid out to the founder. Raises when a payout's
    // amount is stored as something other than a number.
    double availableFor(const Employee &founder) const;
    QCoro::Task<void> recordPayout(QString founderId, double amount, QString notes, DateTime date);

    // Empty texts keep the stored ones; texts are kept as typed.
    QCoro::Task<void> saveDetails(QString founderId, QString description, QString website);
    // Stores the file under the typed name and appends its record.
    QCoro::Task<void> addDocument(QString founderId, QString name, QString description, QString filePath);
    // Renames the document, and replaces its file when newFilePath is given
    // (the old object is removed once the record names the new one).
    QCoro::Task<void> editDocument(QString founderId, ValueMap document, QString name, QString description,
                                   QString newFilePath);
    // Removes the record, then the stored object.
    QCoro::Task<void> deleteDocument(QString founderId, ValueMap document);
    // Downloads the document into folder (empty: the user's private viewing
    // folder, PdfExportService::viewingFolder) under a plain name with the
    // record's extension and gives the copy's path; empty when the record
    // has no address. Only documents of the kinds offered by the chooser
    // are fetched.
    QCoro::Task<QString> fetchDocument(ValueMap document, QString folder);
    // Sends a picture to the image host and gives its address.
    QCoro::Task<QString> uploadPhoto(QByteArray bytes);
    QCoro::Task<void> savePhoto(QString founderId, QString address);

    // The founders report over [start, end], saved; gives the file's path.
    QCoro::Task<QString> exportReport(QDate start, QDate end);

    // The notice of a failed action: a NoticeFailure's text as it is, any
    // other failure's text after prefix ("Erreur: "). A refusal that
    // reaches the page as the database gave it (the naming of a founder's
    // login passes it on unchanged) is said in the page's French.
    static QString failureNotice(const std::exception &e, const QString &prefix);
    static const QString kRefused;

    // The extensions a document may have to be fetched and opened.
    static bool openableExtension(const QString &extension);

Q_SIGNALS:
    void changed();

private:
    void requireOwner() const;
    QCoro::Task<void> modify(QString founderId, std::function<Employee(Employee)> change);

    FirestoreService &m_firestore;
    AuthService *m_auth;
    const Clock &m_clock;
    ImgBBService &m_images;
    AttachmentsService &m_attachments;
    section::LoadState m_load;
    std::optional<EnterpriseData> m_enterprise;
    std::optional<Partner> m_ownPartner;
    // What the naming of email gave.
    void noteNaming(const QString &email, const FounderNaming &naming);
    // The signed-in account's e-mail, trimmed and lower-cased.
    QString signedInAddress() const;
    // The member among people whose e-mail, trimmed and lower-cased, is
    // key, but the rows in ownRows.
    static std::optional<Employee> listedWith(const QList<Employee> &people, const QString &key,
                                              const QStringList &ownRows);
    // The adds of an address (trimmed, lower-cased) whose end was not
    // seen: the ids of the rows they sent, and whether the address's login
    // was named by one of them (and whether that naming made its login).
    // Forgotten once an add of the address ends.
    struct AddUnderWay {
        QStringList rows;
        bool named = false;
        bool loginMade = false;
    };
    QHash<QString, AddUnderWay> m_addsUnderWay;
    std::optional<NewLogin> m_newLogin;
    std::optional<ExistingLogin> m_existingLogin;
    // By e-mail, trimmed and lower-cased; none when not read (not the
    // owner, or the read failed).
    std::optional<QHash<QString, FounderAccess>> m_access;
    QList<Employee> m_employees;
    QHash<QString, double> m_balances;
};
