/*
 * Draws the ledger look shared by the profile screens: custom-painted buttons, cards that grow
 * under the pointer, titled sections, labelled rows, dialog fields and a transient notice bar.
 * Hover is a 0-to-1 value eased by motion::Hover into each widget's m_hover, which paintEvent and
 * the card margins read. Notices are NoticeBar children named "profileNotice" of the window that
 * DialogSheet::noticeHost gives; showNotice retires the current one before adding its own, and a
 * "closing" property hides a retired bar from lookups before it is deleted. LedgerDialog::done
 * carries an accepted dialog's notice down to the window beneath so it outlives the dialog.
 */
#include "profile/ledger_views.h"

#include "kit/busy_dialog.h"
#include "kit/elided_label.h"
#include "kit/motion.h"
#include "kit/plain_tip.h"
#include "kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ledger {

namespace {

const QColor kInk(Qt::black);
const QColor &kGreyText = theme::kGray500;

// Scales the existing alpha instead of replacing it: an opaque colour with 0.5 ends at alpha 0.5,
// one already at 0.5 ends at 0.25.
QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(c.alphaF() * alpha);
    return c;
}

// Bold with 1.2 px absolute letter spacing; sizeHint and fitLabel add 1.2 per character to the
// measured advance to account for this spacing.
QFont capsFont(int pixelSize)
{
    QFont f = theme::font(pixelSize, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return f;
}

// The pointer's hover eased into *hover (0 at rest, 1 under it) over 200
// ms, repainting widget; at rest at once under a dialog (motion::Hover).
void followHover(QWidget *widget, qreal *hover)
{
    new motion::Hover(widget, 200, [widget, hover](double v) {
        *hover = v;
        // Each eased step repaints, so paintEvent draws with the value just written.
        widget->update();
    });
}

// A soft shadow of the colour under a rectangle: a few widening outlines.
void drawShadow(QPainter &p, const QRectF &box, const QColor &color, qreal opacity, qreal blur, qreal drop)
{
    // Six rectangles from widest to narrowest, each at opacity / 6, so overlaps build up darker
    // toward the centre. With blur 8 the sides grow by 4, 3.33 and down to 0.67 px, all moved down
    // by drop.
    const int steps = 6;
    for (int i = steps; i >= 1; --i) {
        const qreal grow = blur * i / steps / 2;
        p.fillRect(box.adjusted(-grow, -grow + drop, grow, grow + drop), withAlpha(color, opacity / steps));
    }
}

} // namespace

// ------------------------------------------------------------ LedgerButton

LedgerButton::LedgerButton(std::function<void()> action, const QString &icon, const QString &label,
                           ButtonVariant variant, bool fullWidth, bool compact, QWidget *parent)
    : QAbstractButton(parent), m_action(std::move(action)), m_icon(icon), m_label(label), m_variant(variant),
      m_compact(compact)
{
    // The label is kept as the button's text as well, while paintEvent draws m_label itself.
    setText(label);
    setObjectName(QStringLiteral("ledgerButton"));
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A button without an action gets the arrow cursor, no hover tracking and the greyed colours;
    // it stays enabled, but clicking it does nothing.
    setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setEnabled(true);
    if (m_action)
        followHover(this, &m_hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

QSize LedgerButton::sizeHint() const
{
    // Width is padding on both sides, icon, an 8 px gap, label advance, 1.2 per character of
    // spacing and 8 spare. For a normal button whose 7-letter label measures 60 px: 40 + 18 + 8 +
    // 60 + 8 + 8 = 142. Height is 44, or 36 compact.
    const QFontMetrics fm(capsFont(m_compact ? 11 : 12));
    const int pad = m_compact ? 14 : 20;
    const int icon = m_compact ? 16 : 18;
    return {pad * 2 + icon + 8 + fm.horizontalAdvance(m_label) + int(m_label.size() * 1.2) + 8, m_compact ? 36 : 44};
}

LedgerButton::Colors LedgerButton::colors() const
{
    // Without an action every variant gets the same muted palette.
    if (!m_action)
        return {withAlpha(theme::kGray200, 0.5), theme::kGray300, kGreyText};
    switch (m_variant) {
    case ButtonVariant::Ink: return {kInk, QColor(), Qt::white};
    case ButtonVariant::Outline:
        // Outline flips to filled ink once the hover ease passes halfway, not gradually.
        return m_hover > 0.5 ? Colors{kInk, kInk, Qt::white} : Colors{Qt::transparent, kInk, kInk};
    case ButtonVariant::Rust:
        // Destructive: red on the white cards, filled under the pointer.
        return m_hover > 0.5 ? Colors{theme::kError, theme::kError, Qt::white}
                             : Colors{withAlpha(theme::kError, 0.06), theme::kError, theme::kError700};
    }
    // Reached only for a value outside the enum: a default Colors with invalid colours.
    return {};
}

void LedgerButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Colors c = colors();
    // At full hover this gives 1 + 0.08 × 1 × 0.25 = 1.02; on a 142 px button the 134 px box
    // widens by about 1.3 px a side, inside its 4 px inset.
    const qreal scale = m_action ? 1.0 + 0.08 * m_hover * 0.25 : 1.0; // stays within its own rectangle
    const QRectF box = this->box();
    if (m_action) {
        // The shadow takes the fill colour; Outline's transparent fill at rest falls back to ink,
        // and Rust's faint 6 % red still counts as filled.
        const QColor shadow = c.fill.alpha() > 0 ? c.fill : kInk;
        drawShadow(p, box, shadow, 0.04 + 0.16 * m_hover, 4 + 4 * m_hover, 1 + 2 * m_hover);
    }
    // Translating to the centre, scaling and translating back grows the button about its centre
    // instead of its top-left corner.
    p.translate(box.center());
    p.scale(scale, scale);
    p.translate(-box.center());
    // White first, so translucent fills (the muted grey at half alpha, Rust's 6 % red) sit on
    // white instead of on whatever is behind.
    p.fillRect(box, Qt::white);
    p.fillRect(box, c.fill);
    // Ink gives an invalid QColor as border, so it gets no outline.
    if (c.border.isValid()) {
        p.setPen(QPen(c.border, 1.4));
        p.setBrush(Qt::NoBrush);
        // Inset by half the 1.4 px pen, so the stroke stays inside the box.
        p.drawRect(box.adjusted(0.7, 0.7, -0.7, -0.7));
    }
    // The icon and the label centred; in a button narrower than they are,
    // the label shrinks (then is cut) so that both stay inside the border.
    const int iconSide = m_compact ? 16 : 18;
    const Fit label = fitLabel();
    // Icon, gap and label are measured together and centred as one block.
    const qreal total = iconSide + 8 + label.width;
    qreal x = box.center().x() - total / 2;
    p.setPen(c.text);
    p.setFont(theme::iconFont(iconSide));
    p.drawText(QRectF(x, box.center().y() - iconSide / 2.0, iconSide, iconSide), Qt::AlignCenter,
               theme::iconText(m_icon));
    x += iconSide + 8;
    p.setFont(label.font);
    // The rectangle is 4 px wider than the measured label so its last glyph is not clipped.
    p.drawText(QRectF(x, box.top(), label.width + 4, box.height()), Qt::AlignVCenter | Qt::AlignLeft, label.text);
}

// The insets leave room for the shadow, which drops downward, hence 5 px below and 3 above.
QRectF LedgerButton::box() const { return QRectF(rect()).adjusted(4, 3, -4, -5); }

LedgerButton::Fit LedgerButton::fitLabel() const
{
    const int iconSide = m_compact ? 16 : 18;
    // The room is the box less 8 px each side, the icon and the gap: a 120 px button has a 112 px
    // box and 112 − 16 − 18 − 8 = 70 px for the label.
    const qreal room = box().width() - 16 - iconSide - 8;
    int pixelSize = m_compact ? 11 : 12;
    QFont font = capsFont(pixelSize);
    const auto widthOf = [this](const QFont &f) {
        return QFontMetrics(f).horizontalAdvance(m_label) + m_label.size() * 1.2;
    };
    // Shrinks one pixel at a time, never below 9 px.
    while (widthOf(font) > room && pixelSize > 9)
        font = capsFont(--pixelSize);
    if (widthOf(font) <= room)
        return {font, m_label, widthOf(font)};
    // Even the smallest size does not hold it: still one line, cut with an
    // ellipsis (the whole label in the tooltip).
    const QFontMetrics fm(font);
    // The room is clamped at zero, so a very narrow button never yields a negative width.
    return {font, fm.elidedText(m_label, Qt::ElideRight, int(std::max<qreal>(0, room))), std::max<qreal>(0, room)};
}

void LedgerButton::resizeEvent(QResizeEvent *event)
{
    // The fit depends on the width, so the tooltip is recomputed on each resize and cleared once
    // the label fits again.
    QAbstractButton::resizeEvent(event);
    // A label cut in a narrow column reads whole in the tooltip.
    setToolTip(fitLabel().text != m_label ? theme::plainTip(m_label) : QString());
}

// --------------------------------------------------- HoverableActionButton

HoverableActionButton::HoverableActionButton(std::function<void()> action, const QString &icon, const QString &label,
                                             const QColor &color, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_label(label), m_color(color)
{
    setText(label);
    setObjectName(QStringLiteral("topBarAction"));
    setCursor(Qt::PointingHandCursor);
    followHover(this, &m_hover);
    // The action is captured by value; an empty function makes the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [action] {
        if (action)
            action();
    });
}

QSize HoverableActionButton::sizeHint() const
{
    const QFontMetrics fm(theme::font(14, QFont::DemiBold));
    // Width is 16 px inset, a 20 px icon, an 8 px gap, the label, then 16 + 12; the extra 10 px of
    // height is the room the paint insets leave for the shadow.
    return {16 + 20 + 8 + fm.horizontalAdvance(m_label) + 16 + 12, 44 + 10};
}

void HoverableActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The insets keep room around the box for the shadow, more below than above since it drops.
    const QRectF box = QRectF(rect()).adjusted(6, 3, -6, -7);
    drawShadow(p, box, m_color, 0.04 + 0.06 * m_hover, 6 + 4 * m_hover, 2 + m_hover);
    p.fillRect(box, m_color);
    p.setPen(Qt::white);
    p.setFont(theme::iconFont(20));
    // A 20 px icon square 14 px in from the left and vertically centred; the label begins after
    // the icon and an 8 px gap.
    p.drawText(QRectF(box.left() + 14, box.center().y() - 10, 20, 20), Qt::AlignCenter, theme::iconText(m_icon));
    p.setFont(theme::font(14, QFont::DemiBold));
    p.drawText(box.adjusted(14 + 20 + 8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

// ------------------------------------------------------------ HoverableCard

HoverableCard::HoverableCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ledgerCard"));
    m_column = new QVBoxLayout(this);
    m_column->setSpacing(14);
    // The callback ignores the eased value it is given: grow reads m_hover->value() itself.
    m_hover = new motion::Hover(this, 240, [this](double) { grow(); });
    // Called once so the rest margins hold before any hover or resize.
    grow();
}

void HoverableCard::grow()
{
    // Growing to 102 %: the card keeps a margin at rest that it takes up
    // under the pointer.
    m_column->setContentsMargins(motion::restInset(size(), kHoverScale, m_hover->value()) + m_padding);
    // The painted box grows with the margins, so it is repainted too.
    update();
}

void HoverableCard::setPadding(const QMargins &padding)
{
    // The padding is added on top of the rest inset and applied at once.
    m_padding = padding;
    grow();
}

void HoverableCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The rest inset depends on the card's size, so a resize recomputes it.
    grow();
}

void HoverableCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double hover = m_hover->value();
    // Same scale and hover value as the margins, so border and content move together.
    const QRectF box = motion::grownRect(QRectF(rect()), kHoverScale, hover);
    p.fillRect(box, Qt::white);
    // An accent tint of up to 5 % at full hover, laid over white.
    p.fillRect(box, withAlpha(theme::kAccent, 0.05 * hover));
    p.setPen(QPen(theme::kGray200, 1));
    // Half-pixel inset keeps the 1 px border on whole pixels.
    p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
}

// Builds a card with an eyebrow, a title, an optional button on the right, a rule and optional
// content; the button and content are reparented to the section.
LedgerSection::LedgerSection(const QString &eyebrow, const QString &title, QWidget *content, LedgerButton *button,
                             QWidget *parent)
    : HoverableCard(parent)
{
    auto *head = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(smallCaps(eyebrow, kGreyText, this));
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(theme::font(20, QFont::Bold));
    heading->setWordWrap(true); // two lines in a narrow column, never cut
    heading->setStyleSheet(QStringLiteral("color: black;"));
    titles->addWidget(heading);
    // Stretch 1 gives the titles the spare width, so the button keeps its own size on the right.
    head->addLayout(titles, 1);
    if (button) {
        button->setParent(this);
        head->addWidget(button, 0, Qt::AlignVCenter);
    }
    column()->addLayout(head);
    column()->addWidget(rule(this));
    if (content) {
        content->setParent(this);
        column()->addWidget(content);
    }
}

QLabel *smallCaps(const QString &text, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(capsFont(11));
    // HexArgb keeps a translucent colour's alpha; the transparent background lets the card's hover
    // tint show through.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

QFrame *rule(QWidget *parent, const QColor &color, int thickness)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(thickness);
    // QColor::name() gives only RGB, so the colour's alpha is not carried into the style.
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(color.name()));
    return line;
}

QWidget *infoRow(const QString &label, const QString &value, QWidget *parent)
{
    constexpr int kLabelWidth = 120;
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(0);
    QLabel *name = smallCaps(label.toUpper(), kGreyText, row);
    name->setObjectName(QStringLiteral("infoLabel"));
    name->setFixedWidth(kLabelWidth);
    // One line, as its value: a label wider than its column is drawn
    // smaller, its letters spaced in proportion so that it reads as the
    // others; only then are its letters drawn closer, and last it is cut
    // (whole in its tooltip).
    QFont tight = name->font();
    // The spacing per pixel of size is kept, so smaller sizes keep the same look: 1.2 at 11 px is
    // about 0.109 per pixel, so 10 px gets about 1.09.
    const qreal spacingPerPixel = tight.letterSpacing() / tight.pixelSize();
    const auto tooWide = [&] { return QFontMetrics(tight).horizontalAdvance(name->text()) > kLabelWidth; };
    // First stage: one pixel smaller at a time, down to 9.
    for (int px = tight.pixelSize(); tooWide() && px > 9;) {
        tight.setPixelSize(--px);
        tight.setLetterSpacing(QFont::AbsoluteSpacing, spacingPerPixel * px);
    }
    // Second stage: the spacing shrinks by 0.1 at a time, never below zero.
    for (qreal spacing = tight.letterSpacing(); tooWide() && spacing > 0;)
        tight.setLetterSpacing(QFont::AbsoluteSpacing, spacing = qMax(0.0, spacing - 0.1));
    name->setFont(tight);
    if (tooWide()) {
        // The tooltip is taken before the text is replaced, so it carries the whole label.
        name->setToolTip(theme::plainTip(name->text()));
        name->setText(QFontMetrics(tight).elidedText(name->text(), Qt::ElideRight, kLabelWidth));
    }
    // The value on the label's line whatever the width: cut with an
    // ellipsis where the column is narrow (an address never breaks inside
    // itself), whole in its tooltip.
    auto *text = new ElidedLabel(QString(value).replace(u'\n', u' '), 14, QFont::Medium, theme::kGray900, row);
    text->setObjectName(QStringLiteral("infoValue"));
    text->setToolTip(theme::plainTip(value));
    // An ignored horizontal policy lets the value shrink below its text's width, so a long value
    // never widens the column.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(name, 0, Qt::AlignTop);
    line->addWidget(text, 1, Qt::AlignTop);
    // The row never gets narrower than the fixed label column plus the value's own minimum.
    row->setMinimumWidth(kLabelWidth + text->minimumWidth());
    return row;
}

// ------------------------------------------------------------ LedgerDialog

LedgerDialog::LedgerDialog(const QString &title, QWidget *parent, int width)
    : DialogSheet(parent, title, width), m_title(title)
{
    setObjectName(QStringLiteral("ledgerDialog"));
}

// Buttons are appended in call order, which is why the dialogs add cancel before confirm.
void LedgerDialog::addAction(QWidget *button) { buttonRow()->addWidget(button); }

QPushButton *dialogTextButton(const QString &label, QWidget *parent)
{
    auto *b = new QPushButton(label, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    b->setFont(capsFont(12));
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 10px 14px; background: transparent; }"
                       "QPushButton:hover { color: %2; }")
            .arg(theme::hex(theme::kGray500), theme::hex(theme::kGray900)));
    return b;
}

QPushButton *dialogFilledButton(const QString &label, const QColor &color, QWidget *parent)
{
    auto *b = new QPushButton(label, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(capsFont(12));
    b->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; padding: 12px 16px; background: %1; }"
                                    "QPushButton:hover { background: %2; }")
                         .arg(color.name(), color.darker(110).name()));
    return b;
}

namespace {
// An upper-cased caps label, then the editor with an optional trailing widget on one line, then a
// 1 px ink underline; editor and trailing widget are reparented into the frame.
QWidget *fieldFrame(QLineEdit *editor, const QString &label, QWidget *parent, QWidget *trailing)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(smallCaps(label.toUpper(), kGreyText, box));
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    editor->setParent(box);
    editor->setFrame(false);
    editor->setFont(theme::font(15));
    editor->setStyleSheet(QStringLiteral("QLineEdit { border: none; padding: 6px 0; background: transparent; }"
                                         "QLineEdit:read-only { color: %1; }")
                              .arg(theme::hex(theme::kGray500)));
    // The accessible name is the label as given, not upper-cased.
    editor->setAccessibleName(label);
    editor->setCursorPosition(0); // a long text shows its beginning
    line->addWidget(editor, 1);
    if (trailing) {
        trailing->setParent(box);
        line->addWidget(trailing);
    }
    column->addLayout(line);
    column->addWidget(rule(box, kInk, 1));
    return box;
}
} // namespace

QWidget *dialogField(QLineEdit *editor, const QString &label, QWidget *parent)
{
    return fieldFrame(editor, label, parent, nullptr);
}

QWidget *dialogPasswordField(QLineEdit *editor, const QString &label, QWidget *parent)
{
    // Created without a parent; fieldFrame reparents it as the trailing widget.
    auto *eye = new QToolButton;
    eye->setObjectName(QStringLiteral("eyeButton"));
    eye->setCursor(Qt::PointingHandCursor);
    eye->setAutoRaise(true);
    eye->setFont(theme::iconFont(18));
    eye->setStyleSheet(QStringLiteral("QToolButton { border: none; color: %1; }").arg(theme::hex(theme::kGray500)));
    editor->setEchoMode(QLineEdit::Password);
    eye->setText(theme::iconText(QStringLiteral("visibility_off")));
    // The editor is the connection's context, so the toggle ends with the editor. Each click swaps
    // password and normal echo, and the icon shows "visibility" while the text is readable.
    QObject::connect(eye, &QToolButton::clicked, editor, [editor, eye] {
        const bool hidden = editor->echoMode() == QLineEdit::Password;
        editor->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        eye->setText(theme::iconText(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off")));
    });
    return fieldFrame(editor, label, parent, eye);
}

// ------------------------------------------------------------------ notices

namespace {

class NoticeBar : public QWidget {
public:
    NoticeBar(QWidget *window, const QString &text, NoticeStyle style) : QWidget(window), m_style(style)
    {
        setObjectName(QStringLiteral("profileNotice"));
        // The style sheet does not paint the background; paintEvent fills it by style.
        setAttribute(Qt::WA_StyledBackground, false);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(16, 12, 18, 12);
        line->setSpacing(12);
        // Only Success and Failure get a 4 × 20 marker; the two Plain styles colour the whole bar
        // instead.
        if (style == NoticeStyle::Success || style == NoticeStyle::Failure) {
            auto *marker = new QWidget(this);
            marker->setFixedSize(4, 20);
            marker->setStyleSheet(QStringLiteral("background: %1;")
                                      .arg(style == NoticeStyle::Success ? theme::kAccent.name()
                                                                         : theme::kError.name()));
            line->addWidget(marker);
        }
        if (style == NoticeStyle::Progress) {
            // Each angle from 0 to 360 repaints only the 24 px strip holding the spinner; the
            // spacing added below reserves that strip in the layout.
            startLoop(this, 0, 360, 900, [this](qreal angle) {
                m_angle = angle;
                update(QRect(16, 0, 24, height()));
            });
            line->addSpacing(24);
        }
        m_label = new QLabel(text, this);
        m_label->setObjectName(QStringLiteral("noticeText"));
        m_label->setWordWrap(true);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setFont(theme::font(14, QFont::Medium));
        m_label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        line->addWidget(m_label, 1);
    }
    QString text() const { return m_label->text(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Near-black for every style except PlainSuccess and PlainFailure.
        QColor background(0x11, 0x11, 0x11);
        if (m_style == NoticeStyle::PlainSuccess)
            background = theme::kAccent;
        else if (m_style == NoticeStyle::PlainFailure)
            background = theme::kError;
        p.fillRect(rect(), background);
        if (m_style == NoticeStyle::Progress) {
            p.setPen(QPen(theme::kAccent, 2.5, Qt::SolidLine, Qt::RoundCap));
            const QRectF circle(18, height() / 2.0 - 9, 18, 18);
            // Qt angles are in sixteenths of a degree, and the negated angle turns the start
            // clockwise; the 270-degree arc leaves a gap that rotates.
            p.drawArc(circle, int(-m_angle * 16), 270 * 16);
        }
    }

private:
    NoticeStyle m_style;
    QLabel *m_label = nullptr;
    qreal m_angle = 0;
};

// The notice shown at the bottom of window, if any.
NoticeBar *barIn(QWidget *window)
{
    if (!window)
        return nullptr;
    // Only notice bars carry this name.
    const auto bars = window->findChildren<QWidget *>(QStringLiteral("profileNotice"), Qt::FindDirectChildrenOnly);
    for (QWidget *bar : bars) {
        // A bar marked closing is skipped even before deleteLater removes it, so a retired notice
        // is never returned.
        if (!bar->property("closing").toBool())
            return static_cast<NoticeBar *>(bar);
    }
    return nullptr;
}

NoticeBar *currentBar(QWidget *anchor) { return barIn(DialogSheet::noticeHost(anchor)); }

// Puts bar at the bottom of window, as wide as a notice there is.
void place(NoticeBar *bar, QWidget *window)
{
    // Width is the window less 24 px a side, kept between 200 and 560: a 400 px window gives 352,
    // a 1000 px one 560, a 150 px one 200.
    const int width = qMin(560, qMax(200, window->width() - 48));
    bar->setFixedWidth(width);
    // adjustSize after fixing the width, so the height fits the text wrapped at that width.
    bar->adjustSize();
    bar->move((window->width() - width) / 2, window->height() - bar->height() - 24);
}

} // namespace

void LedgerDialog::done(int result)
{
    // Only an accepted dialog hands its notice on, and only one shown inside the dialog itself.
    NoticeBar *bar = result == QDialog::Accepted ? barIn(this) : nullptr;
    DialogSheet::done(result);
    // The notice goes to the notice host of the dialog's parent.
    QWidget *below = parentWidget() ? DialogSheet::noticeHost(parentWidget()) : nullptr;
    if (!bar || !below)
        return;
    // The notice keeps its time: its timer goes with it.
    hideNotice(below);
    // hideNotice first retires any notice already there, so the moved bar is the one later lookups
    // find.
    bar->setParent(below);
    place(bar, below);
    bar->show();
    bar->raise();
}

void hideNotice(QWidget *anchor)
{
    // Marked closing before it is hidden and deleted, so lookups skip it until deletion takes
    // effect.
    if (NoticeBar *bar = currentBar(anchor)) {
        bar->setProperty("closing", true);
        bar->hide();
        bar->deleteLater();
    }
}

void showNotice(QWidget *anchor, const QString &text, NoticeStyle style, int durationMs)
{
    // A null anchor shows nothing.
    if (!anchor)
        return;
    // The current notice is retired first, so showNotice replaces it.
    hideNotice(anchor);
    QWidget *window = DialogSheet::noticeHost(anchor);
    auto *bar = new NoticeBar(window, text, style);
    place(bar, window);
    bar->show();
    bar->raise();
    QPointer<NoticeBar> guard(bar);
    // A duration of zero or less means 4000 ms. The timer's context is the bar, so a bar deleted
    // first drops the timeout, and the guard checks again before use.
    QTimer::singleShot(durationMs > 0 ? durationMs : 4000, bar, [guard] {
        if (guard) {
            // Marked closing so lookups skip it until deletion; unlike hideNotice, it is not
            // hidden first.
            guard->setProperty("closing", true);
            guard->deleteLater();
        }
    });
}

QString currentNotice(QWidget *anchor)
{
    // Empty when the anchor's window shows no live notice.
    NoticeBar *bar = currentBar(anchor);
    return bar ? bar->text() : QString();
}

} // namespace ledger
