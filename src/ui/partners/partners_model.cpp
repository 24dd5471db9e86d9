/*
 * Holds the partners page's data and applies every change to a stored partner. load fetches the
 * enterprise, its partner listing and its member employees, stores them only while it is still the
 * newest load, emits changed, then on a later event-loop turn writes back automatic statuses
 * through syncLifecycle. Each change method builds a function from the stored Partner to the
 * changed one and passes it to modify, which normalises payments, stamps updatedAt, hands the
 * function to modifyPartner and reloads. Document and logo actions first go through the
 * attachments or image service, and the record write follows from there.
 */
#include "partners/partners_model.h"

#include "base/failure.h"
#include "base/text.h"
#include "documents/partner_contract.h"
#include "documents/period_reports.h"
#include "rules/partner_status.h"
#include "services/attachments_service.h"
#include "services/document_entries.h"
#include "services/payment_entries.h"
#include "services/r2_service.h"

#include <QFileInfo>
#include <QCoroTimer>
#include <QPointer>

using namespace partner_rules;

PartnersModel::PartnersModel(FirestoreService &firestore, const Clock &clock, ImgBBService &images,
                             AttachmentsService &attachments, QObject *parent)
    : QObject(parent), m_firestore(firestore), m_clock(clock), m_images(images), m_attachments(attachments)
{
}

// Linear search by id over the loaded list; gives a copy, or nullopt when no loaded partner has
// that id.
std::optional<Partner> PartnersModel::partner(const QString &id) const
{
    for (const Partner &p : m_partners)
        if (p.id == id)
            return p;
    return std::nullopt;
}

// Computed against the clock's current time, so it can differ from the stored status until
// syncLifecycle writes it back.
QString PartnersModel::status(const Partner &partner) const { return autoStatus(partner, m_clock.now()); }

QCoro::Task<void> PartnersModel::load()
{
    // The model may be destroyed while a co_await is pending, so each resume checks self before
    // touching any member.
    QPointer<PartnersModel> self(this);
    // The token from begin marks this load; only a load that is still current stores its results,
    // so an older, slower load cannot overwrite a newer one.
    const quint64 mine = m_load.begin();
    std::optional<EnterpriseData> enterprise;
    PartnerListing listing;
    QList<Employee> founders;
    try {
        enterprise = co_await m_firestore.getEnterpriseData();
        if (!self)
            co_return;
        if (enterprise) {
            // Payments are read as absolute amounts everywhere (paymentAmount)
            // and stored back normalised by every write (modify), so the
            // 2,000-partner list is not copied here to normalise it.
            listing = co_await m_firestore.getPartnerListing(enterprise->id);
            if (!self)
                co_return;
            const QList<Employee> employees = co_await m_firestore.getEmployees(enterprise->id);
            if (!self)
                co_return;
            for (const Employee &e : employees)
                if (e.isMember)
                    founders.append(e);
        }
    } catch (const std::exception &e) {
        // A failure seen by a destroyed model or a superseded load is dropped; otherwise it is
        // logged, and changed is emitted only when fail returns true.
        if (!self || !m_load.current(mine))
            co_return;
        qWarning().noquote() << "Partners load failed:" << errorText(e);
        if (m_load.fail(errorText(e)))
            Q_EMIT changed();
        co_return;
    }
    if (!self || !m_load.current(mine))
        co_return;
    // Without an enterprise, m_enterprise and the lists keep their previous values, yet the load
    // still succeeds and no write-back follows.
    if (enterprise) {
        m_enterprise = enterprise;
        // Moved: the load keeps no share of the list while it waits below.
        m_partners = std::move(listing.partners);
        m_unreadable = std::move(listing.unreadable);
        m_founders = std::move(founders);
    }
    m_load.succeed();
    Q_EMIT changed();
    if (!enterprise)
        co_return;
    // The write-back works out every partner's status: it waits for the
    // next turn of the event loop, after the first paint of the rows.
    const std::chrono::milliseconds nextTurn(0);
    // A zero-length sleep resumes only after control has gone back to the event loop once.
    co_await QCoro::sleepFor(nextTurn);
    if (!self || !m_load.current(mine))
        co_return;
    // A copy taken after the current check and passed by value, so the write-back keeps its own
    // list even if a later load replaces m_partners.
    const QList<Partner> loaded = m_partners;
    co_await syncLifecycle(loaded);
}

QCoro::Task<void> PartnersModel::syncLifecycle(QList<Partner> partners)
{
    const DateTime now = m_clock.now();
    // Bound to a local reference before the loop, so the iterations read no member of the model.
    FirestoreService &firestore = m_firestore;
    // Read through a const view: the list is shared with the page's, and
    // a writable pass would copy all of it.
    for (const Partner &p : std::as_const(partners)) {
        // This skip test uses the loaded copy; apply repeats both checks on the stored record.
        if (p.statusManuallySet || autoStatus(p, now) == p.status)
            continue;
        try {
            // Computed again on the stored record, which may have been set
            // by hand meanwhile.
            const std::function<Partner(Partner)> apply = [now](Partner stored) {
                if (stored.statusManuallySet)
                    return stored;
                const QString key = autoStatus(stored, now);
                if (key != stored.status) {
                    stored.status = key;
                    stored.updatedAt = now;
                }
                // Payments are normalised on this write too, as modify does for every other
                // change.
                stored.payments = normalisedPayments(stored.payments);
                return stored;
            };
            co_await firestore.modifyPartner(p.id, apply);
        } catch (const std::exception &) {
            co_return; // the next load tries again
        }
    }
}

QCoro::Task<void> PartnersModel::modify(QString partnerId, std::function<Partner(Partner)> change)
{
    const DateTime now = m_clock.now();
    // Normalising before change lets change see normalised payments; updatedAt is set after change
    // so change cannot override it.
    const std::function<Partner(Partner)> apply = [change, now](Partner stored) {
        stored.payments = normalisedPayments(stored.payments);
        Partner changed = change(std::move(stored));
        changed.updatedAt = now;
        return changed;
    };
    co_await m_firestore.modifyPartner(partnerId, apply);
    // Reloads so the page shows what was stored; a failing modifyPartner raises before the reload.
    co_await load();
}

bool PartnersModel::paymentAcceptable(const PaymentInput &input) const
{
    // An amount that does not read, a description that is blank after trimming, or a founderId not
    // among the loaded founders each gives false.
    if (!readPaymentAmount(input.amountText) || trimText(input.description).isEmpty())
        return false;
    for (const Employee &f : m_founders)
        if (f.id == input.founderId)
            return true;
    return false;
}

QCoro::Task<void> PartnersModel::addPayment(QString partnerId, PaymentInput input)
{
    // Raised before anything is written.
    if (!paymentAcceptable(input))
        throw Failure(QStringLiteral("Paiement incomplet."));
    QString founderName;
    // paymentAcceptable has already found this founder, so founderName is filled.
    for (const Employee &f : m_founders) {
        if (f.id == input.founderId) {
            founderName = f.fullName;
            break;
        }
    }
    const DateTime now = m_clock.now();
    const RecordMap payment =
        partnerPaymentEntry(now, *readPaymentAmount(input.amountText), trimText(input.description),
                            input.paymentDate.toLocal(), input.founderId, founderName);
    const std::function<Partner(Partner)> change = [payment](Partner p) {
        p.payments.append(payment);
        return p;
    };
    co_await modify(partnerId, change);
}

QCoro::Task<void> PartnersModel::setManualStatus(QString partnerId, QString status)
{
    const DateTime now = m_clock.now();
    const std::function<Partner(Partner)> change = [status, now](Partner p) {
        p.status = status;
        p.statusManuallySet = true;
        // Only "in_progress" resets the subscription start to now; any other status keeps the
        // stored start.
        if (status == QLatin1String("in_progress"))
            p.subscriptionStartDate = now;
        return p;
    };
    co_await modify(partnerId, change);
}

QCoro::Task<void> PartnersModel::addDocument(QString partnerId, QString filePath)
{
    const QString fileName = QFileInfo(filePath).fileName();
    // Given to the attachments service with the uploaded file's URL; the record is timestamped
    // when this runs and is appended through modify, which also reloads.
    const AttachmentsService::Write write = [this, partnerId, fileName](QString url) {
        const ValueMap document = document_entries::uploadedDocument(fileName, url, m_clock.now());
        const std::function<Partner(Partner)> change = [document](Partner p) {
            p.documents.append(document);
            return p;
        };
        return modify(partnerId, change);
    };
    const auto address = co_await m_attachments.add(partnerId, filePath, fileName, write);
    // No address means the upload failed; the error is raised to the page.
    if (!address)
        throw Failure(QStringLiteral("l’envoi du document a échoué."));
}

QCoro::Task<void> PartnersModel::editDocument(QString partnerId, QString documentId, QString name, QString description)
{
    const QString n = trimText(name), d = trimText(description);
    const std::function<Partner(Partner)> change = [documentId, n, d](Partner p) {
        document_entries::rename(p.documents, documentId, n, d);
        return p;
    };
    co_await modify(partnerId, change);
}

QCoro::Task<bool> PartnersModel::deleteDocument(QString partnerId, ValueMap document)
{
    // The id is read once here and captured by the unlink callback, which removes the matching
    // record through modify.
    const Value id = document_entries::idOf(document);
    const AttachmentsService::Unlink unlink = [this, partnerId, id] {
        const std::function<Partner(Partner)> change = [id](Partner p) {
            document_entries::remove(p.documents, id);
            return p;
        };
        return modify(partnerId, change);
    };
    const QString url = AttachmentsService::urlOf(document);
    co_return co_await m_attachments.remove(url, unlink);
}

QCoro::Task<void> PartnersModel::changeLogo(QString partnerId, QByteArray imageBytes)
{
    // The logo is uploaded first; a failed upload raises and leaves the stored partner unchanged.
    const auto address = co_await m_images.uploadImageFromBytes(imageBytes);
    if (!address)
        throw Failure(QStringLiteral("l’envoi du logo a échoué."));
    const QString logo = *address;
    const std::function<Partner(Partner)> change = [logo](Partner p) {
        p.logoUrl = logo;
        return p;
    };
    co_await modify(partnerId, change);
}

QCoro::Task<void> PartnersModel::deletePartner(QString partnerId)
{
    // Deleted directly rather than through modify, then reloaded.
    co_await m_firestore.deletePartner(partnerId);
    co_await load();
}

QCoro::Task<QList<AvailablePartnerCompany>> PartnersModel::availableCompanies()
{
    // Enterprise ids already linked by some loaded partner, empty ids skipped; the service is
    // given them together with the current enterprise id.
    QSet<QString> linked;
    for (const Partner &p : std::as_const(m_partners))
        if (p.partnerEnterpriseId && !p.partnerEnterpriseId->isEmpty())
            linked.insert(*p.partnerEnterpriseId);
    const QString current = enterpriseId();
    co_return co_await m_firestore.getAvailablePartnerCompanies(current, linked);
}

Partner PartnersModel::prepareExisting(const AvailablePartnerCompany &company) const
{
    const DateTime now = m_clock.now();
    Partner p;
    // An empty id marks a partner not yet stored.
    p.id = QString();
    p.enterpriseId = enterpriseId();
    p.partnerEnterpriseId = company.id;
    p.partnerUid = company.userId;
    // Prefers the company's display name and falls back to its name when that is empty.
    p.name = company.displayName.isEmpty() ? company.name : company.displayName;
    p.email = company.email;
    p.contact = company.contact;
    p.company = company.name;
    p.logoUrl = company.logoUrl;
    p.projectDescription = company.description;
    p.companyCreatedAt = company.createdAt;
    p.role = company.roleName;
    p.sector = company.sector;
    p.referrerIsFounder = false;
    // Defaults for a new link: one-year plan, amount 0, status "programmed" that the automatic
    // rules may change.
    p.plan = QStringLiteral("1_year");
    p.amount = 0;
    p.status = QStringLiteral("programmed");
    p.statusManuallySet = false;
    p.createdAt = p.updatedAt = now;
    return p;
}

QCoro::Task<QString> PartnersModel::downloadContract(Partner partner)
{
    // A contract needs the loaded enterprise's data; without it nothing is generated.
    if (!m_enterprise)
        throw Failure(QStringLiteral("Aucune entreprise chargée."));
    // Copied before the first co_await, so a reload meanwhile cannot change the data the contract
    // is built from.
    const EnterpriseData enterprise = *m_enterprise;
    const QString fileName = contractFileName(partner.company);
    const Partner completed = contract::withProjectManager(partner, m_founders);
    const QString imagesFolder = m_images.localFolder();
    const QByteArray bytes = co_await contract::generate(enterprise, completed, imagesFolder);
    co_return co_await contract::saveToDownloads(bytes, fileName);
}

QCoro::Task<QString> PartnersModel::exportReport(QDate start, QDate end)
{
    // DateTime::local gives no value for a date it cannot build; either bound missing raises
    // "Période invalide."
    const auto from = DateTime::local(start.year(), start.month(), start.day());
    const auto to = DateTime::local(end.year(), end.month(), end.day());
    if (!from || !to)
        throw Failure(QStringLiteral("Période invalide."));
    // A copy is normalised, so the loaded m_partners stays as read; m_enterprise is passed as the
    // optional it is.
    QList<Partner> partners = m_partners;
    for (Partner &p : partners)
        p.payments = normalisedPayments(p.payments);
    const QString imagesFolder = m_images.localFolder();
    co_return co_await reports::exportPartners(m_enterprise, std::move(partners), *from, *to, m_clock, imagesFolder);
}
