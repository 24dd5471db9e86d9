#include "kit/plain_tip.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QToolTip>

namespace theme {

namespace {

// The text cut into lines no wider than width in the tooltips' font: at
// word boundaries, or inside a word longer than a line. Each line keeps the
// blank it was cut at; the text's own line breaks stay.
QStringList tipLines(const QString &text, qreal width)
{
    QString flowing = text;
    flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flowing, QToolTip::font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString part = flowing.mid(line.textStart(), line.textLength());
        if (part.endsWith(QChar::LineSeparator))
            part.chop(1);
        lines << part;
    }
    layout.endLayout();
    return lines;
}

} // namespace

QString plainTip(const QString &text)
{
    // Most tips are a name or a figure: one short line, measured only.
    const bool oneShortLine =
        !text.contains(QLatin1Char('\n')) && QFontMetricsF(QToolTip::font()).horizontalAdvance(text) <= kTipWidth;
    if (oneShortLine && !Qt::mightBeRichText(text))
        return text;
    const QStringList lines = oneShortLine ? QStringList{text} : tipLines(text, kTipWidth);
    if (lines.size() <= 1 && !Qt::mightBeRichText(text))
        return text;
    // Markup or several lines: the tooltip's label is given the lines one
    // by one, as plain characters, so that it neither reads markup in them
    // nor draws them on one line across the screen.
    QStringList escaped;
    for (const QString &line : lines)
        escaped << line.toHtmlEscaped();
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(escaped.join(QStringLiteral("<br>")));
}

} // namespace theme
