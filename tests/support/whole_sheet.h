// Whether an open dialog sheet shows every piece whole: the sheet inside
// its window, each button at least as tall as it asks, each text with the
// height its lines need, and a body that scrolls only when told to.
#pragma once

#include "kit/dialog_sheet.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>

// Empty when whole; else what is squeezed, one piece a line.
inline QString squeezedInSheet(DialogSheet *sheet, bool bodyMayScroll = false)
{
    QStringList out;
    auto *frame = sheet->findChild<QFrame *>(QStringLiteral("sheet"));
    if (!frame)
        return QStringLiteral("no sheet");
    if (!sheet->rect().contains(frame->geometry()))
        out << QStringLiteral("sheet %1x%2 at %3,%4 leaves its window %5x%6")
                   .arg(frame->width())
                   .arg(frame->height())
                   .arg(frame->x())
                   .arg(frame->y())
                   .arg(sheet->width())
                   .arg(sheet->height());
    const QRect room = frame->rect();
    for (QPushButton *b : frame->findChildren<QPushButton *>()) {
        if (!b->isVisible())
            continue;
        const QRect at(b->mapTo(frame, QPoint(0, 0)), b->size());
        if (b->height() < b->sizeHint().height() || !room.contains(at))
            out << QStringLiteral("button \"%1\" %2 high of %3")
                       .arg(b->text())
                       .arg(b->height())
                       .arg(b->sizeHint().height());
    }
    auto *body = frame->findChild<QScrollArea *>();
    for (QLabel *l : frame->findChildren<QLabel *>()) {
        if (!l->isVisible() || l->text().isEmpty())
            continue;
        const int needed = l->wordWrap() ? l->heightForWidth(l->width()) : l->minimumSizeHint().height();
        if (l->height() < needed)
            out << QStringLiteral("text \"%1\" %2 high of %3").arg(l->text()).arg(l->height()).arg(needed);
    }
    if (body && !bodyMayScroll && body->verticalScrollBar()->maximum() > 0)
        out << QStringLiteral("the body scrolls by %1").arg(body->verticalScrollBar()->maximum());
    return out.join(u'\n');
}
