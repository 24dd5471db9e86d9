/*
 * Builds the dark band that heads a data page: a fixed-size coloured mark, then the caption above
 * the title in one column, then the given buttons in their order at the right end. The returned
 * widget has no parent until the caller places it, and each button is reparented into it when
 * added.
 */
#include "kit/page_title_bar.h"

#include "kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget *pageTitleBar(const QString &caption, const QString &title, const QList<QPushButton *> &buttons)
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("pageTitleBar"));
    // A plain QWidget paints no style-sheet background without this attribute, so the band would
    // stay unfilled.
    bar->setAttribute(Qt::WA_StyledBackground);
    // The object-name selector confines the dark background to the band itself, so it does not
    // reach the labels and the mark inside it.
    bar->setStyleSheet(QStringLiteral("QWidget#pageTitleBar { background: #0F172A; }"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 20, 24, 20);
    auto *mark = new QWidget;
    mark->setFixedSize(4, 44);
    mark->setStyleSheet(QStringLiteral("background: #10B981;"));
    row->addWidget(mark);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *small = new QLabel(caption);
    small->setFont(theme::font(11, QFont::DemiBold));
    small->setStyleSheet(QStringLiteral("color: #94A3B8; background: transparent;"));
    auto *big = new QLabel(title);
    big->setObjectName(QStringLiteral("pageTitle"));
    big->setFont(theme::font(26, QFont::Bold));
    big->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    titles->addWidget(small);
    titles->addWidget(big);
    // Stretch 1 lets the titles column take the spare width, which pushes the buttons to the right
    // edge.
    row->addLayout(titles, 1);
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return bar;
}
