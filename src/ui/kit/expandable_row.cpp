/*
 * A list row with a fixed-height header, a chevron and a body built on first opening. Two
 * QVariantAnimations drive it: one eases m_openness from 0 to 1 or back, which sets the body's
 * visible share of sizeHint(); the other turns the chevron's angle. A motion::Hover value grows
 * and tints the header band. place() positions the header and body from the width, the hover value
 * and bodyHeight(), and is called on resize, on every openness step and on every hover step.
 */
#include "kit/expandable_row.h"

#include "kit/motion.h"
#include "kit/theme.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {
// Room kept at the header's right for the chevron: the header gets the width minus this and both
// side insets.
constexpr int kChevronWidth = 40;
}

ExpandableRow::ExpandableRow(QWidget *header, int headerHeight, BodyFactory body, QWidget *parent)
    : QWidget(parent), m_header(header), m_headerHeight(headerHeight), m_factory(std::move(body))
{
    // Lets the widget receive hover events.
    setAttribute(Qt::WA_Hover);
    m_header->setParent(this);
    // Each hover step places the header again, since its inset depends on the hover value.
    m_hover = new motion::Hover(this, kHoverMs, [this](double) { place(); });
    m_chevronTurn = new QVariantAnimation(this);
    m_chevronTurn->setDuration(250);
    m_chevronTurn->setStartValue(0.0);
    // Start and end at 0, so the chevron is drawn unturned before the row first opens.
    m_chevronTurn->setEndValue(0.0);
    connect(m_chevronTurn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(300);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    // Each step stores the openness and calls updateGeometry so the parent layout reads the new
    // sizeHint height.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_openness = v.toDouble();
        place();
        updateGeometry();
    });
    // Once a closing run ends, the body is hidden; an opening run leaves it shown.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_body && !m_expanded)
            m_body->hide();
    });
    // The fixed vertical policy makes the row's height exactly sizeHint's, which follows the
    // openness.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ExpandableRow::setDuration(int ms)
{
    m_animation->setDuration(ms);
    m_chevronTurn->setDuration(ms);
}

void ExpandableRow::setHoverDuration(int ms) { m_hover->setDuration(ms); }

int ExpandableRow::bodyHeight() const
{
    if (!m_body)
        return 0;
    // Before the row has a width, the body's own preferred width stands in.
    const int w = width() > 0 ? width() : m_body->sizeHint().width();
    return m_body->hasHeightForWidth() ? m_body->heightForWidth(w) : m_body->sizeHint().height();
}

// Width 600; height is the header, the 1 px bottom border, and the body's height scaled by
// openness and rounded, e.g. 56 + 1 + round(200 × 0.5) = 157.
QSize ExpandableRow::sizeHint() const { return QSize(600, m_headerHeight + 1 + int(bodyHeight() * m_openness + 0.5)); }

void ExpandableRow::setExpanded(bool expanded, bool animated)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    // The body is built once, on the first opening, and kept for later ones.
    if (expanded && !m_body && m_factory) {
        m_body = m_factory();
        m_body->setParent(this);
    }
    if (m_body && expanded)
        m_body->show();
    m_chevronTurn->stop();
    // The turn starts from the current angle, so reversing mid-turn continues from where the
    // chevron is.
    m_chevronTurn->setStartValue(m_chevronTurn->currentValue().isValid() ? m_chevronTurn->currentValue()
                                                                         : QVariant(0.0));
    m_chevronTurn->setEndValue(expanded ? 180.0 : 0.0);
    if (animated) {
        m_chevronTurn->start();
    } else {
        // Without animation, start equals end and time is set to the full duration, so
        // currentValue, which paintEvent reads, is already the target angle.
        m_chevronTurn->setStartValue(expanded ? 180.0 : 0.0);
        m_chevronTurn->setCurrentTime(m_chevronTurn->duration());
        update();
    }
    m_animation->stop();
    if (animated) {
        // Starting from the current openness lets a toggle during a run reverse smoothly.
        m_animation->setStartValue(m_openness);
        m_animation->setEndValue(expanded ? 1.0 : 0.0);
        m_animation->start();
    } else {
        m_openness = expanded ? 1.0 : 0.0;
        if (m_body && !expanded)
            m_body->hide();
        place();
        updateGeometry();
    }
    // Emitted at once, before any animation ends.
    Q_EMIT expandedChanged(expanded);
}

double ExpandableRow::hoverValue() const { return m_hover->value(); }

QMargins ExpandableRow::restHeaderMargins(int rowWidth, int headerHeight)
{
    // The same inset place() computes, taken at hover 0.
    const QMargins inset = motion::restInset(QSize(rowWidth, headerHeight), kHoverScale, 0);
    return {inset.left(), inset.top(), kChevronWidth + inset.left(), inset.top()};
}

void ExpandableRow::place()
{
    // At rest the line keeps the margin it gives back under the pointer.
    const QMargins inset = motion::restInset(QSize(width(), m_headerHeight), kHoverScale, m_hover->value());
    // Header inset on both sides by the hover-dependent margin, leaving the chevron's width free
    // at the right.
    m_header->setGeometry(inset.left(), inset.top(), width() - kChevronWidth - 2 * inset.left(),
                          m_headerHeight - 2 * inset.top());
    if (m_body) {
        const int h = bodyHeight();
        // The body always gets its full height under the header, whatever the openness.
        m_body->setGeometry(inset.left(), m_headerHeight, width() - 2 * inset.left(), h);
        // The body is clipped by the row while it opens or closes.
        m_body->setVisible(m_openness > 0);
    }
    update();
}

void ExpandableRow::resizeEvent(QResizeEvent *) { place(); }

void ExpandableRow::mousePressEvent(QMouseEvent *event)
{
    // Taken here (labels of the header pass presses on) so that the
    // release comes back to the row.
    event->setAccepted(event->button() == Qt::LeftButton && event->position().y() < m_headerHeight);
}

void ExpandableRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must fall in the header band and still inside the row; dragging out before
    // releasing does not toggle.
    if (event->button() == Qt::LeftButton && event->position().y() < m_headerHeight
        && rect().contains(event->position().toPoint()))
        toggle();
}

void ExpandableRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double hover = m_hover->value();
    // The header band grown by the hover scale in proportion to the hover value.
    const QRectF line = motion::grownRect(QRectF(0, 0, width(), m_headerHeight), kHoverScale, hover);
    if (hover > 0) {
        QColor tint = theme::kAccent;
        // The tint reaches 5 % opacity at full hover.
        tint.setAlphaF(0.05 * hover);
        p.fillRect(line, tint);
    }
    // The bottom border line counted by the + 1 in sizeHint.
    p.fillRect(QRect(0, height() - 1, width(), 1), theme::kBorder);
    // The chevron turns half a turn while the row opens.
    const QRectF box(line.right() - kChevronWidth, line.top(), kChevronWidth, qMin(line.height(), 48.0));
    p.save();
    // Rotating about the box's centre turns the glyph in place, drawn in a 24 px square centred on
    // the origin.
    p.translate(box.center());
    p.rotate(m_chevronTurn->currentValue().toDouble());
    p.setFont(theme::iconFont(22));
    p.setPen(theme::kMutedText);
    p.drawText(QRectF(-12, -12, 24, 24), Qt::AlignCenter, theme::iconText(QStringLiteral("expand_more")));
    p.restore();
}
