// The black band at the top of a data page: a thin green mark, a small grey
// caption ("BRIVANE DULMORA  /  RAPPORTS") above the page's title, and the
// page's main buttons at the right.
#pragma once

#include <QList>
#include <QWidget>

class QPushButton;

QWidget *pageTitleBar(const QString &caption, const QString &title, const QList<QPushButton *> &buttons);
