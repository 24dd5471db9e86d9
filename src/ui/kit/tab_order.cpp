#include "kit/tab_order.h"

#include <QWidget>

QList<QWidget *> tabStopsIn(QWidget *part)
{
    QList<QWidget *> stops;
    if (part->focusPolicy() & Qt::TabFocus)
        stops << part;
    // Depth first, each widget before what it holds, siblings in the
    // order they were made: the order a form's rows are built in. A
    // pop-up a widget holds (a choice's list) is a window of its own, out
    // of the form's order.
    QWidget *window = part->window();
    for (QWidget *w : part->findChildren<QWidget *>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->window() == window)
            stops << w;
    return stops;
}

void tabAfter(QWidget *before, const QList<QWidget *> &stops)
{
    QWidget *last = before;
    for (QWidget *stop : stops) {
        QWidget::setTabOrder(last, stop);
        last = stop;
    }
}
