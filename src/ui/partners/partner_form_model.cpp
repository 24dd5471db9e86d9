/*
 * Holds the partner form's entries apart from the widgets and turns them into a stored partner.
 * The constructor copies a given partner into the twelve texts and the picked values. next and
 * back move a step index that is frozen while a save runs. build checks the entries and assembles
 * a Partner. save writes that partner in one of three ways: it links an existing enterprise, it
 * provisions a login before creating a new partner, or it rewrites the stored record through
 * withFormFields. m_saving blocks a second save while one is pending, and it stays set after a
 * success.
 */
#include "partners/partner_form_model.h"

#include "base/text.h"
#include "rules/partner_status.h"

#include <QLocale>

#include <cmath>

namespace {
// After the accounts' sentence for an address that already has a login.
const QString kLoginLeftHint =
    QStringLiteral("Si ce compte gère déjà sa propre entreprise et qu’elle figure dans «\u00A0Entreprise "
                   "existante\u00A0», reliez-la de là\u00A0; sinon, enregistrez ce partenaire avec une autre "
                   "adresse e-mail de connexion.");
} // namespace

using namespace partner_rules;

// For 150000 the fixed form with no decimals gives "150000" and ".0" is appended, giving
// "150000.0". For 175000.5, or for values that are not finite or whose magnitude reaches 1e15, the
// shortest fixed form is used, which gives "175000.5".
QString PartnerFormModel::amountText(double amount)
{
    // Written out in full ("150000.0"), never with an exponent.
    if (std::isfinite(amount) && amount == std::trunc(amount) && std::fabs(amount) < 1e15)
        return QString::number(amount, 'f', 0) + QStringLiteral(".0");
    return QString::number(amount, 'f', QLocale::FloatingPointShortest);
}

PartnerFormModel::PartnerFormModel(AuthService &auth, FirestoreService &firestore, const Clock &clock,
                                   std::optional<Partner> given, QString enterpriseId, QList<Employee> founders,
                                   bool existingEnterprise)
    : m_auth(auth), m_firestore(firestore), m_clock(clock), m_given(std::move(given)),
      m_enterpriseId(std::move(enterpriseId)), m_founders(std::move(founders)), m_existing(existingEnterprise)
{
    // A new form keeps empty texts and the model's defaults, such as the plan "1_year".
    if (!m_given)
        return;
    const Partner &p = *m_given;
    texts[Name] = p.name;
    texts[Email] = p.email;
    texts[Contact] = p.contact;
    texts[Company] = p.company;
    texts[Logo] = p.logoUrl.value_or(QString());
    texts[Description] = p.projectDescription;
    texts[Role] = p.role;
    texts[Sector] = p.sector;
    texts[ReferrerName] = p.referrerName.value_or(QString());
    texts[ReferrerContact] = p.referrerContact.value_or(QString());
    texts[ReferrerDescription] = p.referrerDescription.value_or(QString());
    // Round amounts show as "150000.0", so the text parses back to the same value in build.
    texts[Amount] = amountText(p.amount);
    companyCreatedAt = p.companyCreatedAt;
    targetDate = p.targetDate;
    projectManagerId = p.projectManagerId;
    referrerFounderId = p.referrerFounderId;
    referrerIsFounder = p.referrerIsFounder;
    plan = p.plan;
}

// With kSteps at 4, step 3 is the last, and from there next returns false so the caller saves. It
// also returns false while saving, so the step cannot move under a pending write.
bool PartnerFormModel::next()
{
    if (m_saving || m_step >= kSteps - 1)
        return false;
    ++m_step;
    return true;
}

void PartnerFormModel::back()
{
    if (m_step > 0)
        --m_step;
}

// Every text is trimmed before use. The amount must parse and must be allowed for the chosen plan.
std::optional<Partner> PartnerFormModel::build() const
{
    const auto amount = parseDecimal(texts[Amount]);
    const auto filled = [this](Text t) { return !trimText(texts[t]).isEmpty(); };
    // "ab.com" is refused for its missing '@', and a blank name, contact, company or description
    // is refused too. Role, sector, logo and the introducer texts may stay empty.
    if (!filled(Name) || !filled(Email) || !trimText(texts[Email]).contains(u'@') || !filled(Contact)
        || !filled(Company) || !filled(Description) || !amount || !amountAllowed(plan, *amount))
        return std::nullopt;

    const DateTime now = m_clock.now();
    const Employee *manager = nullptr;
    // The manager's details come only from the founders list. If the id matches no founder,
    // projectManagerId is kept but the name, e-mail, contact and role are left at Partner's
    // defaults.
    if (projectManagerId) {
        for (const Employee &f : m_founders) {
            if (f.id == *projectManagerId) {
                manager = &f;
                break;
            }
        }
    }
    Partner p;
    // A new partner has an empty id, and the write in save gives it one.
    p.id = m_given ? m_given->id : QString();
    // An edit keeps the stored enterprise and links, while a new partner takes the enterprise id
    // given to the constructor.
    p.enterpriseId = m_given ? m_given->enterpriseId : m_enterpriseId;
    if (m_given) {
        p.partnerEnterpriseId = m_given->partnerEnterpriseId;
        p.partnerUid = m_given->partnerUid;
    }
    p.name = trimText(texts[Name]);
    p.email = normaliseEmail(texts[Email]);
    p.contact = trimText(texts[Contact]);
    p.company = trimText(texts[Company]);
    const QString logo = trimText(texts[Logo]);
    p.logoUrl = logo.isEmpty() ? std::nullopt : std::optional<QString>(logo);
    p.projectDescription = trimText(texts[Description]);
    p.companyCreatedAt = companyCreatedAt;
    p.role = trimText(texts[Role]);
    p.sector = trimText(texts[Sector]);
    p.targetDate = targetDate;
    p.projectManagerId = projectManagerId;
    if (manager) {
        p.projectManagerName = manager->fullName;
        p.projectManagerEmail = manager->email;
        p.projectManagerContact = manager->contact;
        p.projectManagerRole = manager->position;
    }
    p.referrerIsFounder = referrerIsFounder;
    // Only one kind of introducer is filled in. The fields of the other kind stay at Partner's
    // defaults.
    if (referrerIsFounder) {
        p.referrerFounderId = referrerFounderId;
    } else {
        p.referrerName = trimText(texts[ReferrerName]);
        p.referrerContact = trimText(texts[ReferrerContact]);
        p.referrerDescription = trimText(texts[ReferrerDescription]);
    }
    p.plan = plan;
    p.amount = *amount;
    // A new partner starts as "programmed", not manually set and with no subscription start. An
    // edit carries these over with the payments and documents.
    p.status = m_given ? m_given->status : QStringLiteral("programmed");
    p.statusManuallySet = m_given ? m_given->statusManuallySet : false;
    p.subscriptionStartDate = m_given ? m_given->subscriptionStartDate : std::nullopt;
    if (m_given) {
        p.payments = m_given->payments;
        p.documents = m_given->documents;
    }
    // The clock is read once, so a new partner's createdAt and updatedAt are equal.
    p.createdAt = m_given ? m_given->createdAt : now;
    p.updatedAt = now;
    return p;
}

// Every form field is taken from edited. Anything else in stored is kept, and its payments are
// passed through normalisedPayments.
Partner PartnerFormModel::withFormFields(Partner stored, const Partner &edited)
{
    stored.name = edited.name;
    stored.email = edited.email;
    stored.contact = edited.contact;
    stored.company = edited.company;
    stored.logoUrl = edited.logoUrl;
    stored.projectDescription = edited.projectDescription;
    stored.companyCreatedAt = edited.companyCreatedAt;
    stored.role = edited.role;
    stored.sector = edited.sector;
    stored.targetDate = edited.targetDate;
    stored.projectManagerId = edited.projectManagerId;
    stored.projectManagerName = edited.projectManagerName;
    stored.projectManagerEmail = edited.projectManagerEmail;
    stored.projectManagerContact = edited.projectManagerContact;
    stored.projectManagerRole = edited.projectManagerRole;
    stored.referrerIsFounder = edited.referrerIsFounder;
    stored.referrerFounderId = edited.referrerFounderId;
    stored.referrerName = edited.referrerName;
    stored.referrerContact = edited.referrerContact;
    stored.referrerDescription = edited.referrerDescription;
    stored.plan = edited.plan;
    stored.amount = edited.amount;
    stored.updatedAt = edited.updatedAt;
    stored.payments = normalisedPayments(stored.payments);
    return stored;
}

QCoro::Task<bool> PartnerFormModel::save()
{
    // A call made while another save is pending returns false at once and writes nothing.
    if (m_saving)
        co_return false;
    std::optional<Partner> partner = build();
    if (!partner)
        co_return false;
    // The flag is set only after build succeeds, so a refused entry leaves the model free to save
    // again.
    m_saving = true;
    try {
        if (m_existing) {
            m_savedId = co_await m_firestore.createPartner(*partner);
        } else if (!m_given) {
            // A login already made for this e-mail by a failed attempt is
            // kept; another e-mail gets its own login.
            if (!m_account || m_accountEmail != partner->email) {
                // Only the "email-already-in-use" message gains kLoginLeftHint. Any other failure
                // is rethrown unchanged.
                try {
                    m_account = co_await m_auth.createPartnerAccount(partner->company, partner->companyCreatedAt,
                                                                     partner->projectDescription, partner->email,
                                                                     partner->logoUrl, partner->sector);
                } catch (const Failure &f) {
                    // The address's login is not one this installation
                    // can finish: say what works on either backend.
                    if (f.message()
                        != AuthService::errorMessage(Failure::auth(QStringLiteral("email-already-in-use"), QString())))
                        throw;
                    throw Failure(f.message() + u' ' + kLoginLeftHint);
                }
                // Recording the e-mail lets a retry with the same address reuse m_account instead
                // of creating a second login.
                m_accountEmail = partner->email;
                // The login is kept until takeNewLogin, even when createPartner below then throws.
                m_newLogin = NewLogin{trimText(partner->email).toLower(), m_account->firstPassword};
            }
            // The partner record is tied to the enterprise and uid that the login provisioning
            // returned.
            partner->partnerEnterpriseId = m_account->enterpriseId;
            partner->partnerUid = m_account->uid;
            m_savedId = co_await m_firestore.createPartner(*partner);
        } else {
            // The stored record takes the form's fields; what the form does
            // not edit (payments, documents, status) stays as stored, so a
            // payment recorded since the form opened is kept.
            const Partner edited = *partner;
            // edited is captured by copy, so the change holds no reference to this coroutine's
            // locals whenever modifyPartner applies it.
            const std::function<Partner(Partner)> change = [edited](Partner stored) {
                return withFormFields(std::move(stored), edited);
            };
            co_await m_firestore.modifyPartner(edited.id, change);
            m_savedId = edited.id;
        }
    } catch (...) {
        // Clearing the flag before rethrowing lets the user retry after a failed write.
        m_saving = false;
        throw;
    }
    co_return true;
}
