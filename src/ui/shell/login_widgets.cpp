#include "shell/login_widgets.h"

#include "kit/startup_probe.h"

#include "base/failure.h"
#include "base/text.h"
#include "kit/frame_clock.h"
#include "kit/motion.h"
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
#include <QPaintEvent>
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
// The opacity of the surname's white under the name (82 %), and the two
// outlines' whites.
constexpr int kSurnameAlpha = 209;
const QColor kOutlineWhites[2] = {theme::withAlpha(theme::kWhite, 38 / 255.0),
                                  theme::withAlpha(theme::kWhite, 30 / 255.0)};
constexpr int kGradientBand = 64;

// The branded panel's diagonal gradient over area, painted where it meets
// dirty.
void paintBrandBackground(QPainter &p, const QRect &area, const QRegion &dirty)
{
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, kDarkGreen);
    gradient.setColorAt(0.55, theme::kAccent800);
    gradient.setColorAt(1, theme::kAccent);
    // In bands: a gradient fill taller than about a hundred rows is shared
    // out to the painter's helper threads, and the first such fill starts
    // them, one by one.
    for (const QRect &part : dirty &area) {
        for (int y = part.top(); y <= part.bottom(); y += kGradientBand)
            p.fillRect(QRect(part.left(), y, part.width(), qMin(kGradientBand, part.bottom() + 1 - y)), gradient);
    }
}

// The white square's border and outline, and the room for the logo inside.
qreal logoBorder(int size) { return size >= 80 ? 3 : 2; }
QRectF logoOuter(int size)
{
    const qreal border = logoBorder(size);
    return {border / 2, border / 2, size - border, size - border};
}
QRectF logoInner(int size) { return logoOuter(size).adjusted(size * 0.14, size * 0.14, -size * 0.14, -size * 0.14); }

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
        paintBrandBackground(p, brand, brand);
        p.fillRect(QRect(brand.right() + 1, 0, width() - brand.width(), height()), theme::kBackground);
    } else {
        const QRect brand(0, 0, width(), qMin(height(), kNarrowBrandHeight));
        paintBrandBackground(p, brand, brand);
        p.fillRect(QRect(0, brand.bottom() + 1, width(), height() - brand.height()), theme::kBackground);
    }
}

LoginTypedText::LoginTypedText(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("typedText"));
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true);
}

void LoginTypedText::setText(const QString &sentence, const QString &shown)
{
    const QString whole = sentence.startsWith(shown) ? sentence : shown;
    if (whole != m_sentence) {
        m_sentence = whole;
        m_count = int(shown.size());
        m_caretOn = true;
        relayout();
        m_pending = rect();
        return;
    }
    const int before = m_count;
    m_count = int(shown.size());
    const bool caretWasOn = m_caretOn;
    m_caretOn = true;
    if (before == m_count && caretWasOn)
        return;
    m_pending |= charactersRect(qMin(before, m_count), qMax(before, m_count)) | caretRect(before) | caretRect(m_count);
}

void LoginTypedText::setCaretVisible(bool on)
{
    if (on == m_caretOn)
        return;
    m_caretOn = on;
    m_pending |= caretRect(m_count);
}

bool LoginTypedText::flush()
{
    if (m_pending.isEmpty())
        return false;
    update(m_pending);
    m_pending = QRect();
    return true;
}

void LoginTypedText::setPadding(int pad)
{
    if (pad == m_pad)
        return;
    m_pad = pad;
    relayout();
    update();
}

void LoginTypedText::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        relayout();
        update();
    }
    QWidget::changeEvent(event);
}

void LoginTypedText::relayout()
{
    m_layout.setText(m_sentence);
    m_layout.setFont(font());
    const qreal lineWidth = width() - 2 * m_pad;
    m_layout.beginLayout();
    qreal y = 0;
    // Laid out once the widget has its width.
    for (QTextLine line = lineWidth > 0 ? m_layout.createLine() : QTextLine(); line.isValid();
         line = m_layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(m_pad, y));
        y += line.height();
    }
    m_layout.endLayout();
}

QRect LoginTypedText::charactersRect(int from, int to) const
{
    QRectF area;
    for (int i = 0; i < m_layout.lineCount() && from < to; ++i) {
        const QTextLine line = m_layout.lineAt(i);
        const int start = line.textStart();
        const int end = start + line.textLength();
        if (end <= from || start >= to)
            continue;
        const qreal left = line.cursorToX(qMax(from, start));
        const qreal right = line.cursorToX(qMin(to, end));
        // A glyph may reach a little past its advance on either side.
        const qreal spill = line.height() / 4;
        area |= QRectF(qMin(left, right) - spill, line.y(), qAbs(right - left) + 2 * spill, line.height());
    }
    return area.toAlignedRect();
}

QRect LoginTypedText::caretRect(int count) const
{
    if (m_layout.lineCount() == 0)
        return QRect(width() / 2 - 2, 0, 4, QFontMetrics(font()).height());
    QTextLine line = m_layout.lineForTextPosition(count);
    if (!line.isValid())
        line = m_layout.lineAt(m_layout.lineCount() - 1);
    const qreal x = line.cursorToX(count);
    return QRectF(x - 1, line.y(), 4, line.height()).toAlignedRect();
}

void LoginTypedText::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setPen(Qt::white);
    const QRect dirty = event->rect();
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        const QTextLine line = m_layout.lineAt(i);
        if (line.textStart() >= m_count)
            break;
        if (line.y() > dirty.bottom() || line.y() + line.height() < dirty.top())
            continue;
        const int end = line.textStart() + line.textLength();
        if (m_count < end) { // the line typed so far: up to its next character
            p.save();
            p.setClipRect(QRectF(0, line.y(), line.cursorToX(m_count), line.height()));
            line.draw(&p, QPointF());
            p.restore();
        } else {
            line.draw(&p, QPointF());
        }
    }
    if (m_caretOn) {
        const QRect caret = caretRect(m_count);
        const int h = QFontMetrics(font()).ascent();
        p.fillRect(QRectF(caret.left() + 1, caret.top() + (caret.height() - h) / 2.0 + 1, 2, h), Qt::white);
    }
}

LoginBrandPanel::LoginBrandPanel(QWidget *parent)
    : QWidget(parent), m_ambient(new QVariantAnimation(this)), m_clock(new FrameClock(m_ambient, kAmbientFrameMs, this))
{
    setObjectName(QStringLiteral("brandPanel"));
    // Every pixel is painted by the panel: nothing under it is drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_logo = new QLabel(this);
    m_logo->setTextFormat(Qt::PlainText);
    m_logo->setAlignment(Qt::AlignCenter);
    m_name = new QLabel(QStringLiteral("Brivane"), this);
    m_name->setTextFormat(Qt::PlainText);
    m_surname = new QLabel(QStringLiteral("Vedureve"), this);
    m_surname->setTextFormat(Qt::PlainText);
    m_text = new LoginTypedText(this);
    for (QLabel *label : {m_name, m_surname})
        label->setAlignment(Qt::AlignCenter);
    m_name->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_surname->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(theme::hexAlpha(theme::kWhite, kSurnameAlpha)));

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
    connect(m_clock, &FrameClock::stepped, this, &LoginBrandPanel::frame);
    // The outlines drift and the caret blinks only while the panel can be
    // seen; the outlines go on from where they stood.
    m_seen = m_clock->runWhileSeen(this);
    // Sized by the page (setCompact), once it knows its width.
}

LoginBrandPanel::~LoginBrandPanel() { delete m_seen; }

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

void LoginBrandPanel::setTypedText(const QString &sentence, const QString &text)
{
    m_text->setText(sentence, text);
    m_typedAt = m_clock->now();
    if (m_clock->state() != QAbstractAnimation::Running)
        m_text->flush();
    else if (m_lastFrame < 0 || m_typedAt - m_lastFrame >= kShortestFrameMs)
        m_clock->stepNow();
}

std::array<LoginBrandPanel::Outline, 2> LoginBrandPanel::outlinesAt(qreal t) const
{
    const qreal phase = t * 2 * M_PI;
    const qreal unit = qMin(width(), height());
    const auto whole = [](qreal v) { return std::round(v); };
    return {Outline{QPointF(whole(width() - unit * 0.08 + std::sin(phase) * unit * 0.04),
                            whole(unit * 0.06 + std::cos(phase) * unit * 0.03)),
                    unit * 0.42},
            Outline{QPointF(whole(unit * 0.04 - std::cos(phase) * unit * 0.035),
                            whole(height() - unit * 0.02 + std::sin(phase) * unit * 0.04)),
                    unit * 0.3}};
}

QRegion LoginBrandPanel::outlinesRegion(const std::array<Outline, 2> &before, const std::array<Outline, 2> &after) const
{
    // Each circle is covered by the boxes of short arcs, each box holding
    // the arc before and after the step, the pen's width and its
    // antialiased edge.
    constexpr int kArcs = 48;
    static const std::array<QPointF, kArcs + 1> unit = [] {
        std::array<QPointF, kArcs + 1> points;
        for (int i = 0; i <= kArcs; ++i)
            points[i] = QPointF(std::cos(2 * M_PI * i / kArcs), std::sin(2 * M_PI * i / kArcs));
        return points;
    }();
    QList<QRegion> cells;
    for (int c = 0; c < 2; ++c) {
        const Outline &a = before[c];
        const Outline &b = after[c];
        const qreal sag = qMax(a.radius, b.radius) * (1 - std::cos(M_PI / kArcs));
        const qreal grow = 1.5 / 2 + 1.5 + sag;
        for (int i = 0; i < kArcs; ++i) {
            qreal left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
            for (const Outline &o : {a, b}) {
                for (const QPointF &direction : {unit[i], unit[i + 1]}) {
                    const QPointF point = o.centre + direction * o.radius;
                    left = qMin(left, point.x());
                    right = qMax(right, point.x());
                    top = qMin(top, point.y());
                    bottom = qMax(bottom, point.y());
                }
            }
            const QRect cell =
                QRectF(QPointF(left - grow, top - grow), QPointF(right + grow, bottom + grow)).toAlignedRect() & rect();
            if (!cell.isEmpty())
                cells.append(QRegion(cell));
        }
    }
    // United by pairs, neighbours first: each union stays small, where
    // adding the boxes one by one copies the growing region every time.
    while (cells.size() > 1) {
        for (qsizetype i = 0; i + 1 < cells.size(); ++i)
            cells[i] = cells[i].united(cells.takeAt(i + 1));
    }
    return cells.isEmpty() ? QRegion() : cells.first();
}

void LoginBrandPanel::frame()
{
    // One frame for all that moved since the last: the outlines where the
    // clock stands now (a step that moves neither draws nothing), the
    // caret, on while typing and blinking from the last character typed,
    // and the characters typed or deleted.
    const qint64 now = m_clock->now();
    m_text->setCaretVisible((now - m_typedAt) / kCaretBlinkMs % 2 == 0);
    const std::array<Outline, 2> next = outlinesAt(m_ambient->currentValue().toDouble());
    bool drawn = m_text->flush();
    if (next != m_outlines) {
        if (m_paintedOnce && m_outlinePictures[0].isNull())
            makeOutlinePictures();
        update(outlinesRegion(m_outlines, next));
        m_outlines = next;
        drawn = true;
    }
    if (drawn)
        m_lastFrame = now;
}

void LoginBrandPanel::resizeEvent(QResizeEvent *)
{
    m_outlines = outlinesAt(m_ambient->currentValue().toDouble());
    m_outlinePictures = {};
    m_background = QImage();
    resizeText();
}

QRect LoginBrandPanel::outlinePictureRect(int c) const
{
    // Whole pixels around the circle's whole-pixel centre, room for the
    // pen and its antialiased edge.
    const Outline &o = m_outlines[c];
    const int half = int(std::ceil(o.radius + 3));
    return {o.centre.toPoint() - QPoint(half, half), QSize(2 * half, 2 * half)};
}

void LoginBrandPanel::makeOutlinePictures()
{
    const qreal ratio = devicePixelRatioF();
    // The gradient too: copied, not computed again pixel by pixel.
    m_background = QImage(size() * ratio, QImage::Format_RGB32);
    m_background.setDevicePixelRatio(ratio);
    {
        QPainter p(&m_background);
        paintBrandBackground(p, rect(), rect());
    }
    for (int c = 0; c < 2; ++c) {
        const QRect box = outlinePictureRect(c);
        QImage picture(box.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.translate(-box.topLeft());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kOutlineWhites[c], 1.5));
        p.setBrush(Qt::NoBrush);
        const Outline &o = m_outlines[c];
        p.drawEllipse(o.centre, o.radius, o.radius);
        m_outlinePictures[c] = picture;
    }
}

void LoginBrandPanel::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (m_outlinePictures[0].isNull()) {
        // The first frame, before the pictures are made: each outline is
        // stroked where it meets what is repainted.
        paintBrandBackground(p, rect(), event->region());
        strokeOutlines(p, event->region().boundingRect());
        m_paintedOnce = true;
        return;
    }
    // Rectangle by rectangle, each one clipped to itself: a picture copied
    // into one rectangle is a plain loop over its rows, where copied under
    // a clip of many rectangles its tall pieces go to the painter's helper
    // threads, waking them at every frame.
    const qreal ratio = devicePixelRatioF();
    for (const QRect &r : event->region()) {
        p.setClipRect(r);
        p.drawImage(r.topLeft(), m_background, QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
        for (int c = 0; c < 2; ++c) {
            const QRect box = outlinePictureRect(c);
            const QRect part = box & r;
            if (!part.isEmpty())
                p.drawImage(part.topLeft(), m_outlinePictures[c],
                            QRectF(QPointF(part.topLeft() - box.topLeft()) * ratio, QSizeF(part.size()) * ratio));
        }
    }
}

void LoginBrandPanel::strokeOutlines(QPainter &p, const QRect &dirty) const
{
    // Two outlines drifting on a slow loop, each drawn over the part of
    // its circle that meets what is repainted.
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const QColor(&tones)[2] = kOutlineWhites;
    for (int c = 0; c < 2; ++c) {
        const Outline &o = m_outlines[c];
        p.setPen(QPen(tones[c], 1.5));
        // The arcs (in sixteenths of a degree, Qt's counter-clockwise ones)
        // whose boxes meet the dirty area, as one run.
        constexpr int kArcs = 48;
        int first = -1, last = -1;
        const qreal grow = 3;
        for (int i = 0; i < kArcs; ++i) {
            const qreal a0 = 2 * M_PI * i / kArcs;
            const qreal a1 = 2 * M_PI * (i + 1) / kArcs;
            const QPointF p0 = o.centre + QPointF(std::cos(a0), -std::sin(a0)) * o.radius;
            const QPointF p1 = o.centre + QPointF(std::cos(a1), -std::sin(a1)) * o.radius;
            const QRectF box = QRectF(p0, p1).normalized().adjusted(-grow - 4, -grow - 4, grow + 4, grow + 4);
            if (!box.intersects(dirty))
                continue;
            if (first < 0 || (i == last + 1))
                last = i;
            else
                last = kArcs; // more than one run: the whole circle
            if (first < 0)
                first = i;
        }
        if (first < 0)
            continue;
        const QRectF circle(o.centre.x() - o.radius, o.centre.y() - o.radius, 2 * o.radius, 2 * o.radius);
        if (last >= kArcs || (first == 0 && last == kArcs - 1))
            p.drawEllipse(circle);
        else
            p.drawArc(circle, first * 5760 / kArcs, (last + 1 - first) * 5760 / kArcs);
    }
}

void LoginBrandPanel::resizeText()
{
    const QMargins outer = m_layout->contentsMargins();
    const int available = width() - outer.left() - outer.right();
    m_text->setPadding(qMax(0, (available - (m_compact ? 560 : 500)) / 2));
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
