/*
 * Builds the two sheets that report how an export ended. resultSheet makes the common frame: it
 * hides DialogSheet's own heading in favour of a round icon badge, a centred title and a subtitle,
 * and takes the first item out of the button row. redBox adds a bordered light-red panel and
 * returns its column for the caller to fill. exportSuccessSheet puts a warning in that panel and
 * adds Ouvrir and Fermer; exportFailureSheet puts the error message there with a single Fermer.
 * Each gives back a sheet that is not yet shown and deletes itself when closed.
 */
#include "reports/export_result_sheet.h"

#include "kit/section_flows.h"
#include "kit/section_chrome.h"
#include "kit/theme.h"

#include <QCoroTask>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The faint red behind the failure mark.
const QColor &kFailureTint = theme::kError100;

// A wrapping line of the sheet.
QLabel *label(const QString &text, int size, QFont::Weight weight, const QColor &colour, QWidget *parent)
{
    // Wrapping lets long text, such as an error message, grow the line in height rather than in
    // width.
    QLabel *l = section::label(text, size, weight, colour, parent);
    l->setWordWrap(true);
    return l;
}

// The sheet without its own heading: the badge, the title and the line
// under it, centred, then whatever the caller adds.
DialogSheet *resultSheet(QWidget *parent, bool success, const QString &title, const QString &subtitle)
{
    auto *sheet = new DialogSheet(parent, title, 420);
    sheet->setObjectName(QStringLiteral("exportResult"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The base sheet's heading is found by its object name; if it isn't found, nothing is hidden
    // and the centred heading below is still added.
    if (auto *heading = sheet->findChild<QLabel *>(QStringLiteral("dialogTitle")))
        heading->hide();
    auto *badge = new QLabel(sheet);
    badge->setTextFormat(Qt::PlainText);
    badge->setObjectName(QStringLiteral("exportBadge"));
    // The 40-pixel radius on an 80 by 80 label draws the badge as a circle.
    badge->setFixedSize(80, 80);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(theme::iconFont(44));
    badge->setText(theme::iconText(success ? QStringLiteral("check_circle") : QStringLiteral("error")));
    badge->setStyleSheet(success ? QStringLiteral("color: %1; background: %2; border-radius: 40px;")
                                       .arg(theme::hex(theme::kAccent), theme::hex(theme::kAccent100))
                                 : QStringLiteral("color: %1; background: %2; border-radius: 40px;")
                                       .arg(theme::hex(theme::kError), theme::hex(kFailureTint)));
    sheet->body()->addWidget(badge, 0, Qt::AlignHCenter);
    auto *heading = label(title, 20, QFont::Bold, theme::kText, sheet);
    heading->setAlignment(Qt::AlignCenter);
    sheet->body()->addWidget(heading);
    auto *line = label(subtitle, 14, QFont::Normal, theme::kMutedText, sheet);
    line->setAlignment(Qt::AlignCenter);
    sheet->body()->addWidget(line);
    // The buttons share the row's width.
    if (QLayoutItem *stretch = sheet->buttonRow()->takeAt(0))
        delete stretch;
    return sheet;
}

// A light red box added to the sheet's body; gives the box's column.
QVBoxLayout *redBox(DialogSheet *sheet)
{
    auto *frame = new QFrame(sheet);
    frame->setObjectName(QStringLiteral("exportBox"));
    frame->setStyleSheet(
        QStringLiteral("QFrame#exportBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(theme::hex(theme::kError50), theme::hex(theme::kError200)));
    // The column is installed on the frame, so callers reach the frame through
    // column->parentWidget() to parent their own widgets.
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    sheet->body()->addWidget(frame);
    return column;
}

} // namespace

DialogSheet *exportSuccessSheet(QWidget *parent, const QString &path)
{
    DialogSheet *sheet = resultSheet(parent, true, QStringLiteral("Export réussi !"),
                                     QStringLiteral("Votre rapport a été exporté avec succès"));
    QVBoxLayout *column = redBox(sheet);
    QWidget *warning = column->parentWidget();
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new theme::IconLabel(QStringLiteral("info"), 18, theme::kError, warning));
    head->addWidget(label(QStringLiteral("Attention"), 13, QFont::Bold, theme::kError, warning), 1);
    column->addLayout(head);
    column->addWidget(label(QStringLiteral("Cette action est irréversible et peut perturber les calculs, les rapports "
                                           "et toutes les opérations liées à ce produit."),
                            12, QFont::Normal, theme::kMutedText, warning));

    QPushButton *open =
        sheet->addButton(QStringLiteral("Ouvrir"), DialogSheet::ButtonStyle::Filled, -1, QStringLiteral("open_in_new"));
    open->setObjectName(QStringLiteral("openExport"));
    QPushButton *close = sheet->addButton(QStringLiteral("Fermer"), DialogSheet::ButtonStyle::Text, 2);
    close->setObjectName(QStringLiteral("closeExport"));
    close->setStyleSheet(close->styleSheet()
                         + QStringLiteral(" QPushButton { border: 1px solid %1; }").arg(theme::hex(theme::kAccent)));
    // With the row's first item removed in resultSheet, equal stretch factors split the row's
    // width evenly between the two buttons.
    sheet->buttonRow()->setStretchFactor(open, 1);
    sheet->buttonRow()->setStretchFactor(close, 1);
    // The sheet deletes itself on close and the page may go away while the sheet is open, so both
    // are held through QPointer; the lambda checks the sheet and passes the page pointer on as it
    // stands.
    QPointer<DialogSheet> guard(sheet);
    const QPointer<QWidget> page(parent);
    QObject::connect(open, &QPushButton::clicked, sheet, [guard, page, path] {
        // Closed first; the viewer starts on its own.
        if (guard)
            guard->done(1);
        section::openSavedFile(page, path);
    });
    return sheet;
}

DialogSheet *exportFailureSheet(QWidget *parent, const QString &message)
{
    DialogSheet *sheet = resultSheet(parent, false, QStringLiteral("Échec de l'export"),
                                     QStringLiteral("Une erreur est survenue lors de l'export"));
    QVBoxLayout *column = redBox(sheet);
    // The message goes into the red panel in the error colour and can be selected with the mouse,
    // so its text can be copied.
    QLabel *error = label(message, 12, QFont::Normal, theme::kError, column->parentWidget());
    error->setObjectName(QStringLiteral("exportText"));
    error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(error);
    QPushButton *close = sheet->addButton(QStringLiteral("Fermer"), DialogSheet::ButtonStyle::Danger, 2);
    close->setObjectName(QStringLiteral("closeExport"));
    // The single Fermer button is stretched across the whole row.
    sheet->buttonRow()->setStretchFactor(close, 1);
    return sheet;
}
