// What a tooltip shows of its text: markup read as markup when the text
// looks like markup, as the tooltip's label reads it; else the text itself.
#pragma once

#include <QTextDocument>
#include <QWidget>

inline QString shownToolTip(const QWidget *widget)
{
    const QString tip = widget->toolTip();
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}
