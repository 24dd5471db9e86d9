// The dialogs and flows the data sections run the same way around their
// rows: the list itself, the choosers of a document and an image, a dialog
// whose button runs a write, a document's renaming and deletion, and the
// period report (a period picked, the file saved, a notice that opens it
// again, the file opened).
#pragma once

#include "base/clock.h"
#include "kit/column_layout.h"
#include "kit/file_notices.h"
#include "records/records.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class DialogSheet;
class ExpandableRow;
class LazyRowList;
class QPushButton;

namespace section {

class States;

// The scrolling list of a section's rows, over white.
LazyRowList *rowList(const QString &objectName);
// The identities of a list's rows for LazyRowList::setKeyedRows: a row
// keeps its identity while its key (a record's id and update time), the
// record it shows and the day its figures were worked out on stay the
// same, so a reload rebuilds only rows that would show something else.
template <typename Record>
class RowIdentities {
public:
    QStringList of(const QList<Record> &records, const std::function<QString(const Record &)> &keyOf,
                   const DateTime &now)
    {
        const DateTime::Fields f = now.toLocal().fields();
        const QDate day(f.year, f.month, f.day);
        QHash<QString, Shown> next;
        next.reserve(records.size());
        QStringList out;
        out.reserve(records.size());
        for (qsizetype i = 0; i < records.size(); ++i) {
            const Record &r = records.at(i);
            QString key = keyOf(r);
            auto it = m_shown.constFind(key);
            const bool same = it != m_shown.cend() && it->day == day && m_records.at(it->index) == r;
            const quint64 generation = same ? it->generation : ++m_generation;
            out.append(key + u'#' + QString::number(generation));
            next.insert(std::move(key), Shown{i, day, generation});
        }
        // The list itself is kept, shared with the caller's: the records
        // are not copied, only compared at the next call.
        m_records = records;
        m_shown = std::move(next);
        return out;
    }

private:
    struct Shown {
        qsizetype index;
        QDate day;
        quint64 generation;
    };
    QList<Record> m_records;
    QHash<QString, Shown> m_shown;
    quint64 m_generation = 0;
};

// The rows a user opened, by row key (a record's id and update time): a
// row built again (scrolled back into view, or after a reload) opens as it
// was; a record written again comes back closed.
class OpenRows {
public:
    // Forgets the rows whose keys are gone.
    void keepOnly(const QSet<QString> &keys) { m_open.intersect(keys); }
    // The same over the records now listed, without a set of all their
    // keys: nothing is worked out while no row is open.
    template <typename Record>
    void keepOnly(const QList<Record> &records, const std::function<QString(const Record &)> &keyOf)
    {
        if (m_open.isEmpty())
            return;
        QSet<QString> kept;
        for (const Record &r : records) {
            QString key = keyOf(r);
            if (m_open.contains(key))
                kept.insert(std::move(key));
        }
        m_open = std::move(kept);
    }
    // Opens row when its key was open, and follows it from now on.
    void follow(ExpandableRow *row, const QString &key, QObject *context);

private:
    QSet<QString> m_open;
};

// The column titles over a list's rows, grey capitals, then a thin line: a
// column takes its share of the width, or its fixed width when it has one.
struct Column {
    QString title;
    int share = 0;
    int width = 0;
};
QWidget *columnHeads(const QList<Column> &columns, int gap);
// The titles over expandable rows (of that header height) whose lines lay
// their columns out in a ColumnLayout of these columns, smallest gap and
// inner margins: each title stands over its column at rest, whatever the
// width.
QWidget *columnHeads(const QStringList &titles, const QList<ColumnLayout::Column> &columns, int smallestGap,
                     const QMargins &lineMargins, int rowHeaderHeight);

// Lays a section page out: named pageName over white, holding its list of
// rows (listName) inside the loading / failed / loaded states, whose
// indicator is named loadingName. "Réessayer" calls retry.
States *frame(QWidget *page, const QString &pageName, LazyRowList *list, const QString &loadingName,
              std::function<void()> retry);

// Ask for a document (PDF, Word or picture) and for an image; an empty
// text when the user gives up.
std::function<QString()> documentChooser(QWidget *page);
std::function<QString()> imageChooser(QWidget *page, const QString &title);
// The bytes of a chosen image; nothing (with the error shown on page) when
// the file cannot be read, nothing quietly when none was chosen.
std::optional<QByteArray> chosenImage(QWidget *page, const std::function<QString()> &choose);

// A dialog whose primary button runs a write: further presses are ignored
// while it runs and the dialog cannot be dismissed; a failure leaves it
// open with its content and shows the error on it; a success closes it.
// acceptable, when given, is asked first: false leaves the dialog as it is.
// errorMs: how long the error shows.
void saveOnPress(DialogSheet *sheet, QPushButton *save, std::function<QCoro::Task<void>()> write,
                 std::function<bool()> acceptable = {}, int errorMs = 5000);

// The renaming of a stored document ("Modifier le document"): its name and
// description, written by save(document id, name, description).
using DocumentWrite = std::function<QCoro::Task<void>(QString documentId, QString name, QString description)>;
QCoro::Task<void> editDocument(QWidget *page, ValueMap document, int width, DocumentWrite save);

// The deletion of a stored document after its confirmation; remove answers
// whether the stored file went too (a file left behind is reported).
QCoro::Task<void> deleteDocument(QPointer<QWidget> page, ValueMap document,
                                 std::function<QCoro::Task<bool>(ValueMap)> remove);

// Opens a saved file (a report, a contract) with the desktop's viewer.
// When none opens it, the page says that the file is saved, where, and that
// it could not be opened: the export itself did not fail.
// (notOpenedText, kit/file_notices.h, is that notice's text.)
QCoro::Task<void> openSavedFile(QPointer<QWidget> page, QString path);

// A report being made by work, which saves the file and answers its path:
// a failure is shown after "Impossible de générer le rapport : "; once the
// file is saved, notice (with "OUVRIR", which opens it again) and the file
// opened by openSavedFile.
QCoro::Task<void> finishReport(QPointer<QWidget> page, QCoro::Task<QString> work, QString notice);

// The period report of a section: the period asked, exportReport(start,
// end) saves the file and answers its path; then finishReport.
QCoro::Task<void> exportPeriodReport(QPointer<QWidget> page, const Clock &clock,
                                     std::function<QCoro::Task<QString>(QDate, QDate)> exportReport, QString notice);

} // namespace section
