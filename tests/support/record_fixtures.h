// Records for tests and the screenshot tools: employees, partners and
// payments as the program stores them, and an enterprise of "owner" (id
// "ent1") holding its team, written to a test store.
#pragma once

#include "support/test_backends.h"

inline Employee teamMember(const QString &id, const QString &name, std::optional<double> share, bool member = true)
{
    Employee e;
    e.id = id;
    e.enterpriseId = "ent1";
    e.fullName = name;
    e.contact = "+221 77 000 00 00";
    e.isMember = member;
    e.sharePercentage = share;
    e.createdAt = *DateTime::local(2024, 1, 10, 8, 0);
    e.updatedAt = e.createdAt;
    return e;
}

// An element of an enterprise's "employees" as the program stores it.
inline ValueMap employeeElement(const Employee &e)
{
    ValueMap m{{"id", e.id}};
    for (const auto &entry : e.toMap())
        m.insert(entry.first, entry.second);
    return m;
}

// A manual partner payment; no date when date is empty.
inline RecordMap partnerPayment(const Value &amount, const QString &date = QString())
{
    RecordMap m{{"id", date.isEmpty() ? QStringLiteral("1") : date}, {"amount", amount}, {"isManual", true}};
    if (!date.isEmpty())
        m.insert("paymentDate", date);
    return m;
}

// A partner of "ent1" created on the given day of February 2025 (the
// newest is listed first).
inline Partner partnerOf(const QString &id, const QString &name, const QString &company, int day,
                         RecordList payments = {})
{
    Partner p;
    p.id = id;
    p.enterpriseId = "ent1";
    p.name = name;
    p.company = company;
    p.payments = std::move(payments);
    p.createdAt = *DateTime::local(2025, 2, day, 10, 0);
    p.updatedAt = p.createdAt;
    return p;
}

// The enterprise "ent1" of "owner" with its team, and "owner" signed in.
inline void storeOwnedEnterprise(TestBackends &t, const QList<Employee> &team, const ValueMap &extra = {})
{
    ValueList elements;
    for (const Employee &e : team)
        elements.append(employeeElement(e));
    ValueMap ent{{"userId", "owner"}, {"name", "Taldrin"}, {"employees", elements}};
    for (const auto &e : extra)
        ent.insert(e.first, e.second);
    t.put("Entreprises", "ent1", ent);
    t.put("Utilisateurs", "owner", ValueMap{{"entrepriseId", "ent1"}});
    t.accounts.user = AuthUser{"owner", QStringLiteral("owner@taldrin.test"), std::nullopt};
}
