#include "kit/elided_label.h"

#include "kit/theme.h"

ElidedLabel::ElidedLabel(const QString &full, int px, QFont::Weight weight, const QColor &color, QWidget *parent)
    : QLabel(parent), m_full(full)
{
    setTextFormat(Qt::PlainText);
    setFont(theme::font(px, weight));
    setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    setMinimumWidth(20);
    setToolTip(full);
    setText(full);
}

void ElidedLabel::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
}
