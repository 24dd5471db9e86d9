/*
 * Formats report figures as texts and reads typed fields from stored records. A field that is
 * present and not null must be of the expected kind, or TypeError is raised; an absent or null
 * field gives 0, nullopt or the next key.
 */
#include "rules/report_content.h"

#include "base/formatting.h"

#include <cmath>

namespace reporttext {

QString money(std::optional<double> value, const QString &suffix) { return compactAmount(value.value_or(0)) + suffix; }

QString signedMoney(double value)
{
    // Zero takes the "+" sign. The sign is written apart, so compactAmount only receives the
    // absolute value: -1500 gives "-" + compactAmount(1500) + " XOF".
    return (value < 0 ? QStringLiteral("-") : QStringLiteral("+")) + compactAmount(std::fabs(value)) + kXof;
}

QString date(const std::optional<DateTime> &value) { return value ? formatDate(*value) : QStringLiteral("-"); }

QString share(double percent) { return toFixed(percent, 1) + QLatin1Char('%'); }

double amountOf(const ValueMap &record, const QString &key)
{
    const Value *v = record.find(key);
    if (!v || v->isNull())
        return 0;
    if (!v->isNumber())
        throw TypeError(QStringLiteral("\"%1\" is %2, not a number").arg(key, describeKind(*v)));
    return v->toNumber();
}

std::optional<bool> flagOf(const ValueMap &record, const QString &key)
{
    const Value *v = record.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    if (!v->isBool())
        throw TypeError(QStringLiteral("\"%1\" is %2, not a boolean").arg(key, describeKind(*v)));
    return v->toBool();
}

std::optional<QString> firstText(const ValueMap &record, std::initializer_list<QString> keys)
{
    // Keys are tried in the order given, and a null value is passed over like an absent one.
    for (const QString &key : keys) {
        const Value *v = record.find(key);
        if (v && !v->isNull())
            return v->textForm();
    }
    return std::nullopt;
}

} // namespace reporttext

QString reportFileName(const QString &kind, const DateTime &now)
{
    return QStringLiteral("Rapport_") + kind + QLatin1Char('_') + QString::number(now.millisecondsSinceEpoch())
           + QStringLiteral(".pdf");
}
