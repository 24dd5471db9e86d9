/*
 * Keeps the founders page's data and carries out each of its actions against the stores. load()
 * reads the enterprise, its people, its partners, its own partner record and (for the owner) the
 * founders' access, then replaces all of them together and emits changed(). Every action that
 * changes a founder runs through the owner check first. Founder writes go through modify(), which
 * applies a change function to the stored founder and reloads. Document actions hand that write to
 * the attachments service as a callback, so the record changes in step with the upload or removal.
 */
#include "founders/founders_model.h"

#include "base/formatting.h"
#include "base/text.h"
#include "documents/pdf_export_service.h"
#include "documents/period_reports.h"
#include "rules/enterprise_profile.h"
#include "rules/founder_balances.h"
#include "services/attachments_service.h"
#include "services/document_entries.h"
#include "services/r2_service.h"

#include <QDebug>
#include <QDir>
#include <QPointer>

FoundersModel::FoundersModel(FirestoreService &firestore, AuthService *auth, const Clock &clock, ImgBBService &images,
                             AttachmentsService &attachments, QObject *parent)
    : QObject(parent), m_firestore(firestore), m_auth(auth), m_clock(clock), m_images(images),
      m_attachments(attachments)
{
}

QList<Employee> FoundersModel::founders() const
{
    QList<Employee> out;
    for (const Employee &e : m_employees)
        if (e.isMember)
            out.append(e);
    return out;
}

bool FoundersModel::canManage() const
{
    const auto user = m_firestore.currentUser();
    // The empty-uid test stops a signed-in user with no uid from matching an enterprise whose
    // userId is also empty.
    return user && !user->uid.isEmpty() && m_enterprise && m_enterprise->userId == user->uid;
}

void FoundersModel::requireOwner() const
{
    // A plain Failure, not a NoticeFailure, so failureNotice shows it after the prefix.
    if (!canManage())
        throw Failure(QStringLiteral("action réservée au propriétaire de l'entreprise."));
}

QString FoundersModel::cardKey(const Employee &founder)
{
    const qint64 us = founder.updatedAt.microsecondsSinceEpoch();
    // Rounds toward negative infinity, not toward zero, so times before the epoch still map to
    // distinct keys. For example, -1500 µs gives -((1500+999)/1000) = -2 ms, and 2500 µs gives 2
    // ms.
    const qint64 ms = us >= 0 ? us / 1000 : -((-us + 999) / 1000);
    return founder.id + u'_' + QString::number(ms);
}

QString FoundersModel::initial(const Employee &founder)
{
    // Takes one UTF-16 code unit, upper-cased.
    return founder.fullName.isEmpty() ? QStringLiteral("?") : founder.fullName.left(1).toUpper();
}

QCoro::Task<void> FoundersModel::load()
{
    QPointer<FoundersModel> self(this);
    // The token marks this load as the latest one. m_load.current(mine) later drops the results of
    // an older load that finishes after a newer one started.
    const quint64 mine = m_load.begin();
    std::optional<EnterpriseData> enterprise;
    QList<Employee> employees;
    QList<Partner> partners;
    std::optional<Partner> own;
    std::optional<QHash<QString, FounderAccess>> access;
    try {
        // The page may go while a read waits: nothing of it is touched then.
        enterprise = co_await m_firestore.getEnterpriseData();
        if (!self)
            co_return;
        if (enterprise) {
            const QString id = enterprise->id;
            employees = co_await m_firestore.getEmployees(id);
            if (!self)
                co_return;
            partners = co_await m_firestore.getPartners(id);
            if (!self)
                co_return;
            own = co_await m_firestore.getPartnerForEnterprise(id);
            if (!self)
                co_return;
            // Which founders still wait, for the owner; the list shows no
            // marks when this cannot be read.
            const auto user = m_firestore.currentUser();
            if (user && enterprise->userId == user->uid) {
                // The access read has its own try block, so a failure here only leaves m_access
                // empty and the rest of the load still succeeds.
                try {
                    access = co_await m_firestore.founderAccess(id);
                } catch (const std::exception &e) {
                    qWarning().noquote() << "Founders' access not read:" << errorText(e);
                }
            }
        }
    } catch (const std::exception &e) {
        if (!self || !m_load.current(mine))
            co_return;
        qWarning().noquote() << "Founders load failed:" << errorText(e);
        // changed() is emitted only when m_load.fail reports that something changed.
        if (m_load.fail(errorText(e)))
            Q_EMIT changed();
        co_return;
    }
    if (!self || !m_load.current(mine))
        co_return;
    QList<Employee> members;
    for (const Employee &e : std::as_const(employees))
        if (e.isMember)
            members.append(e);
    // Balances are computed from the freshly read lists before any member is replaced. Without an
    // enterprise, all the lists are empty and the balances follow from that.
    m_balances = founders::balances(employees, members, partners);
    m_enterprise = std::move(enterprise);
    m_ownPartner = std::move(own);
    m_employees = std::move(employees);
    m_access = std::move(access);
    m_load.succeed();
    Q_EMIT changed();
}

FoundersModel::Access FoundersModel::accessOf(const Employee &founder) const
{
    const QString email = founder.email ? trimText(*founder.email).toLower() : QString();
    // Unknown also covers a founder with a blank address and every viewer who is not the owner,
    // since m_access is only read for the owner.
    if (email.isEmpty() || !m_access)
        return Access::Unknown;
    // The owner enters as owner, whatever the founders' profiles say.
    if (email == signedInAddress())
        return Access::Joined;
    const auto it = m_access->constFind(email);
    if (it == m_access->constEnd() || *it == FounderAccess::OwnCompany)
        return Access::None;
    // Every other stored state, including WaitingWithoutCode, counts as Waiting.
    return *it == FounderAccess::Joined ? Access::Joined : Access::Waiting;
}

// Nothing is trimmed here, so a name of only spaces counts as typed.
bool FoundersModel::complete(const MemberInput &input) { return !input.name.isEmpty() && !input.contact.isEmpty(); }

QCoro::Task<bool> FoundersModel::addFounder(MemberInput input)
{
    requireOwner();
    if (!complete(input) || enterpriseId().isEmpty())
        co_return false;
    QPointer<FoundersModel> self(this);
    const DateTime now = m_clock.now();
    Employee founder;
    // The id is the current time in milliseconds.
    founder.id = QString::number(now.millisecondsSinceEpoch());
    founder.enterpriseId = enterpriseId();
    founder.fullName = input.name;
    founder.contact = input.contact;
    const QString email = trimText(input.email);
    if (!email.isEmpty())
        founder.email = email;
    if (!input.position.isEmpty())
        founder.position = input.position;
    founder.sharePercentage = parseDecimal(input.share);
    founder.isMember = true;
    founder.createdAt = now;
    founder.updatedAt = now;
    // The services outlive the page: a login made goes on to its record
    // even when the page has gone meanwhile.
    FirestoreService &firestore = m_firestore;
    const QString key = email.toLower();
    // What earlier attempts at this add left for the address: rows they
    // wrote without seeing the end of the write, and whether its login
    // was already named. Nothing else tells this add's own row from
    // another founder's.
    const AddUnderWay earlier = m_addsUnderWay.value(key);
    AuthService *auth = m_auth;
    // A login made is its naming's to finish until its row is stored.
    bool loginMade = earlier.loginMade;
    if (!email.isEmpty()) {
        // A founder already listed with the address is refused before any
        // login is made for it.
        const QList<Employee> stored = co_await firestore.getEmployees(founder.enterpriseId);
        // Rows that earlier attempts at this address wrote are skipped, so a retry does not refuse
        // its own half-finished row.
        if (const auto other = listedWith(stored, key, earlier.rows))
            throw NoticeFailure(alreadyListed(*other, email));
        // A login is asked for only once per address while adds are under way. A retry does not
        // name the address a second time.
        if (!earlier.named) {
            if (!m_auth)
                throw Failure(QStringLiteral("accounts unavailable"));
            const FounderNaming naming = co_await m_auth->createFounderAccount(email, founder.enterpriseId);
            loginMade = naming.login.has_value();
            if (self) {
                self->noteNaming(email, naming);
                self->m_addsUnderWay[key].named = true;
                self->m_addsUnderWay[key].loginMade = loginMade;
            }
        }
    }
    // The id is recorded before the write starts. If the write fails without its outcome being
    // known, the next attempt passes this row among its own.
    if (self && !key.isEmpty())
        self->m_addsUnderWay[key].rows.append(founder.id);
    const QStringList ownRows = earlier.rows;
    // Only the rows of earlier attempts are passed. The store returns the other founder when it
    // finds someone else already listed with the address.
    const std::optional<Employee> other = co_await firestore.addFounder(founder, ownRows);
    if (other) {
        // Listed meanwhile by someone else: nothing of this add was written.
        if (self)
            self->m_addsUnderWay.remove(key);
        throw NoticeFailure(alreadyListed(*other, email));
    }
    // The hand-over happens only after the row is stored. A failure before this leaves the entry
    // in m_addsUnderWay, ready for a retry.
    if (loginMade)
        auth->founderLoginHandedOver(email);
    if (self) {
        self->m_addsUnderWay.remove(key);
        co_await self->load();
    }
    co_return true;
}

std::optional<Employee> FoundersModel::listedWith(const QList<Employee> &people, const QString &key,
                                                  const QStringList &ownRows)
{
    // Only members count, and the comparison trims and lower-cases the stored address, matching
    // how key was built.
    for (const Employee &e : people)
        if (e.isMember && e.email && trimText(*e.email).toLower() == key && !ownRows.contains(e.id))
            return e;
    return std::nullopt;
}

QString FoundersModel::alreadyListed(const Employee &founder, const QString &email)
{
    const QString name = trimText(founder.fullName);
    // The address is shown as typed (trimmed), not lower-cased. No-break spaces keep the
    // guillemets and the colon attached, as French typography needs.
    return QStringLiteral("L’adresse ") + email
           + (name.isEmpty()
                  ? QStringLiteral(" est déjà celle d’un fondateur")
                  : QStringLiteral(" est déjà celle du fondateur «\u00A0") + name + QStringLiteral("\u00A0»"))
           + QStringLiteral("\u00A0: aucun fondateur n’a été ajouté. Pour changer ses informations, utilisez "
                            "«\u00A0Modifier\u00A0» sur sa ligne.");
}

void FoundersModel::noteNaming(const QString &email, const FounderNaming &naming)
{
    // Only the matching slot is overwritten, so a new login and an existing login may both wait to
    // be taken at the same time.
    if (naming.login)
        m_newLogin = NewLogin{email, naming.login->firstPassword};
    else
        m_existingLogin = ExistingLogin{email,
                                        naming.code,
                                        naming.ownCompany,
                                        naming.entersAlready,
                                        trimText(email).toLower() == signedInAddress(),
                                        naming.lockedLogin,
                                        naming.passwordLost,
                                        naming.passwordResetSent,
                                        naming.perhapsLeft};
}

QString FoundersModel::signedInAddress() const
{
    const auto user = m_firestore.currentUser();
    return user && user->email ? trimText(*user->email).toLower() : QString();
}

QCoro::Task<bool> FoundersModel::editFounder(Employee founder, MemberInput input)
{
    requireOwner();
    if (!complete(input))
        co_return false;
    QPointer<FoundersModel> self(this);
    Employee::Changes c;
    c.fullName = input.name;
    c.contact = input.contact;
    const QString email = trimText(input.email);
    // An emptied address sets no change, so the stored address stays and no login is named.
    if (!email.isEmpty())
        c.email = email;
    if (!input.position.isEmpty())
        c.position = input.position;
    c.sharePercentage = parseDecimal(input.share);
    c.updatedAt = m_clock.now();
    // A place named before codes existed never opens: saving the founder
    // names its address again, with a code.
    const bool withoutCode =
        m_access && founder.email
        && m_access->value(trimText(*founder.email).toLower()) == FounderAccess::WaitingWithoutCode;
    // The comparison is exact. A founder with no stored address who is given one counts as having
    // a new address.
    const bool newEmail = !email.isEmpty() && (std::optional<QString>(email) != founder.email || withoutCode);
    // The services outlive the page: once started, the change goes to its
    // end (the old address released) even when the page has gone.
    FirestoreService &firestore = m_firestore;
    AuthService *auth = m_auth;
    bool loginMade = false;
    if (newEmail) {
        if (!m_auth)
            throw Failure(QStringLiteral("accounts unavailable"));
        const QString enterprise = enterpriseId();
        // The login is created before anything is written, so a refused login leaves the founder
        // unchanged.
        const FounderNaming naming = co_await m_auth->createFounderAccount(email, enterprise);
        loginMade = naming.login.has_value();
        if (self)
            self->noteNaming(email, naming);
    }
    const std::function<Employee(Employee)> change = [c](Employee e) { return e.copyWith(c); };
    co_await firestore.modifyEmployee(founder.id, change);
    if (loginMade)
        auth->founderLoginHandedOver(email);
    // The old address no longer enters the enterprise.
    if (newEmail && founder.email && !trimText(*founder.email).isEmpty())
        co_await firestore.releaseFounderLogin(*founder.email);
    if (self)
        co_await self->load();
    co_return true;
}

QCoro::Task<void> FoundersModel::removeFounder(Employee founder)
{
    requireOwner();
    QPointer<FoundersModel> self(this);
    co_await m_firestore.removeFounder(founder.id);
    if (self)
        co_await self->load();
}

double FoundersModel::availableFor(const Employee &founder) const
{
    // founders::available combines what the partners' payments owe the founder with the payouts
    // already made.
    return founders::available(due(founder.id), founders::payoutsTotal(founder));
}

QCoro::Task<void> FoundersModel::recordPayout(QString founderId, double amount, QString notes, DateTime date)
{
    requireOwner();
    // The payout dialog's checks and words, also for callers without it: an
    // amount that is positive, finite and within the founder's balance.
    double available = 0;
    // An id that is not loaded leaves available at 0, so the payout check compares the amount
    // against an empty balance.
    for (const Employee &f : m_employees)
        if (f.id == founderId)
            available = availableFor(f);
    // The check receives the amount in its shortest decimal form. An empty check.amount means the
    // amount was refused, and check.error holds the reason.
    if (const founders::PayoutCheck check = founders::checkPayout(shortestDecimal(amount), available); !check.amount)
        throw Failure(check.error);
    QPointer<FoundersModel> self(this);
    const QString trimmed = trimText(notes);
    std::optional<QString> stored;
    // Notes that are blank after trimming are stored as none rather than as an empty text.
    if (!trimmed.isEmpty())
        stored = trimmed;
    co_await m_firestore.recordPayment(founderId, stored, date, amount);
    if (self)
        co_await self->load();
}

QCoro::Task<void> FoundersModel::modify(QString founderId, std::function<Employee(Employee)> change)
{
    requireOwner();
    QPointer<FoundersModel> self(this);
    // The change function is applied to the founder as stored, not as loaded, so changes made
    // since the load are kept.
    co_await m_firestore.modifyEmployee(founderId, change);
    if (self)
        co_await self->load();
}

QCoro::Task<void> FoundersModel::saveDetails(QString founderId, QString description, QString website)
{
    // There is no owner check here because modify() makes it.
    Employee::Changes c;
    if (!description.isEmpty())
        c.description = description;
    if (!website.isEmpty())
        c.website = website;
    c.updatedAt = m_clock.now();
    const std::function<Employee(Employee)> change = [c](Employee e) { return e.copyWith(c); };
    co_await modify(founderId, change);
}

QCoro::Task<void> FoundersModel::addDocument(QString founderId, QString name, QString description, QString filePath)
{
    requireOwner();
    // The attachments service calls this with the uploaded file's url. The record is appended only
    // once the upload has given an address.
    const AttachmentsService::Write write = [this, founderId, name, description, filePath](QString url) {
        const DateTime now = m_clock.now();
        const ValueMap document =
            document_entries::founderDocument(now, name, description, url, profile_rules::documentExtension(filePath));
        const std::function<Employee(Employee)> change = [document, now](Employee e) {
            e.documents.append(document);
            e.updatedAt = now;
            return e;
        };
        return modify(founderId, change);
    };
    const auto address = co_await m_attachments.add(founderId, filePath, name, write);
    // An add that gives no address is reported with the page's upload message.
    if (!address)
        throw NoticeFailure(QStringLiteral("Erreur lors de l'upload"));
}

QCoro::Task<void> FoundersModel::editDocument(QString founderId, ValueMap document, QString name, QString description,
                                              QString newFilePath)
{
    requireOwner();
    const QString oldUrl = AttachmentsService::urlOf(document);
    const Value id = document_entries::idOf(document);
    // A new url (and the new file's extension) only with a new file.
    const AttachmentsService::Write write = [this, founderId, id, name, description, newFilePath](QString url) {
        const DateTime now = m_clock.now();
        // An empty url means the file is kept, so the extension is left empty too and only the
        // name and description change.
        const QString extension = url.isEmpty() ? QString() : profile_rules::documentExtension(newFilePath);
        const std::function<Employee(Employee)> change = [=](Employee e) {
            document_entries::editFounderDocument(e.documents, id, name, description, url, extension, now);
            e.updatedAt = now;
            return e;
        };
        return modify(founderId, change);
    };
    if (newFilePath.isEmpty()) {
        // Without a new file, nothing is uploaded and the record is rewritten directly through the
        // same callback.
        const QString keep;
        co_await write(keep);
        co_return;
    }
    const AttachmentsService::Replacement outcome =
        co_await m_attachments.replace(founderId, oldUrl, newFilePath, name, write);
    // Any outcome other than NotUploaded is treated as done.
    if (outcome == AttachmentsService::Replacement::NotUploaded)
        throw NoticeFailure(QStringLiteral("Erreur lors de l'upload"));
}

QCoro::Task<void> FoundersModel::deleteDocument(QString founderId, ValueMap document)
{
    const Value id = document_entries::idOf(document);
    // The time is taken when the removal starts, not when the unlink callback runs.
    const DateTime now = m_clock.now();
    const AttachmentsService::Unlink unlink = [this, founderId, id, now] {
        const std::function<Employee(Employee)> change = [id, now](Employee e) {
            document_entries::remove(e.documents, id);
            e.updatedAt = now;
            return e;
        };
        return modify(founderId, change);
    };
    const QString url = AttachmentsService::urlOf(document);
    // The attachments service runs unlink to drop the record, then removes the stored object.
    co_await m_attachments.remove(url, unlink);
}

const QString FoundersModel::kRefused = QStringLiteral("action refusée, votre compte n’a pas les droits nécessaires.");

QString FoundersModel::failureNotice(const std::exception &e, const QString &prefix)
{
    // NoticeFailure is tested first because it is also a Failure. Its text replaces the prefix
    // entirely.
    if (const auto *notice = dynamic_cast<const NoticeFailure *>(&e))
        return notice->message();
    // A permission refusal becomes the page's French message instead of the store's wording.
    if (const auto *failure = dynamic_cast<const Failure *>(&e); failure && failure->isPermissionDenied())
        return prefix + kRefused;
    return prefix + errorText(e);
}

bool FoundersModel::openableExtension(const QString &extension)
{
    static const QStringList kinds{QStringLiteral("pdf"), QStringLiteral("doc"),  QStringLiteral("docx"),
                                   QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")};
    QString e = extension.toLower();
    // One leading dot is removed and the case is ignored. For example, ".PDF" becomes "pdf" and is
    // accepted, while "exe" is refused.
    if (e.startsWith(u'.'))
        e.remove(0, 1);
    return kinds.contains(e);
}

QCoro::Task<QString> FoundersModel::fetchDocument(ValueMap document, QString folder)
{
    const QString url = AttachmentsService::urlOf(document);
    if (url.isEmpty())
        co_return QString();
    const Value stored = document_entries::extensionOf(document);
    // The extension comes from the record, where it was taken from the chosen file's path, not
    // from the document's typed name.
    QString extension = stored.isText() ? stored.toText().toLower() : QString();
    if (extension.startsWith(u'.'))
        extension.remove(0, 1);
    // The copy's type is the chosen file's, never the one the typed name
    // suggested: a name ending in ".exe" must not run anything.
    if (!openableExtension(extension))
        throw NoticeFailure(QStringLiteral("Ce type de document ne peut pas être ouvert."));
    const QString key = R2Service::getObjectKeyFromUrl(url);
    QString base = profile_rules::localCopyName(key);
    // The local name is cut at its first dot. For example, "contrat.v2" becomes "contrat" and the
    // copy is named "contrat.pdf".
    base = base.left(base.indexOf(u'.') < 0 ? base.size() : base.indexOf(u'.'));
    if (base.isEmpty())
        base = QStringLiteral("document");
    const QString name = base + u'.' + extension;
    R2Service &files = m_attachments.files();
    const auto file = co_await PdfExportService::fetchViewingCopy(files, key, name, folder);
    // A fetch that gives no file is reported with the page's download message.
    if (!file)
        throw NoticeFailure(QStringLiteral("Erreur lors du téléchargement"));
    co_return *file;
}

QCoro::Task<QString> FoundersModel::uploadPhoto(QByteArray bytes)
{
    requireOwner();
    const auto address = co_await m_images.uploadImageFromBytes(bytes);
    if (!address)
        throw NoticeFailure(QStringLiteral("Erreur lors de l'upload de l'image"));
    co_return *address;
}

QCoro::Task<void> FoundersModel::savePhoto(QString founderId, QString address)
{
    // An empty address writes nothing, and no owner check is made in that case.
    if (address.isEmpty())
        co_return;
    Employee::Changes c;
    c.profilePhoto = address;
    c.updatedAt = m_clock.now();
    const std::function<Employee(Employee)> change = [c](Employee e) { return e.copyWith(c); };
    co_await modify(founderId, change);
}

QCoro::Task<QString> FoundersModel::exportReport(QDate start, QDate end)
{
    requireOwner();
    const auto from = DateTime::local(start.year(), start.month(), start.day());
    const auto to = DateTime::local(end.year(), end.month(), end.day());
    // Dates that DateTime::local cannot build, for example a time the local zone skips, refuse the
    // report.
    if (!from || !to)
        throw Failure(QStringLiteral("Période invalide."));
    const QString imagesFolder = m_images.localFolder();
    // The report uses the figures as loaded, without reading the stores again.
    co_return co_await reports::exportFounders(m_enterprise, m_employees, m_balances, *from, *to, m_clock,
                                               imagesFolder);
}
