/*
 * Builds the column titles, list, page frame and dialog flows that the data sections share around
 * their rows. There are two kinds of column titles: a plain row of labels, and RowHeads, which
 * sets its margins again at each resize so that its ColumnLayout lines up with the rows' headers
 * at rest. frame puts a list from rowList inside States and connects "Réessayer" to retry. Writes
 * from a dialog go through saveOnPress, whose shared busy flag and QPointer guard keep to one
 * write at a time and allow for a sheet deleted during it. The deletion and report flows check
 * their page again after each await before showing anything on it.
 */
#include "kit/section_flows.h"

#include "base/failure.h"
#include "documents/pdf_export_service.h"
#include "documents/period_reports.h"
#include "kit/date_picker.h"
#include "kit/dialog_sheet.h"
#include "kit/expandable_row.h"
#include "kit/lazy_row_list.h"
#include "kit/section_chrome.h"
#include "kit/theme.h"
#include "kit/file_chooser.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace section {

// The connection lives as long as context, and the lambda captures this, so the OpenRows must
// outlive context.
void OpenRows::follow(ExpandableRow *row, const QString &key, QObject *context)
{
    // Done before the connection is made, so the restored opening does not pass through the
    // handler below.
    if (m_open.contains(key))
        row->setExpanded(true, false);
    QObject::connect(row, &ExpandableRow::expandedChanged, context, [this, key](bool open) {
        if (open)
            m_open.insert(key);
        else
            m_open.remove(key);
    });
}

namespace {

// The thin line under a list's titles.
QWidget *headsLine()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    // A 1 px high line coloured by a style sheet background.
    line->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hex(theme::kBorder)));
    return line;
}

} // namespace

QWidget *columnHeads(const QList<Column> &columns, int gap)
{
    auto *heads = new QWidget;
    auto *col = new QVBoxLayout(heads);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *titles = new QHBoxLayout;
    titles->setContentsMargins(20, 8, 48, 8);
    titles->setSpacing(gap);
    for (const Column &c : columns) {
        QLabel *title = label(c.title, 11, QFont::Bold, theme::kMutedText);
        // A width above 0 fixes the title to that width, and share is still passed as the stretch
        // factor. For example, {"Nom", 2, 0} stretches with factor 2, while {"Date", 0, 120} stays
        // 120 px wide.
        if (c.width > 0)
            title->setFixedWidth(c.width);
        titles->addWidget(title, c.share);
    }
    col->addLayout(titles);
    col->addWidget(headsLine());
    return heads;
}

namespace {

// Titles laid out as the rows' lines are at rest.
class RowHeads : public QWidget {
public:
    // The ColumnLayout is installed on this widget, and place() runs once so the margins are right
    // before the first resize.
    RowHeads(const QList<ColumnLayout::Column> &columns, int smallestGap, const QMargins &lineMargins,
             int rowHeaderHeight)
        : m_layout(new ColumnLayout(columns, smallestGap, this)), m_lineMargins(lineMargins),
          m_rowHeaderHeight(rowHeaderHeight)
    {
        place();
    }
    ColumnLayout *columns() const { return m_layout; }

protected:
    // The rows' header margins at rest depend on the width, so they are worked out again at every
    // resize.
    void resizeEvent(QResizeEvent *event) override
    {
        place();
        QWidget::resizeEvent(event);
    }

private:
    void place()
    {
        // The margins a row's header has at rest for this width, plus the line's own inner
        // margins, put each title over its column. The top and bottom margins stay at 8 px.
        const QMargins rest = ExpandableRow::restHeaderMargins(width(), m_rowHeaderHeight);
        m_layout->setContentsMargins(rest.left() + m_lineMargins.left(), 8, rest.right() + m_lineMargins.right(), 8);
    }

    ColumnLayout *m_layout;
    QMargins m_lineMargins;
    int m_rowHeaderHeight;
};

} // namespace

QWidget *columnHeads(const QStringList &titles, const QList<ColumnLayout::Column> &columns, int smallestGap,
                     const QMargins &lineMargins, int rowHeaderHeight)
{
    auto *heads = new QWidget;
    auto *col = new QVBoxLayout(heads);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *titleLine = new RowHeads(columns, smallestGap, lineMargins, rowHeaderHeight);
    titleLine->setObjectName(QStringLiteral("columnTitles"));
    for (const QString &title : titles) {
        QLabel *label = section::label(title, 11, QFont::Bold, theme::kMutedText);
        label->setWordWrap(true); // in a narrow column, on two lines
        // A zero minimum lets the column narrow below the text's width, with the word wrap taking
        // up the text.
        label->setMinimumWidth(0);
        titleLine->columns()->addWidget(label);
    }
    col->addWidget(titleLine);
    col->addWidget(headsLine());
    return heads;
}

LazyRowList *rowList(const QString &objectName)
{
    auto *list = new LazyRowList;
    list->setObjectName(objectName);
    // With auto fill on, the viewport paints its palette's white background itself.
    list->viewport()->setAutoFillBackground(true);
    list->viewport()->setPalette(QPalette(Qt::white));
    return list;
}

States *frame(QWidget *page, const QString &pageName, LazyRowList *list, const QString &loadingName,
              std::function<void()> retry)
{
    page->setObjectName(pageName);
    // A plain QWidget draws a style sheet background only with this attribute. The selector on the
    // object name keeps the white to the page, not its children.
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QStringLiteral("QWidget#%1 { background: white; }").arg(pageName));
    auto *states = new States(list, loadingName);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(states);
    // The connection uses page as context, so it ends when the page is destroyed.
    QObject::connect(states, &States::retryRequested, page, retry);
    return states;
}

std::function<QString()> documentChooser(QWidget *page)
{
    return [page] {
        return chooser::openFile(page, QStringLiteral("Ajouter un document"),
                                 QStringLiteral("Documents (*.pdf *.doc *.docx *.jpg *.jpeg *.png)"),
                                 chooser::Kind::Documents);
    };
}

std::function<QString()> imageChooser(QWidget *page, const QString &title)
{
    return [page, title] {
        return chooser::openFile(page, title, QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"),
                                 chooser::Kind::Pictures);
    };
}

std::optional<QByteArray> chosenImage(QWidget *page, const std::function<QString()> &choose)
{
    // A null choose counts as no choice, so it returns nothing quietly, as a user giving up does.
    const QString file = choose ? choose() : QString();
    if (file.isEmpty())
        return std::nullopt;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        showError(page, QStringLiteral("impossible de lire l’image choisie."));
        return std::nullopt;
    }
    // The whole file is read into memory at once.
    return f.readAll();
}

void saveOnPress(DialogSheet *sheet, QPushButton *save, std::function<QCoro::Task<void>()> write,
                 std::function<bool()> acceptable, int errorMs)
{
    // The flag is shared by every press through the shared_ptr, so it outlives each coroutine the
    // press starts.
    auto busy = std::make_shared<bool>(false);
    QObject::connect(save, &QPushButton::clicked, sheet,
                     [sheet, write, acceptable, busy, errorMs]() -> QCoro::Task<void> {
                         // The coroutine suspends at co_await write(), and the sheet may be
                         // destroyed meanwhile, so the guard is checked after the await.
                         QPointer<DialogSheet> guard(sheet);
                         // A press while a write runs, or one that acceptable refuses, changes
                         // nothing.
                         if (*busy || (acceptable && !acceptable()))
                             co_return;
                         *busy = true;
                         guard->setDismissible(false);
                         try {
                             co_await write();
                         } catch (const std::exception &e) {
                             // Only while the sheet still exists: busy is cleared so that a later
                             // press can try again.
                             if (guard) {
                                 *busy = false;
                                 guard->setDismissible(true);
                                 theme::showSnackBar(guard, QStringLiteral("Erreur: ") + errorText(e),
                                                     theme::Notice::Error, errorMs);
                             }
                             // Returns without done(1), so the sheet stays open with what the user
                             // typed.
                             co_return;
                         }
                         // The sheet closes with result 1 only after the write succeeded.
                         if (guard)
                             guard->done(1);
                     });
}

QCoro::Task<void> editDocument(QWidget *page, ValueMap document, int width, DocumentWrite save)
{
    // A QPointer, so the check after run() sees a sheet that was destroyed while it was open.
    QPointer<DialogSheet> sheet = new DialogSheet(page, QStringLiteral("Modifier le document"), width);
    sheet->setObjectName(QStringLiteral("documentDialog"));
    const Value name = document.value(QStringLiteral("name"));
    QLineEdit *nameEdit = sheet->addField(QStringLiteral("Nom du document"), QStringLiteral("description"),
                                          name.isNull() ? QStringLiteral("Document") : name.textForm());
    nameEdit->setObjectName(QStringLiteral("documentName"));
    QLineEdit *descriptionEdit = sheet->addField(QStringLiteral("Description"), QStringLiteral("notes"),
                                                 document.value(QStringLiteral("description")).textForm());
    descriptionEdit->setObjectName(QStringLiteral("documentDescription"));
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    QPushButton *button = sheet->addButton(QStringLiteral("Enregistrer"), DialogSheet::ButtonStyle::Filled, -1);
    button->setObjectName(QStringLiteral("documentSave"));
    // The id is read once, before the dialog runs.
    const QString documentId = document.value(QStringLiteral("id")).textForm();
    // The fields are read at the press, so the write sends what is typed at that moment.
    saveOnPress(sheet, button, [save, nameEdit, descriptionEdit, documentId]() -> QCoro::Task<void> {
        const QString name = nameEdit->text();
        const QString description = descriptionEdit->text();
        co_await save(documentId, name, description);
    });
    // Waits until the sheet is closed, then deletes it later only if it still exists.
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

QCoro::Task<void> deleteDocument(QPointer<QWidget> page, ValueMap document,
                                 std::function<QCoro::Task<bool>(ValueMap)> remove)
{
    const QString name = document.value(QStringLiteral("name")).textForm();
    const QString title = QStringLiteral("Supprimer le document");
    const QString question = QStringLiteral("Voulez-vous vraiment supprimer \"") + name + QStringLiteral("\" ?");
    const QString dialogName = QStringLiteral("deleteDocumentDialog");
    // Cancelling, or a page destroyed while the dialog was open, ends the flow before anything is
    // removed.
    if (!co_await confirmDeletion(page, title, question, dialogName) || !page)
        co_return;
    try {
        const bool fileRemoved = co_await remove(document);
        // The page is checked again because remove was awaited. A false answer means the stored
        // file was left behind.
        if (page && !fileRemoved)
            showError(page, QStringLiteral("le fichier du document n’a pas pu être supprimé du stockage."));
    } catch (const std::exception &e) {
        if (page)
            showError(page, errorText(e));
    }
}

QString notOpenedText(const QString &path)
{
    // Separators are shown the platform's way; on Windows, "C:/x/r.pdf" reads "C:\x\r.pdf".
    return QStringLiteral("Le fichier a été enregistré sous ") + QDir::toNativeSeparators(path)
           + QStringLiteral(", mais aucune application n'a pu l'ouvrir.");
}

QCoro::Task<void> openSavedFile(QPointer<QWidget> page, QString path)
{
    try {
        co_await PdfExportService::open(path);
    } catch (const std::exception &) {
        if (page)
            theme::showSnackBar(page, notOpenedText(path), theme::Notice::Info, 8000);
    }
}

QCoro::Task<void> finishReport(QPointer<QWidget> page, QCoro::Task<QString> work, QString notice)
{
    QString path;
    try {
        // The task is moved into the await, since a QCoro::Task is awaited once.
        path = co_await std::move(work);
    } catch (const std::exception &e) {
        if (page)
            theme::showSnackBar(page, reports::kFailurePrefix + errorText(e), theme::Notice::Error, 5000);
        co_return;
    }
    // The page may have been destroyed while the report was being made.
    if (!page)
        co_return;
    theme::showSnackBar(page, notice, theme::Notice::Info, 4000,
                        theme::SnackAction{reports::kOpenAction, [page, path] { openSavedFile(page, path); }});
    // The file is opened once right away, after the notice is shown.
    co_await openSavedFile(page, path);
}

QCoro::Task<void> exportPeriodReport(QPointer<QWidget> page, const Clock &clock,
                                     std::function<QCoro::Task<QString>(QDate, QDate)> exportReport, QString notice)
{
    const auto period = co_await pickReportPeriod(page, clock);
    // With no period, or with the page gone, the flow ends before exportReport runs.
    if (!period || !page)
        co_return;
    QCoro::Task<QString> work = exportReport(period->start, period->end);
    co_await finishReport(page, std::move(work), notice);
}

} // namespace section
