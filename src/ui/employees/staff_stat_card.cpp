/*
 * Draws one statistics card and animates its hover shadow. A helper makes its text lines, and the
 * constructor lays them out and sets up a 0-to-1 animation whose ticks size and tint a drop
 * shadow. The enter and leave events run that animation forward or back.
 */
#include "employees/staff_stat_card.h"

#include "kit/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {
QLabel *line(const QString &value, int px, QFont::Weight weight, const QColor &color, const QString &name)
{
    auto *l = new QLabel(value);
    l->setObjectName(name);
    l->setFont(theme::font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    // The tooltip carries the full text, and the small minimum width lets the label shrink below
    // its text, so a long value can be cut and still read in the tooltip.
    l->setToolTip(value);
    l->setMinimumWidth(10);
    return l;
}
} // namespace

StaffStatCard::StaffStatCard(const QString &icon, const QString &label, const QString &value, const QString &subtitle,
                             const QColor &color, QWidget *parent)
    : QWidget(parent), m_color(color)
{
    setCursor(Qt::PointingHandCursor);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(6);
    auto *bar = new QWidget;
    bar->setFixedSize(28, 3);
    bar->setStyleSheet(QStringLiteral("background: %1;").arg(color.name()));
    col->addWidget(bar);
    auto *square = new theme::IconLabel(icon, 20, color);
    square->setFixedSize(34, 34);
    square->setAlignment(Qt::AlignCenter);
    square->setStyleSheet(QStringLiteral("background: white; border: 1px solid #E2E8F0;"));
    col->addWidget(square);
    col->addWidget(line(label.toUpper(), 11, QFont::Bold, theme::kMutedText, QStringLiteral("statLabel")));
    // The value is red only when the card's own colour is the error colour; any other card colour
    // gives normal text.
    col->addWidget(line(value, 22, QFont::Black, color == theme::kError ? theme::kError : theme::kText, QStringLiteral("statValue")));
    if (!subtitle.isEmpty())
        col->addWidget(line(subtitle, 12, QFont::Normal, theme::kMutedText, QStringLiteral("statSubtitle")));
    col->addStretch();
    m_hover = new QVariantAnimation(this);
    m_hover->setDuration(220);
    m_hover->setStartValue(0.0);
    m_hover->setEndValue(1.0);
    connect(m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant &t) {
        const double v = t.toDouble();
        // The shadow is made on the first tick, so a card that is never hovered carries no
        // graphics effect.
        if (!m_shadow) {
            m_shadow = new QGraphicsDropShadowEffect(this);
            m_shadow->setOffset(0, 4);
            setGraphicsEffect(m_shadow);
        }
        QColor c = m_color;
        // At v = 0 the shadow is the card colour at alpha 0.04 with blur 12; at v = 1 it is alpha
        // 0.14 with blur 26.
        c.setAlphaF(0.04 + 0.1 * v);
        m_shadow->setColor(c);
        m_shadow->setBlurRadius(12 + 14 * v);
    });
}

void StaffStatCard::enterEvent(QEnterEvent *) { run(QAbstractAnimation::Forward); }
void StaffStatCard::leaveEvent(QEvent *) { run(QAbstractAnimation::Backward); }

void StaffStatCard::run(int direction)
{
    m_hover->setDirection(QAbstractAnimation::Direction(direction));
    // Start is skipped while the animation runs: the new direction alone turns it back from where
    // it is, so a quick leave does not jump to either end.
    if (m_hover->state() != QAbstractAnimation::Running)
        m_hover->start();
}
