#include "finances/finances_model.h"

#include "base/failure.h"
#include "documents/period_reports.h"
#include "services/r2_service.h"

#include <QDebug>
#include <QPointer>

using namespace expenses;

QString storedObjectKey(const ValueMap &document)
{
    const Value url = document.value(QStringLiteral("url"));
    if (!url.isText() || url.toText().isEmpty())
        return QString();
    return R2Service::getObjectKeyFromUrl(url.toText());
}

FinancesModel::FinancesModel(FirestoreService &firestore, const Clock &clock, QObject *parent)
    : QObject(parent), m_firestore(firestore), m_clock(clock)
{
}

QString FinancesModel::selectorValue() const { return m_customRange ? kCustomValue : m_period; }

void FinancesModel::choosePeriod(const QString &preset)
{
    m_period = preset;
    m_customRange.reset();
    Q_EMIT changed();
}

void FinancesModel::setCustomRange(const DayRange &range)
{
    m_customRange = range;
    m_period.clear();
    Q_EMIT changed();
}

QList<Expense> FinancesModel::filtered() const
{
    return filter(m_expenses, periodBounds(m_period, m_customRange, m_clock.now()));
}

Figures FinancesModel::figures() const { return figuresOf(filtered()); }

QList<Employee> FinancesModel::founders() const
{
    QList<Employee> out;
    if (!m_enterprise)
        return out;
    for (const ValueMap &element : m_enterprise->employees) {
        try {
            const Value id = element.value(QStringLiteral("id"));
            Employee e = Employee::fromMap(element, id.isText() ? id.toText() : QString());
            if (e.isMember)
                out.append(e);
        } catch (const std::exception &error) {
            qWarning().noquote() << "Founder left out of the expense form, unreadable:" << errorText(error);
        }
    }
    return out;
}

QCoro::Task<void> FinancesModel::load()
{
    QPointer<FinancesModel> self(this);
    const quint64 mine = ++m_loads;
    std::optional<EnterpriseData> enterprise;
    QList<Expense> loaded;
    try {
        enterprise = co_await m_firestore.getEnterpriseData();
        if (!self || mine != m_loads)
            co_return;
        if (enterprise)
            loaded = co_await m_firestore.getExpenses(enterprise->id);
    } catch (const std::exception &e) {
        if (!self || mine != m_loads)
            co_return;
        qWarning().noquote() << "Expenses load failed:" << errorText(e);
        if (m_state != State::Ready) {
            m_state = State::Failed;
            m_loadError = errorText(e);
            Q_EMIT changed();
        } else {
            Q_EMIT loadFailed(errorText(e));
        }
        co_return;
    }
    if (!self || mine != m_loads)
        co_return;
    // Without an enterprise the page keeps what it showed (nothing at first).
    if (enterprise) {
        m_enterprise = std::move(enterprise);
        m_expenses = std::move(loaded);
    }
    m_state = State::Ready;
    Q_EMIT changed();
}

Expense FinancesModel::copyExpense(const Expense &expense, const RecordList &documents) const
{
    Expense copy = expense;
    copy.documents = documents;
    copy.updatedAt = m_clock.now();
    return copy;
}

QCoro::Task<void> FinancesModel::deleteExpense(Expense expense)
{
    QPointer<FinancesModel> self(this);
    co_await m_firestore.deleteExpense(expense.id);
    for (const ValueMap &document : std::as_const(expense.documents)) {
        const QString key = storedObjectKey(document);
        if (!key.isEmpty())
            co_await R2Service::deleteFile(key);
    }
    if (self)
        self->load();
}

QCoro::Task<void> FinancesModel::deleteDocument(Expense expense, ValueMap document)
{
    QPointer<FinancesModel> self(this);
    const Value id = document.value(QStringLiteral("id"));
    RecordList kept;
    for (const ValueMap &d : std::as_const(expense.documents))
        if (!(d.value(QStringLiteral("id")) == id))
            kept.append(d);
    co_await m_firestore.updateExpense(copyExpense(expense, kept));
    const QString key = storedObjectKey(document);
    if (!key.isEmpty())
        co_await R2Service::deleteFile(key);
    if (self)
        self->load();
}

QCoro::Task<bool> FinancesModel::editDocument(Expense expense, ValueMap document, QString name, QString filePath)
{
    QPointer<FinancesModel> self(this);
    Value url = document.value(QStringLiteral("url"));
    Value extension = document.value(QStringLiteral("extension"));
    QString uploaded;
    if (!filePath.isEmpty()) {
        const std::optional<QString> address = co_await R2Service::uploadFile(expense.enterpriseId, filePath, name);
        if (!address)
            co_return false;
        uploaded = *address;
        url = uploaded;
        const qsizetype dot = name.lastIndexOf(u'.');
        extension = dot < 0 ? name : name.mid(dot + 1);
    }
    const Value id = document.value(QStringLiteral("id"));
    RecordList documents;
    for (const ValueMap &d : std::as_const(expense.documents)) {
        if (!(d.value(QStringLiteral("id")) == id)) {
            documents.append(d);
            continue;
        }
        ValueMap changed = d;
        changed.insert(QStringLiteral("name"), name);
        changed.insert(QStringLiteral("url"), url);
        changed.insert(QStringLiteral("extension"), extension);
        changed.insert(QStringLiteral("updatedAt"), m_clock.now().toLocal().toIso8601());
        documents.append(changed);
    }
    try {
        co_await m_firestore.updateExpense(copyExpense(expense, documents));
    } catch (...) {
        // The record still names the old file: the new one names nothing.
        if (!uploaded.isEmpty())
            R2Service::deleteFile(R2Service::getObjectKeyFromUrl(uploaded));
        throw;
    }
    if (!uploaded.isEmpty()) {
        const QString oldKey = storedObjectKey(document);
        if (!oldKey.isEmpty())
            co_await R2Service::deleteFile(oldKey);
    }
    if (self)
        self->load();
    co_return true;
}

QCoro::Task<QString> FinancesModel::exportReport(QDate start, QDate end)
{
    const DateTime from = DateTime::local(start.year(), start.month(), start.day()).value_or(DateTime::epoch());
    const DateTime to = DateTime::local(end.year(), end.month(), end.day()).value_or(DateTime::epoch());
    co_return co_await reports::exportExpenses(m_enterprise, m_expenses, from, to, m_clock);
}
