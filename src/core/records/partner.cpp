/*
 * Converts a partner between its stored map and the Partner record, and builds changed copies.
 * fromMap is lenient: absent or null keys take the same defaults as the struct's initializers,
 * optional texts stay empty, and lenientDate turns a non-text or unparsable date into none. A
 * text, number or flag of the wrong kind still raises ConversionError. toMap writes every key,
 * with unset optionals as null, and copyWith overlays only the fields a Changes sets.
 */
#include "records/record_fields.h"

using namespace fields;

Partner Partner::fromMap(const ValueMap &map, const QString &id, const Clock &clock)
{
    Partner p;
    p.id = id;
    p.enterpriseId = textOr(map, QStringLiteral("enterpriseId"), QString());
    p.partnerEnterpriseId = optionalText(map, QStringLiteral("partnerEnterpriseId"));
    p.partnerUid = optionalText(map, QStringLiteral("partnerUid"));
    p.name = textOr(map, QStringLiteral("name"), QString());
    p.email = textOr(map, QStringLiteral("email"), QString());
    p.contact = textOr(map, QStringLiteral("contact"), QString());
    p.company = textOr(map, QStringLiteral("company"), QString());
    p.logoUrl = optionalText(map, QStringLiteral("logoUrl"));
    p.projectDescription = textOr(map, QStringLiteral("projectDescription"), QString());
    p.companyCreatedAt = lenientDate(map, QStringLiteral("companyCreatedAt"));
    p.role = textOr(map, QStringLiteral("role"), QString());
    p.sector = textOr(map, QStringLiteral("sector"), QString());
    p.targetDate = lenientDate(map, QStringLiteral("targetDate"));
    p.projectManagerId = optionalText(map, QStringLiteral("projectManagerId"));
    p.projectManagerName = optionalText(map, QStringLiteral("projectManagerName"));
    p.projectManagerEmail = optionalText(map, QStringLiteral("projectManagerEmail"));
    p.projectManagerContact = optionalText(map, QStringLiteral("projectManagerContact"));
    p.projectManagerRole = optionalText(map, QStringLiteral("projectManagerRole"));
    // Only a real boolean is read; any other present kind raises through flagOr instead of falling
    // back to false.
    p.referrerIsFounder = flagOr(map, QStringLiteral("referrerIsFounder"), false);
    p.referrerFounderId = optionalText(map, QStringLiteral("referrerFounderId"));
    p.referrerName = optionalText(map, QStringLiteral("referrerName"));
    p.referrerContact = optionalText(map, QStringLiteral("referrerContact"));
    p.referrerDescription = optionalText(map, QStringLiteral("referrerDescription"));
    // The fallbacks "lifetime" and "programmed" match the member initializers, so a missing key
    // and a default-built Partner agree.
    p.plan = textOr(map, QStringLiteral("plan"), QStringLiteral("lifetime"));
    p.amount = numberOr(map, QStringLiteral("amount"), 0);
    p.status = textOr(map, QStringLiteral("status"), QStringLiteral("programmed"));
    p.statusManuallySet = flagOr(map, QStringLiteral("statusManuallySet"), false);
    p.subscriptionStartDate = lenientDate(map, QStringLiteral("subscriptionStartDate"));
    p.payments = mapList(map, QStringLiteral("payments"));
    p.documents = mapList(map, QStringLiteral("documents"));
    const auto created = lenientDate(map, QStringLiteral("createdAt"));
    const auto updated = lenientDate(map, QStringLiteral("updatedAt"));
    // Both dates are read before the clock, so a record whose two dates parse never calls
    // clock.now(). When either is missing or unparsable, one shared now fills the gap; with both
    // missing, createdAt equals updatedAt.
    if (!created || !updated) {
        const DateTime now = clock.now();
        p.createdAt = created.value_or(now);
        p.updatedAt = updated.value_or(now);
    } else {
        p.createdAt = *created;
        p.updatedAt = *updated;
    }
    return p;
}

ValueMap Partner::toMap() const
{
    // Unset optional texts and dates are written as null values rather than left out, and
    // present() treats such a null as absent, so fromMap reads them back as none.
    return ValueMap{
        {QStringLiteral("enterpriseId"), enterpriseId},
        {QStringLiteral("partnerEnterpriseId"), optionalValue(partnerEnterpriseId)},
        {QStringLiteral("partnerUid"), optionalValue(partnerUid)},
        {QStringLiteral("name"), name},
        {QStringLiteral("email"), email},
        {QStringLiteral("contact"), contact},
        {QStringLiteral("company"), company},
        {QStringLiteral("logoUrl"), optionalValue(logoUrl)},
        {QStringLiteral("projectDescription"), projectDescription},
        {QStringLiteral("companyCreatedAt"), optionalDate(companyCreatedAt)},
        {QStringLiteral("role"), role},
        {QStringLiteral("sector"), sector},
        {QStringLiteral("targetDate"), optionalDate(targetDate)},
        {QStringLiteral("projectManagerId"), optionalValue(projectManagerId)},
        {QStringLiteral("projectManagerName"), optionalValue(projectManagerName)},
        {QStringLiteral("projectManagerEmail"), optionalValue(projectManagerEmail)},
        {QStringLiteral("projectManagerContact"), optionalValue(projectManagerContact)},
        {QStringLiteral("projectManagerRole"), optionalValue(projectManagerRole)},
        {QStringLiteral("referrerIsFounder"), referrerIsFounder},
        {QStringLiteral("referrerFounderId"), optionalValue(referrerFounderId)},
        {QStringLiteral("referrerName"), optionalValue(referrerName)},
        {QStringLiteral("referrerContact"), optionalValue(referrerContact)},
        {QStringLiteral("referrerDescription"), optionalValue(referrerDescription)},
        {QStringLiteral("plan"), plan},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("status"), status},
        {QStringLiteral("statusManuallySet"), statusManuallySet},
        {QStringLiteral("subscriptionStartDate"), optionalDate(subscriptionStartDate)},
        {QStringLiteral("payments"), recordListValue(payments)},
        {QStringLiteral("documents"), recordListValue(documents)},
        {QStringLiteral("createdAt"), createdAt.toIso8601()},
        {QStringLiteral("updatedAt"), updatedAt.toIso8601()},
    };
}

// Starts from a full copy, so every field that Changes does not name, including id, enterpriseId
// and createdAt, is kept. Each optional field is replaced only when its Changes member is set, so
// a change can set a value but cannot clear one back to none.
Partner Partner::copyWith(const Changes &c) const
{
    Partner p = *this;
    if (c.partnerEnterpriseId)
        p.partnerEnterpriseId = c.partnerEnterpriseId;
    if (c.partnerUid)
        p.partnerUid = c.partnerUid;
    if (c.logoUrl)
        p.logoUrl = c.logoUrl;
    if (c.projectManagerName)
        p.projectManagerName = c.projectManagerName;
    if (c.projectManagerEmail)
        p.projectManagerEmail = c.projectManagerEmail;
    if (c.projectManagerContact)
        p.projectManagerContact = c.projectManagerContact;
    if (c.projectManagerRole)
        p.projectManagerRole = c.projectManagerRole;
    // status and statusManuallySet change independently; a new status does not mark it manual
    // unless statusManuallySet is also given.
    if (c.status)
        p.status = *c.status;
    if (c.statusManuallySet)
        p.statusManuallySet = *c.statusManuallySet;
    if (c.subscriptionStartDate)
        p.subscriptionStartDate = c.subscriptionStartDate;
    if (c.payments)
        p.payments = *c.payments;
    if (c.documents)
        p.documents = *c.documents;
    // updatedAt is not refreshed here; a caller that wants a new time must pass it.
    if (c.updatedAt)
        p.updatedAt = *c.updatedAt;
    return p;
}
