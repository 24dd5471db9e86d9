/*
 * Holds the expenses page's data and performs its row actions against the Firestore service and
 * the attachments service. load fetches the enterprise and its expenses and records the outcome in
 * a LoadState. The begin and current tokens of that LoadState let only the newest load apply its
 * result. The period preset and the custom range are plain state read by filtered and figures,
 * which recompute on each call. The delete and edit actions copy what they need before suspending,
 * guard the model with a QPointer and start a fresh load once the stored data has changed.
 */
#include "finances/finances_model.h"

#include "base/failure.h"
#include "documents/period_reports.h"
#include "services/attachments_service.h"
#include "services/document_entries.h"
#include "services/employee_entries.h"
#include "services/r2_service.h"

#include <QDebug>
#include <QPointer>

using namespace expenses;

// Empty when the document has no stored address; otherwise R2Service takes the object key from the
// url.
QString storedObjectKey(const ValueMap &document)
{
    const QString url = AttachmentsService::urlOf(document);
    if (url.isEmpty())
        return QString();
    return R2Service::getObjectKeyFromUrl(url);
}

FinancesModel::FinancesModel(FirestoreService &firestore, const Clock &clock, AttachmentsService &attachments,
                             QString imagesFolder, QObject *parent)
    : QObject(parent), m_firestore(firestore), m_clock(clock), m_attachments(attachments),
      m_imagesFolder(std::move(imagesFolder))
{
}

// The custom range takes precedence over m_period for the selector.
QString FinancesModel::selectorValue() const { return m_customRange ? kCustomValue : m_period; }

void FinancesModel::choosePeriod(const QString &preset)
{
    m_period = preset;
    // Resetting the other choice keeps a preset and a custom range from both being set when
    // changed is emitted.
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
    // The clock's current time is passed in, so the same preset can select different expenses on
    // different days.
    return filter(m_expenses, periodBounds(m_period, m_customRange, m_clock.now()));
}

Figures FinancesModel::figures() const { return figuresOf(filtered()); }

QList<Employee> FinancesModel::founders() const
{
    QList<Employee> out;
    if (!m_enterprise)
        return out;
    // Only members are kept from the employees read as of now; without an enterprise the list is
    // empty.
    for (const Employee &e : employeesOf(*m_enterprise, m_clock.now()))
        if (e.isMember)
            out.append(e);
    return out;
}

QCoro::Task<void> FinancesModel::load()
{
    QPointer<FinancesModel> self(this);
    // The token identifies this load. After every await the code checks that the model still
    // exists and that no newer load has begun; otherwise it drops its result silently.
    const quint64 mine = m_load.begin();
    std::optional<EnterpriseData> enterprise;
    QList<Expense> loaded;
    try {
        enterprise = co_await m_firestore.getEnterpriseData();
        if (!self || !m_load.current(mine))
            co_return;
        // Expenses are fetched only when an enterprise was found; otherwise loaded stays empty and
        // is not applied below.
        if (enterprise)
            loaded = co_await m_firestore.getExpenses(enterprise->id);
    } catch (const std::exception &e) {
        if (!self || !m_load.current(mine))
            co_return;
        qWarning().noquote() << "Expenses load failed:" << errorText(e);
        // The error goes to the log and to the load state, and the page is told only when fail
        // returns true.
        if (m_load.fail(errorText(e)))
            Q_EMIT changed();
        co_return;
    }
    if (!self || !m_load.current(mine))
        co_return;
    // Without an enterprise the page keeps what it showed (nothing at first).
    if (enterprise) {
        m_enterprise = std::move(enterprise);
        m_expenses = std::move(loaded);
    }
    // A load that found no enterprise still counts as a success, with the previous data untouched.
    m_load.succeed();
    Q_EMIT changed();
}

QCoro::Task<void> FinancesModel::deleteExpense(Expense expense)
{
    QPointer<FinancesModel> self(this);
    // The service is held in a local because the coroutine resumes after awaits; the model itself
    // is reached afterwards only through self.
    AttachmentsService &attachments = m_attachments;
    // The record goes first: if this await throws, the loop never runs, the files stay and the
    // exception reaches the caller.
    co_await m_firestore.deleteExpense(expense.id);
    for (const ValueMap &document : std::as_const(expense.documents)) {
        const QString url = AttachmentsService::urlOf(document);
        co_await attachments.removeFile(url);
    }
    // The reload is started without being awaited.
    if (self)
        self->load();
}

QCoro::Task<void> FinancesModel::deleteDocument(Expense expense, ValueMap document)
{
    QPointer<FinancesModel> self(this);
    FirestoreService *firestore = &m_firestore;
    const QString expenseId = expense.id;
    const Value id = document_entries::idOf(document);
    const DateTime now = m_clock.now();
    // The unlink callback writes the expense without the document by handing modifyExpense a
    // change function; it is passed to attachments.remove together with the file's url.
    const AttachmentsService::Unlink unlink = [firestore, expenseId, id, now] {
        // Everything is captured by copy, so the callback does not depend on this coroutine's
        // frame.
        const std::function<Expense(Expense)> change = [id, now](Expense e) {
            document_entries::remove(e.documents, id);
            e.updatedAt = now;
            return e;
        };
        return firestore->modifyExpense(expenseId, change);
    };
    const QString url = AttachmentsService::urlOf(document);
    AttachmentsService &attachments = m_attachments;
    co_await attachments.remove(url, unlink);
    if (self)
        self->load();
}

QCoro::Task<bool> FinancesModel::editDocument(Expense expense, ValueMap document, QString name, QString filePath)
{
    QPointer<FinancesModel> self(this);
    FirestoreService *firestore = &m_firestore;
    const QString expenseId = expense.id;
    const Value id = document_entries::idOf(document);
    const Clock *clock = &m_clock;
    AttachmentsService &attachments = m_attachments;
    // An empty url keeps the stored file and its extension.
    const AttachmentsService::Write write = [firestore, expenseId, id, name, clock](QString url) {
        const DateTime now = clock->now();
        const std::function<Expense(Expense)> change = [id, name, url, now](Expense e) {
            document_entries::editExpenseDocument(e.documents, id, name, url, now);
            e.updatedAt = now;
            return e;
        };
        return firestore->modifyExpense(expenseId, change);
    };
    // Without a new file, only the name is rewritten, through write with an empty url.
    if (filePath.isEmpty()) {
        const QString keep;
        co_await write(keep);
    } else {
        const QString oldUrl = AttachmentsService::urlOf(document);
        const AttachmentsService::Replacement outcome =
            co_await attachments.replace(expense.enterpriseId, oldUrl, filePath, name, write);
        // NotUploaded returns false before any reload, so the page keeps showing the unchanged
        // document.
        if (outcome == AttachmentsService::Replacement::NotUploaded)
            co_return false;
    }
    if (self)
        self->load();
    co_return true;
}

QCoro::Task<QString> FinancesModel::exportReport(QDate start, QDate end)
{
    // Each calendar day becomes a local DateTime; a day that cannot be built falls back to the
    // epoch.
    const DateTime from = DateTime::local(start.year(), start.month(), start.day()).value_or(DateTime::epoch());
    const DateTime to = DateTime::local(end.year(), end.month(), end.day()).value_or(DateTime::epoch());
    co_return co_await reports::exportExpenses(m_enterprise, m_expenses, from, to, m_clock, m_imagesFolder);
}
