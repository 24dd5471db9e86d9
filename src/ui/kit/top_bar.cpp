/*
 * Paints the top bar white with a one-pixel kBorder line along its bottom, and the shadow strip as
 * a vertical gradient from kText at about a tenth opacity to fully clear.
 */
#include "kit/top_bar.h"

#include "kit/theme.h"

#include <QPainter>

namespace theme {

namespace {
// The shade under the bar, fading downwards.
const QColor kShadeTop = withAlpha(kText, 26 / 255.0);
const QColor kShadeBottom = withAlpha(kText, 0);
} // namespace

TopBar::TopBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("topBar"));
    setFixedHeight(kHeight);
}

void TopBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(0, height() - 1, width(), 1), kBorder);
}

TopBarShadow::TopBarShadow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("topBarShadow"));
    setFixedHeight(kHeight);
    // The shadow only draws, so clicks pass through it to whatever lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TopBarShadow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, kShadeTop);
    g.setColorAt(1, kShadeBottom);
    p.fillRect(rect(), g);
}

} // namespace theme
