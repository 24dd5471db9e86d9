// The expenses page's state and actions, apart from its widgets: the load
// (the enterprise and its expenses, newest first), the chosen period and
// its figures, the founders offered to the form, and the actions of a row.
// A row action removes a stored file only after the write that stops
// naming it, so that a failed write never leaves a record pointing at a
// deleted receipt. A failed write raises its error; the page shows it.
#pragma once

#include "base/clock.h"
#include "kit/load_state.h"
#include "records/enterprise_data.h"
#include "records/records.h"
#include "rules/expense_rules.h"
#include "services/firestore_service.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

class AttachmentsService;

class FinancesModel : public QObject {
    Q_OBJECT
public:
    using State = section::LoadState::Phase;

    // attachments: the expenses' documents; imagesFolder: where the report's
    // logo may be read from (PageServices::imagesFolder).
    FinancesModel(FirestoreService &firestore, const Clock &clock, AttachmentsService &attachments,
                  QString imagesFolder, QObject *parent = nullptr);
    AttachmentsService &attachments() const { return m_attachments; }

    State state() const { return m_load.phase(); }
    QString loadError() const { return m_load.error(); }
    const section::LoadState &loadState() const { return m_load; }
    const std::optional<EnterpriseData> &enterprise() const { return m_enterprise; }
    QString enterpriseId() const { return m_enterprise ? m_enterprise->id : QString(); }
    // Every loaded expense, newest expense date first.
    const QList<Expense> &expenses() const { return m_expenses; }
    const Clock &clock() const { return m_clock; }

    // The period: a preset label, or the custom range, which wins.
    QString period() const { return m_period; }
    const std::optional<expenses::DayRange> &customRange() const { return m_customRange; }
    // The selector's value: kCustomValue while a custom range is set.
    QString selectorValue() const;
    // A preset drops the custom range; a range empties the preset.
    void choosePeriod(const QString &preset);
    void setCustomRange(const expenses::DayRange &range);

    // Computed afresh from the clock at each call.
    QList<Expense> filtered() const;
    expenses::Figures figures() const;

    // The enterprise's founders, in stored order; an element that does not
    // read as an employee is left out (and logged).
    QList<Employee> founders() const;

    // Loads the enterprise and its expenses; never raises. A failed first
    // load ends in State::Failed; a later one keeps the shown data and
    // says so (LoadState::laterFailed).
    QCoro::Task<void> load();

    // Deletes the record, then its stored files (their outcome is not
    // looked at); reloads. Raises when the record could not be deleted:
    // the files are then kept.
    QCoro::Task<void> deleteExpense(Expense expense);
    // Writes the expense without the document, then removes its file.
    QCoro::Task<void> deleteDocument(Expense expense, ValueMap document);
    // Renames the document and, with a file, replaces its stored file: the
    // new file is uploaded under the new name, the expense written, and
    // only then the old file removed. False when the upload gave no address
    // (nothing changed). A failed write removes the new upload again.
    QCoro::Task<bool> editDocument(Expense expense, ValueMap document, QString name, QString filePath);

    // The expense report over two calendar days from every loaded expense;
    // gives the saved file's path.
    QCoro::Task<QString> exportReport(QDate start, QDate end);

Q_SIGNALS:
    void changed();

private:
    FirestoreService &m_firestore;
    const Clock &m_clock;
    AttachmentsService &m_attachments;
    QString m_imagesFolder;
    section::LoadState m_load;
    std::optional<EnterpriseData> m_enterprise;
    QList<Expense> m_expenses;
    QString m_period = expenses::kAllPeriods;
    std::optional<expenses::DayRange> m_customRange;
};

// The object key of a stored document's address, or empty without one.
QString storedObjectKey(const ValueMap &document);
