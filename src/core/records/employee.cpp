/*
 * Reads and writes one employee, either as a stored document of its own (fromMap, strict) or as an
 * element of an enterprise's "employees" list (fromEntry, lenient). Both go through readEmployee,
 * which differs only in how a missing text or date is handled, then set the id each caller knows.
 * toMap writes the fields back under the same keys. copyWith builds an edited copy from a Changes
 * value.
 */
#include "records/record_fields.h"

using namespace fields;

namespace {

// The fields of an element of "employees", read strictly (a missing text or
// date raises) or leniently (a missing text is empty, a missing or
// unreadable date is now, an unreadable start date none); a value of the
// wrong kind raises in both. A known enterprise id is taken as it is.
Employee readEmployee(const ValueMap &map, bool strict, const DateTime &now, const QString &enterpriseId = QString())
{
    // Strict reading raises on a missing text; lenient reading gives an empty string instead.
    const auto text = [&](const QString &key) { return strict ? requiredText(map, key) : textOr(map, key, QString()); };
    // A lenient date that is missing or unreadable becomes the caller's "now", so an entry with no
    // "updatedAt" reads as updated at the moment of reading.
    const auto date = [&](const QString &key) {
        return strict ? strictDate(map, key) : lenientDate(map, key).value_or(now);
    };
    Employee e;
    // A non-empty enterpriseId from the caller wins over the map's own field; with an empty one
    // the field is read by the same strict or lenient rule as the other texts.
    e.enterpriseId = enterpriseId.isEmpty() ? text(QStringLiteral("enterpriseId")) : enterpriseId;
    e.fullName = text(QStringLiteral("fullName"));
    e.contact = text(QStringLiteral("contact"));
    e.email = optionalText(map, QStringLiteral("email"));
    e.position = optionalText(map, QStringLiteral("position"));
    e.monthlySalary = optionalNumber(map, QStringLiteral("monthlySalary"));
    e.sharePercentage = optionalNumber(map, QStringLiteral("sharePercentage"));
    e.isMember = flagOr(map, QStringLiteral("isMember"), false);
    e.isAnnualSalary = flagOr(map, QStringLiteral("isAnnualSalary"), false);
    // Unlike createdAt and updatedAt, a lenient start date that is missing or unreadable stays
    // empty rather than becoming now.
    e.employmentStartDate = strict ? optionalStrictDate(map, QStringLiteral("employmentStartDate"))
                                   : lenientDate(map, QStringLiteral("employmentStartDate"));
    e.payments = mapList(map, QStringLiteral("payments"));
    e.description = optionalText(map, QStringLiteral("description"));
    e.website = optionalText(map, QStringLiteral("website"));
    e.profilePhoto = optionalText(map, QStringLiteral("profilePhoto"));
    e.documents = mapList(map, QStringLiteral("documents"));
    e.createdAt = date(QStringLiteral("createdAt"));
    e.updatedAt = date(QStringLiteral("updatedAt"));
    return e;
}

} // namespace

Employee Employee::fromMap(const ValueMap &map, const QString &id)
{
    // The strict path never reads "now", so an empty DateTime is passed.
    Employee e = readEmployee(map, true, DateTime());
    e.id = id;
    return e;
}

Employee Employee::fromEntry(const ValueMap &element, const QString &enterpriseId, const DateTime &now)
{
    // The id is read strictly, before the lenient read, so an element without a text "id" raises
    // even though its other fields may be missing.
    const QString id = requiredText(element, QStringLiteral("id"));
    Employee e = readEmployee(element, false, now, enterpriseId);
    e.id = id;
    return e;
}

ValueMap Employee::toMap() const
{
    // Dates are written as ISO text.
    return ValueMap{
        {QStringLiteral("enterpriseId"), enterpriseId},
        {QStringLiteral("fullName"), fullName},
        {QStringLiteral("contact"), contact},
        {QStringLiteral("email"), optionalValue(email)},
        {QStringLiteral("position"), optionalValue(position)},
        {QStringLiteral("monthlySalary"), optionalValue(monthlySalary)},
        {QStringLiteral("sharePercentage"), optionalValue(sharePercentage)},
        {QStringLiteral("isMember"), isMember},
        {QStringLiteral("isAnnualSalary"), isAnnualSalary},
        {QStringLiteral("employmentStartDate"), optionalDate(employmentStartDate)},
        {QStringLiteral("payments"), recordListValue(payments)},
        {QStringLiteral("description"), optionalValue(description)},
        {QStringLiteral("website"), optionalValue(website)},
        {QStringLiteral("profilePhoto"), optionalValue(profilePhoto)},
        {QStringLiteral("createdAt"), createdAt.toIso8601()},
        {QStringLiteral("updatedAt"), updatedAt.toIso8601()},
    };
}

Employee Employee::copyWith(const Changes &c) const
{
    // A field changes only when the Changes value carries it. id, enterpriseId, isMember,
    // isAnnualSalary and createdAt are never changed here.
    Employee e = *this;
    if (c.fullName)
        e.fullName = *c.fullName;
    if (c.contact)
        e.contact = *c.contact;
    if (c.email)
        e.email = c.email;
    if (c.position)
        e.position = c.position;
    if (c.monthlySalary)
        e.monthlySalary = c.monthlySalary;
    if (c.sharePercentage)
        e.sharePercentage = c.sharePercentage;
    if (c.employmentStartDate)
        e.employmentStartDate = c.employmentStartDate;
    if (c.payments)
        e.payments = *c.payments;
    if (c.description)
        e.description = c.description;
    if (c.website)
        e.website = c.website;
    if (c.profilePhoto)
        e.profilePhoto = c.profilePhoto;
    if (c.documents)
        e.documents = *c.documents;
    if (c.updatedAt)
        e.updatedAt = *c.updatedAt;
    return e;
}
