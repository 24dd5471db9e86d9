// Tab's order through what a form makes after its buttons: the rows it
// adds, a list it builds again after a search. Qt puts each new widget
// last in its window's order, after the form's buttons; these put it back
// where it shows.
#pragma once

#include <QList>

class QWidget;

// The Tab stops inside part (part itself included), in the order they
// were made.
QList<QWidget *> tabStopsIn(QWidget *part);

// Puts stops, in their order, right after `before` in Tab's order; what
// came after `before` comes after the last of them.
void tabAfter(QWidget *before, const QList<QWidget *> &stops);
