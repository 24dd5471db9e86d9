// The founders page's dialogs: adding, editing and removing a founder, a
// payout, and the card's own dialogs (details, photo, documents). Each
// is a 400 px dialog sheet over the window; each writes through the
// page's model, which reloads, and ends with true after a write. The
// notices are the page's: 3 seconds, black with a green check for a
// success, red with an error mark for a failure.
#pragma once

#include "founders/founders_model.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QWidget;

namespace founder_dialogs {

// The notice, shown over an open dialog of anchor's window when there is
// one (where it can be seen), else over anchor (theme::showSnackBar).
void notify(QWidget *anchor, const QString &message, bool error = false);
// A failure as a notice (FoundersModel::failureNotice).
void notifyFailure(QWidget *anchor, const std::exception &e, const QString &prefix = QStringLiteral("Erreur: "));

// The file choosers; an empty path when nothing was chosen.
using Chooser = std::function<QString()>;

// "Ajouter un fondateur" without a founder, "Modifier le fondateur" with.
QCoro::Task<bool> member(QWidget *parent, FoundersModel &model, std::optional<Employee> founder);
QCoro::Task<bool> removal(QWidget *parent, FoundersModel &model, Employee founder);
QCoro::Task<bool> payout(QWidget *parent, FoundersModel &model, Employee founder);

QCoro::Task<bool> details(QWidget *parent, FoundersModel &model, Employee founder);
QCoro::Task<bool> photo(QWidget *parent, FoundersModel &model, Employee founder, Chooser chooseImage);
// Adds a document without one, edits it with one.
QCoro::Task<bool> document(QWidget *parent, FoundersModel &model, Employee founder, std::optional<ValueMap> record,
                           Chooser chooseFile);
QCoro::Task<bool> documentRemoval(QWidget *parent, FoundersModel &model, Employee founder, ValueMap record);

// The description's limit, in UTF-16 code units.
constexpr int kDescriptionLimit = 200;

} // namespace founder_dialogs
