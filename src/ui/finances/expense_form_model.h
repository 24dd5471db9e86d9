// The expense form's state and actions, apart from its widgets: the typed
// description, amount and date, the founders who paid and their shares,
// and the attached documents. Files are uploaded when attached; a removed
// or replaced file is deleted only after the save wrote the expense, so
// that a form closed unsaved leaves the stored expense and its files as
// they were. The files the form uploaded go when it closes unsaved
// (discardUploads), and those the saved expense does not name at the save.
#pragma once

#include "base/clock.h"
#include "records/records.h"
#include "rules/expense_rules.h"
#include "services/firestore_service.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <optional>

class AttachmentsService;

class ExpenseFormModel : public QObject {
    Q_OBJECT
public:
    struct SpenderDraft {
        QString founderId; // empty until chosen
        QString amount;    // as typed
    };
    enum class Check { Ok, NoDescription, BadAmount, SpenderWithoutFounder, BadSpenderAmount, Unbalanced };

    // attachments: the run's document files, where the form's files go.
    ExpenseFormModel(FirestoreService &firestore, const Clock &clock, AttachmentsService &attachments,
                     std::optional<Expense> expense, QString enterpriseId, QList<Employee> founders,
                     QObject *parent = nullptr);

    bool editing() const { return m_expense.has_value(); }
    const QList<Employee> &founders() const { return m_founders; }

    QString description;
    QString amount;
    DateTime expenseDate;
    QList<SpenderDraft> spenders;
    RecordList documents;

    void addSpender();
    void removeSpender(int index);
    // The sum of the spenders' amounts, a text that does not read counting 0.
    double assigned() const;
    expenses::SplitLine splitLine() const { return expenses::splitLine(assigned(), amount); }
    Check check() const;

    // Uploads are running (or the save): the form's buttons wait.
    bool busy() const { return m_busy > 0; }

    // Uploads the file and appends its document; false when the store gave
    // no address (nothing added).
    QCoro::Task<bool> attach(QString filePath);
    // Renames the document and, with a file, uploads the file under the new
    // name in its place; the old file is removed at the save. False when
    // the upload gave no address (nothing changed).
    QCoro::Task<bool> editDocument(int index, QString name, QString filePath);
    // Takes the document out of the list; its file is removed at the save.
    void deleteDocument(int index);
    // The files the save will remove.
    const QStringList &pendingRemovals() const { return m_pendingRemovals; }
    // The addresses of the files this form uploaded and no saved expense
    // names yet.
    const QStringList &unsavedUploads() const { return m_uploads; }
    // The form closes unsaved: removes those files (not while a save is
    // writing the expense).
    void discardUploads();

    // The expense as the save writes it.
    Expense build(const DateTime &now) const;
    // False (nothing written) when the check refuses the form; raises when
    // the write fails, with the form as it was. After the write the removed
    // files are deleted.
    QCoro::Task<bool> save();

Q_SIGNALS:
    void changed();

private:
    void setBusy(bool on);

    FirestoreService &m_firestore;
    const Clock &m_clock;
    AttachmentsService &m_attachments;
    std::optional<Expense> m_expense;
    QString m_enterpriseId;
    QList<Employee> m_founders;
    QStringList m_pendingRemovals;
    QStringList m_uploads;
    // A write is under way: its outcome unknown, the uploads are kept.
    bool m_writing = false;
    int m_busy = 0;
};
