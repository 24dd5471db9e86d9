/*
 * Builds the dashboard's compact assistant panel: a heading, a scrolling column of message
 * bubbles, a busy bar and a question field, all driven by a chat model. The model's changed signal
 * triggers sync. Sync adds a bubble for each new message and redraws an answer only when its text
 * has changed. The field sends its text back to the model on every edit. Each answer is Markdown
 * shown in a compact text browser: the text is cut into pieces, read (on worker threads when
 * long), joined back in order, and restyled with fixed pixel sizes, wrapping code, link colours
 * and flat tables. The view then sets its height to its document's height.
 */
#include "dashboard/dashboard_ai_chat.h"

#include "kit/link_opener.h"
#include "kit/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QColor &kLink = theme::kAccent700;
const QColor &kUserTint = theme::kAccent50;
// Pixel sizes: body text, headings of level 1, 2 and 3 or deeper, and table text.
constexpr int kBodySize = 11;
constexpr int kHeadingSizes[3] = {15, 13, 12};
constexpr int kTableSize = 8;

// A fixed pixel size for a run of text. The reader marks headings with a
// relative size; the document turns any relative size, even 0, back into a
// multiple of the body's size, so the mark is taken away, not set to 0.
void setPixelSize(QTextCursor &cursor, int from, int to, int size, bool bold = false)
{
    // run only locates the block holding from; every edit goes through the caller's cursor, so it
    // joins the caller's edit block.
    QTextCursor run(cursor.document());
    run.setPosition(from);
    QTextBlock block = run.block();
    // Visits each block that starts before to, so a range covering many blocks, such as a whole
    // table, is restyled in one call.
    for (; block.isValid() && block.position() < to; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Each fragment is clipped to [from, to): a fragment at 10 of length 8, with from 12
            // and to 15, is restyled over 12..15 only.
            const int start = qMax(from, fragment.position());
            const int end = qMin(to, fragment.position() + fragment.length());
            if (!fragment.isValid() || start >= end)
                continue;
            QTextCharFormat format = fragment.charFormat();
            // Clearing both the relative mark and any point size leaves the pixel size as the
            // run's only size.
            format.clearProperty(QTextFormat::FontSizeAdjustment);
            format.clearProperty(QTextFormat::FontPointSize);
            format.setProperty(QTextFormat::FontPixelSize, size);
            if (bold)
                format.setFontWeight(QFont::Bold);
            cursor.setPosition(start);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
        // The block's own char format can still carry the relative mark after its fragments are
        // fixed; it is rewritten only when it does.
        QTextCharFormat blockChar = block.charFormat();
        if (blockChar.hasProperty(QTextFormat::FontSizeAdjustment)) {
            blockChar.clearProperty(QTextFormat::FontSizeAdjustment);
            blockChar.setProperty(QTextFormat::FontPixelSize, size);
            cursor.setPosition(block.position());
            cursor.setBlockCharFormat(blockChar);
        }
    }
}

void styleTable(QTextTable *table, QTextCursor &cursor)
{
    // Every column gets an equal share of a table that spans the full width: three columns get
    // 100/3 ≈ 33.3% each.
    QTextTableFormat format = table->format();
    const int columns = table->columns();
    QList<QTextLength> widths;
    for (int c = 0; c < columns; ++c)
        widths << QTextLength(QTextLength::PercentageLength, 100.0 / columns);
    format.setColumnWidthConstraints(widths);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // Each cell draws its own half-pixel border, which meet as one line:
    // collapsed borders double the time a long answer takes to lay out.
    format.setBorder(0.5);
    format.setBorderBrush(theme::kBorder);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellSpacing(0);
    format.setCellPadding(4);
    format.setTopMargin(4);
    format.setBottomMargin(6);
    table->setFormat(format);
    // All text inside the table, from its first to its last position, takes the small table size.
    setPixelSize(cursor, table->firstPosition(), table->lastPosition(), kTableSize);
    QTextCharFormat header;
    header.setBackground(theme::kSlate100);
    // Row 0 is treated as the header and tinted. Each of its cells keeps its existing format
    // except the background.
    for (int c = 0; c < columns; ++c) {
        QTextTableCell cell = table->cellAt(0, c);
        QTextCharFormat f = cell.format();
        f.setBackground(header.background());
        cell.setFormat(f);
    }
}

void styleFrames(QTextFrame *frame, QTextCursor &cursor)
{
    // Recurses into every child frame, so tables nested inside table cells are styled too, at any
    // depth.
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child))
            styleTable(table, cursor);
        styleFrames(child, cursor);
    }
}

// Where a long answer may be cut: the reader's cost grows faster than the
// text (a 2,000-line answer takes the better part of a second in one
// piece). A cut falls on a blank line, outside a fenced block, before an
// unindented line that starts a paragraph or a heading (not a list item,
// a table row, a quotation or a link definition, which belong with what
// comes before), once a piece has some dozens of lines.
QStringList markdownPieces(const QString &markdown)
{
    // A line matching this belongs with what comes before: it starts with whitespace, or is a
    // bullet or numbered item, a table row, a quotation, or a bracket such as a link definition.
    static const QRegularExpression continuing(QStringLiteral("^(\\s|[-*+]\\s|\\d+[.)]\\s|\\||>|\\[)"));
    // Minimum number of lines a piece must hold before it may be closed.
    constexpr int kPieceLines = 40;
    const QStringList lines = markdown.split(u'\n');
    QStringList pieces;
    QStringList piece;
    bool inFence = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QString start = line.trimmed();
        // The opening and closing lines of a fence each flip the flag, so no cut falls inside
        // fenced code. Backtick and tilde fences flip the same flag.
        if (start.startsWith(QLatin1String("```")) || start.startsWith(QLatin1String("~~~")))
            inFence = !inFence;
        // Example: a piece of 45 lines that ends on a blank line, followed by "Summary", is closed
        // there and "Summary" opens the next piece; if "- item" followed instead, the piece would
        // keep growing. The blank line stays at the end of the earlier piece.
        if (!inFence && piece.size() >= kPieceLines && i > 0 && lines.at(i - 1).trimmed().isEmpty() && !line.isEmpty()
            && !continuing.match(line).hasMatch()) {
            pieces << piece.join(u'\n');
            piece.clear();
        }
        piece << line;
    }
    // The last piece is always added, so a short answer gives one piece and an empty answer gives
    // one empty piece.
    pieces << piece.join(u'\n');
    return pieces;
}

// The GitHub dialect (tables, task lists, strikethrough, bare links),
// without raw HTML: an answer is outside text and shows as written. Each
// piece is read apart and appended; a piece's first block takes the
// format it was read with (a heading stays a heading). A long answer's
// pieces are read on a few threads at once (each reads its own documents,
// then hands them to this thread), and appended here in order.
void readMarkdown(QTextDocument *doc, const QString &markdown)
{
    const auto features =
        QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML);
    const QStringList pieces = markdownPieces(markdown);
    // One slot per piece, filled by index, so threads never write the same slot and the pieces
    // keep their order.
    std::vector<std::unique_ptr<QTextDocument>> read(pieces.size());
    // Each document is created on the thread that reads it and moved to this thread before the
    // join, so this thread can then insert from it and delete it.
    QThread *here = QThread::currentThread();
    const auto readRange = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            auto piece = std::make_unique<QTextDocument>();
            piece->setMarkdown(pieces.at(i), features);
            piece->moveToThread(here);
            read[size_t(i)] = std::move(piece);
        }
    };
    constexpr qsizetype kPiecesPerThread = 4;
    // One thread per four pieces, at least one, and at most four or the machine's ideal count: 10
    // pieces give 2 threads; 30 pieces give 7, capped at 4.
    const qsizetype threads =
        std::clamp<qsizetype>(pieces.size() / kPiecesPerThread, 1, qMin(4, QThread::idealThreadCount()));
    if (threads == 1) {
        readRange(0, pieces.size());
    } else {
        std::vector<std::thread> workers;
        // share rounds up: 10 pieces on 2 threads give share 5, so the worker reads 5..10 and this
        // thread reads 0..5. With 30 pieces on 4 threads the ranges are 0..8, 8..16, 16..24 and
        // 24..30.
        const qsizetype share = (pieces.size() + threads - 1) / threads;
        for (qsizetype t = 1; t < threads; ++t)
            workers.emplace_back(readRange, qMin(pieces.size(), t * share), qMin(pieces.size(), (t + 1) * share));
        readRange(0, qMin(pieces.size(), share));
        // Every worker must finish before any slot in read is used below.
        for (std::thread &worker : workers)
            worker.join();
    }

    doc->clear();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    bool first = true;
    for (const std::unique_ptr<QTextDocument> &piece : read) {
        cursor.movePosition(QTextCursor::End);
        // Every piece after the first starts on a new block with empty formats, so it does not
        // inherit the previous piece's last block format.
        if (!first)
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        first = false;
        const int start = cursor.position();
        cursor.insertFragment(QTextDocumentFragment(piece.get()));
        // head is placed at the position where this piece's first block merged into the document,
        // so that block gets its original format back.
        QTextCursor head(doc);
        head.setPosition(start);
        head.setBlockFormat(piece->begin().blockFormat());
    }
    cursor.endEditBlock();
}

// The compact style of the panel's answers.
void styleAnswer(QTextDocument *doc)
{
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // Heading levels 1 and 2 get their own sizes; level 3 and deeper share the third, so a
        // level-4 heading is bold at 12 px. length() - 1 leaves out the block separator.
        const int level = block.blockFormat().headingLevel();
        if (level > 0)
            setPixelSize(cursor, block.position(), block.position() + block.length() - 1,
                         level == 1   ? kHeadingSizes[0]
                         : level == 2 ? kHeadingSizes[1]
                                      : kHeadingSizes[2],
                         true);
        // Code keeps its lines in the reader's document and takes the fixed
        // font's own size; in a panel that does not scroll sideways its
        // lines wrap instead of running out of it, at the body's size.
        if (block.blockFormat().nonBreakableLines()) {
            setPixelSize(cursor, block.position(), block.position() + block.length() - 1, kBodySize);
            QTextBlockFormat wrapping = block.blockFormat();
            wrapping.setNonBreakableLines(false);
            // The block is sized first and only then made breakable, which lets a long line of
            // code wrap inside the panel.
            cursor.setPosition(block.position());
            cursor.setBlockFormat(wrapping);
        }
        // Every anchored fragment is a link. Merging adds the underline and link colour while
        // keeping any bold or italic.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isAnchor())
                continue;
            QTextCharFormat link;
            link.setFontUnderline(true);
            link.setForeground(kLink);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(link);
        }
    }
    // Tables are styled last, so their 8 px text replaces any size set earlier on text inside
    // their cells.
    styleFrames(doc->rootFrame(), cursor);
    cursor.endEditBlock();
}

QToolButton *smallIconButton(const QString &icon, QWidget *parent)
{
    // A flat 26 px button with a muted 16 px icon; autoRaise draws its frame only on hover.
    auto *button = new QToolButton(parent);
    button->setIcon(theme::icon(icon, 16, theme::kMutedText));
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(26, 26);
    return button;
}

// The product's logo in a small circle; a sparkle when the picture is
// missing.
QWidget *logoCircle(QWidget *parent)
{
    constexpr int size = 34;
    const QPixmap image = QPixmap::fromImage(theme::logoImage());
    if (image.isNull()) {
        auto *icon = new theme::IconLabel(QStringLiteral("auto_awesome"), 22, theme::kAccent, parent);
        icon->setFixedSize(size, size);
        icon->setAlignment(Qt::AlignCenter);
        return icon;
    }
    // Drawn at the parent's pixel ratio so it stays sharp: at ratio 2 the pixmap is 68 px, shown
    // at 34. With no parent the ratio is 1.
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    QPixmap pm(QSize(size, size) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(QPen(theme::kAccent100, 1.5));
    p.setBrush(Qt::white);
    // The 1.5 px ring is inset by half its pen width so its edge is not cut off by the pixmap's
    // border.
    p.drawEllipse(QRectF(0.75, 0.75, size - 1.5, size - 1.5));
    QPainterPath clip;
    // The picture is clipped to a circle 4 px inside the ring and scaled into 24 px keeping its
    // aspect, then centred: a 24x12 result is drawn at (5, 11).
    clip.addEllipse(QRectF(4, 4, size - 8, size - 8));
    p.setClipPath(clip);
    const QPixmap scaled =
        image.scaled(QSize(size - 10, size - 10) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QSizeF shown = QSizeF(scaled.size()) / ratio;
    p.drawPixmap(QRectF(QPointF((size - shown.width()) / 2, (size - shown.height()) / 2), shown), scaled,
                 QRectF(QPointF(0, 0), QSizeF(scaled.size())));
    p.end();
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setPixmap(pm);
    label->setFixedSize(size, size);
    return label;
}

} // namespace

// ------------------------------------------------------------ answer view

CompactAnswerView::CompactAnswerView(QWidget *parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("compactAnswer"));
    setFrameShape(QFrame::NoFrame);
    // No scroll bars and a fixed vertical policy: the view grows to fit its whole text through
    // fitHeight, and the panel's scroll area does the scrolling.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Links are never followed here; the panel handles them through anchorClicked.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; color: %1; border: none; }")
                      .arg(theme::hex(theme::kText)));
    // No document margin, so the text lines up with the card's own padding. No undo stack, since
    // the text is only ever replaced whole.
    document()->setDocumentMargin(0);
    document()->setUndoRedoEnabled(false);
    QFont body = theme::font(kBodySize);
    // Answers are Latin text: their glyphs are placed without the shaping
    // engine, which took half the time of laying out a long answer (each
    // table cell is laid out twice by the text engine).
    body.setStyleStrategy(QFont::PreferNoShaping);
    document()->setDefaultFont(body);
    // A word longer than the line (an address, a line of code) is broken
    // rather than cut at the panel's edge.
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);
}

void CompactAnswerView::setAnswer(const QString &markdown)
{
    // The Markdown source is stored exactly as given, before it is read and styled into the
    // document.
    m_answer = markdown;
    // Styling runs after reading, on the joined document, so it sees the first block of every
    // piece with its restored format.
    readMarkdown(document(), markdown);
    styleAnswer(document());
    // A new view is laid out once, at its width, when it is first shown.
    if (isVisible())
        fitHeight();
}

// Every resource the text refers to, such as an image, resolves to nothing, so nothing is loaded.
QVariant CompactAnswerView::loadResource(int, const QUrl &) { return {}; }

// The width hint is fixed at 320; the height is whatever fitHeight last set.
QSize CompactAnswerView::sizeHint() const { return QSize(320, height()); }

void CompactAnswerView::resizeEvent(QResizeEvent *event)
{
    // Any width change lays the text out again and refits the height.
    QTextBrowser::resizeEvent(event);
    fitHeight();
}

void CompactAnswerView::fitHeight()
{
    const int width = viewport()->width();
    // The viewport has no width before the first layout; the text is not laid out at zero width.
    if (width <= 0)
        return;
    // Setting the width lays the whole text out again, even when it is the
    // width the text already has.
    if (document()->textWidth() != width)
        document()->setTextWidth(width);
    // Height is the document's height rounded up, plus both frame widths, plus 2 px: a 101.3 px
    // document with no frame gives 104.
    const int h = int(std::ceil(document()->size().height())) + 2 * frameWidth() + 2;
    // Set only on a change: setFixedHeight causes another resize event that calls back here, and
    // that call stops because the width and height are unchanged.
    if (h != height())
        setFixedHeight(h);
}

// ------------------------------------------------------------------ panel

DashboardAiChat::DashboardAiChat(UiContext &ctx, std::optional<EnterpriseData> enterprise, QList<Employee> employees,
                                 QList<Partner> partners, QList<Expense> expenses, QWidget *parent)
    : QWidget(parent), m_documentsDomain(ctx.settings().documentsDomain()), m_files(ctx.services->r2()),
      m_model(*ctx.firestore, ctx.settings(), [](const QString &text) { QApplication::clipboard()->setText(text); })
{
    // The model gets the records once, here, and copies text through the clipboard callback given
    // in the initializer.
    m_model.setRecords(std::move(enterprise), std::move(employees), std::move(partners), std::move(expenses));
    setObjectName(QStringLiteral("dashboardAiChat"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#dashboardAiChat { background: white; border: 1px solid %1;"
                                 " border-radius: 14px; }")
                      .arg(theme::hex(theme::kBorder)));
    // Fixed height: long conversations scroll inside the panel instead of growing it.
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(280);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    // From top to bottom: heading, divider, hint or message list (these two share the stretch),
    // busy bar, input row.
    column->addWidget(makeHeading());
    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(theme::hex(theme::kBorder)));
    column->addWidget(divider);

    m_hint = new QLabel(DashboardAiChatModel::kEmptyHint, this);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setObjectName(QStringLiteral("compactHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setFont(theme::font(13));
    m_hint->setStyleSheet(
        QStringLiteral("color: %1; border: none; padding: 0 24px;").arg(theme::hex(theme::kMutedText)));
    // Sync shows the hint only while there are no messages, and the scroll area only when there
    // are some.
    column->addWidget(m_hint, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    // Created without a parent; setWidget below gives the scroll area ownership of it.
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("compactMessages"));
    m_list->setStyleSheet(QStringLiteral("#compactMessages { background: white; }"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(12, 10, 12, 10);
    m_listLayout->setSpacing(8);
    // The trailing stretch keeps bubbles at the top. Sync inserts each new bubble just before it.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll, 1);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("compactProgress"));
    // A 0..0 range makes the bar an endless busy indicator.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; }"
                                             " QProgressBar::chunk { background: %2; }")
                                  .arg(theme::hex(theme::kAccent100), theme::hex(theme::kAccent)));
    column->addWidget(m_progress);

    auto *inputRow = new QWidget(this);
    auto *row = new QHBoxLayout(inputRow);
    row->setContentsMargins(10, 8, 10, 10);
    row->setSpacing(8);
    m_field = new QPlainTextEdit(inputRow);
    m_field->setObjectName(QStringLiteral("compactQuestion"));
    m_field->setPlaceholderText(QStringLiteral("Demander une analyse..."));
    m_field->setFont(theme::font(13));
    // Tab moves focus out of the field instead of inserting a tab character.
    m_field->setTabChangesFocus(true);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2;"
                                          " border-radius: 10px; padding: 4px 6px; color: %3; }")
                               .arg(theme::hex(theme::kBackground), theme::hex(theme::kBorder),
                                    theme::hex(theme::kText)));
    m_sendButton = new QToolButton(inputRow);
    m_sendButton->setObjectName(QStringLiteral("compactSend"));
    m_sendButton->setIcon(theme::icon(QStringLiteral("arrow_upward"), 20, Qt::white));
    m_sendButton->setIconSize(QSize(20, 20));
    m_sendButton->setFixedSize(38, 38);
    m_sendButton->setCursor(Qt::PointingHandCursor);
    m_sendButton->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 19px; }"
                                               " QToolButton:hover { background: %2; }")
                                    .arg(theme::hex(theme::kAccent), theme::hex(theme::kAccent600)));
    row->addWidget(m_field, 1);
    row->addWidget(m_sendButton, 0, Qt::AlignBottom);
    column->addWidget(inputRow);

    // Each edit is sent to the model at once and the field is resized. Sync writes text back only
    // when the model's text differs, so the two do not loop.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        m_model.setInput(m_field->toPlainText());
        fitField();
    });
    connect(m_sendButton, &QToolButton::clicked, this, &DashboardAiChat::send);
    connect(&m_model, &DashboardAiChatModel::changed, this, &DashboardAiChat::sync);
    connect(&m_model, &DashboardAiChatModel::scrollRequested, this, &DashboardAiChat::scrollToBottom);
    connect(&m_model, &DashboardAiChatModel::snackBar, this, [this](const QString &text, bool failure) {
        theme::showSnackBar(this, text, failure ? theme::Notice::Error : theme::Notice::Success, 4000);
    });
    // Sized and synced once, so the panel matches the model's state from the start.
    fitField();
    sync();
}

// The model is closed before the panel's members are destroyed.
DashboardAiChat::~DashboardAiChat() { m_model.close(); }

QWidget *DashboardAiChat::makeHeading()
{
    auto *heading = new QWidget(this);
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(logoCircle(heading));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = new QLabel(QStringLiteral("Brivane AI"), heading);
    title->setTextFormat(Qt::PlainText);
    title->setFont(theme::font(15, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(theme::hex(theme::kText)));
    auto *subtitle = new QLabel(QStringLiteral("Votre assistant intelligent"), heading);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setFont(theme::font(12));
    subtitle->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(theme::hex(theme::kMutedText)));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    row->addWidget(new theme::IconLabel(QStringLiteral("lock"), 18, theme::kMutedText, heading));
    return heading;
}

// Builds the row for message index. A question is a plain label pushed to the right. An answer is
// a bordered card holding the rendered text plus copy and regenerate buttons.
DashboardAiChat::Bubble DashboardAiChat::makeBubble(int index)
{
    const CompactMessage &message = m_model.messages().at(index);
    Bubble bubble;
    bubble.row = new QWidget(m_list);
    auto *row = new QHBoxLayout(bubble.row);
    row->setContentsMargins(0, 0, 0, 0);
    if (message.isUser) {
        bubble.question = new QLabel(message.text, bubble.row);
        bubble.question->setObjectName(QStringLiteral("compactUserMessage"));
        // A question is shown as plain text, exactly as typed.
        bubble.question->setTextFormat(Qt::PlainText);
        bubble.question->setWordWrap(true);
        bubble.question->setFont(theme::font(12));
        bubble.question->setMaximumWidth(kBubbleMaxWidth);
        bubble.question->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 12px;"
                                                      " padding: 8px 10px; border: none; }")
                                           .arg(kUserTint.name(), theme::hex(theme::kText)));
        // The stretch before the label aligns the question to the right.
        row->addStretch(1);
        row->addWidget(bubble.question);
        return bubble;
    }
    auto *card = new QWidget(bubble.row);
    card->setObjectName(QStringLiteral("compactAnswerCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#compactAnswerCard { background: white; border: 1px solid %1;"
                                       " border-radius: 12px; }")
                            .arg(theme::hex(theme::kBorder)));
    card->setMaximumWidth(kBubbleMaxWidth);
    // The card expands with the panel, up to kBubbleMaxWidth.
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(10, 8, 10, 4);
    column->setSpacing(2);
    bubble.answer = new CompactAnswerView(card);
    bubble.answer->setAnswer(message.text);
    // Links go to the shared link opener, with the file service and the documents domain taken at
    // construction.
    connect(bubble.answer, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        LinkOpener::openFrom(QPointer<QWidget>(this), m_files, url.toString(), m_documentsDomain,
                             LinkOpener::kDashboardTexts);
    });
    column->addWidget(bubble.answer);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(2);
    bubble.copy = smallIconButton(QStringLiteral("content_copy"), card);
    bubble.copy->setObjectName(QStringLiteral("compactCopy"));
    bubble.copy->setToolTip(QStringLiteral("Copier la réponse"));
    bubble.regenerate = smallIconButton(QStringLiteral("refresh"), card);
    bubble.regenerate->setObjectName(QStringLiteral("compactRegenerate"));
    QToolButton *copy = bubble.copy;
    CompactAnswerView *answer = bubble.answer;
    // The text is read from the view on click, so after sync has re-rendered a growing answer the
    // latest text is copied.
    connect(copy, &QToolButton::clicked, this, [this, answer] { m_model.copyMessage(answer->answer()); });
    // The index is captured at build time. Sync only appends bubbles, so the index keeps matching
    // the message position.
    connect(bubble.regenerate, &QToolButton::clicked, this, [this, index] { m_model.regenerate(index); });
    actions->addWidget(bubble.copy);
    actions->addWidget(bubble.regenerate);
    actions->addStretch(1);
    column->addLayout(actions);
    // The card takes the stretch and the trailing stretch takes none, so the answer sits on the
    // left.
    row->addWidget(card, 1);
    row->addStretch(0);
    return bubble;
}

void DashboardAiChat::sync()
{
    const QList<CompactMessage> &messages = m_model.messages();
    // Exactly one of the hint and the list is visible. The busy bar follows the model's busy
    // state.
    m_hint->setVisible(messages.isEmpty());
    m_scroll->setVisible(!messages.isEmpty());
    m_progress->setVisible(m_model.isBusy());
    for (int i = 0; i < messages.size(); ++i) {
        // Walks the messages in order. A message past the last bubble gets a new bubble. An
        // existing answer is re-rendered only when its text changed, for example while it grows.
        // Questions keep the text they were built with.
        if (i == m_bubbles.size()) {
            m_bubbles.append(makeBubble(i));
            // Before the closing stretch.
            m_listLayout->insertWidget(m_listLayout->count() - 1, m_bubbles.last().row);
        } else if (m_bubbles.at(i).answer && m_bubbles.at(i).answer->answer() != messages.at(i).text) {
            m_bubbles.at(i).answer->setAnswer(messages.at(i).text);
        }
        if (QToolButton *regenerate = m_bubbles.at(i).regenerate) {
            // The model decides which answers may be regenerated; the tooltip explains why a
            // disabled button is off.
            const bool allowed = m_model.canRegenerate(i);
            regenerate->setEnabled(allowed);
            regenerate->setToolTip(allowed ? QStringLiteral("Régénérer la réponse")
                                           : QStringLiteral("Disponible sur la dernière réponse IA"));
        }
    }
    // Written back only when it differs: setPlainText fires textChanged, which would send the same
    // text to the model again and rewrite the field while the user is typing.
    if (m_field->toPlainText() != m_model.input())
        m_field->setPlainText(m_model.input());
}

void DashboardAiChat::send()
{
    // The field's current text is set on the model again just before sending.
    m_model.setInput(m_field->toPlainText());
    m_model.send();
}

void DashboardAiChat::scrollToBottom()
{
    // After the next frame, once the new message has its height.
    QTimer::singleShot(0, this, [this] {
        // Layout requests are flushed twice. The first pass can post new ones, such as an answer
        // view setting its fitted height, and the second pass handles them, so the scroll bar's
        // maximum includes the new message.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // A hidden scroll area means there are no messages, so there is nothing to scroll.
        if (!m_scroll->isVisible())
            return;
        QScrollBar *bar = m_scroll->verticalScrollBar();
        // The animation belongs to the panel and deletes itself when it ends. It eases from the
        // current position to the bottom in 220 ms.
        auto *animation = new QPropertyAnimation(bar, "value", this);
        animation->setDuration(220);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(bar->value());
        animation->setEndValue(bar->maximum());
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void DashboardAiChat::fitField()
{
    // One to three lines; beyond, the field scrolls.
    const QFontMetrics metrics(m_field->font());
    // A plain text document's height counts lines: 5 lines clamp to 3. With a line spacing of 17
    // and a margin of 4 the height is 3*17 + 8 + 12 = 71.
    const int lines = std::clamp(int(std::ceil(m_field->document()->size().height())), 1, 3);
    const int h = lines * metrics.lineSpacing() + 2 * int(m_field->document()->documentMargin()) + 12;
    // Set only on a change, since each edit calls this again.
    if (m_field->height() != h)
        m_field->setFixedHeight(h);
}
