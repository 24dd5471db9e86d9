// What a tooltip shows of its text: markup read as markup when the text
// looks like markup, as the tooltip's label reads it, the lines a long text
// is cut into joined again; else the text itself.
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
    QString shown = document.toRawText().remove(QChar::LineSeparator);
    for (QChar &c : shown) {
        if (c == QChar::ParagraphSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1))
            c = QLatin1Char('\n');
        else if (c == QChar::Nbsp)
            c = QLatin1Char(' ');
    }
    return shown;
}
