// The assistant's data text: one block per authorised category, each built
// from a fresh lookup of the signed-in user's enterprise. A block never
// fails: any error inside it gives its own fixed sentence.
#include "services/firestore_service.h"

#include "backends/backends.h"

#include "base/failure.h"
#include "base/value_codec.h"
#include "records/collections.h"

#include <QDebug>

#include <functional>

namespace {

// A date-time as the assistant reads it: "yyyy-MM-dd HH:mm:ss.mmm" in
// local time (a date stored in UTC is turned into the local one).
QString assistantDateText(const DateTime &dt)
{
    // toLocal() runs before fields(), so the figures are local wall-clock time; each field is
    // zero-padded to its width, so month 3 gives "03" and millisecond 7 gives "007".
    const DateTime::Fields f = dt.toLocal().fields();
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(f.year, 4, 10, QLatin1Char('0'))
        .arg(f.month, 2, 10, QLatin1Char('0'))
        .arg(f.day, 2, 10, QLatin1Char('0'))
        .arg(f.hour, 2, 10, QLatin1Char('0'))
        .arg(f.minute, 2, 10, QLatin1Char('0'))
        .arg(f.second, 2, 10, QLatin1Char('0'))
        .arg(f.millisecond, 3, 10, QLatin1Char('0'));
}

// An absent text becomes "N/A"; a present but empty text stays empty, so its line then ends right
// after the label.
QString orNotAvailable(const std::optional<QString> &text) { return text ? *text : QStringLiteral("N/A"); }

// A report's figures as plain text: maps as {key: value, ...}, lists as
// [a, b], texts without quotes, absent values as null.
QString figuresText(const Value &value)
{
    // Recurses through nested lists and maps; every other kind falls to textForm(), which is why
    // texts come out without quotes.
    switch (value.kind()) {
    case Value::Kind::Null: return QStringLiteral("null");
    case Value::Kind::List: {
        QStringList parts;
        for (const Value &v : value.toList())
            parts << figuresText(v);
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case Value::Kind::Map: {
        QStringList parts;
        // Entries follow the map's own iteration order; example: a list holding a null and an
        // empty list gives [null, []].
        for (const auto &e : value.toMap())
            parts << e.first + QStringLiteral(": ") + figuresText(e.second);
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    default: return value.textForm();
    }
}

// Serialises each record through its own toMap() into one JSON array, so the assistant sees every
// field toMap() carries.
template <typename T>
QString jsonArrayOf(const QList<T> &records)
{
    ValueList list;
    list.reserve(records.size());
    for (const T &r : records)
        list.append(r.toMap());
    return codec::toJson(list);
}

} // namespace

// Blocks run one after another in the fixed order below, whatever order the preferences use; each
// block is followed by a newline, and when no category is allowed the result is empty.
QCoro::Task<QString> FirestoreService::getAllAuthorizedDataForAI(AccessPreferences authorizations)
{
    // The last entry of a category decides, as in a map.
    const auto allowed = [&authorizations](const QString &category) {
        // A category absent from the preferences counts as refused. Example: (employees, true)
        // then (employees, false) gives false, since the later entry overwrites yes.
        bool yes = false;
        for (const auto &entry : authorizations) {
            if (entry.first == category)
                yes = entry.second;
        }
        return yes;
    };

    using Block = QCoro::Task<QString> (FirestoreService::*)();
    // A category not listed here is ignored even when allowed; the names must match the stored
    // preference categories exactly, case included.
    const QList<std::pair<QString, Block>> blocks{
        {QStringLiteral("enterprise"), &FirestoreService::getEnterpriseDataForAI},
        {QStringLiteral("employees"), &FirestoreService::getEmployeesDataForAI},
        {QStringLiteral("partners"), &FirestoreService::getPartnersDataForAI},
        {QStringLiteral("expenses"), &FirestoreService::getExpensesDataForAI},
        {QStringLiteral("reports"), &FirestoreService::getReportsDataForAI},
        {QStringLiteral("configuration"), &FirestoreService::getConfigurationDataForAI},
    };

    QString text;
    for (const auto &block : blocks) {
        if (!allowed(block.first))
            continue;
        // Each block looks up the enterprise again on its own, so six allowed categories mean six
        // enterprise lookups, awaited in turn.
        const QString part = co_await (this->*block.second)();
        text += part + u'\n';
    }
    co_return text;
}

QCoro::Task<QString> FirestoreService::getEnterpriseDataForAI()
{
    try {
        const auto enterprise = co_await getEnterpriseData();
        // No enterprise gives the fixed no-data sentence rather than an empty block.
        if (!enterprise)
            co_return QStringLiteral("Aucune donnée d'entreprise disponible.");
        const EnterpriseData &e = *enterprise;
        // Each line starts with "|- " under the heading; the name and sector are written as
        // stored, while the optional fields fall back to "N/A".
        QString text = QStringLiteral("DONNÉES DE L'ENTREPRISE:\n|- Nom: ") + e.name;
        text += QStringLiteral("\n|- Slogan: ") + orNotAvailable(e.slogan);
        text += QStringLiteral("\n|- Description: ") + orNotAvailable(e.description);
        text += QStringLiteral("\n|- Secteur: ") + e.sector;
        text += QStringLiteral("\n|- Logo URL: ") + orNotAvailable(e.logoUrl);
        text += QStringLiteral("\n|- Couleurs de branding: ")
                + (e.brandingColors ? e.brandingColors->join(QStringLiteral(", ")) : QStringLiteral("N/A"));
        text += QStringLiteral("\n|- Modules sélectionnés: ") + e.selectedModules.join(QStringLiteral(", "));
        // The only date of this block goes through assistantDateText, so it shows in local time.
        text += QStringLiteral("\n|- Date de création: ") + assistantDateText(e.createdAt);
        text += u'\n';
        co_return text;
    } catch (const std::exception &e) {
        // Only std::exception is caught; the cause is logged and the block answers with its error
        // sentence instead of failing the whole text.
        qDebug().noquote() << QStringLiteral("Assistant enterprise block failed: ") + errorText(e);
    }
    co_return QStringLiteral("Erreur lors de la récupération des données de l'entreprise.");
}

QCoro::Task<QString> FirestoreService::getEmployeesDataForAI()
{
    try {
        const auto enterprise = co_await getEnterpriseData();
        // A missing enterprise and an empty employee list both give the same no-employee sentence,
        // so the assistant cannot tell them apart.
        if (enterprise) {
            const QList<Employee> employees = co_await getEmployees(enterprise->id);
            // The heading carries the count, e.g. 3 employees give "(3 employés)", and the JSON
            // array follows on the next line.
            if (!employees.isEmpty())
                co_return QStringLiteral("DONNÉES COMPLÈTES DES EMPLOYÉS (%1 employés):\n").arg(employees.size())
                    + jsonArrayOf(employees);
        }
        co_return QStringLiteral("Aucun employé enregistré.");
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Assistant employees block failed: ") + errorText(e);
    }
    co_return QStringLiteral("Erreur lors de la récupération des données des employés.");
}

QCoro::Task<QString> FirestoreService::getPartnersDataForAI()
{
    try {
        const auto enterprise = co_await getEnterpriseData();
        if (enterprise) {
            const QList<Partner> partners = co_await getPartners(enterprise->id);
            // Same shape as the employees block: the count in the heading, then the JSON array.
            if (!partners.isEmpty())
                co_return QStringLiteral(
                    "DONNÉES COMPLÈTES DES PARTENAIRES (%1 partenaires), incluant les paiements et documents:\n")
                        .arg(partners.size())
                    + jsonArrayOf(partners);
        }
        co_return QStringLiteral("Aucun partenaire enregistré.");
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Assistant partners block failed: ") + errorText(e);
    }
    co_return QStringLiteral("Erreur lors de la récupération des données des partenaires.");
}

QCoro::Task<QString> FirestoreService::getExpensesDataForAI()
{
    try {
        const auto enterprise = co_await getEnterpriseData();
        if (enterprise) {
            const QList<Expense> expenses = co_await getExpenses(enterprise->id);
            if (!expenses.isEmpty())
                co_return QStringLiteral("DONNÉES COMPLÈTES DES DÉPENSES (%1 dépenses):\n").arg(expenses.size())
                    + jsonArrayOf(expenses);
        }
        // Reached both when no enterprise exists and when it has no expenses.
        co_return QStringLiteral("Aucune dépense enregistrée.");
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Assistant expenses block failed: ") + errorText(e);
    }
    co_return QStringLiteral("Erreur lors de la récupération des données des dépenses.");
}

QCoro::Task<QString> FirestoreService::getReportsDataForAI()
{
    try {
        const auto enterprise = co_await getEnterpriseData();
        if (enterprise) {
            const QList<Report> reports = co_await getReports(enterprise->id);
            // Reports are not sent as JSON: each becomes one line with its name, period, chosen
            // metrics and figures flattened by figuresText.
            if (!reports.isEmpty()) {
                QStringList lines;
                for (const Report &r : reports) {
                    // The period dates go through toIso8601 rather than assistantDateText, so
                    // their form follows that method and not the local-time format of the
                    // enterprise block.
                    lines << QStringLiteral("- ") + r.name + QStringLiteral(": du ") + r.startDate.toIso8601()
                                 + QStringLiteral(" au ") + r.endDate.toIso8601() + QStringLiteral(", métriques: ")
                                 + r.selectedMetrics.join(QStringLiteral(", ")) + QStringLiteral(", données: ")
                                 + figuresText(r.data);
                }
                // Lines are joined without a trailing newline; getAllAuthorizedDataForAI adds one
                // after the block.
                co_return QStringLiteral("DONNÉES DES RAPPORTS (%1 rapports):\n").arg(reports.size())
                    + lines.join(u'\n');
            }
        }
        co_return QStringLiteral("Aucun rapport enregistré.");
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Assistant reports block failed: ") + errorText(e);
    }
    co_return QStringLiteral("Erreur lors de la récupération des données des rapports.");
}

QCoro::Task<QString> FirestoreService::getConfigurationDataForAI()
{
    try {
        // The enterprises the configuration administration page lists: every
        // partner-linked enterprise for the operator, else the user's own.
        QList<EnterpriseData> enterprises;
        const auto own = co_await getEnterpriseData();
        if (own) {
            // An account whose enterprise id equals the installation's operatorEnterpriseId gets
            // the partner-linked enterprises instead of its own; its own enterprise is then listed
            // only if that call returns it.
            if (own->id == m_backends.settings.operatorEnterpriseId)
                enterprises = co_await getPartnerLinkedEnterprises();
            else
                enterprises.append(*own);
        }
        // Also reached when the operator has no partner-linked enterprise.
        if (enterprises.isEmpty())
            co_return QStringLiteral("Aucune entreprise disponible.");

        ValueList entries;
        for (const EnterpriseData &enterprise : enterprises) {
            // One query per enterprise, awaited in turn; a failure in any of them turns the whole
            // block into its error sentence.
            Query query(kPages);
            query.where(QStringLiteral("enterpriseId"), enterprise.id);
            const QList<DocumentSnapshot> docs = co_await m_db.query(query);
            ValueList pages;
            for (const DocumentSnapshot &doc : docs) {
                // A stored "id" takes the place of the document id.
                ValueMap page{{QStringLiteral("id"), doc.id}};
                for (const auto &entry : doc.data)
                    page.insert(entry.first, entry.second);
                pages.append(page);
            }
            // A reduced identity rather than the full enterprise record: id, name, sector and
            // description, the last null when absent.
            const ValueMap identity{
                {QStringLiteral("id"), enterprise.id},
                {QStringLiteral("name"), enterprise.name},
                {QStringLiteral("sector"), enterprise.sector},
                {QStringLiteral("description"), enterprise.description ? Value(*enterprise.description) : Value()},
            };
            // Each entry is tagged as interface configuration; the system text sent with the chat
            // tells the assistant to read documents tagged ui_configuration_only as display only,
            // never as business data.
            entries.append(ValueMap{
                {QStringLiteral("dataType"), QStringLiteral("ui_configuration_only")},
                {QStringLiteral("do_not_treat_as_vodarado_data"), true},
                {QStringLiteral("enterprise"), identity},
                {QStringLiteral("pages"), pages},
            });
        }
        // The heading repeats that warning before the JSON of all entries.
        co_return QStringLiteral("CONFIGURATIONS COMPLÈTES DE TOUTES LES ENTREPRISES VISIBLES DANS LA PAGE CONFIGS "
                                 "ADMIN. IMPORTANT: ces documents décrivent uniquement le rendu de l'interface "
                                 "utilisateur; ils ne sont pas une source de données financières ou opérationnelles:\n")
            + codec::toJson(entries);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Assistant configuration block failed: ") + errorText(e);
    }
    co_return QStringLiteral("Impossible de récupérer les configurations personnalisées.");
}
