// A one-page A4 summary: a title, a grey line under it, and rows of a label
// at the left and its value at the right, each over a thin rule. The
// stand-ins of the reports that have no layout of their own yet use it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

struct SummaryPage {
    QString title;
    QString subtitle;
    QList<std::pair<QString, QString>> rows;
    double labelWidth = 0.5; // the labels' share of the width
};

QByteArray summaryPagePdf(const SummaryPage &page);
