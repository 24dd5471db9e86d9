#include "shell/login_widgets.h"

#include "kit/startup_probe.h"

#include "base/failure.h"
#include "base/text.h"
#include "kit/theme.h"

#include <QBoxLayout>
#include <QDebug>
#include <QDir>
#include <QEasingCurve>
#include <QEvent>
#include <QFrame>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>
#include <functional>
#include <mutex>
#include <utility>

#include "shell/login_page.h"

using namespace login;

namespace {

const QColor kDarkGreen(0x02, 0x2C, 0x22);
const QColor &kLightGreen = theme::kAccent200;
constexpr int kGradientBand = 64;

// The branded panel's diagonal gradient over area.
void paintBrandBackground(QPainter &p, const QRect &area)
{
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, kDarkGreen);
    gradient.setColorAt(0.55, theme::kAccent800);
    gradient.setColorAt(1, theme::kAccent);
    // In bands: a gradient fill taller than about a hundred rows is shared
    // out to the painter's helper threads, and the first such fill starts
    // them, one by one.
    for (int y = area.top(); y <= area.bottom(); y += kGradientBand)
        p.fillRect(QRect(area.left(), y, area.width(), qMin(kGradientBand, area.bottom() + 1 - y)), gradient);
}

// The white square's border and outline, and the room for the logo inside.
qreal logoBorder(int size) { return size >= 80 ? 3 : 2; }
QRectF logoOuter(int size)
{
    const qreal border = logoBorder(size);
    return {border / 2, border / 2, size - border, size - border};
}
QRectF logoInner(int size)
{
    return logoOuter(size).adjusted(size * 0.14, size * 0.14, -size * 0.14, -size * 0.14);
}

// The logo in its white square: the packaged image when the build carries
// one, else the brand's initial.
QPixmap logoPixmap(int size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(size, size) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal border = logoBorder(size);
    const QRectF outer = logoOuter(size);
    p.setPen(QPen(kLightGreen, border));
    p.setBrush(Qt::white);
    p.drawRoundedRect(outer, size * 0.22, size * 0.22);

    const QRectF inner = logoInner(size);
    const QImage fitted = fittedLogo(size, ratio);
    if (!fitted.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPixmap scaled = QPixmap::fromImage(fitted);
        const QSizeF shown = QSizeF(scaled.size()) / ratio;
        p.drawPixmap(QRectF(inner.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), scaled,
                     QRectF(QPointF(0, 0), QSizeF(scaled.size())));
    } else {
        p.setPen(theme::kAccent);
        p.setFont(theme::font(qRound(size * 0.5), QFont::Bold));
        p.drawText(outer, Qt::AlignCenter, QStringLiteral("B"));
    }
    return pm;
}

} // namespace

QImage login::fittedLogo(int size, qreal ratio)
{
    static std::mutex guard;
    static QList<std::pair<std::pair<int, qreal>, QImage>> made;
    const QImage image = theme::logoImage();
    if (image.isNull())
        return {};
    const std::lock_guard lock(guard);
    for (const auto &[key, fitted] : std::as_const(made)) {
        if (key == std::pair(size, ratio))
            return fitted;
    }
    const QImage fitted =
        image.scaled(logoInner(size).size().toSize() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    made.append({{size, ratio}, fitted});
    return fitted;
}

LoginCover::LoginCover(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loginCover"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LoginCover::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (width() >= LoginPage::kWideLayoutMinWidth) {
        const QRect brand(0, 0, width() / 2, height());
        paintBrandBackground(p, brand);
        p.fillRect(QRect(brand.right() + 1, 0, width() - brand.width(), height()), theme::kBackground);
    } else {
        const QRect brand(0, 0, width(), qMin(height(), kNarrowBrandHeight));
        paintBrandBackground(p, brand);
        p.fillRect(QRect(0, brand.bottom() + 1, width(), height() - brand.height()), theme::kBackground);
    }
}

LoginBrandPanel::LoginBrandPanel(QWidget *parent)
    : QWidget(parent), m_ambient(new QVariantAnimation(this)), m_caret(new QTimer(this))
{
    setObjectName(QStringLiteral("brandPanel"));
    m_logo = new QLabel(this);
    m_logo->setTextFormat(Qt::PlainText);
    m_logo->setAlignment(Qt::AlignCenter);
    m_name = new QLabel(QStringLiteral("Brivane"), this);
    m_name->setTextFormat(Qt::PlainText);
    m_surname = new QLabel(QStringLiteral("Vedureve"), this);
    m_surname->setTextFormat(Qt::PlainText);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setObjectName(QStringLiteral("typedText"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    for (QLabel *label : {m_name, m_surname})
        label->setAlignment(Qt::AlignCenter);
    m_name->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_surname->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 0.82); background: transparent;"));
    m_text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    m_layout = new QVBoxLayout(this);
    m_layout->addStretch(1);
    m_layout->addWidget(m_logo, 0, Qt::AlignHCenter);
    m_layout->addSpacing(20);
    m_layout->addWidget(m_name);
    m_layout->addWidget(m_surname);
    m_layout->addSpacing(28);
    m_layout->addWidget(m_text);
    m_layout->addStretch(1);

    m_ambient->setStartValue(0.0);
    m_ambient->setEndValue(1.0);
    m_ambient->setDuration(5200);
    m_ambient->setLoopCount(-1);
    connect(m_ambient, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_caret->setInterval(530);
    connect(m_caret, &QTimer::timeout, this, [this] {
        m_caretOn = !m_caretOn;
        showText();
    });
    // Sized by the page (setCompact), once it knows its width.
}

void LoginBrandPanel::setCompact(bool compact)
{
    m_compact = compact;
    const int logo = compact ? kNarrowLogoSize : kWideLogoSize;
    m_logo->setPixmap(logoPixmap(logo));
    m_logo->setFixedSize(logo, logo);
    m_name->setFont(theme::font(compact ? 30 : 52, QFont::Bold));
    m_surname->setFont(theme::font(compact ? 17 : 26, QFont::Light));
    m_text->setFont(theme::font(compact ? 14 : 18, QFont::Medium));
    const int margin = compact ? 20 : 56;
    m_layout->setContentsMargins(margin, margin / 2, margin, margin / 2);
    m_layout->itemAt(2)->spacerItem()->changeSize(0, compact ? 10 : 24);
    m_layout->itemAt(5)->spacerItem()->changeSize(0, compact ? 14 : 36);
    const int lines = compact ? 4 : 5;
    m_text->setFixedHeight(QFontMetrics(m_text->font()).lineSpacing() * lines + 4);
    m_layout->invalidate();
    resizeText();
}

void LoginBrandPanel::setTypedText(const QString &text)
{
    m_typed = text;
    m_caretOn = true;
    showText();
}

void LoginBrandPanel::showEvent(QShowEvent *)
{
    m_ambient->start();
    m_caret->start();
}

void LoginBrandPanel::hideEvent(QHideEvent *)
{
    m_ambient->stop();
    m_caret->stop();
}

void LoginBrandPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBrandBackground(p, rect());

    // Two outlines drifting on a slow loop.
    const qreal phase = m_ambient->currentValue().toDouble() * 2 * M_PI;
    const qreal unit = qMin(width(), height());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 38), 1.5));
    const qreal r1 = unit * 0.42;
    p.drawEllipse(QPointF(width() - unit * 0.08 + std::sin(phase) * unit * 0.04,
                          unit * 0.06 + std::cos(phase) * unit * 0.03),
                  r1, r1);
    p.setPen(QPen(QColor(255, 255, 255, 30), 1.5));
    const qreal r2 = unit * 0.3;
    p.drawEllipse(QPointF(unit * 0.04 - std::cos(phase) * unit * 0.035,
                          height() - unit * 0.02 + std::sin(phase) * unit * 0.04),
                  r2, r2);
}

void LoginBrandPanel::resizeText()
{
    const QMargins outer = m_layout->contentsMargins();
    const int available = width() - outer.left() - outer.right();
    const int pad = qMax(0, (available - (m_compact ? 560 : 500)) / 2);
    m_text->setContentsMargins(pad, 0, pad, 0);
}

void LoginBrandPanel::showText()
{
    // The caret keeps its place while blinking, so lines never reflow.
    m_text->setText(m_typed + (m_caretOn ? QStringLiteral("|") : QStringLiteral("\u2009")));
}

LoginCardHost::LoginCardHost(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("formArea"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#formArea { background: %1; }").arg(theme::kBackground.name()));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LoginCardHost::setCard(QWidget *card)
{
    m_card = card;
    updateGeometry();
    // A host not shown yet gets its size when it is shown, and places the
    // card then: placed now, the card would be measured for a width it
    // never has.
    if (isVisible())
        place();
}

void LoginCardHost::setMargin(int margin)
{
    m_margin = margin;
    updateGeometry();
    place();
}

void LoginCardHost::setOffset(int dx)
{
    m_dx = dx;
    place();
}

QSize LoginCardHost::sizeHint() const
{
    const int w = kCardMaxWidth;
    return {w + 2 * m_margin, cardHeight(w) + 2 * m_margin};
}

QSize LoginCardHost::minimumSizeHint() const
{
    const int w = 300;
    return {w + 2 * m_margin, cardHeight(kCardMaxWidth) + 2 * m_margin};
}

bool LoginCardHost::event(QEvent *e)
{
    if (e->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(e);
}

int LoginCardHost::cardHeight(int width) const
{
    if (!m_card)
        return 0;
    const int h = m_card->hasHeightForWidth() ? m_card->heightForWidth(width) : -1;
    return h > 0 ? h : m_card->sizeHint().height();
}

void LoginCardHost::place()
{
    if (!m_card)
        return;
    const int w = cardWidth(width());
    const int h = cardHeight(w);
    const int y = qMax(m_margin, (height() - h) / 2);
    m_card->setGeometry((width() - w) / 2 + m_dx, y, w, h);
}

QSize LoginScrollArea::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return (widget() ? widget()->sizeHint() : QSize(0, 0)) + QSize(frame, frame);
}
