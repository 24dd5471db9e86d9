/*
 * Paints and animates the pieces of the main page's frame. NavEntry draws a sidebar row as a
 * rounded pill whose look follows two values from 0 to 1: m_shown, driven by a one-shot entrance
 * animation on first show, and m_hover, driven by enter and leave. SetupPlaceholders draws grey
 * rows with a highlight band whose position it reads through a pointer to a phase owned elsewhere.
 * ActionButton is a top-bar icon button that grows, glows and tilts under the pointer. SidebarHost
 * keeps one sidebar child and shifts it sideways by an offset. NavEntry and ActionButton reset
 * their hover when hidden or blocked by a dialog, since no leave event comes then.
 */
#include "shell/frame_widgets.h"

#include "kit/gradient_button.h"
#include "kit/plain_tip.h"
#include "kit/theme.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace frame {

namespace {

const QColor &kLockedFill = theme::kGray800;
const QColor &kLockedText = theme::kGray500;
const QColor &kAccentDark = theme::kAccent600;
// The sidebar's placeholder rows while the sections load, and their bars.
const QColor kPlaceholderRow(0x17, 0x17, 0x1C);
const QColor kPlaceholderBar(0x33, 0x37, 0x40);

// The alpha is clamped to 0..1, so callers can pass scaled values such as 0.05 * hover without
// checking the range.
QColor alpha(QColor c, qreal a)
{
    c.setAlphaF(qBound(0.0, a, 1.0));
    return c;
}

// Linear blend of every channel, alpha included: t = 0 gives a, t = 1 gives b, and t = 0.8 gives a
// colour 80% of the way to b.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

using theme::drawIcon;

} // namespace

// The animation is parented to owner and left stopped, so the caller decides when it starts.
// Because owner is the connection context, apply stops being called once owner is destroyed.
QVariantAnimation *progressAnimation(QObject *owner, int durationMs, const std::function<void(qreal)> &apply)
{
    auto *a = new QVariantAnimation(owner);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setDuration(durationMs);
    a->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(a, &QVariantAnimation::valueChanged, owner, [apply](const QVariant &v) { apply(v.toReal()); });
    return a;
}

void animateTo(QVariantAnimation *a, qreal from, qreal to)
{
    a->stop();
    a->setStartValue(from);
    a->setEndValue(to);
    a->start();
}

namespace {

// A dialog opened over the window: the widget's hover is at rest at once,
// since no leave comes while the window is blocked and the dialog pictures
// the window as it is when it opens.
void restWhenBlocked(QEvent *event, QVariantAnimation *hoverAnimation, qreal &hover, QWidget *widget)
{
    // Acts only on WindowBlocked while some hover remains; every other event passes through
    // untouched.
    if (event->type() != QEvent::WindowBlocked || hover <= 0)
        return;
    hoverAnimation->stop();
    hover = 0;
    widget->update();
}

} // namespace

// m_entrancePlayed starts true when no entrance is wanted, so showEvent never starts the animation
// and m_shown stays at 1.
NavEntry::NavEntry(const NavigationItem &item, bool selected, int position, bool entrance,
                   std::function<void(QString)> onTap, QWidget *parent)
    : QWidget(parent), m_item(item), m_selected(selected), m_onTap(std::move(onTap)), m_entrancePlayed(!entrance)
{
    setObjectName(QStringLiteral("navEntry"));
    setProperty("entryId", item.id);
    setProperty("label", item.label);
    setProperty("selected", selected);
    setProperty("locked", item.locked);
    setFixedHeight(kEntryHeight);
    setAttribute(Qt::WA_Hover);
    setCursor(item.locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setToolTip(theme::plainTip(item.label));
    m_hoverAnimation = new QVariantAnimation(this);
    m_hoverAnimation->setDuration(350);
    m_hoverAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_hover = v.toReal();
        update();
    });
    // The duration grows with position: entry 0 takes 400 ms and entry 3 takes 550 ms, so lower
    // entries settle later.
    m_entrance = progressAnimation(this, 400 + 50 * position, [this](qreal t) {
        m_shown = t;
        update();
    });
}

NavEntry::~NavEntry()
{
    m_hoverAnimation->stop();
    m_entrance->stop();
}

void NavEntry::setSelected(bool selected)
{
    // Setting the same value again is ignored, so no repaint is scheduled.
    if (m_selected == selected)
        return;
    m_selected = selected;
    setProperty("selected", selected);
    update();
}

void NavEntry::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(m_shown);
    // Slides in from 20 pixels to the left; under the pointer it moves 4
    // pixels right and grows to 108 %.
    p.translate(-20 * (1 - m_shown) + 4 * m_hover, 0);
    // The pill is inset 16 px at each side and 3 px at top and bottom; with kEntryHeight of 48 it
    // is 42 px tall.
    const QRectF pill = QRectF(rect()).adjusted(16, 3, -16, -3);
    const qreal scale = 1 + 0.08 * m_hover;
    // Scaling happens about the pill's centre: move the origin there, scale, then move back.
    p.translate(pill.center());
    p.scale(scale, scale);
    p.translate(-pill.center());

    if (m_hover > 0) { // soft green glow
        p.setPen(Qt::NoPen);
        // Five rings, each 1 px wider, are drawn with the same faint alpha. Where they overlap
        // they add up, so the glow is densest next to the pill.
        for (int i = 1; i <= 5; ++i) {
            p.setBrush(alpha(theme::kAccent, 0.05 * m_hover));
            p.drawRoundedRect(pill.adjusted(-i, -i, i, i), 12 + i, 12 + i);
        }
    }
    QColor fill = Qt::transparent;
    QColor border = Qt::transparent;
    QColor text = kEntryGrey;
    QColor iconColor = kEntryGrey;
    // Selection overrides the locked look. Only an unselected, unlocked entry changes colour with
    // hover, although the slide and growth apply to every entry.
    if (m_selected) {
        fill = theme::kAccent;
        border = theme::kAccent400;
        text = iconColor = Qt::white;
    } else if (m_item.locked) {
        fill = kLockedFill;
        text = iconColor = kLockedText;
    } else {
        fill = alpha(theme::kAccent, 0.14 * m_hover);
        text = mix(kEntryGrey, Qt::white, m_hover * 0.8);
        iconColor = mix(kEntryGrey, theme::kAccent, m_hover);
    }
    // Only a selected entry gets a border, because only then is border set to a visible colour.
    p.setPen(border.alpha() ? QPen(border, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(pill, 12, 12);

    drawIcon(p, m_item.icon, QRectF(pill.left() + 14, pill.center().y() - 11, 22, 22), iconColor);
    // The label's right edge moves left to make room for trailing marks: 22 px for the lock, 14 px
    // for the dot.
    qreal right = pill.right() - 14;
    if (m_item.locked) {
        drawIcon(p, QStringLiteral("lock_outline"), QRectF(right - 14, pill.center().y() - 7, 14, 14), kLockedText);
        right -= 22;
    } else if (m_selected && m_hover > 0.01) {
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(Qt::white, m_hover));
        p.drawEllipse(QPointF(right - 3, pill.center().y()), 3, 3);
        right -= 14;
    }
    const QFont f = theme::font(14, m_selected ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    p.setPen(text);
    // The label starts 48 px into the pill, past the 14 px inset and the 22 px icon. A label
    // longer than the box is cut off with an ellipsis.
    const QRectF textBox(pill.left() + 48, pill.top(), right - pill.left() - 48, pill.height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(m_item.label, Qt::ElideRight, int(textBox.width())));
}

void NavEntry::enterEvent(QEnterEvent *event)
{
    animateTo(m_hoverAnimation, m_hover, 1.0);
    QWidget::enterEvent(event);
}

void NavEntry::leaveEvent(QEvent *event)
{
    animateTo(m_hoverAnimation, m_hover, 0.0);
    QWidget::leaveEvent(event);
}

bool NavEntry::event(QEvent *event)
{
    restWhenBlocked(event, m_hoverAnimation, m_hover, this);
    return QWidget::event(event);
}

void NavEntry::mouseReleaseEvent(QMouseEvent *event)
{
    // The release is accepted even when it is ignored, so it never passes up to the parent.
    event->accept();
    // A tap needs the left button released inside the entry on an unlocked item. Dragging off the
    // entry before release cancels the tap.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || m_item.locked)
        return;
    // The id and callback are copied into locals because the callback may destroy this entry, and
    // with it the members.
    const QString id = m_item.id;
    const auto tap = m_onTap;
    if (tap)
        tap(id); // may replace the frame: nothing after this
}

void NavEntry::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The entrance plays only on the first show; later shows draw the entry fully at once.
    if (!m_entrancePlayed) {
        m_entrancePlayed = true;
        // Resetting to 0 keeps the entry invisible until the first animation step arrives.
        m_shown = 0;
        m_entrance->start();
    }
}

void NavEntry::hideEvent(QHideEvent *event)
{
    // A hidden widget gets no leave event, so hover is cleared here. A running entrance jumps to
    // its end so that a later show draws the entry whole.
    m_hoverAnimation->stop();
    m_hover = 0;
    if (m_entrance->state() == QAbstractAnimation::Running) {
        m_entrance->stop();
        m_shown = 1;
    }
    QWidget::hideEvent(event);
}

SetupPlaceholders::SetupPlaceholders(const qreal *phase, QWidget *parent) : QWidget(parent), m_phase(phase)
{
    setObjectName(QStringLiteral("setupPlaceholders"));
    setProperty("rows", DesktopLayoutModel::kPlaceholderRows);
    const int rows = DesktopLayoutModel::kPlaceholderRows;
    // Rows plus the gaps between them. For example, 7 rows give 7*48 + 6*4 = 360 px.
    setFixedHeight(rows * kEntryHeight + (rows - 1) * kEntrySpacing);
    // Clicks pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SetupPlaceholders::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    // The dark-light-dark band crosses the rows once per highlight cycle.
    const qreal centre = w * (0.5 + *m_phase);
    QLinearGradient band(QPointF(centre - w * 0.4, 0), QPointF(centre + w * 0.4, 0));
    band.setColorAt(0, alpha(Qt::white, 0));
    band.setColorAt(0.5, alpha(Qt::white, 0.10));
    band.setColorAt(1, alpha(Qt::white, 0));
    for (int i = 0; i < DesktopLayoutModel::kPlaceholderRows; ++i) {
        // Rows use the same step and insets as NavEntry's pill, so the placeholders line up with
        // real entries.
        const QRectF row(16, i * (kEntryHeight + kEntrySpacing) + 3, w - 32, kEntryHeight - 6);
        p.setPen(Qt::NoPen);
        p.setBrush(kPlaceholderRow);
        p.drawRoundedRect(row, 12, 12);
        const bool longer = i % 2 == 0; // rows 1, 3, 5 and 7
        // Bars alternate between 72% and 45% of the row's inner width.
        const qreal barWidth = (row.width() - 28) * (longer ? 0.72 : 0.45);
        p.setBrush(kPlaceholderBar);
        p.drawRoundedRect(QRectF(row.left() + 14, row.center().y() - 5, barWidth, 10), 5, 5);
        // The band is drawn in each row's own rounded shape, so the highlight never shows in the
        // gaps.
        p.setBrush(band);
        p.drawRoundedRect(row, 12, 12);
    }
}

ActionButton::ActionButton(const QString &icon, bool badge, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_badge(badge)
{
    setFixedSize(52, 52); // 48 and room to grow under the pointer
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setProperty("badge", badge);
    m_hoverAnimation = new QVariantAnimation(this);
    m_hoverAnimation->setDuration(300);
    m_hoverAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_hover = v.toReal();
        update();
    });
}

void ActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 48 px box sits 2 px in. At full hover it scales by 1.08 to about 51.8 px, which still
    // fits inside 52.
    const QRectF box(2, 2, 48, 48);
    const qreal scale = 1 + 0.08 * m_hover;
    p.translate(box.center());
    p.scale(scale, scale);
    p.translate(-box.center());
    const QRectF inner = box.adjusted(1.5, 1.5, -1.5, -1.5);
    if (m_hover > 0) {
        p.setPen(Qt::NoPen);
        for (int i = 1; i <= 3; ++i) {
            p.setBrush(alpha(theme::kAccent, 0.05 * m_hover));
            p.drawRoundedRect(inner.adjusted(-i, -i + 1, i, i + 1), 12 + i, 12 + i);
        }
    }
    p.setPen(QPen(mix(theme::kBorder, alpha(theme::kAccent, 0.45), m_hover), 1));
    p.setBrush(mix(theme::kBackground, theme::kAccent50, m_hover));
    // A pressed button shows a flat fill, whatever the hover.
    if (isDown())
        p.setBrush(theme::kAccent100);
    p.drawRoundedRect(inner, 12, 12);
    p.save();
    p.translate(inner.center());
    // The icon tilts up to 10 degrees counter-clockwise about the centre. save and restore keep
    // the badge upright.
    p.rotate(-10 * m_hover);
    drawIcon(p, m_icon, QRectF(-12, -12, 24, 24), mix(theme::kSlate600, kAccentDark, m_hover));
    p.restore();
    if (m_badge) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(theme::kError);
        p.drawEllipse(QRectF(inner.right() - 15, inner.top() + 7, 8, 8));
    }
}

void ActionButton::enterEvent(QEnterEvent *event)
{
    animateTo(m_hoverAnimation, m_hover, 1.0);
    QAbstractButton::enterEvent(event);
}

void ActionButton::leaveEvent(QEvent *event)
{
    animateTo(m_hoverAnimation, m_hover, 0.0);
    QAbstractButton::leaveEvent(event);
}

bool ActionButton::event(QEvent *event)
{
    restWhenBlocked(event, m_hoverAnimation, m_hover, this);
    return QAbstractButton::event(event);
}

void ActionButton::hideEvent(QHideEvent *event)
{
    m_hoverAnimation->stop();
    m_hover = 0;
    QAbstractButton::hideEvent(event);
}

void SidebarHost::setSidebar(QWidget *sidebar)
{
    // The old sidebar may hold the entry whose click led here: it goes on
    // the next turn of the loop, hidden from now on.
    if (m_sidebar && m_sidebar != sidebar) {
        m_sidebar->hide();
        m_sidebar->deleteLater();
    }
    m_sidebar = sidebar;
    sidebar->setParent(this);
    sidebar->show();
    place();
}

void SidebarHost::setOffset(qreal offset)
{
    m_offset = offset;
    place();
}

void SidebarHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void SidebarHost::place()
{
    // The sidebar fills the host and is shifted by the rounded offset. A negative offset slides it
    // left, out of view.
    if (m_sidebar)
        m_sidebar->setGeometry(qRound(m_offset), 0, width(), height());
}

} // namespace frame
