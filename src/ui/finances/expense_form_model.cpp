/*
 * Keeps the expense form's draft and turns it into an Expense. The constructor fills the fields
 * from a given expense, or dates a new one at the clock's now. check validates the draft, build
 * assembles the record, and save writes it through Firestore. Attached files are uploaded at once
 * and recorded in m_uploads, while replaced or deleted documents queue their storage keys in
 * m_pendingRemovals. Those keys, and uploads the written expense does not name, are deleted only
 * once the write has returned without raising. Uploads and the save hold setBusy, and each
 * coroutine checks a QPointer to this after every await, since the form may be destroyed while it
 * waits.
 */
#include "finances/expense_form_model.h"

#include "base/text.h"
#include "finances/finances_model.h"
#include "services/attachments_service.h"
#include "services/document_entries.h"
#include "services/expense_entries.h"
#include "services/r2_service.h"

#include <QFileInfo>
#include <QPointer>

#include <utility>

#include <cmath>

using namespace expenses;

namespace {
// Awaits each removal before starting the next; the list is taken by value so the coroutine owns
// it.
QCoro::Task<void> removeFiles(AttachmentsService &attachments, QStringList urls)
{
    for (const QString &url : std::as_const(urls))
        co_await attachments.removeFile(url);
}
} // namespace

ExpenseFormModel::ExpenseFormModel(FirestoreService &firestore, const Clock &clock, AttachmentsService &attachments,
                                   std::optional<Expense> expense, QString enterpriseId, QList<Employee> founders,
                                   QObject *parent)
    : QObject(parent), m_firestore(firestore), m_clock(clock), m_attachments(attachments),
      m_expense(std::move(expense)), m_enterpriseId(std::move(enterpriseId)), m_founders(std::move(founders))
{
    if (m_expense) {
        description = m_expense->description;
        // Stored amounts go back to field text; a stored spender without an amount gets an empty
        // field.
        amount = amountFieldText(m_expense->amount);
        expenseDate = m_expense->expenseDate;
        for (const RecordMap &s : std::as_const(m_expense->spenders)) {
            const expense_entries::StoredSpender stored = expense_entries::readSpender(s);
            spenders.append(SpenderDraft{stored.founderId,
                                         stored.amount ? amountFieldText(*stored.amount) : QString()});
        }
        documents = m_expense->documents;
    } else {
        expenseDate = m_clock.now();
    }
}

void ExpenseFormModel::discardUploads()
{
    // A write under way may name them: its outcome decides (the save keeps
    // what the expense names and removes the rest).
    if (m_writing || m_uploads.isEmpty())
        return;
    // The removal runs on after the form is gone; the list is its own copy.
    const QStringList uploads = std::exchange(m_uploads, {});
    removeFiles(m_attachments, uploads);
}

void ExpenseFormModel::addSpender()
{
    // With no founder to choose, a spender row could never pass check (SpenderWithoutFounder), so
    // none is added.
    if (m_founders.isEmpty())
        return;
    spenders.append(SpenderDraft{});
    Q_EMIT changed();
}

void ExpenseFormModel::removeSpender(int index)
{
    if (index < 0 || index >= spenders.size())
        return;
    spenders.removeAt(index);
    Q_EMIT changed();
}

double ExpenseFormModel::assigned() const
{
    double sum = 0;
    // A share that does not parse counts as 0, so "100", "abc" and "50" sum to 150.
    for (const SpenderDraft &s : spenders)
        sum += parseDecimal(s.amount).value_or(0);
    return sum;
}

ExpenseFormModel::Check ExpenseFormModel::check() const
{
    // Problems are reported one at a time in a fixed order: description, total, each spender in
    // list order, then the balance.
    if (trimText(description).isEmpty())
        return Check::NoDescription;
    const std::optional<double> total = parseDecimal(amount);
    // Refuses text that does not parse, infinity or NaN, zero and negative totals.
    if (!total || !std::isfinite(*total) || *total <= 0)
        return Check::BadAmount;
    for (const SpenderDraft &s : spenders) {
        const bool known =
            std::any_of(m_founders.begin(), m_founders.end(), [&](const Employee &f) { return f.id == s.founderId; });
        if (s.founderId.isEmpty() || !known)
            return Check::SpenderWithoutFounder;
        if (!parseDecimal(s.amount))
            return Check::BadSpenderAmount;
    }
    // No spenders at all is accepted; with any, the shares must meet the total within
    // kSplitTolerance, e.g. a total of 300 against shares of 100 and 150 leaves 50 and gives
    // Unbalanced unless the tolerance is that wide.
    if (!spenders.isEmpty() && std::abs(assigned() - *total) > kSplitTolerance)
        return Check::Unbalanced;
    return Check::Ok;
}

void ExpenseFormModel::setBusy(bool on)
{
    // A counter rather than a flag, so overlapping uploads and the save each release only their
    // own hold; every true needs a matching false.
    m_busy += on ? 1 : -1;
    Q_EMIT changed();
}

QCoro::Task<bool> ExpenseFormModel::attach(QString filePath)
{
    // self turns null if the model is destroyed during an await; members are touched only after
    // checking it.
    QPointer<ExpenseFormModel> self(this);
    // The run's, so still there when the form closes during the upload.
    AttachmentsService &attachments = m_attachments;
    const QString name = QFileInfo(filePath).fileName();
    setBusy(true);
    const std::optional<QString> address = co_await attachments.files().uploadFile(m_enterpriseId, filePath, name);
    if (!self) {
        // The form closed during the upload: nothing will name the file.
        if (address)
            co_await attachments.removeFile(*address);
        co_return false;
    }
    // Released only while the model exists.
    setBusy(false);
    if (!address)
        co_return false;
    // Recorded so that discardUploads or the save removes the file if no saved expense names it.
    m_uploads.append(*address);
    const DateTime now = m_clock.now();
    documents.append(document_entries::expenseDocument(now, name, *address));
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<bool> ExpenseFormModel::editDocument(int index, QString name, QString filePath)
{
    QPointer<ExpenseFormModel> self(this);
    AttachmentsService &attachments = m_attachments;
    name = trimText(name);
    if (index < 0 || index >= documents.size() || name.isEmpty())
        co_return false;
    // The id as text is what finds the document again after the upload's await.
    const QString id = document_entries::idOf(documents[index]).textForm();
    std::optional<QString> address;
    if (!filePath.isEmpty()) {
        setBusy(true);
        // Uploaded under the new name, not the chosen file's own name.
        address = co_await attachments.files().uploadFile(m_enterpriseId, filePath, name);
        if (!self) {
            if (address)
                co_await attachments.removeFile(*address);
            co_return false;
        }
        setBusy(false);
        if (!address)
            co_return false;
        // Named by the document or not, it goes with an unsaved form.
        m_uploads.append(*address);
    }
    // The list may have changed during the upload: find the document again.
    index = -1;
    for (int i = 0; i < documents.size(); ++i)
        if (document_entries::idOf(documents[i]).textForm() == id)
            index = i;
    if (index < 0)
        co_return false;
    ValueMap changed = documents[index];
    if (address) {
        // Only a replaced file's old object is queued, and only the save deletes it; a plain
        // rename leaves the stored file alone.
        const QString oldKey = storedObjectKey(changed);
        if (!oldKey.isEmpty())
            m_pendingRemovals.append(oldKey);
    }
    document_entries::editExpenseDocument(changed, name, address.value_or(QString()), m_clock.now());
    documents[index] = changed;
    // this-> is needed because the local map named changed hides the signal.
    Q_EMIT this->changed();
    co_return true;
}

void ExpenseFormModel::deleteDocument(int index)
{
    if (index < 0 || index >= documents.size())
        return;
    // A document with no storage key just leaves the list.
    const QString key = storedObjectKey(documents[index]);
    if (!key.isEmpty())
        m_pendingRemovals.append(key);
    documents.removeAt(index);
    Q_EMIT changed();
}

Expense ExpenseFormModel::build(const DateTime &now) const
{
    Expense e;
    // An empty id marks a new expense; save picks create or update from m_expense.
    e.id = m_expense ? m_expense->id : QString();
    // Keeps the stored expense's enterprise unless it has none.
    e.enterpriseId = m_expense && !m_expense->enterpriseId.isEmpty() ? m_expense->enterpriseId : m_enterpriseId;
    e.amount = parseDecimal(amount).value_or(0);
    e.description = trimText(description);
    e.expenseDate = expenseDate;
    for (const SpenderDraft &s : spenders) {
        QString name;
        // The last founder with that id gives the name; none leaves it empty.
        for (const Employee &f : m_founders)
            if (f.id == s.founderId)
                name = f.fullName;
        e.spenders.append(expense_entries::spender(s.founderId, name, parseDecimal(s.amount).value_or(0)));
    }
    e.documents = documents;
    // Editing keeps the original creation time; only updatedAt moves.
    e.createdAt = m_expense ? m_expense->createdAt : now;
    e.updatedAt = now;
    return e;
}

QCoro::Task<bool> ExpenseFormModel::save()
{
    // A refused form returns false before anything is written or busy.
    if (check() != Check::Ok)
        co_return false;
    QPointer<ExpenseFormModel> self(this);
    R2Service &files = m_attachments.files();
    // The expense and its removals are fixed before the await, so edits made while writing are not
    // part of this save.
    const Expense expense = build(m_clock.now());
    QStringList removals = m_pendingRemovals;
    // An upload the expense does not name (replaced, deleted, or whose
    // document went meanwhile) is not kept either.
    QStringList named;
    for (const ValueMap &document : std::as_const(expense.documents))
        named.append(AttachmentsService::urlOf(document));
    // An upload missing from the written documents is queued unless its key already is, e.g. a
    // file attached then deleted is already in m_pendingRemovals and is not added twice.
    for (const QString &url : std::as_const(m_uploads)) {
        const QString key = R2Service::getObjectKeyFromUrl(url);
        if (!named.contains(url) && !key.isEmpty() && !removals.contains(key))
            removals.append(key);
    }
    setBusy(true);
    // Makes discardUploads leave the uploads while the write's outcome is unknown.
    m_writing = true;
    try {
        if (m_expense)
            co_await m_firestore.updateExpense(expense);
        else
            co_await m_firestore.createExpense(expense);
    } catch (...) {
        // The uploads and pending removals stay, so the form keeps its state for another try; the
        // caller gets the exception.
        if (self) {
            m_writing = false;
            setBusy(false);
        }
        throw;
    }
    if (self) {
        // The saved expense keeps what it names; the rest goes below.
        m_writing = false;
        m_uploads.clear();
        m_pendingRemovals.clear();
    }
    // The expense no longer names these files.
    for (const QString &key : std::as_const(removals))
        co_await files.deleteFile(key);
    if (self)
        setBusy(false);
    co_return true;
}
