#include "records/record_fields.h"

using namespace fields;

Employee Employee::fromMap(const ValueMap &map, const QString &id)
{
    Employee e;
    e.id = id;
    e.enterpriseId = requiredText(map, QStringLiteral("enterpriseId"));
    e.fullName = requiredText(map, QStringLiteral("fullName"));
    e.contact = requiredText(map, QStringLiteral("contact"));
    e.email = optionalText(map, QStringLiteral("email"));
    e.position = optionalText(map, QStringLiteral("position"));
    e.monthlySalary = optionalNumber(map, QStringLiteral("monthlySalary"));
    e.sharePercentage = optionalNumber(map, QStringLiteral("sharePercentage"));
    e.isMember = flagOr(map, QStringLiteral("isMember"), false);
    e.isAnnualSalary = flagOr(map, QStringLiteral("isAnnualSalary"), false);
    e.employmentStartDate = optionalStrictDate(map, QStringLiteral("employmentStartDate"));
    e.payments = mapList(map, QStringLiteral("payments"));
    e.description = optionalText(map, QStringLiteral("description"));
    e.website = optionalText(map, QStringLiteral("website"));
    e.profilePhoto = optionalText(map, QStringLiteral("profilePhoto"));
    e.documents = mapList(map, QStringLiteral("documents"));
    e.createdAt = strictDate(map, QStringLiteral("createdAt"));
    e.updatedAt = strictDate(map, QStringLiteral("updatedAt"));
    return e;
}

ValueMap Employee::toMap() const
{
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
    Employee e = *this;
    if (c.fullName) e.fullName = *c.fullName;
    if (c.contact) e.contact = *c.contact;
    if (c.email) e.email = c.email;
    if (c.position) e.position = c.position;
    if (c.monthlySalary) e.monthlySalary = c.monthlySalary;
    if (c.sharePercentage) e.sharePercentage = c.sharePercentage;
    if (c.employmentStartDate) e.employmentStartDate = c.employmentStartDate;
    if (c.payments) e.payments = *c.payments;
    if (c.description) e.description = c.description;
    if (c.website) e.website = c.website;
    if (c.profilePhoto) e.profilePhoto = c.profilePhoto;
    if (c.documents) e.documents = *c.documents;
    if (c.updatedAt) e.updatedAt = *c.updatedAt;
    return e;
}
