// The expense form: description, total amount and date, the founders who
// paid with their shares, and the attached documents, on a 680 px dialog
// sheet. It adds an expense or changes the one it was given and ends with
// true after a successful save. A refused form stays open without a word;
// a failed save shows "Erreur: " and the error and keeps what was typed.
#pragma once

#include "base/clock.h"
#include "records/records.h"
#include "services/firestore_service.h"

#include <QCoroTask>
#include <QUrl>

#include <functional>
#include <optional>

class AttachmentsService;
class QWidget;

struct ExpenseFormPorts {
    FirestoreService *firestore = nullptr;
    const Clock *clock = nullptr;
    AttachmentsService *attachments = nullptr;
    // The chosen file's path, empty when none was chosen.
    std::function<QString()> chooseFile;
    std::function<bool(const QUrl &)> openExternal;
};

QCoro::Task<bool> runExpenseForm(QWidget *parent, ExpenseFormPorts ports, std::optional<Expense> expense,
                                 QString enterpriseId, QList<Employee> founders);
