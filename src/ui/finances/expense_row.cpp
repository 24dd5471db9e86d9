/*
 * Builds one expense's row for the expenses list: a header showing an icon, the description,
 * counts of documents and spenders, the date, the amount and Modifier/Supprimer buttons, plus a
 * details panel. The header's cells sit on the widths that columns() derives from font metrics of
 * sample texts, and columns() returns the same widths for every row. The details panel lists the
 * description, date, amount, spender tags and, when there are any, document chips. Buttons and
 * chips call back into ExpenseRowActions, and each closure holds its own copies of the expense and
 * document.
 */
#include "finances/expense_row.h"

#include "base/formatting.h"
#include "finances/expense_widgets.h"
#include "kit/elided_label.h"
#include "kit/expandable_row.h"
#include "kit/plain_tip.h"
#include "kit/section_chrome.h"
#include "kit/theme.h"
#include "rules/expense_rules.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace expenses;

namespace expense_row {

namespace {

// A label of the row, named for tests.
QLabel *text(const QString &value, int px, QFont::Weight weight, const QColor &color, const QString &name = {})
{
    QLabel *l = section::label(value, px, weight, color);
    // Only labels given a name get one, so tests can find them.
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

QPushButton *actionButton(const QString &icon, const QString &label, const QColor &color, std::function<void()> action)
{
    auto *b = new QPushButton(theme::icon(icon, 14, Qt::white), label);
    // The label gives the object name, e.g. "rowModifier" or "rowSupprimer".
    b->setObjectName(QStringLiteral("row") + label);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(theme::font(11, QFont::Bold));
    b->setFixedSize(120, 26);
    b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; }").arg(color.name()));
    // The button is the connection's context, so the connection goes when the button does; the
    // action is copied into the lambda.
    QObject::connect(b, &QPushButton::clicked, b, [action] { action(); });
    return b;
}

QWidget *detailItem(const QString &icon, const QString &caption, const QString &value, const QString &name)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new theme::IconLabel(icon, 14, theme::kMutedText));
    head->addWidget(text(caption, 10, QFont::Bold, theme::kMutedText));
    head->addStretch();
    col->addLayout(head);
    auto *v = new LinesLabel(2);
    v->setFont(theme::font(13, QFont::DemiBold));
    v->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::hex(theme::kText)));
    v->setFullText(value);
    v->setObjectName(name);
    col->addWidget(v);
    return w;
}

QLabel *tag(const QString &value)
{
    auto *l = text(value, 12, QFont::Bold, theme::kText, QStringLiteral("spenderTag"));
    l->setStyleSheet(QStringLiteral("color: %1; background: white; border: 1px solid %2; padding: 4px 10px;")
                         .arg(theme::hex(theme::kText), theme::hex(theme::kBorder)));
    return l;
}

QWidget *header(const Expense &e, const ExpenseRowActions &a)
{
    auto *w = new QWidget;
    // Every header uses columns(), so the cells of different rows line up.
    auto *row = new ColumnLayout(columns(), kSmallestGap, w);
    row->setContentsMargins(kLineMargins);

    auto *first = new QHBoxLayout;
    first->setSpacing(14);
    auto *icon = new theme::IconLabel(QStringLiteral("receipt_long"), 22, theme::kAccent);
    // The 40 px icon and the 14 px spacing are the figures columns() adds to the text width of the
    // expense column.
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hex(theme::kAccent50)));
    first->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addStretch();
    auto *description = new ElidedLabel(e.description, 14, QFont::Bold, theme::kText);
    description->setObjectName(QStringLiteral("expenseDescription"));
    titles->addWidget(description);
    // The count is cast to int because the list's size type is wider.
    titles->addWidget(text(documentsText(int(e.documents.size())), 12, QFont::Normal, theme::kMutedText,
                           QStringLiteral("documentsCount")));
    titles->addStretch();
    first->addLayout(titles, 1);
    row->addColumnLayout(first);

    auto *second = new QVBoxLayout;
    second->setSpacing(3);
    second->addStretch();
    second->addWidget(text(formatDate(e.expenseDate), 13, QFont::DemiBold, theme::kText,
                           QStringLiteral("expenseDate")));
    second->addWidget(text(spendersText(int(e.spenders.size())), 12, QFont::Normal, theme::kMutedText,
                           QStringLiteral("spendersCount")));
    second->addStretch();
    row->addColumnLayout(second);

    row->addWidget(text(amountText(e.amount), 14, QFont::ExtraBold, theme::kText, QStringLiteral("expenseAmount")));

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch();
    buttons->addWidget(actionButton(QStringLiteral("edit"), QStringLiteral("Modifier"), theme::kAccent,
                                    [a, e] { a.edit(e); }));
    buttons->addWidget(actionButton(QStringLiteral("delete"), QStringLiteral("Supprimer"), theme::kError,
                                    [a, e] { a.remove(e); }));
    buttons->addStretch();
    row->addColumnLayout(buttons);
    // The expandable row draws its own arrow in the last 40 px.
    return w;
}

QWidget *details(const Expense &e, const ExpenseRowActions &a)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("expenseDetails"));
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("QWidget#expenseDetails { border-top: 1px solid %1; background: %2; }")
                         .arg(theme::hex(theme::kBorder), theme::hex(theme::kNeutral50)));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(90, 16, 24, 18);
    col->setSpacing(10);

    col->addWidget(text(QStringLiteral("DÉTAILS DE LA DÉPENSE"), 11, QFont::Bold, theme::kMutedText));
    auto *items = new QHBoxLayout;
    items->setSpacing(24);
    items->addWidget(detailItem(QStringLiteral("description"), QStringLiteral("DESCRIPTION"), e.description,
                                QStringLiteral("detailDescription")),
                     1);
    items->addWidget(detailItem(QStringLiteral("calendar_today"), QStringLiteral("DATE DE LA DÉPENSE"),
                                formatDate(e.expenseDate), QStringLiteral("detailDate")),
                     1);
    items->addWidget(detailItem(QStringLiteral("payments"), QStringLiteral("MONTANT"), amountText(e.amount),
                                QStringLiteral("detailAmount")),
                     1);
    col->addLayout(items);

    col->addSpacing(6);
    col->addWidget(text(QStringLiteral("RÉPARTITION"), 11, QFont::Bold, theme::kMutedText));
    auto *tagsBox = new QWidget;
    // With no spenders, the empty flow box keeps 8 px of height under the RÉPARTITION heading.
    tagsBox->setMinimumHeight(e.spenders.isEmpty() ? 8 : 0);
    auto *tags = new FlowLayout(8, tagsBox);
    for (const ValueMap &s : e.spenders)
        tags->addWidget(tag(spenderTag(s)));
    col->addWidget(tagsBox);

    // The documents section appears only when the expense has documents.
    if (!e.documents.isEmpty()) {
        col->addSpacing(6);
        col->addWidget(text(QStringLiteral("DOCUMENTS"), 11, QFont::Bold, theme::kMutedText,
                            QStringLiteral("documentsHeading")));
        auto *chipsBox = new QWidget;
        auto *chips = new FlowLayout(8, chipsBox);
        for (const ValueMap &d : e.documents)
            chips->addWidget(new DocumentChip(
                d, 140, false, [a, e, d] { a.openDocument(e, d); }, [a, e, d] { a.editDocument(e, d); },
                [a, e, d] { a.deleteDocument(e, d); }));
        col->addWidget(chipsBox);
    }
    return w;
}

} // namespace

QList<ColumnLayout::Column> columns()
{
    // The expense's column needs its icon and a count of documents; the
    // date's, the wider of a date and a count of spenders.
    const int expense =
        40 + 14 + QFontMetrics(theme::font(12)).horizontalAdvance(QStringLiteral("00 documents joints"));
    // The date column takes the wider of a date in 13 px DemiBold and a two-digit spenders count
    // in 12 px.
    const int date =
        qMax(QFontMetrics(theme::font(13, QFont::DemiBold)).horizontalAdvance(QStringLiteral("00/00/0000")),
             QFontMetrics(theme::font(12)).horizontalAdvance(QStringLiteral("00 dépenseurs")));
    // The amount's column narrows to a seven-digit amount at most.
    const int amount =
        QFontMetrics(theme::font(14, QFont::ExtraBold)).horizontalAdvance(QStringLiteral("-0000000 XOF")) + 4;
    // The amount's width is capped at 150, so a longer amount than the sample does not widen the
    // column past it.
    return {{3, 0, 0, expense}, {2, 0, 80, date}, {0, 150, 80, qMin(150, amount)}, {0, 120, 16, 0}};
}

ExpandableRow *make(const Expense &expense, const ExpenseRowActions &actions)
{
    // The details are passed as a function holding copies of the expense and actions, not as a
    // built widget.
    auto *row = new ExpandableRow(header(expense, actions), kHeaderHeight,
                                  [expense, actions] { return details(expense, actions); });
    row->setObjectName(QStringLiteral("expenseRow"));
    row->setDuration(kDetailsMs);
    row->setHoverDuration(kHoverMs);
    return row;
}

} // namespace expense_row
