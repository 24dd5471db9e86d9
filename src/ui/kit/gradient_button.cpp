/*
 * Paints the green gradient buttons, plus two helpers: an icon drawn as text in an icon font, and
 * the brand-mark tile. A button's size is fixed when it is built, from its title and subtitle
 * widths, its fixed parts and the glow margin. Once the button follows a highlight, each value of
 * the highlight sets the phase. setPhase repaints only when the rounded look changes: band
 * position, glow opacity or sparkle tilt. paintEvent draws, in order, the glow, the gradient, the
 * band, the hover shade, the white box, the texts and the trailing icon.
 */
#include "kit/gradient_button.h"

#include "kit/theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace theme {

namespace {

const QColor &kAccentDark = theme::kAccent600;
const QColor &kAccentLight = theme::kAccent400;

} // namespace

void drawIcon(QPainter &p, const QString &name, const QRectF &box, const QColor &color)
{
    p.save();
    // The icon font is sized to the box's height, and the icon is the text iconText gives for
    // name.
    p.setFont(iconFont(qRound(box.height())));
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, iconText(name));
    p.restore();
}

void drawBrandMark(QPainter &p, const QRectF &r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, kAccentLight);
    g.setColorAt(1, kAccentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // The corner radius is 22% of the width; an 18 px mark gets about 4 px.
    p.drawRoundedRect(r, r.width() * 0.22, r.width() * 0.22);
    p.setFont(theme::font(qMax(6, qRound(r.height() * 0.62)), QFont::Black));
    p.setPen(Qt::white);
    p.drawText(r.adjusted(0, -r.height() * 0.02, 0, 0), Qt::AlignCenter, QStringLiteral("B"));
    const qreal d = r.width() * 0.16;
    p.setBrush(theme::kAccent100);
    // The spark is 16% of the width across, near the top-right corner; for 18 px it is about 2.9
    // px.
    p.drawEllipse(QRectF(r.right() - d * 1.6, r.top() + d * 0.6, d, d));
    p.restore();
}

GradientButton::GradientButton(const QString &boxIcon, const QString &title, const QString &subtitle,
                               const QString &trailingIcon, QWidget *parent)
    : QAbstractButton(parent), m_boxIcon(boxIcon), m_title(title), m_subtitle(subtitle), m_trailing(trailingIcon)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setText(title);
    // The size is taken once, here, from the title and subtitle given to the constructor.
    setFixedSize(sizeHint());
}

QSize GradientButton::sizeHint() const
{
    const int textWidth = qMax(QFontMetrics(theme::font(14, QFont::Bold)).horizontalAdvance(m_title),
                               QFontMetrics(theme::font(11, QFont::Medium)).horizontalAdvance(m_subtitle));
    // The parts are a 10 px pad, the 32 px box, a 12 px gap, the text, 14 px, the 20 px icon, a 14
    // px pad and 4 px of glow on each side. For 120 px of text the button is 230 by 56.
    return QSize(10 + 32 + 12 + textWidth + 14 + 20 + 14 + 2 * kGlowMargin, 48 + 2 * kGlowMargin);
}

void GradientButton::followHighlight(QVariantAnimation *highlight)
{
    m_animated = true;
    // The connection has this button as its context, so it ends with the button.
    connect(highlight, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setPhase(v.toReal()); });
}

std::array<int, 3> GradientButton::lookAt(qreal phase) const
{
    // The band's centre in steps of two pixels (its soft edges are a
    // hundred and fifty wide), the glow's opacity in steps of a colour's
    // 255, the sparkle's tilt in half degrees.
    const qreal w = width() - 2 * kGlowMargin;
    // pulse is 1 at phase 0 and 0 at phase ±1.
    const qreal pulse = 0.5 + 0.5 * std::cos(phase * M_PI);
    // With an inner width of 222, phase 0 gives {56, 31, 0} and phase 0.5 gives {111, 22, 24}.
    return {int(std::lround(w * (0.5 + phase) / 2)), int(std::lround((0.05 + 0.07 * pulse) * 255)),
            int(std::lround(12 * std::sin(phase * M_PI) * 2))};
}

void GradientButton::setPhase(qreal phase)
{
    // The phase is stored even when nothing is redrawn, so the next paint uses the latest value.
    m_phase = phase;
    // A step that would draw the same picture draws nothing: each frame of
    // a window costs far more than this button's pixels.
    const std::array<int, 3> look = lookAt(phase);
    if (look == m_drawnLook)
        return;
    m_drawnLook = look;
    update();
}

void GradientButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(rect()).adjusted(kGlowMargin, kGlowMargin, -kGlowMargin, -kGlowMargin);
    // 0 at the ends of the cycle, 1 while the band crosses the middle.
    const qreal pulse = m_animated ? 0.5 + 0.5 * std::cos(m_phase * M_PI) : 0;

    if (m_animated) { // the soft green glow, strongest as the band passes
        p.setPen(Qt::NoPen);
        // There are four layers, the outer ones fainter, with factors from 0.25 at i=4 to 1 at
        // i=1. At full pulse the innermost layer has alpha 0.12 and the outermost 0.03; the layers
        // overlap and add up.
        for (int i = kGlowMargin; i >= 1; --i) {
            p.setBrush(theme::withAlpha(kAccent, (0.05 + 0.07 * pulse) * (kGlowMargin + 1 - i) / kGlowMargin));
            p.drawRoundedRect(box.adjusted(-i, -i, i, i), 12 + i, 12 + i);
        }
    }
    QLinearGradient base(box.topLeft(), box.topRight());
    base.setColorAt(0, kAccent);
    base.setColorAt(1, kAccentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(base);
    p.drawRoundedRect(box, 12, 12);
    if (m_animated) { // the light band sweeping across, left to right
        const qreal w = box.width();
        // The centre runs from half a width left of the box at phase -1 to half a width past its
        // right at phase 1. With a half-width of 0.35w, the bright part is off the button at both
        // ends.
        const qreal centre = box.left() + w * (0.5 + m_phase);
        QLinearGradient band(QPointF(centre - w * 0.35, 0), QPointF(centre + w * 0.35, box.height()));
        band.setColorAt(0, theme::withAlpha(Qt::white, 0));
        band.setColorAt(0.5, theme::withAlpha(Qt::white, 0.24));
        band.setColorAt(1, theme::withAlpha(Qt::white, 0));
        p.setBrush(band);
        p.drawRoundedRect(box, 12, 12);
    }
    // Hover shades the button with 5% black, and a press with 10%.
    if (underMouse() || isDown()) {
        p.setBrush(theme::withAlpha(Qt::black, isDown() ? 0.10 : 0.05));
        p.drawRoundedRect(box, 12, 12);
    }
    const QRectF iconBox(box.left() + 10, box.top() + (box.height() - 32) / 2, 32, 32);
    p.setBrush(Qt::white);
    p.drawRoundedRect(iconBox, 8, 8);
    // An empty boxIcon gets the 18 px brand mark; otherwise a 20 px icon is drawn in the accent
    // colour.
    if (m_boxIcon.isEmpty())
        drawBrandMark(p, QRectF(iconBox.center().x() - 9, iconBox.center().y() - 9, 18, 18));
    else
        drawIcon(p, m_boxIcon, QRectF(iconBox.center().x() - 10, iconBox.center().y() - 10, 20, 20), kAccent);

    const qreal textLeft = iconBox.right() + 12;
    p.setFont(theme::font(14, QFont::Bold));
    p.setPen(Qt::white);
    // The title sits 6 px below the box's top in a 20 px line; the subtitle sits at 25 px in a 16
    // px line.
    p.drawText(QRectF(textLeft, box.top() + 6, box.right() - textLeft, 20), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    p.setFont(theme::font(11, QFont::Medium));
    p.setPen(theme::withAlpha(Qt::white, 0.85));
    p.drawText(QRectF(textLeft, box.top() + 25, box.right() - textLeft, 16), Qt::AlignLeft | Qt::AlignVCenter,
               m_subtitle);

    // The trailing icon; the assistant's sparkle tilts with the highlight.
    const QRectF trailing(box.right() - 14 - 20, box.top() + (box.height() - 20) / 2, 20, 20);
    // The icon is drawn centred on the origin, so it rotates and scales about its own centre. It
    // tilts up to 12 degrees at phase ±0.5 and grows up to 1.08 times at phase 0; restore undoes
    // all of this.
    p.save();
    p.translate(trailing.center());
    if (m_animated) {
        p.rotate(12 * std::sin(m_phase * M_PI));
        const qreal s = 1 + 0.08 * pulse;
        p.scale(s, s);
    }
    drawIcon(p, m_trailing, QRectF(-10, -10, 20, 20), Qt::white);
    p.restore();
}

} // namespace theme
