#include "kit/fade_veil.h"

#include "kit/startup_probe.h"

#include <QEvent>
#include <QPainter>

FadeVeil::FadeVeil(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour)
{
    setObjectName(QStringLiteral("fadeVeil"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    setCover(1);
}

FadeVeil::~FadeVeil() { StartupProbe::setCover(this, 0); }

void FadeVeil::setCover(qreal cover)
{
    m_cover = qBound(0.0, cover, 1.0);
    // Whole, the veil hides everything under it: the window then paints
    // none of it (a frame's first paint, with every text and picture of
    // its page, costs tens of milliseconds, and nobody would see it).
    setAttribute(Qt::WA_OpaquePaintEvent, m_cover >= 1);
    if (isVisible())
        StartupProbe::setCover(this, m_cover);
    update();
}

void FadeVeil::paintEvent(QPaintEvent *)
{
    QColor colour = m_colour;
    colour.setAlphaF(m_cover);
    QPainter(this).fillRect(rect(), colour);
}

void FadeVeil::hideEvent(QHideEvent *event)
{
    StartupProbe::setCover(this, 0);
    QWidget::hideEvent(event);
}

bool FadeVeil::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    else if (watched == parent() && event->type() == QEvent::Show && isVisible())
        StartupProbe::setCover(this, m_cover);
    return false;
}
