/*
 * Draws a 270° arc with round caps, which a looping 0 to 360 animation turns once every 900 ms,
 * repainting at each change of value. The animation starts at show and stops at hide, and mouse
 * events pass through to the widgets below.
 */
#include "kit/spinner.h"

#include <QPainter>
#include <QVariantAnimation>

Spinner::Spinner(QWidget *parent, int size, const QColor &color, qreal stroke)
    : QWidget(parent), m_turn(new QVariantAnimation(this)), m_color(color), m_stroke(stroke)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(900);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::showEvent(QShowEvent *) { m_turn->start(); }

void Spinner::hideEvent(QHideEvent *) { m_turn->stop(); }

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap));
    const qreal inset = m_stroke;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt arcs count in sixteenths of a degree, counterclockwise, so negating the value turns the
    // arc clockwise: a value of 90 gives -1440, which is -90°.
    const int start = -qRound(m_turn->currentValue().toDouble() * 16);
    p.drawArc(r, start, 270 * 16);
}
