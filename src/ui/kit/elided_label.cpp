#include "kit/elided_label.h"

#include "kit/plain_tip.h"
#include "kit/theme.h"

#include <QPainter>

ElidedLabel::ElidedLabel(const QString &full, int px, QFont::Weight weight, const QColor &color, QWidget *parent)
    : QLabel(parent), m_full(full)
{
    setTextFormat(Qt::PlainText);
    setFont(theme::font(px, weight));
    setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    setMinimumWidth(20);
    setToolTip(theme::plainTip(full));
    setText(full);
}

void ElidedLabel::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
}

FittedLabel::FittedLabel(const QString &full, int px, int smallestPx, QFont::Weight weight, QWidget *parent)
    : QLabel(parent), m_full(full), m_px(px), m_smallestPx(smallestPx), m_weight(weight),
      m_shownFont(theme::font(px, weight)), m_shown(full)
{
    setTextFormat(Qt::PlainText);
    setFont(m_shownFont);
    setText(full);
}

QSize FittedLabel::sizeHint() const
{
    // The whole text at its full size: the label asks for that much and
    // gives way down to its minimum.
    const QFontMetrics full(theme::font(m_px, m_weight));
    const QMargins m = contentsMargins();
    return QSize(full.horizontalAdvance(m_full) + m.left() + m.right() + 2, full.height() + m.top() + m.bottom());
}

QSize FittedLabel::minimumSizeHint() const
{
    // As high as the text at its full size, whatever the width.
    return QSize(20, QFontMetrics(theme::font(m_px, m_weight)).height());
}

void FittedLabel::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    fit();
}

void FittedLabel::fit()
{
    const qreal room = contentsRect().width() - 1;
    int px = m_px;
    QFont f = theme::font(px, m_weight);
    while (px > m_smallestPx && QFontMetricsF(f).horizontalAdvance(m_full) > room)
        f = theme::font(--px, m_weight);
    m_shownFont = f;
    const QFontMetricsF metrics(f);
    m_shown = metrics.horizontalAdvance(m_full) <= room ? m_full : metrics.elidedText(m_full, Qt::ElideRight, room);
    update();
}

void FittedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(m_shownFont);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), int(alignment()) | Qt::AlignVCenter | Qt::TextSingleLine, m_shown);
}
