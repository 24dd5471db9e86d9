#include "assistant/markdown_view.h"

#include "kit/link_opener.h"
#include "kit/remote_picture.h"
#include "kit/theme.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace chatmarkdown;

namespace {

const QColor kGreen(0x10, 0xB9, 0x81);
const QColor kDark(0x1A, 0x1A, 0x1A);

QString css(const QColor &c)
{
    return c.alpha() == 255 ? c.name() : QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(alpha);
    return c;
}

QString escaped(const QString &text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

QString iconSpan(const QString &name, int size, const QColor &color)
{
    return QStringLiteral("<span style=\"font-family:'%1'; font-size:%2px; color:%3;\">%4</span>")
        .arg(theme::iconFont(size).family())
        .arg(size)
        .arg(color.name(), theme::iconText(name));
}

// A label whose text never changes once built: its height for a width is
// kept, so laying out a long answer again (a typing step adds to its end)
// does not lay out every earlier paragraph's text again.
class InlineLabel : public QLabel {
public:
    using QLabel::QLabel;
    int heightForWidth(int width) const override
    {
        if (width != m_width) {
            m_width = width;
            m_height = QLabel::heightForWidth(width);
        }
        return m_height;
    }

private:
    mutable int m_width = -1;
    mutable int m_height = 0;
};

// A filled, framed box drawn by hand: an answer holds hundreds of them
// (table rows, bullet dots) and style sheets would cost each one a style of
// its own.
class PaintedBox : public QFrame {
public:
    PaintedBox(const QColor &fill, const QColor &border, qreal radius, QWidget *parent = nullptr)
        : QFrame(parent), m_fill(fill), m_border(border), m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, m_radius > 0);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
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
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    return policy;
}

QLabel *richLabel(const QString &html, QWidget *parent)
{
    auto *label = new InlineLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setText(html);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setOpenExternalLinks(false);
    label->setSizePolicy(wrappedPolicy());
    QObject::connect(label, &QLabel::linkActivated, label, [label](const QString &address) {
        LinkOpener::openFrom(QPointer<QWidget>(label->window()), address, LinkOpener::kPageTexts);
    });
    return label;
}

// A picture of an answer: the spinner while it loads, the picture fitted in
// 260 × 170 px, or the grey box naming it when it cannot be had.
QWidget *pictureSpan(const Span &span, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 8, 0, 8);
    auto *picture = new RemotePicture(holder);
    picture->setObjectName(QStringLiteral("markdownPicture"));
    picture->setFit(RemotePicture::Fit::Contain);
    picture->setFixedSize(260, 80);
    column->addWidget(picture, 0, Qt::AlignLeft);
    const QString label = span.text.isEmpty() ? kImageUnavailable : span.text;
    auto showBroken = [picture, column, holder, label] {
        picture->hide();
        auto *box = new QLabel(label, holder);
        box->setObjectName(QStringLiteral("brokenMedia"));
        box->setFixedSize(260, 80);
        box->setAlignment(Qt::AlignCenter);
        box->setWordWrap(true);
        box->setFont(theme::font(11));
        box->setStyleSheet(QStringLiteral("background:#F1F5F9; color:#64748B; padding:4px;"));
        column->addWidget(box, 0, Qt::AlignLeft);
    };
    QObject::connect(picture, &RemotePicture::stateChanged, holder, [picture, showBroken](RemotePicture::State state) {
        if (state == RemotePicture::State::Loaded)
            picture->setFixedSize(260, 170);
        else if (state == RemotePicture::State::Failed || state == RemotePicture::State::Empty)
            showBroken();
    });
    picture->setAddress(span.address);
    return holder;
}

} // namespace

QString inlineHtml(const QList<Span> &spans, const InlineStyle &style)
{
    const QColor text = style.light ? QColor(Qt::white) : kDark;
    QString html = QStringLiteral("<div style=\"line-height:%1%; font-size:%2px; color:%3; font-weight:%4;\">")
                       .arg(int(style.height * 100))
                       .arg(style.size)
                       .arg(text.name())
                       .arg(style.bold ? 700 : 400);
    for (const Span &span : spans) {
        switch (span.kind) {
        case SpanKind::Plain: html += escaped(span.text); break;
        case SpanKind::Code:
            html += QStringLiteral("<span style=\"font-family:monospace; font-size:%1px; color:%2; background-color:%3;\">&nbsp;%4&nbsp;</span>")
                        .arg(qRound(style.size * 0.85))
                        .arg(style.light ? QStringLiteral("#ffffff") : kGreen.name(),
                             style.light ? css(withAlpha(Qt::white, 0.2)) : QStringLiteral("#F3F4F6"), escaped(span.text));
            break;
        case SpanKind::BoldItalic: html += QStringLiteral("<b><i>%1</i></b>").arg(escaped(span.text)); break;
        case SpanKind::Bold: html += QStringLiteral("<b>%1</b>").arg(escaped(span.text)); break;
        case SpanKind::Italic:
            html += QStringLiteral("<i style=\"font-weight:400;\">%1</i>").arg(escaped(span.text));
            break;
        case SpanKind::Strikethrough:
            html += QStringLiteral("<s style=\"font-weight:400;\">%1</s>").arg(escaped(span.text));
            break;
        case SpanKind::Icon: html += iconSpan(span.text, style.size + 3, style.light ? QColor(Qt::white) : kGreen); break;
        case SpanKind::Image: break; // drawn below the text by buildInlineMarkdown
        case SpanKind::Link:
        case SpanKind::LinkUrl: {
            const QColor fg = style.light ? QColor(Qt::white) : QColor(0x04, 0x78, 0x57);
            const QColor bg = style.light ? withAlpha(Qt::white, 0.16) : QColor(0xEC, 0xFD, 0xF5);
            html += QStringLiteral("<a href=\"%1\" style=\"text-decoration:none; color:%2; background-color:%3; font-size:12px; font-weight:700;\">&nbsp;%4&nbsp;%5&nbsp;</a>")
                        .arg(span.address.toHtmlEscaped(), fg.name(), css(bg),
                             iconSpan(QStringLiteral("open_in_new"), 14,
                                      style.light ? QColor(Qt::white) : QColor(0x05, 0x96, 0x69)),
                             span.text.toHtmlEscaped());
            break;
        }
        }
    }
    return html + QStringLiteral("</div>");
}

QWidget *buildInlineMarkdown(const QString &text, const InlineStyle &style, QWidget *parent)
{
    const QList<Span> spans = parseSpans(text);
    const bool hasPicture = std::any_of(spans.begin(), spans.end(), [](const Span &s) { return s.kind == SpanKind::Image; });
    // A line without marks (most table cells, list items) skips the rich
    // text engine: the font and the colour say all there is.
    // The bubbles' style sheets override a palette, so only dark text
    // (#1A1A1A against the style's own near-black) takes this way.
    if (!style.light && (spans.isEmpty() || (spans.size() == 1 && spans.first().kind == SpanKind::Plain && !spans.first().text.contains(QLatin1Char('\n'))))) {
        auto *label = new InlineLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setText(spans.isEmpty() ? QString() : spans.first().text);
        label->setFont(theme::font(style.size, style.bold ? QFont::Bold : QFont::Normal));
        label->setSizePolicy(wrappedPolicy());
        return label;
    }
    if (!hasPicture)
        return richLabel(inlineHtml(spans, style), parent);
    auto *holder = new QWidget(parent);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QList<Span> run;
    auto flush = [&] {
        if (!run.isEmpty())
            column->addWidget(richLabel(inlineHtml(run, style), holder));
        run.clear();
    };
    for (const Span &span : spans) {
        if (span.kind != SpanKind::Image) {
            run.append(span);
            continue;
        }
        flush();
        column->addWidget(pictureSpan(span, holder));
    }
    flush();
    return holder;
}

// ---- tables

MarkdownTable::MarkdownTable(const QList<QStringList> &rows, bool isUser, QWidget *parent)
    : QWidget(parent), m_rows(rows)
{
    setObjectName(QStringLiteral("markdownTable"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 16, 0, 16);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *grid = new QWidget;
    grid->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(grid);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const TableLayout layout = layoutTable(rows, std::nullopt);
    for (const TableRow &row : layout.rows) {
        auto *line = new PaintedBox(QColor(row.background), QColor(0xE5, 0xE7, 0xEB), 0, grid);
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
            QString text = cell;
            QWidget *content = buildInlineMarkdown(text, style, line);
            content->setContentsMargins(12, 9, 12, 9);
            content->setProperty("cellText", cell);
            cells->addWidget(content, 0, Qt::AlignTop);
            m_cells.append(content);
        }
        column->addWidget(line);
    }
    Q_UNUSED(isUser);
    m_scroll->setWidget(grid);
    applyWidth(kMaxCellWidth * qMax(1, layout.columns));
}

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
    m_scroll->setFixedHeight(grid->sizeHint().height() +
                             (m_cellWidth * layout.columns > width ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0));
}

void MarkdownTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth(width());
}

// ---- blocks

namespace {

struct Look {
    QString icon;
    QColor color;
    QColor tint;
};

Look calloutLook(const QString &type)
{
    const QString t = type.toLower();
    if (t == QLatin1String("info")) return {"info", QColor(0x3B, 0x82, 0xF6), {}};
    if (t == QLatin1String("warning")) return {"warning", QColor(0xF5, 0x9E, 0x0B), {}};
    if (t == QLatin1String("error")) return {"error", QColor(0xEF, 0x44, 0x44), {}};
    if (t == QLatin1String("success")) return {"check_circle", QColor(0x10, 0xB9, 0x81), {}};
    if (t == QLatin1String("tip")) return {"lightbulb", QColor(0x8B, 0x5C, 0xF6), {}};
    return {"info", QColor(0x6B, 0x72, 0x80), {}};
}

Look dropdownLook(const QString &type)
{
    static const QHash<QString, Look> looks = {
        {"info", {"info", QColor("#3B82F6"), QColor("#EFF6FF")}},
        {"warning", {"warning", QColor("#F59E0B"), QColor("#FFFBEB")}},
        {"success", {"check_circle", QColor("#10B981"), QColor("#ECFDF5")}},
        {"error", {"error", QColor("#EF4444"), QColor("#FEF2F2")}},
        {"question", {"help", QColor("#8B5CF6"), QColor("#F5F3FF")}},
        {"tip", {"lightbulb", QColor("#EC4899"), QColor("#FDF2F8")}},
        {"important", {"priority_high", QColor("#DC2626"), QColor("#FEF2F2")}},
        {"note", {"note", QColor("#6B7280"), QColor("#F3F4F6")}},
    };
    return looks.value(type, {"expand_more", QColor("#6B7280"), QColor("#F9FAFB")});
}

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
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
};

} // namespace

MarkdownView::MarkdownView(bool isUser, QWidget *parent) : QWidget(parent), m_isUser(isUser)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    setAttribute(Qt::WA_TranslucentBackground);
}

void MarkdownView::setText(const QString &text)
{
    const QList<Block> blocks = parseBlocks(text);
    int same = 0;
    while (same < blocks.size() && same < m_blocks.size() && blocks[same] == m_blocks[same])
        ++same;
    while (m_widgets.size() > same) {
        QWidget *gone = m_widgets.takeLast();
        m_column->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    for (int i = same; i < blocks.size(); ++i) {
        QWidget *widget = build(blocks[i]);
        widget->setProperty("blockKind", int(blocks[i].kind));
        m_column->addWidget(widget);
        m_widgets.append(widget);
    }
    m_lastBuilt = int(blocks.size()) - same;
    m_blocks = blocks;
}

QWidget *MarkdownView::build(const Block &block)
{
    const bool user = m_isUser;
    const QColor ink = user ? QColor(Qt::white) : kDark;
    const QColor accent = user ? QColor(Qt::white) : kGreen;
    InlineStyle plain;
    plain.light = user;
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
            auto *language = new QLabel(block.label.toUpper(), content);
            QFont f = theme::font(11, QFont::DemiBold);
            f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
            language->setFont(f);
            language->setStyleSheet(QStringLiteral("color:%1;").arg(user ? css(withAlpha(Qt::white, 0.7)) : QStringLiteral("#888888")));
            column->addWidget(language);
        }
        auto *code = new QLabel(content);
        code->setObjectName(QStringLiteral("codeText"));
        code->setTextFormat(Qt::PlainText);
        code->setText(block.text);
        code->setWordWrap(true);
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPixelSize(13);
        code->setFont(mono);
        code->setStyleSheet(QStringLiteral("color:%1;").arg(user ? QStringLiteral("#ffffff") : QStringLiteral("#D4D4D4")));
        column->addWidget(code);
        return boxed(QStringLiteral("codeBlock"),
                     user ? QStringLiteral("background:rgba(0,0,0,0.2); border:1px solid rgba(255,255,255,0.2); border-radius:8px;")
                          : QStringLiteral("background:#1E1E1E; border:1px solid #333333; border-radius:8px;"),
                     content, QMargins(16, 16, 16, 16), QMargins(0, 12, 0, 12));
    }
    case BlockKind::Callout: {
        const Look look = calloutLook(block.label);
        auto *icon = new theme::IconLabel(look.icon, 20, user ? QColor(Qt::white) : look.color);
        QWidget *row = markRow(icon, buildInlineMarkdown(block.text, plain), 12, QMargins());
        return boxed(QStringLiteral("callout"),
                     QStringLiteral("background:%1; border:1px solid %2; border-radius:8px;")
                         .arg(css(withAlpha(look.color, user ? 0.3 : 0.1)), user ? css(withAlpha(Qt::white, 0.3)) : look.color.name()),
                     row, QMargins(12, 12, 12, 12), QMargins(0, 8, 0, 8));
    }
    case BlockKind::Task: {
        auto *box = new QLabel;
        box->setFixedSize(18, 18);
        box->setAlignment(Qt::AlignCenter);
        box->setFont(theme::iconFont(14));
        box->setText(block.done ? theme::iconText(QStringLiteral("check")) : QString());
        const QColor fill = block.done ? (user ? QColor(Qt::white) : kGreen) : QColor(Qt::transparent);
        box->setStyleSheet(QStringLiteral("background:%1; border:2px solid %2; border-radius:4px; color:%3;")
                               .arg(css(fill), user ? QStringLiteral("#ffffff") : kGreen.name(), user ? kGreen.name() : QStringLiteral("#ffffff")));
        box->setObjectName(block.done ? QStringLiteral("taskDone") : QStringLiteral("taskOpen"));
        return markRow(box, buildInlineMarkdown(block.text, plain), 10, QMargins(8, 0, 0, 6), 2);
    }
    case BlockKind::Rule: {
        auto *wrap = new QWidget;
        auto *column = new QVBoxLayout(wrap);
        column->setContentsMargins(0, 16, 0, 16);
        auto *line = new QFrame(wrap);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background:%1;").arg(user ? css(withAlpha(Qt::white, 0.3)) : QStringLiteral("#E5E5E5")));
        column->addWidget(line);
        return wrap;
    }
    case BlockKind::Quote:
        return boxed(QStringLiteral("quote"),
                     QStringLiteral("background:%1; border-left:4px solid %2; border-top-left-radius:4px; border-bottom-left-radius:4px;")
                         .arg(user ? css(withAlpha(Qt::white, 0.05)) : QStringLiteral("#F9FAFB"),
                              user ? css(withAlpha(Qt::white, 0.5)) : kGreen.name()),
                     buildInlineMarkdown(block.text, plain), QMargins(16, 8, 8, 8), QMargins());
    case BlockKind::Bullet: {
        auto *dot = new PaintedBox(accent, QColor(), 4);
        dot->setFixedSize(8, 8);
        return markRow(dot, buildInlineMarkdown(block.text, plain), 12, QMargins(8, 0, 0, 8), 9);
    }
    case BlockKind::Numbered: {
        auto *label = new QLabel(QStringLiteral("<span style=\"color:%1;\">%2</span>").arg(accent.name(), block.label.toHtmlEscaped()));
        label->setTextFormat(Qt::RichText);
        label->setFont(theme::font(15, QFont::DemiBold));
        return markRow(label, buildInlineMarkdown(block.text, plain), 0, QMargins(8, 0, 0, 8), 3);
    }
    case BlockKind::Table:
        return new MarkdownTable(block.rows, user);
    case BlockKind::Dropdown: {
        const Look look = dropdownLook(block.label);
        auto *wrap = new QWidget;
        auto *wrapColumn = new QVBoxLayout(wrap);
        wrapColumn->setContentsMargins(0, 12, 0, 12);
        auto *frame = new QFrame(wrap);
        frame->setObjectName(QStringLiteral("dropdown"));
        frame->setProperty("dropdownType", block.label);
        frame->setStyleSheet(QStringLiteral("QFrame#dropdown { background:%1; border:2px solid %2; border-radius:12px; }")
                                 .arg(user ? css(withAlpha(look.color, 0.1)) : look.tint.name(),
                                      user ? css(withAlpha(Qt::white, 0.3)) : look.color.name()));
        if (!user) {
            auto *shadow = new QGraphicsDropShadowEffect(frame);
            shadow->setColor(withAlpha(look.color, 0.1));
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
        iconBox->setStyleSheet(QStringLiteral("background:%1; border-radius:8px;")
                                   .arg(css(user ? withAlpha(Qt::white, 0.2) : withAlpha(look.color, 0.1))));
        auto *title = new QLabel(block.text, header);
        title->setObjectName(QStringLiteral("dropdownTitle"));
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setFont(theme::font(15, QFont::DemiBold));
        title->setStyleSheet(QStringLiteral("color:%1;").arg(user ? QStringLiteral("#ffffff") : QStringLiteral("#1A1A1A")));
        auto *arrow = new theme::IconLabel(QStringLiteral("expand_more"), 24, user ? QColor(Qt::white) : look.color, header);
        headerRow->addWidget(iconBox);
        headerRow->addWidget(title, 1);
        headerRow->addWidget(arrow);
        column->addWidget(header);
        auto *body = new QFrame(frame);
        body->setObjectName(QStringLiteral("dropdownBody"));
        body->setStyleSheet(QStringLiteral("QFrame#dropdownBody { background:%1; border-bottom-left-radius:10px; border-bottom-right-radius:10px; }")
                                .arg(user ? QStringLiteral("transparent") : QStringLiteral("white")));
        auto *bodyColumn = new QVBoxLayout(body);
        bodyColumn->setContentsMargins(16, 16, 16, 16);
        auto *content = new MarkdownView(user, body);
        QString contentText; // the children are already parsed: build them directly
        content->m_blocks = block.children;
        for (const Block &child : block.children) {
            QWidget *w = content->build(child);
            content->m_column->addWidget(w);
            content->m_widgets.append(w);
        }
        bodyColumn->addWidget(content);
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
    return new QWidget;
}
