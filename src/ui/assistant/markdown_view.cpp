/*
 * Turns a chat message's markdown into Qt widgets: parseBlocks and parseSpans give blocks and
 * inline spans, and MarkdownView builds one widget per block in a vertical column. When the text
 * changes, the leading blocks that are unchanged keep their widgets and only the rest are rebuilt,
 * so an answer typed out character by character mostly rebuilds its last block. In lazy mode a
 * long text first gets spacers of estimated height, and reveal() builds only the blocks near the
 * visible part. Inline text becomes a plain label, a rich-text label whose HTML comes from
 * inlineHtml, or a PictureLine that re-renders as its remote pictures load. Link buttons and
 * pictures are painted into PNG images and set into the rich text as data addresses. Tables get
 * fixed cell widths from layoutTable and scroll sideways when they are wider than the view.
 */
#include "assistant/markdown_view.h"

#include "kit/remote_picture.h"
#include "kit/theme.h"

#include <QApplication>
#include <QBuffer>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>

using namespace chatmarkdown;

namespace {

const QColor &kGreen = theme::kAccent;
const QColor &kDark = theme::kInk;
// The callouts' colours and the dark code block: its frame, its language
// caption; the rule between blocks.
const QColor &kInfo = theme::kInfo;
const QColor kInfoTint(0xEF, 0xF6, 0xFF);
const QColor &kWarning = theme::kWarning;
const QColor kQuestion(0x8B, 0x5C, 0xF6);
const QColor kQuestionTint(0xF5, 0xF3, 0xFF);
const QColor kTip(0xEC, 0x48, 0x99);
const QColor kTipTint(0xFD, 0xF2, 0xF8);
const QColor kCodeBackground(0x1E, 0x1E, 0x1E);
const QColor kCodeFrame(0x33, 0x33, 0x33);
const QColor kCodeLanguage(0x88, 0x88, 0x88);
const QColor kRule(0xE5, 0xE5, 0xE5);

// An opaque colour is written as its #rrggbb name; any other is written as rgba() with the alpha
// as a fraction from 0 to 1, because name() would drop the alpha.
QString css(const QColor &c)
{
    return c.alpha() == 255
               ? c.name()
               : QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// The newlines are replaced only after the text is escaped, so the inserted <br> tags are not
// escaped themselves.
QString escaped(const QString &text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

// The icon is a glyph of the theme's icon font set inside the rich text as a span, so it flows
// with the words around it.
QString iconSpan(const QString &name, int size, const QColor &color)
{
    return QStringLiteral("<span style=\"font-family:'%1'; font-size:%2px; color:%3;\">%4</span>")
        .arg(theme::iconFont(size).family())
        .arg(size)
        .arg(color.name(), theme::iconText(name));
}

// A label whose text never changes once built: its heights for the last
// few widths are kept, so laying out a long answer again (a typing step adds
// to its end; layouts ask at the hinted width and at the given one) does not
// lay out every earlier paragraph's text again.
class InlineLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A text that changes after all (a picture of the line loaded): the
    // heights kept are forgotten.
    void replaceText(const QString &text)
    {
        // A width of -1 marks a slot as empty, so the next heightForWidth call measures again.
        std::fill(std::begin(m_heights), std::end(m_heights), std::pair{-1, 0});
        setText(text);
        updateGeometry();
    }
    // Looks up the four remembered width and height pairs. On a miss it measures through QLabel
    // and overwrites the slots in turn. For example, a layout that asks for widths 300 and 320
    // again and again finds both in the cache after the first two calls.
    int heightForWidth(int width) const override
    {
        for (const auto &[w, h] : m_heights)
            if (w == width)
                return h;
        const int h = QLabel::heightForWidth(width);
        m_heights[m_next] = {width, h};
        // Round-robin index over the four slots: after slot 3 it wraps back to slot 0.
        m_next = (m_next + 1) % int(std::size(m_heights));
        return h;
    }

protected:
    // A new font, a new style or new content margins change the height for a given width, so the
    // remembered heights no longer hold.
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
            || event->type() == QEvent::ContentsRectChange)
            std::fill(std::begin(m_heights), std::end(m_heights), std::pair{-1, 0});
        QLabel::changeEvent(event);
    }

private:
    // These are mutable because heightForWidth is const but fills the cache.
    mutable std::pair<int, int> m_heights[4] = {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}};
    mutable int m_next = 0;
};

// A filled, framed box drawn by hand: an answer holds hundreds of them
// (table rows, bullet dots) and style sheets would cost each one a style of
// its own.
class PaintedBox : public QFrame {
public:
    // A radius of 0 (table rows) turns antialiasing off, so the straight frame lines stay sharp.
    PaintedBox(const QColor &fill, const QColor &border, qreal radius, QWidget *parent = nullptr)
        : QFrame(parent), m_fill(fill), m_border(border), m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, m_radius > 0);
        // The half-pixel inset puts a 1 px pen on pixel centres, so the frame is drawn crisp and
        // inside the widget's rect.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // An invalid border colour, such as the default QColor() that bullet dots pass, draws no
        // frame at all.
        p.setPen(m_border.isValid() ? QPen(m_border, 1) : Qt::NoPen);
        p.setBrush(m_fill);
        p.drawRoundedRect(r, m_radius, m_radius);
    }

private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius;
};

// A wrapped text's height depends on its width: a policy set after the
// text must say so again, or the bubble measured before the label is
// polished has no height for its width and is placed 0 px high.
QSizePolicy wrappedPolicy()
{
    // With a Minimum vertical policy the label never gets less height than its hint, but it may
    // grow taller.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    return policy;
}

// Links are clickable but Qt does not open them. A click is handed up to the nearest MarkdownView
// ancestor, which emits it. A view nested in a dropdown forwards the signal to its own parent
// view.
QLabel *richLabel(const QString &html, QWidget *parent)
{
    auto *label = new InlineLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setText(html);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setOpenExternalLinks(false);
    label->setSizePolicy(wrappedPolicy());
    // The nearest view that holds the label tells its page.
    QObject::connect(label, &QLabel::linkActivated, label, [label](const QString &address) {
        for (QWidget *w = label->parentWidget(); w; w = w->parentWidget()) {
            if (auto *view = qobject_cast<MarkdownView *>(w)) {
                Q_EMIT view->linkActivated(address);
                return;
            }
        }
    });
    return label;
}

// Pictures set into a line's rich text (link buttons, the pictures of an
// answer): drawn here, at the screen's pixel ratio, and named by a data
// address, so that they sit on the line where they stand, centred on it.
qreal pictureRatio() { return qApp ? qBound(1.0, qApp->devicePixelRatio(), 2.0) : 1.0; }

// Sizes are given in logical pixels. The image holds that size times the ratio, which is clamped
// between 1 and 2: a 260 × 186 picture at ratio 2 is 520 × 372 real pixels.
QImage blankPicture(int width, int height)
{
    const qreal ratio = pictureRatio();
    QImage image(QSize(width, height) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The picture is encoded as a base64 PNG. The width and height attributes are in logical pixels,
// so a high-density image shows at its logical size, centred vertically on the line.
QString imageTag(const QImage &image, int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral(
               "<img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%3\" style=\"vertical-align:middle;\">")
        .arg(QString::fromLatin1(bytes.toBase64()))
        .arg(width)
        .arg(height);
}

// A link button: the open_in_new icon, a 5 px gap and the label on one
// line (cut with an ellipsis), inset 9 × 6 px, on a light green fill in a
// 1 px green frame, 3 px above and below.
QString linkButtonTag(const QString &label, bool light)
{
    // Every build of an answer draws its buttons again: they are kept.
    static QHash<QString, QString> made;
    // The "1" or "0" prefix keeps the light look and the dark look of the same label apart in the
    // cache.
    const QString key = (light ? QStringLiteral("1") : QStringLiteral("0")) + label;
    if (auto it = made.constFind(key); it != made.constEnd())
        return *it;
    // Once the cache holds more than 500 buttons it is emptied all at once, which bounds its size.
    if (made.size() > 500)
        made.clear();
    const QFont font = theme::font(12, QFont::Bold);
    const QFontMetrics metrics(font);
    // A label wider than kLinkLabelWidest is cut with an ellipsis, so a button never grows past
    // that width plus its icon and insets.
    const QString shown = metrics.elidedText(label, Qt::ElideRight, kLinkLabelWidest);
    const int labelWidth = metrics.horizontalAdvance(shown);
    const int buttonHeight = qMax(14, metrics.height()) + 12;
    // Worked example: a label 80 px wide gives 9 + 14 + 5 + 80 + 9 = 117 px. A 16 px font height
    // gives a button 28 px high and a picture 34 px high, including 3 px above and 3 px below.
    const int width = 9 + 14 + 5 + labelWidth + 9;
    const int height = buttonHeight + 6;
    QImage image = blankPicture(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(light ? theme::withAlpha(Qt::white, 0.55) : kGreen, 1));
    p.setBrush(light ? theme::withAlpha(Qt::white, 0.16) : theme::kAccent50);
    // The frame starts 3 px down, leaving the margin above it; the half pixels centre the 1 px
    // pen.
    p.drawRoundedRect(QRectF(0.5, 3.5, width - 1, buttonHeight - 1), 8, 8);
    p.setFont(theme::iconFont(14));
    p.setPen(light ? QColor(Qt::white) : theme::kAccent600);
    p.drawText(QRectF(9, 3, 14, buttonHeight), Qt::AlignCenter, theme::iconText(QStringLiteral("open_in_new")));
    p.setFont(font);
    p.setPen(light ? QColor(Qt::white) : theme::kAccent700);
    p.drawText(QRectF(9 + 14 + 5, 3, labelWidth + 2, buttonHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
    p.end();
    // The tag is stored under its key and returned, so the next build with the same label and look
    // reuses it.
    return made[key] = imageTag(image, width, height);
}

// What stands in a picture's place, with 8 px above and below: a spinner
// while it loads (frame: the spinner's turn), the picture fitted whole in
// 260 × 170 px, or the grey box naming it when it cannot be had.
QString pictureTag(const PictureSlot &slot, int frame)
{
    constexpr int kWidth = 260;
    const bool loaded = slot.state == RemotePicture::State::Loaded && !slot.image.isNull();
    // A loaded picture gets a 170 px area, while a spinner or an unavailable box gets 80 px. The
    // image adds 16 px for the 8 px above and below.
    const int areaHeight = loaded ? 170 : 80;
    QImage image = blankPicture(kWidth, areaHeight + 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(0, 8, kWidth, areaHeight);
    if (loaded) {
        // The picture is fitted whole and centred: a 1000 × 500 image becomes 260 × 130, with 20
        // px left above and below in the 170 px area.
        const QSizeF fitted = QSizeF(slot.image.size()).scaled(area.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), slot.image);
    } else if (slot.state == RemotePicture::State::Loading) {
        const QRectF ring(area.center() - QPointF(10, 10), QSizeF(20, 20));
        p.setPen(QPen(kGreen, 2, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree. Each frame moves the start of the 270° arc 30°
        // clockwise, so 12 frames make a full turn.
        p.drawArc(ring, -frame * 30 * 16, 270 * 16);
    } else {
        p.fillRect(area, theme::kSlate100);
        QFont font = theme::font(11);
        p.setFont(font);
        p.setPen(theme::kMutedText);
        // A picture without a label names itself with kImageUnavailable.
        const QString label = slot.label.isEmpty() ? kImageUnavailable : slot.label;
        // At most two lines, the second cut with an ellipsis.
        const QFontMetrics metrics(font);
        const QRectF text = area.adjusted(8, 4, -8, -4);
        QTextLayout layout(label, font);
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        // Lays out at most two lines. The second line takes all the remaining text (length -1), so
        // a label that would wrap onto four lines keeps its first line and puts the rest, cut with
        // an ellipsis, on the second.
        for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < 2; line = layout.createLine()) {
            line.setLineWidth(text.width());
            lines << label.mid(line.textStart(), lines.size() == 1 ? -1 : line.textLength());
        }
        layout.endLayout();
        if (lines.size() == 2)
            lines[1] = metrics.elidedText(lines[1].trimmed(), Qt::ElideRight, int(text.width()));
        const qreal lineHeight = metrics.lineSpacing();
        // The block of one or two lines is centred vertically around the middle of the text area.
        qreal y = text.center().y() - lines.size() * lineHeight / 2;
        for (const QString &line : lines) {
            p.drawText(QRectF(text.left(), y, text.width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                       line.trimmed());
            y += lineHeight;
        }
    }
    p.end();
    return imageTag(image, kWidth, areaHeight + 16);
}

} // namespace

// Builds one div carrying the line's font size, colour and weight, then appends each span's HTML
// in order. The picture counter goes up for every Image span, even one with no slot, so the nth
// image span always takes the nth slot.
QString inlineHtml(const QList<Span> &spans, const InlineStyle &style, const QList<PictureSlot> *pictures, int frame)
{
    int picture = 0;
    const QColor text = style.light ? QColor(Qt::white) : kDark;
    // The line height is the text's: a line that holds a picture or a link
    // button is as tall as it needs, not that height times the multiple.
    const qreal natural =
        QFontMetricsF(theme::font(style.size, style.bold ? QFont::Bold : QFont::Normal)).lineSpacing();
    // -qt-line-height-type:minimum makes the computed height a floor rather than a fixed height:
    // with a natural spacing of 20 px and a height factor of 1.4, each line is at least 28 px but
    // can be taller.
    QString html =
        QStringLiteral(
            "<div style=\"line-height:%1px; -qt-line-height-type:minimum; font-size:%2px; color:%3; font-weight:%4;\">")
            .arg(qCeil(natural * style.height))
            .arg(style.size)
            .arg(text.name())
            .arg(style.bold ? 700 : 400);
    for (const Span &span : spans) {
        switch (span.kind) {
        case SpanKind::Plain: html += escaped(span.text); break;
        // Inline code is drawn at 85 % of the text size (a size of 15 gives 13 px), with a
        // non-breaking space of padding on each side.
        case SpanKind::Code:
            html += QStringLiteral("<span style=\"font-family:monospace; font-size:%1px; color:%2; "
                                   "background-color:%3;\">&nbsp;%4&nbsp;</span>")
                        .arg(qRound(style.size * 0.85))
                        .arg(style.light ? theme::hex(theme::kWhite) : kGreen.name(),
                             style.light ? css(theme::withAlpha(Qt::white, 0.2)) : theme::hex(theme::kGray100),
                             escaped(span.text));
            break;
        case SpanKind::BoldItalic: html += QStringLiteral("<b><i>%1</i></b>").arg(escaped(span.text)); break;
        case SpanKind::Bold: html += QStringLiteral("<b>%1</b>").arg(escaped(span.text)); break;
        case SpanKind::Italic:
            // The explicit weight of 400 keeps italic and struck text at normal weight even inside
            // a bold line, such as a heading or a header cell.
            html += QStringLiteral("<i style=\"font-weight:400;\">%1</i>").arg(escaped(span.text));
            break;
        case SpanKind::Strikethrough:
            html += QStringLiteral("<s style=\"font-weight:400;\">%1</s>").arg(escaped(span.text));
            break;
        case SpanKind::Icon:
            html += iconSpan(span.text, style.size + 3, style.light ? QColor(Qt::white) : kGreen);
            break;
        case SpanKind::Image:
            if (pictures && picture < pictures->size())
                html += pictureTag(pictures->at(picture), frame);
            ++picture;
            break;
        // Both kinds of link render as a painted button inside an anchor. The address is escaped
        // because it is placed in an attribute.
        case SpanKind::Link:
        case SpanKind::LinkUrl:
            html += QStringLiteral("<a href=\"%1\" style=\"text-decoration:none;\">%2</a>")
                        .arg(span.address.toHtmlEscaped(), linkButtonTag(span.text, style.light));
            break;
        }
    }
    return html + QStringLiteral("</div>");
}

// Picks the cheapest widget that can show the line: a plain label, a rich-text label, or a
// PictureLine when the line holds images.
QWidget *buildInlineMarkdown(const QString &text, const InlineStyle &style, QWidget *parent)
{
    const QList<Span> spans = parseSpans(text);
    const bool hasPicture =
        std::any_of(spans.begin(), spans.end(), [](const Span &s) { return s.kind == SpanKind::Image; });
    // A line without marks (most table cells, list items) skips the rich
    // text engine: the font and the colour say all there is.
    // The bubbles' style sheets override a palette, so only dark text
    // (kInk against the style's own near-black) takes this way.
    if (!style.light
        && (spans.isEmpty()
            || (spans.size() == 1 && spans.first().kind == SpanKind::Plain
                && !spans.first().text.contains(QLatin1Char('\n'))))) {
        // On the plain path, the label's font carries the size and weight that the rich-text div
        // would otherwise set.
        auto *label = new InlineLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setText(spans.isEmpty() ? QString() : spans.first().text);
        label->setFont(theme::font(style.size, style.bold ? QFont::Bold : QFont::Normal));
        label->setSizePolicy(wrappedPolicy());
        return label;
    }
    // A line without pictures never changes after it is built, so a single rich label built once
    // is enough.
    if (!hasPicture)
        return richLabel(inlineHtml(spans, style), parent);
    return new PictureLine(spans, style, parent);
}

// Keeps the spans and one slot per image span, in the same order as the spans. Each slot is filled
// by its loader, and every state change renders the whole line's HTML again.
PictureLine::PictureLine(const QList<Span> &spans, const InlineStyle &style, QWidget *parent)
    : QWidget(parent), m_spans(spans), m_style(style)
{
    setObjectName(QStringLiteral("pictureLine"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_label = richLabel(QString(), this);
    column->addWidget(m_label);
    setSizePolicy(wrappedPolicy());
    // The spinner moves one frame every 80 ms, so it turns once in about a second.
    m_spin.setInterval(80);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        ++m_frame;
        render();
    });
    for (const Span &span : spans) {
        if (span.kind != SpanKind::Image)
            continue;
        // The index is taken before the append, so it is this slot's position, and the lambda
        // below captures it by value.
        const int index = int(m_slots.size());
        m_slots.append({span.text, QImage(), RemotePicture::State::Loading});
        // A loader that is never shown: it fetches through the pictures'
        // shared cache.
        auto *loader = new RemotePicture(style.imagesFolder, this);
        // The loader is used only to fetch: the picture is drawn into the line's HTML, not shown
        // by the loader itself.
        loader->hide();
        connect(loader, &RemotePicture::stateChanged, this, [this, index, loader](RemotePicture::State state) {
            m_slots[index].state = state;
            m_slots[index].image = loader->image();
            render();
        });
        loader->setAddress(span.address);
        // The state is read right after setAddress, so a picture that has already settled appears
        // in the first render below instead of as a spinner.
        if (loader->state() != RemotePicture::State::Loading) {
            m_slots[index].state = loader->state();
            m_slots[index].image = loader->image();
        }
    }
    render();
}

// Starts the spinner while any slot is still loading and stops it once none is. Each timer tick
// raises m_frame and calls this function again.
void PictureLine::render()
{
    const bool loading = std::any_of(m_slots.begin(), m_slots.end(), [](const PictureSlot &slot) {
        return slot.state == RemotePicture::State::Loading;
    });
    if (loading && !m_spin.isActive())
        m_spin.start();
    else if (!loading)
        m_spin.stop();
    // replaceText clears the label's cached heights, because the new HTML may hold a picture of a
    // different size.
    static_cast<InlineLabel *>(m_label)->replaceText(inlineHtml(m_spans, m_style, &m_slots, m_frame));
}

// ---- tables

MarkdownTable::MarkdownTable(const QList<QStringList> &rows, bool isUser, const QString &imagesFolder, QWidget *parent)
    : QWidget(parent), m_rows(rows)
{
    setObjectName(QStringLiteral("markdownTable"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 16, 0, 16);
    // The table scrolls only sideways: its height is fixed to the whole grid in applyWidth.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A non-resizable scroll area keeps the grid at its own fixed width, so a grid wider than the
    // view scrolls instead of being squeezed.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *grid = new QWidget;
    grid->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(grid);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // This call without a width gives the rows and the column count used for building; the real
    // cell widths come from applyWidth.
    const TableLayout layout = layoutTable(rows, std::nullopt);
    for (const TableRow &row : layout.rows) {
        // Each row is a hand-painted box with the row's background and a square grey frame.
        auto *line = new PaintedBox(QColor(row.background), theme::kGray200, 0, grid);
        line->setObjectName(row.header ? QStringLiteral("tableHeader") : QStringLiteral("tableRow"));
        line->setProperty("rowIndex", row.index);
        auto *cells = new QHBoxLayout(line);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(0);
        for (const QString &cell : row.cells) {
            InlineStyle style;
            style.size = row.header ? 12 : 13;
            style.bold = row.header;
            style.height = 1.4;
            // Body rows stay light, so their text stays dark even in a user
            // message: white on the pale stripes would not be read.
            style.light = row.header;
            style.imagesFolder = imagesFolder;
            QString text = cell;
            QWidget *content = buildInlineMarkdown(text, style, line);
            // These content margins give each cell 12 px of padding left and right and 9 px top
            // and bottom.
            content->setContentsMargins(12, 9, 12, 9);
            content->setProperty("cellText", cell);
            cells->addWidget(content, 0, Qt::AlignTop);
            m_cells.append(content);
        }
        column->addWidget(line);
    }
    Q_UNUSED(isUser);
    m_scroll->setWidget(grid);
    // The first width allows kMaxCellWidth per column, with at least one column. The first resize
    // then applies the real width.
    applyWidth(kMaxCellWidth * qMax(1, layout.columns));
}

// Computes the layout again for this width. It returns early when there are no columns or the cell
// width is unchanged, so repeated resizes do not lay out every cell again. The scroll area's
// height adds the scroll bar's height only when the grid is wider than the width: 3 columns of 150
// px make 450 px, which in 400 px needs the bar.
void MarkdownTable::applyWidth(int width)
{
    const TableLayout layout = layoutTable(m_rows, width);
    if (layout.columns == 0 || layout.cellWidth == m_cellWidth)
        return;
    m_cellWidth = layout.cellWidth;
    for (QWidget *cell : std::as_const(m_cells))
        cell->setFixedWidth(m_cellWidth);
    QWidget *grid = m_scroll->widget();
    grid->setFixedWidth(m_cellWidth * layout.columns);
    grid->adjustSize();
    m_scroll->setFixedHeight(grid->sizeHint().height()
                             + (m_cellWidth * layout.columns > width
                                    ? m_scroll->horizontalScrollBar()->sizeHint().height()
                                    : 0));
}

void MarkdownTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth(width());
}

// ---- blocks

namespace {

// An icon name, the main colour, and a pale tint used for a background.
struct Look {
    QString icon;
    QColor color;
    QColor tint;
};

// The type is matched case-insensitively. The tint is left empty because a callout's background is
// derived from the colour's alpha when it is built. An unknown type gets the info icon in grey.
Look calloutLook(const QString &type)
{
    const QString t = type.toLower();
    if (t == QLatin1String("info"))
        return {"info", kInfo, {}};
    if (t == QLatin1String("warning"))
        return {"warning", kWarning, {}};
    if (t == QLatin1String("error"))
        return {"error", theme::kError, {}};
    if (t == QLatin1String("success"))
        return {"check_circle", theme::kAccent, {}};
    if (t == QLatin1String("tip"))
        return {"lightbulb", kQuestion, {}};
    return {"info", theme::kGray500, {}};
}

// Keys are matched as given, without lowering the case. An unknown type gets an expand_more icon
// in grey tones.
Look dropdownLook(const QString &type)
{
    static const QHash<QString, Look> looks = {
        {"info", {"info", kInfo, kInfoTint}},
        {"warning", {"warning", kWarning, theme::kWarning50}},
        {"success", {"check_circle", theme::kAccent, theme::kAccent50}},
        {"error", {"error", theme::kError, theme::kError50}},
        {"question", {"help", kQuestion, kQuestionTint}},
        {"tip", {"lightbulb", kTip, kTipTint}},
        {"important", {"priority_high", theme::kError600, theme::kError50}},
        {"note", {"note", theme::kGray500, theme::kGray100}},
    };
    return looks.value(type, {"expand_more", theme::kGray500, theme::kGray50});
}

// The style sheet is scoped to the frame's object name, so the border and background are not
// passed down to the labels inside it. The outer margins sit on a plain wrapper outside the frame.
QWidget *boxed(const QString &name, const QString &style, QWidget *content, QMargins margins, QMargins outer)
{
    auto *wrap = new QWidget;
    auto *wrapColumn = new QVBoxLayout(wrap);
    wrapColumn->setContentsMargins(outer);
    auto *frame = new QFrame(wrap);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { %2 }").arg(name, style));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(margins);
    column->addWidget(content);
    wrapColumn->addWidget(frame);
    return wrap;
}

// The mark sits at the top of its own column, pushed down by markTop and held up by a stretch, so
// it lines up with the first line of text however tall the content grows. The content takes all
// the remaining width.
QWidget *markRow(QWidget *mark, QWidget *content, int gap, QMargins margins, int markTop = 0)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(margins);
    line->setSpacing(gap);
    auto *markHolder = new QWidget(row);
    auto *markColumn = new QVBoxLayout(markHolder);
    markColumn->setContentsMargins(0, markTop, 0, 0);
    markColumn->addWidget(mark);
    markColumn->addStretch();
    line->addWidget(markHolder, 0, Qt::AlignTop);
    line->addWidget(content, 1);
    return row;
}

// A dropdown's header: a click opens or closes the body.
class DropdownHeader : public QFrame {
public:
    std::function<void()> onClick;
    using QFrame::QFrame;

protected:
    // The press is the header's own: it does not start the message's
    // long press.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    // Only a left-button release inside the header toggles it, so dragging off the header cancels
    // the click.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
};

} // namespace

// A translucent background lets the bubble behind the view show through.
MarkdownView::MarkdownView(bool isUser, const QString &imagesFolder, QWidget *parent)
    : QWidget(parent), m_isUser(isUser), m_imagesFolder(imagesFolder)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    setAttribute(Qt::WA_TranslucentBackground);
}

// When the text is identical, nothing is rebuilt and only m_lastBuilt, the count of blocks built
// by the last call, goes back to 0. Otherwise the longest run of equal leading blocks is kept and
// everything after it is replaced. While an answer is typed out, usually only the last block is
// rebuilt.
void MarkdownView::setText(const QString &text)
{
    // The conversation sets every bubble's text again at each change.
    if (m_hasText && text == m_text) {
        m_lastBuilt = 0;
        return;
    }
    m_hasText = true;
    m_text = text;
    const QList<Block> blocks = parseBlocks(text);
    int same = 0;
    while (same < blocks.size() && same < m_blocks.size() && blocks[same] == m_blocks[same])
        ++same;
    // Layout items and m_widgets stay aligned one to one with the blocks, so removing from the end
    // removes both. A null entry is a spacer whose item is deleted with no widget. Removed widgets
    // are hidden at once and deleted later.
    while (m_widgets.size() > same) {
        QWidget *gone = m_widgets.takeLast();
        delete m_column->takeAt(m_column->count() - 1);
        if (gone) {
            gone->hide();
            gone->deleteLater();
        }
    }
    m_lastBuilt = 0;
    // Blocks are deferred only in lazy mode and only when there are more than kLazyBlocks of them.
    const bool defer = m_lazy && blocks.size() > kLazyBlocks;
    for (int i = same; i < blocks.size(); ++i) {
        if (defer) {
            // An unbuilt block holds its place with a spacer of estimated height and a null entry
            // in m_widgets.
            m_column->addSpacerItem(new QSpacerItem(0, estimatedHeight(blocks[i], width()), QSizePolicy::Minimum,
                                                    QSizePolicy::Fixed));
            m_widgets.append(nullptr);
            continue;
        }
        QWidget *widget = build(blocks[i]);
        widget->setProperty("blockKind", int(blocks[i].kind));
        m_column->addWidget(widget);
        m_widgets.append(widget);
        ++m_lastBuilt;
    }
    m_blocks = blocks;
    if (defer) {
        // In deferred mode, only the blocks near the visible part are built, by reveal().
        reveal();
    } else {
        // A text grown short again: the blocks left unbuilt are built.
        for (int i = 0; i < same; ++i)
            if (!m_widgets[i]) {
                place(i, build(m_blocks[i]));
                ++m_lastBuilt;
            }
    }
    // Widgets added to an already visible view stay hidden until they are shown, so the new ones
    // are shown here.
    showBuilt(same);
}

void MarkdownView::showBuilt(int from)
{
    if (!isVisible())
        return; // they show with the view
    // Shown now, so that the bubble is measured with them, and in one
    // batch: each widget shown into a visible layout would otherwise lay
    // the whole column out again.
    m_column->setEnabled(false);
    // With the layout disabled, showing each widget does not trigger a new layout pass; the single
    // invalidate after it lays the column out once.
    for (int i = from; i < m_widgets.size(); ++i)
        if (QWidget *widget = m_widgets[i]; widget && widget->isHidden())
            widget->show();
    m_column->setEnabled(true);
    m_column->invalidate();
    updateGeometry();
}

void MarkdownView::setLazy(bool lazy) { m_lazy = lazy; }

// When minimum and maximum width are equal, the hint uses that width and the column's height for
// it. Otherwise, while deferring() holds, the hint is at least kWidest wide.
QSize MarkdownView::sizeHint() const
{
    // A view of fixed width is hinted at it: the text's height is then
    // asked for that one width, not for each width its last line grows to.
    if (minimumWidth() == maximumWidth() && m_column->hasHeightForWidth())
        return QSize(minimumWidth(), m_column->totalHeightForWidth(minimumWidth()));
    QSize hint = QWidget::sizeHint();
    if (deferring())
        hint.setWidth(qMax(hint.width(), kWidest));
    return hint;
}

// The item at this index (a spacer) is replaced by the widget at the same index, which keeps
// blocks, items and m_widgets aligned.
void MarkdownView::place(int index, QWidget *widget)
{
    delete m_column->takeAt(index);
    widget->setProperty("blockKind", int(m_blocks[index].kind));
    m_column->insertWidget(index, widget);
    m_widgets[index] = widget;
}

// Walks the blocks from the top, adding up their heights at the current width. It builds every
// unbuilt block whose bottom reaches the band from 800 px above to 800 px below the visible part.
// For example, a visible range of 1000 to 1600 builds the blocks that lie between 200 and 2400.
// m_revealing stops a re-entry while a block is being built.
void MarkdownView::reveal()
{
    if (!deferring() || m_revealing || !isVisible() || width() <= 0)
        return;
    // What is on screen, and a screen's height above and below, so that a
    // scroll step finds its blocks built.
    const QRect seen = visibleRegion().boundingRect();
    if (seen.isEmpty())
        return;
    constexpr int kAhead = 800;
    const int from = seen.top() - kAhead;
    const int to = seen.bottom() + kAhead;
    m_revealing = true;
    const int w = width();
    int y = 0;
    int first = -1;
    // The walk stops once the running height passes the bottom of the band, so blocks further down
    // stay as spacers.
    for (int i = 0; i < m_blocks.size() && y <= to; ++i) {
        int h = 0;
        if (QWidget *widget = m_widgets[i]) {
            h = widget->hasHeightForWidth() ? widget->heightForWidth(w) : widget->sizeHint().height();
        } else {
            // An unbuilt block's height is read from its spacer's estimate.
            h = m_column->itemAt(i)->sizeHint().height();
            if (y + h >= from) {
                QWidget *built = build(m_blocks[i]);
                place(i, built);
                h = built->hasHeightForWidth() ? built->heightForWidth(w) : built->sizeHint().height();
                ++m_lastBuilt;
                first = first < 0 ? i : first;
            }
        }
        y += h;
    }
    m_revealing = false;
    // Only the blocks built by this walk, from the first of them on, need to be shown.
    if (first >= 0)
        showBuilt(first);
}

// Spacer estimates depend on the width, so they are recomputed at the new width before the visible
// part is built.
void MarkdownView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!deferring())
        return;
    // The spaces of unbuilt blocks follow the width.
    for (int i = 0; i < m_blocks.size(); ++i)
        if (!m_widgets[i])
            if (QSpacerItem *space = m_column->itemAt(i)->spacerItem())
                space->changeSize(0, estimatedHeight(m_blocks[i], width()), QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_column->invalidate();
    reveal();
}

void MarkdownView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reveal();
}

// Each newline-separated line counts ceil(length ÷ characters per line), and at least 1. For
// example, a 250-character paragraph in a 400 px view fits 50 characters per line, giving 5 lines
// and an estimate of 4 + 5 × 24 = 124 px.
int MarkdownView::estimatedHeight(const Block &block, int width)
{
    // Rough figures of the built blocks: lines of about 8 px characters.
    const auto lines = [](const QString &text, int room, qreal charWidth) {
        const int perLine = qMax(1, int(room / charWidth));
        int count = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            count += qMax(1, int((line.size() + perLine - 1) / perLine));
        return count;
    };
    // Widths below 200 px are treated as 200, which keeps the characters-per-line figure
    // reasonable before the view has a real width.
    const int w = qMax(200, width);
    switch (block.kind) {
    case BlockKind::Gap: return 8;
    case BlockKind::Rule: return 33;
    case BlockKind::Heading: {
        const int size = headingSize(block.headingLevel);
        // A heading's characters are counted as 0.55 × size wide and its lines as 1.3 × size high,
        // plus 24 px for its margins.
        return 24 + lines(block.text, w, size * 0.55) * qRound(size * 1.3);
    }
    case BlockKind::Paragraph: return 4 + lines(block.text, w, 8.0) * 24;
    case BlockKind::Bullet:
    case BlockKind::Numbered:
    case BlockKind::Task: return 8 + lines(block.text, w - 40, 8.0) * 24;
    case BlockKind::Quote: return 16 + lines(block.text, w - 24, 8.0) * 24;
    case BlockKind::Callout: return 42 + lines(block.text, w - 56, 8.0) * 24;
    case BlockKind::Code: return 56 + (block.label.isEmpty() ? 0 : 22) + lines(block.text, w - 32, 8.0) * 17;
    case BlockKind::Dropdown: return 80;
    case BlockKind::Table: {
        // A table's estimate is 32 px plus, for each row, 18 px and 18 px per line of its tallest
        // cell.
        const TableLayout layout = layoutTable(block.rows, w);
        int h = 32;
        for (const TableRow &row : layout.rows) {
            int most = 1;
            for (const QString &cell : row.cells)
                most = qMax(most, lines(cell, layout.cellWidth - 24, 7.0));
            h += 18 + most * 18;
        }
        return h;
    }
    }
    return 24;
}

// Builds one widget for a block. In a user bubble the text and marks are white; otherwise they use
// the dark ink and the green accent.
QWidget *MarkdownView::build(const Block &block)
{
    const bool user = m_isUser;
    const QColor ink = user ? QColor(Qt::white) : kDark;
    const QColor accent = user ? QColor(Qt::white) : kGreen;
    InlineStyle plain;
    plain.light = user;
    plain.imagesFolder = m_imagesFolder;
    switch (block.kind) {
    case BlockKind::Gap: {
        auto *gap = new QWidget;
        gap->setFixedHeight(8);
        return gap;
    }
    case BlockKind::Heading: {
        InlineStyle style = plain;
        style.size = headingSize(block.headingLevel);
        style.bold = true;
        style.height = 1.3;
        QWidget *text = buildInlineMarkdown(block.text, style);
        // The margins leave 16 px above a heading and 8 px below it.
        text->setContentsMargins(0, 16, 0, 8);
        return text;
    }
    case BlockKind::Paragraph: {
        QWidget *text = buildInlineMarkdown(block.text, plain);
        text->setContentsMargins(0, 0, 0, 4);
        return text;
    }
    case BlockKind::Code: {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        if (!block.label.isEmpty()) {
            // The language caption is shown in upper case with 1 px of extra letter spacing.
            auto *language = new QLabel(block.label.toUpper(), content);
            language->setTextFormat(Qt::PlainText);
            QFont f = theme::font(11, QFont::DemiBold);
            f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
            language->setFont(f);
            language->setStyleSheet(QStringLiteral("color:%1;")
                                        .arg(user ? css(theme::withAlpha(Qt::white, 0.7)) : theme::hex(kCodeLanguage)));
            column->addWidget(language);
        }
        auto *code = new QLabel(content);
        code->setObjectName(QStringLiteral("codeText"));
        code->setTextFormat(Qt::PlainText);
        code->setText(block.text);
        code->setWordWrap(true);
        // Code text can be selected with the mouse, unlike the rich labels, which only respond to
        // links.
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPixelSize(13);
        code->setFont(mono);
        code->setStyleSheet(
            QStringLiteral("color:%1;").arg(user ? theme::hex(theme::kWhite) : theme::hex(theme::kNeutral300)));
        column->addWidget(code);
        // The code block is padded 16 px inside and spaced 12 px above and below. In a user bubble
        // it uses translucent black and white instead of the dark block colours.
        return boxed(QStringLiteral("codeBlock"),
                     user ? QStringLiteral("background:%1; border:1px solid %2; border-radius:8px;")
                                .arg(theme::hexAlpha(theme::kBlack, 51), theme::hexAlpha(theme::kWhite, 51)) // 20 %
                          : QStringLiteral("background:%1; border:1px solid %2; border-radius:8px;")
                                .arg(theme::hex(kCodeBackground), theme::hex(kCodeFrame)),
                     content, QMargins(16, 16, 16, 16), QMargins(0, 12, 0, 12));
    }
    case BlockKind::Callout: {
        // The callout's background is its colour at 0.3 alpha in a user bubble and 0.1 otherwise.
        const Look look = calloutLook(block.label);
        auto *icon = new theme::IconLabel(look.icon, 20, user ? QColor(Qt::white) : look.color);
        QWidget *row = markRow(icon, buildInlineMarkdown(block.text, plain), 12, QMargins());
        return boxed(QStringLiteral("callout"),
                     QStringLiteral("background:%1; border:1px solid %2; border-radius:8px;")
                         .arg(css(theme::withAlpha(look.color, user ? 0.3 : 0.1)),
                              user ? css(theme::withAlpha(Qt::white, 0.3)) : look.color.name()),
                     row, QMargins(12, 12, 12, 12), QMargins(0, 8, 0, 8));
    }
    case BlockKind::Task: {
        auto *box = new QLabel;
        box->setTextFormat(Qt::PlainText);
        box->setFixedSize(18, 18);
        box->setAlignment(Qt::AlignCenter);
        box->setFont(theme::iconFont(14));
        // A done task shows a check glyph on a filled box; an open one shows an empty framed box.
        box->setText(block.done ? theme::iconText(QStringLiteral("check")) : QString());
        const QColor fill = block.done ? (user ? QColor(Qt::white) : kGreen) : QColor(Qt::transparent);
        box->setStyleSheet(QStringLiteral("background:%1; border:2px solid %2; border-radius:4px; color:%3;")
                               .arg(css(fill), user ? theme::hex(theme::kWhite) : kGreen.name(),
                                    user ? kGreen.name() : theme::hex(theme::kWhite)));
        box->setObjectName(block.done ? QStringLiteral("taskDone") : QStringLiteral("taskOpen"));
        // The 2 px offset puts the 18 px box beside the first line of text.
        return markRow(box, buildInlineMarkdown(block.text, plain), 10, QMargins(8, 0, 0, 6), 2);
    }
    case BlockKind::Rule: {
        auto *wrap = new QWidget;
        auto *column = new QVBoxLayout(wrap);
        column->setContentsMargins(0, 16, 0, 16);
        auto *line = new QFrame(wrap);
        line->setFixedHeight(1);
        line->setStyleSheet(
            QStringLiteral("background:%1;").arg(user ? css(theme::withAlpha(Qt::white, 0.3)) : theme::hex(kRule)));
        column->addWidget(line);
        return wrap;
    }
    case BlockKind::Quote:
        return boxed(
            QStringLiteral("quote"),
            QStringLiteral(
                "background:%1; border-left:4px solid %2; border-top-left-radius:4px; border-bottom-left-radius:4px;")
                .arg(user ? css(theme::withAlpha(Qt::white, 0.05)) : theme::hex(theme::kGray50),
                     user ? css(theme::withAlpha(Qt::white, 0.5)) : kGreen.name()),
            buildInlineMarkdown(block.text, plain), QMargins(16, 8, 8, 8), QMargins());
    case BlockKind::Bullet: {
        // An 8 × 8 box with a 4 px radius draws a round dot, and its invalid border colour gives
        // it no frame.
        auto *dot = new PaintedBox(accent, QColor(), 4);
        dot->setFixedSize(8, 8);
        // The 9 px offset centres the dot on the first line of the item.
        return markRow(dot, buildInlineMarkdown(block.text, plain), 12, QMargins(8, 0, 0, 8), 9);
    }
    case BlockKind::Numbered: {
        auto *label = new QLabel(
            QStringLiteral("<span style=\"color:%1;\">%2</span>").arg(accent.name(), block.label.toHtmlEscaped()));
        label->setTextFormat(Qt::RichText);
        label->setFont(theme::font(15, QFont::DemiBold));
        return markRow(label, buildInlineMarkdown(block.text, plain), 0, QMargins(8, 0, 0, 8), 3);
    }
    case BlockKind::Table: return new MarkdownTable(block.rows, user, m_imagesFolder);
    case BlockKind::Dropdown: {
        const Look look = dropdownLook(block.label);
        auto *wrap = new QWidget;
        auto *wrapColumn = new QVBoxLayout(wrap);
        wrapColumn->setContentsMargins(0, 12, 0, 12);
        auto *frame = new QFrame(wrap);
        frame->setObjectName(QStringLiteral("dropdown"));
        frame->setProperty("dropdownType", block.label);
        frame->setStyleSheet(
            QStringLiteral("QFrame#dropdown { background:%1; border:2px solid %2; border-radius:12px; }")
                .arg(user ? css(theme::withAlpha(look.color, 0.1)) : look.tint.name(),
                     user ? css(theme::withAlpha(Qt::white, 0.3)) : look.color.name()));
        // Only the assistant's dropdowns get a drop shadow, tinted with the look's colour.
        if (!user) {
            auto *shadow = new QGraphicsDropShadowEffect(frame);
            shadow->setColor(theme::withAlpha(look.color, 0.1));
            shadow->setOffset(0, 2);
            shadow->setBlurRadius(8);
            frame->setGraphicsEffect(shadow);
        }
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(2, 2, 2, 2);
        column->setSpacing(0);
        auto *header = new DropdownHeader(frame);
        header->setObjectName(QStringLiteral("dropdownHeader"));
        header->setCursor(Qt::PointingHandCursor);
        auto *headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(16, 8, 16, 8);
        headerRow->setSpacing(12);
        auto *iconBox = new theme::IconLabel(look.icon, 20, user ? QColor(Qt::white) : look.color, header);
        iconBox->setFixedSize(36, 36);
        // The box's style replaces the icon's own, so it names the colour too.
        iconBox->setStyleSheet(QStringLiteral("color:%1; background:%2; border-radius:8px;")
                                   .arg(user ? theme::hex(theme::kWhite) : look.color.name(),
                                        css(user ? theme::withAlpha(Qt::white, 0.2)
                                                 : theme::withAlpha(look.color, 0.1))));
        iconBox->setObjectName(QStringLiteral("dropdownIcon"));
        auto *title = new QLabel(block.text, header);
        title->setObjectName(QStringLiteral("dropdownTitle"));
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setFont(theme::font(15, QFont::DemiBold));
        title->setStyleSheet(
            QStringLiteral("color:%1;").arg(user ? theme::hex(theme::kWhite) : theme::hex(theme::kInk)));
        auto *arrow =
            new theme::IconLabel(QStringLiteral("expand_more"), 24, user ? QColor(Qt::white) : look.color, header);
        headerRow->addWidget(iconBox);
        headerRow->addWidget(title, 1);
        headerRow->addWidget(arrow);
        column->addWidget(header);
        auto *body = new QFrame(frame);
        body->setObjectName(QStringLiteral("dropdownBody"));
        body->setStyleSheet(QStringLiteral("QFrame#dropdownBody { background:%1; border-bottom-left-radius:10px; "
                                           "border-bottom-right-radius:10px; }")
                                .arg(user ? QStringLiteral("transparent") : QStringLiteral("white")));
        auto *bodyColumn = new QVBoxLayout(body);
        bodyColumn->setContentsMargins(16, 16, 16, 16);
        // The body is a nested view whose links are forwarded through this view's signal.
        auto *content = new MarkdownView(user, m_imagesFolder, body);
        connect(content, &MarkdownView::linkActivated, this, &MarkdownView::linkActivated);
        QString contentText; // the children are already parsed: build them directly
        // The children are built directly from the parsed blocks, with m_blocks and m_widgets
        // filled in step as setText would leave them.
        content->m_blocks = block.children;
        for (const Block &child : block.children) {
            QWidget *w = content->build(child);
            content->m_column->addWidget(w);
            content->m_widgets.append(w);
        }
        bodyColumn->addWidget(content);
        // The body starts closed. Each header click flips its visibility and switches the arrow
        // between expand_more and expand_less.
        body->hide();
        column->addWidget(body);
        header->onClick = [body, arrow] {
            body->setVisible(!body->isVisible());
            arrow->setIcon(body->isVisible() ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
        };
        wrapColumn->addWidget(frame);
        return wrap;
    }
    }
    Q_UNUSED(ink);
    // A block kind not handled in the switch gets an empty widget, so the column keeps one item
    // per block.
    return new QWidget;
}
