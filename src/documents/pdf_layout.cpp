/*
 * Lays out document content as a tree of nodes and turns it into pages of positioned items (fills,
 * borders, text lines, images), then paints those pages into PDF bytes. Each node reports a
 * natural width and a height for a given width, and appends its items for a rectangle in place;
 * rows, columns and boxes divide their rectangle among children and call the same three methods on
 * them. Document::layout runs each part's blocks down pages, breaking before blocks that would run
 * into the footer's room, honouring the keep-with-next and keep-with-previous wrappers, and
 * splitting tables between rows; footers are placed last, once the page count is known. Text is
 * measured with fonts at ten times their size on a 72 dpi image, through a per-thread cache that
 * exists only while a layout or paint runs.
 */
#include "documents/pdf_layout.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <optional>
#include <cmath>

namespace pdf {

namespace {

// Registered in this order by fontFamily; the family of the first file that loads names the font,
// and the later files still add their faces to it.
const char *const kFontFiles[] = {
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf",
};

// Measures at 72 dots per inch, so that one unit is one point, as on the
// writer.
const QPaintDevice *measureDevice()
{
    // thread_local, so each thread builds its own one-pixel device on its first call and keeps it.
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // 72 / 0.0254 is about 2834.6, stored as 2835 dots per meter.
        const int dotsPerMeter = qRound(72 / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

// Qt gives a font engine a whole number of pixels, so 7.5 points at 72 dpi
// would measure and print as 8. Texts are measured and drawn at ten times
// their size instead (75 points) and scaled down by the painter, which
// keeps the fractional sizes exact in both.
constexpr double kScale = 10;

// Both the size and the letter spacing are multiplied, so 7.5 points with 0.5 spacing becomes 75
// points with 5.
QFont scaledFont(const TextStyle &style)
{
    TextStyle big = style;
    big.size *= kScale;
    big.letterSpacing *= kScale;
    return font(big);
}

// Each accessor divides by kScale, so callers get measures in points although the font is ten
// times larger.
struct Metrics {
    QFont font; // at kScale times the size
    QFontMetricsF metrics;
    double advance(const QString &text) const { return metrics.horizontalAdvance(text) / kScale; }
    double ascent() const { return metrics.ascent() / kScale; }
    double descent() const { return metrics.descent() / kScale; }
};

// Fonts measured during one layout or paint. A thread's font engines go
// with the thread, so the cache is emptied when the outermost layout or
// paint of the thread ends rather than left to the thread's exit.
thread_local QHash<QString, std::shared_ptr<const Metrics>> *t_metrics = nullptr;
// The number of CacheScope objects alive on this thread.
thread_local int t_depth = 0;

// Held by layout and paint; the first scope on a thread creates the cache and the last one to end
// deletes it, so nested scopes share one cache.
class CacheScope {
public:
    CacheScope()
    {
        // Post-increment compares the old count, so only the outermost scope allocates.
        if (t_depth++ == 0)
            t_metrics = new QHash<QString, std::shared_ptr<const Metrics>>();
    }
    ~CacheScope()
    {
        if (--t_depth == 0) {
            delete t_metrics;
            t_metrics = nullptr;
        }
    }
    CacheScope(const CacheScope &) = delete;
    CacheScope &operator=(const CacheScope &) = delete;
};

// Returns a shared pointer, so metrics handed out stay valid even after the scope that cached them
// deletes the table.
std::shared_ptr<const Metrics> metricsOf(const TextStyle &style)
{
    const auto make = [&] {
        const QFont f(scaledFont(style), measureDevice());
        return std::make_shared<const Metrics>(Metrics{f, QFontMetricsF(f)});
    };
    // Measuring outside a layout (a lone Node call) keeps nothing.
    if (!t_metrics)
        return make();
    // Only size, boldness and letter spacing enter the key, the fields that change the font;
    // colour, alignment and line limits share one entry.
    const QString key = QStringLiteral("%1/%2/%3").arg(style.size).arg(style.bold).arg(style.letterSpacing);
    auto it = t_metrics->find(key);
    if (it == t_metrics->end())
        it = t_metrics->insert(key, make());
    return *it;
}

// Ascent plus descent, with no leading; line spacing is added separately by textHeight and
// placeLines.
double lineHeight(const TextStyle &style)
{
    const auto m = metricsOf(style);
    return m->ascent() + m->descent();
}

// The widest of the lines split at line breaks; an empty text measures 0.
double naturalTextWidth(const QString &text, const TextStyle &style)
{
    const auto m = metricsOf(style);
    double width = 0;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n')))
        width = std::max(width, m->advance(line.toString()));
    return width;
}

// The widest word, which a column must leave room for.
double widestWord(const QString &text, const TextStyle &style)
{
    const auto m = metricsOf(style);
    double width = 0;
    // Runs of whitespace separate words and empty pieces are skipped, so a text of only blanks
    // measures 0.
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        width = std::max(width, m->advance(word));
    return width;
}

// The lines of text within width: explicit line breaks kept, long lines
// broken between words (within a word only when it is wider than width).
QStringList wrap(const QString &text, const TextStyle &style, double width)
{
    const auto m = metricsOf(style);
    QStringList lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        // The 0.01 point tolerance keeps a paragraph measured exactly at the width from being
        // wrapped over rounding.
        if (m->advance(paragraph) <= width + 0.01) {
            lines << paragraph;
            continue;
        }
        // The layout uses the scaled font, so the line width below is multiplied by kScale to
        // match.
        QTextLayout layout(paragraph, m->font, measureDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // At least one point, so a zero or negative width still produces lines rather than an
            // empty layout.
            line.setLineWidth(std::max(width, 1.0) * kScale);
            // Trimming drops the blanks left at each break.
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    // With maxLines 2 and four lines, lines two to four are joined with spaces, the list cut to
    // two, and the second line becomes that joined text elided with an ellipsis to the width
    // (scaled, as the metrics are).
    if (style.maxLines > 0 && lines.size() > style.maxLines) {
        const QString rest = lines.mid(style.maxLines - 1).join(QLatin1Char(' '));
        lines.resize(style.maxLines);
        lines.last() = m->metrics.elidedText(rest, Qt::ElideRight, std::max(width, 1.0) * kScale);
    }
    return lines;
}

// Spacing falls only between lines: three lines of height 9 with spacing 2 give 27 + 4 = 31; zero
// or fewer lines give 0.
double textHeight(int lineCount, const TextStyle &style)
{
    return lineCount <= 0 ? 0 : lineCount * lineHeight(style) + (lineCount - 1) * style.lineSpacing;
}

// Appends one Text item per line from the rect's top down, each one line height tall; the rect's
// height is not used, so extra lines run past it.
void placeLines(const QStringList &lines, const TextStyle &style, const QRectF &rect, QList<Item> &out)
{
    const auto m = metricsOf(style);
    const double step = lineHeight(style) + style.lineSpacing;
    double y = rect.top();
    for (const QString &line : lines) {
        const double w = m->advance(line);
        double x = rect.left();
        // Right alignment is tested before centring, so a style with both flags aligns right; with
        // neither, the line starts at the left edge.
        if (style.align & Qt::AlignRight)
            x = rect.right() - w;
        else if (style.align & Qt::AlignHCenter)
            x = rect.left() + (rect.width() - w) / 2;
        Item item;
        item.kind = Item::Kind::Text;
        item.rect = QRectF(x, y, w, lineHeight(style));
        item.text = line;
        item.style = style;
        // paint draws each line at this baseline, which is the line's top plus the font's ascent.
        item.baseline = y + m->ascent();
        out.append(std::move(item));
        y += step;
    }
}

Item fillItem(const QRectF &rect, const QColor &color)
{
    Item item;
    item.kind = Item::Kind::Fill;
    item.rect = rect;
    item.color = color;
    return item;
}

// sides is a mask of Item::Left, Top, Right and Bottom, or Item::AllSides for a full rectangle.
Item borderItem(const QRectF &rect, const QColor &color, double width, int sides)
{
    Item item;
    item.kind = Item::Kind::Border;
    item.rect = rect;
    item.color = color;
    item.width = width;
    item.sides = sides;
    return item;
}

// Stored texts may hold carriage returns, tabs and other control
// characters, which the font has no glyph for: line ends become line
// breaks, tabs blanks, and the rest are dropped.
QString printable(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            out.append(QLatin1Char('\n'));
            // Skips the '\n' of a CRLF pair so it does not add a second break.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out.append(c);
        } else if (c == QLatin1Char('\t')) {
            out.append(QLatin1Char(' '));
        } else if (c.category() != QChar::Other_Control) {
            out.append(c);
        }
    }
    return out;
}

// The text is cleaned once on construction; height and place each wrap it again for the width they
// are given.
class TextNode final : public Node {
public:
    TextNode(QString text, TextStyle style) : m_text(printable(text)), m_style(std::move(style)) {}
    double naturalWidth() const override { return naturalTextWidth(m_text, m_style); }
    double height(double width) const override { return textHeight(int(wrap(m_text, m_style, width).size()), m_style); }
    void place(const QRectF &rect, QList<Item> &out) const override
    {
        placeLines(wrap(m_text, m_style, rect.width()), m_style, rect, out);
    }

private:
    QString m_text;
    TextStyle m_style;
};

// Measures and places exactly as its block; Document::layout finds it by type to keep it on a page
// with what follows.
class KeepWithNextNode final : public Node {
public:
    explicit KeepWithNextNode(NodePtr block) : m_block(std::move(block)) {}
    double naturalWidth() const override { return m_block->naturalWidth(); }
    double height(double width) const override { return m_block->height(width); }
    void place(const QRectF &rect, QList<Item> &out) const override { m_block->place(rect, out); }

private:
    NodePtr m_block;
};

// Measures and places exactly as its block; Document::layout finds it after a table to keep it
// with the table's last row.
class KeepWithPreviousNode final : public Node {
public:
    explicit KeepWithPreviousNode(NodePtr block) : m_block(std::move(block)) {}
    double naturalWidth() const override { return m_block->naturalWidth(); }
    double height(double width) const override { return m_block->height(width); }
    void place(const QRectF &rect, QList<Item> &out) const override { m_block->place(rect, out); }

private:
    NodePtr m_block;
};

// Takes room but adds no items.
class SpaceNode final : public Node {
public:
    SpaceNode(double height, double width) : m_height(height), m_width(width) {}
    double naturalWidth() const override { return m_width; }
    double height(double) const override { return m_height; }
    void place(const QRectF &, QList<Item> &) const override {}

private:
    double m_height, m_width;
};

class RowNode final : public Node {
public:
    RowNode(QList<Flex> children, CrossAlign align) : m_children(std::move(children)), m_align(align) {}
    double naturalWidth() const override
    {
        double w = 0;
        for (const Flex &c : m_children)
            w += c.node->naturalWidth();
        return w;
    }
    // Children with no positive weight take their natural width, capped at what is still free, in
    // list order; weighted children share the rest by weight. Width 100 with a fixed child of
    // natural width 30 and weights 1 and 3 gives 30, 17.5 and 52.5.
    QList<double> widths(double width) const
    {
        QList<double> widths;
        double fixed = 0, weights = 0;
        for (const Flex &c : m_children) {
            // The cap gives earlier children priority: once the fixed ones fill the width, later
            // fixed children get 0.
            const double w = c.weight > 0 ? 0 : std::min(c.node->naturalWidth(), std::max(0.0, width - fixed));
            widths << w;
            fixed += w;
            weights += c.weight;
        }
        // Division by weights happens only for children with a positive weight, so a row of fixed
        // children never divides by zero; their widths may then sum to less than the row.
        const double left = std::max(0.0, width - fixed);
        for (int i = 0; i < m_children.size(); ++i)
            if (m_children[i].weight > 0)
                widths[i] = left * m_children[i].weight / weights;
        return widths;
    }
    // A row is as tall as its tallest child at that child's width.
    double height(double width) const override
    {
        const QList<double> w = widths(width);
        double h = 0;
        for (int i = 0; i < m_children.size(); ++i)
            h = std::max(h, m_children[i].node->height(w[i]));
        return h;
    }
    void place(const QRectF &rect, QList<Item> &out) const override
    {
        const QList<double> w = widths(rect.width());
        double x = rect.left();
        for (int i = 0; i < m_children.size(); ++i) {
            const double h = m_children[i].node->height(w[i]);
            // Centring uses the rect's height from the caller; otherwise every child starts at the
            // row's top.
            const double y = m_align == CrossAlign::Center ? rect.top() + (rect.height() - h) / 2 : rect.top();
            m_children[i].node->place(QRectF(x, y, w[i], h), out);
            x += w[i];
        }
    }

private:
    QList<Flex> m_children;
    CrossAlign m_align;
};

// Stacks children top to bottom, each at the column's full width and its own height; the natural
// width is the widest child's.
class ColumnNode final : public Node {
public:
    explicit ColumnNode(QList<NodePtr> children) : m_children(std::move(children)) {}
    double naturalWidth() const override
    {
        double w = 0;
        for (const NodePtr &c : m_children)
            w = std::max(w, c->naturalWidth());
        return w;
    }
    double height(double width) const override
    {
        double h = 0;
        for (const NodePtr &c : m_children)
            h += c->height(width);
        return h;
    }
    void place(const QRectF &rect, QList<Item> &out) const override
    {
        double y = rect.top();
        for (const NodePtr &c : m_children) {
            const double h = c->height(rect.width());
            c->place(QRectF(rect.left(), y, rect.width(), h), out);
            y += h;
        }
    }

private:
    QList<NodePtr> m_children;
};

// A positive fixed width or height in the style overrides the measured one; otherwise the padding
// is added around the child.
class BoxNode final : public Node {
public:
    BoxNode(NodePtr child, BoxStyle style) : m_child(std::move(child)), m_style(std::move(style)) {}
    double naturalWidth() const override
    {
        if (m_style.width > 0)
            return m_style.width;
        return (m_child ? m_child->naturalWidth() : 0) + m_style.padding.left() + m_style.padding.right();
    }
    double height(double width) const override
    {
        if (m_style.height > 0)
            return m_style.height;
        const double inner = innerWidth(width);
        return (m_child ? m_child->height(inner) : 0) + m_style.padding.top() + m_style.padding.bottom();
    }
    void place(const QRectF &rect, QList<Item> &out) const override
    {
        // The fixed width, when set, replaces the rect's, so the box can be narrower or wider than
        // the space given.
        const QRectF r(rect.topLeft(), QSizeF(m_style.width > 0 ? m_style.width : rect.width(), height(rect.width())));
        // Fill first, then the child, then the border, so the border is drawn over the contents.
        if (m_style.fill.isValid())
            out.append(fillItem(r, m_style.fill));
        if (m_child) {
            const QRectF inner = r.marginsRemoved(m_style.padding);
            // The child gets its own height, not the inner rect's, so under a fixed box height it
            // may leave room or run past the box.
            m_child->place(QRectF(inner.topLeft(), QSizeF(inner.width(), m_child->height(inner.width()))), out);
        }
        if (m_style.borderWidth > 0)
            out.append(borderItem(r, m_style.borderColor, m_style.borderWidth, m_style.sides));
    }

private:
    // Never negative, so padding wider than the box gives the child a zero width.
    double innerWidth(double width) const
    {
        const double w = m_style.width > 0 ? m_style.width : width;
        return std::max(0.0, w - m_style.padding.left() - m_style.padding.right());
    }
    NodePtr m_child;
    BoxStyle m_style;
};

class ImageNode final : public Node {
public:
    // A picture far larger than its box is scaled down first (to four
    // pixels a point), so that a large logo does not swell the file.
    ImageNode(QImage image, double size) : m_image(std::move(image)), m_size(size)
    {
        // Size 30 allows 120 pixels, so a 500 by 250 picture becomes 120 by 60.
        const int most = int(std::ceil(size * 4));
        if (m_image.width() > most || m_image.height() > most)
            m_image = m_image.scaled(most, most, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    double naturalWidth() const override { return m_size; }
    double height(double) const override { return m_size; }
    void place(const QRectF &rect, QList<Item> &out) const override
    {
        if (m_image.isNull())
            return;
        // Fitted inside an m_size square at the rect's top-left and centred in that square, not in
        // the whole rect.
        QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(m_size, m_size), Qt::KeepAspectRatio);
        Item item;
        item.kind = Item::Kind::Image;
        item.rect = QRectF(rect.left() + (m_size - fitted.width()) / 2, rect.top() + (m_size - fitted.height()) / 2,
                           fitted.width(), fitted.height());
        item.image = m_image;
        out.append(std::move(item));
    }

private:
    QImage m_image;
    double m_size;
};

class RuleNode final : public Node {
public:
    RuleNode(double thickness, QColor color) : m_thickness(thickness), m_color(std::move(color)) {}
    // Asks for no width and fills whatever width it is placed in.
    double naturalWidth() const override { return 0; }
    double height(double) const override { return m_thickness; }
    void place(const QRectF &rect, QList<Item> &out) const override
    {
        out.append(fillItem(QRectF(rect.left(), rect.top(), rect.width(), m_thickness), m_color));
    }

private:
    double m_thickness;
    QColor m_color;
};

} // namespace

// Computed once per process by the static local's initialiser; every later call returns the same
// name.
QString fontFamily()
{
    static const QString family = [] {
        QString name;
        for (const char *file : kFontFiles) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            // name.isEmpty() makes the first file with a family win, while the other files are
            // still registered so that a bold face exists.
            if (id >= 0 && name.isEmpty() && !QFontDatabase::applicationFontFamilies(id).isEmpty())
                name = QFontDatabase::applicationFontFamilies(id).constFirst();
        }
        // When no file loads, a warning is logged and a fixed system family is used instead.
        if (name.isEmpty()) {
            qWarning("The PDF documents' font (Nimbus Sans) is missing; the system's Helvetica stands in");
            name = QStringLiteral("Helvetica");
        }
        return name;
    }();
    return family;
}

QFont font(const TextStyle &style)
{
    QFont f(fontFamily());
    f.setPointSizeF(style.size);
    f.setWeight(style.bold ? QFont::Bold : QFont::Normal);
    f.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    // Kerning and hinting off, so a word's advance depends neither on its neighbours nor on the
    // pixel grid, and measured widths add up as drawn.
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: a viewer's search and copy would meet "ﬁ" for "fi".
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferNoShaping));
    return f;
}

// The text of every Text item, in the order they were placed.
QStringList Page::texts() const
{
    QStringList lines;
    for (const Item &item : items)
        if (item.kind == Item::Kind::Text)
            lines << item.text;
    return lines;
}

// Factories returning each node type behind a shared pointer; the node classes are reachable only
// through them.
NodePtr text(const QString &text, const TextStyle &style) { return std::make_shared<TextNode>(text, style); }
NodePtr keepWithNext(NodePtr block) { return std::make_shared<KeepWithNextNode>(std::move(block)); }

NodePtr keepWithPrevious(NodePtr block) { return std::make_shared<KeepWithPreviousNode>(std::move(block)); }

NodePtr space(double height, double width) { return std::make_shared<SpaceNode>(height, width); }
NodePtr row(QList<Flex> children, CrossAlign align) { return std::make_shared<RowNode>(std::move(children), align); }
NodePtr column(QList<NodePtr> children) { return std::make_shared<ColumnNode>(std::move(children)); }
NodePtr box(NodePtr child, const BoxStyle &style) { return std::make_shared<BoxNode>(std::move(child), style); }
NodePtr fittedImage(const QImage &image, double size) { return std::make_shared<ImageNode>(image, size); }
NodePtr rule(double thickness, const QColor &color) { return std::make_shared<RuleNode>(thickness, color); }

// ---- tables

Table::Table(QStringList headers, QList<QStringList> rows, TableStyle style)
    : m_headers(std::move(headers)), m_rows(std::move(rows)), m_style(std::move(style))
{
    // Headers and every cell are cleaned once, so all later measuring and wrapping sees the
    // printable text.
    for (QString &cell : m_headers)
        cell = printable(cell);
    for (QStringList &row : m_rows)
        for (QString &cell : row)
            cell = printable(cell);
}

// Row 0 is styled as the header: bold, with the header text colour; other rows use the plain text
// colour.
TextStyle Table::cellStyle(int row) const
{
    TextStyle s;
    s.size = m_style.cellSize;
    s.bold = row == 0;
    s.color = row == 0 ? m_style.headerText : m_style.text;
    return s;
}

// Returns one width per header column summing to the given width when there is room; a table with
// no headers gets no columns.
QList<double> Table::columnWidths(double width) const
{
    const int columns = int(m_headers.size());
    if (columns == 0)
        return {};
    // What each column wants unwrapped, and the least it can take: its
    // widest word.
    QList<double> natural(columns, 0.0), least(columns, 0.0);
    for (int r = 0; r < rowCount(); ++r) {
        const TextStyle style = cellStyle(r);
        const QStringList &row = cells(r);
        for (int c = 0; c < columns && c < row.size(); ++c) {
            least[c] = std::max(least[c], widestWord(row[c], style));
            // The first column's natural width is not gathered: it takes whatever the other
            // columns leave.
            if (c > 0)
                natural[c] = std::max(natural[c], naturalTextWidth(row[c], style));
        }
    }
    const double pad = 2 * m_style.padding;
    double others = 0, othersLeast = 0;
    for (int c = 0; c < columns; ++c) {
        natural[c] += pad;
        least[c] += pad;
        if (c > 0) {
            others += natural[c];
            othersLeast += least[c];
        }
    }
    QList<double> widths = natural;
    // Width 400, other columns wanting 250 in all and a first column needing 60: the first column
    // gets 150.
    if (others + least[0] <= width) {
        widths[0] = width - others;
        return widths;
    }
    // Not enough room: the first column keeps its widest word. A column
    // that wants no more than an even share of the rest keeps its width
    // (amounts, dates: one line each), while the room left lets the others
    // keep their widest words; the wider columns share what remains in
    // proportion to what they wanted, none below its widest word while
    // that is possible.
    widths[0] = std::min(least[0], width / 2);
    const double room = width - widths[0];
    // Even the widest words do not fit: every other column gets its least width scaled down in
    // proportion, so room 100 with leasts 80 and 40 gives 66.7 and 33.3.
    if (othersLeast >= room) {
        for (int c = 1; c < columns; ++c)
            widths[c] = least[c] * room / othersLeast;
        return widths;
    }
    // Marks columns that keep their full natural width. Each pass fixes any open column no wider
    // than an even share of the room still open; since fixing a narrow column raises the share for
    // the others, passes repeat until none changes.
    QList<bool> whole(columns, false);
    for (bool changed = true; changed;) {
        changed = false;
        double used = 0, openLeast = 0;
        int open = 0;
        for (int c = 1; c < columns; ++c) {
            if (whole[c]) {
                used += natural[c];
            } else {
                ++open;
                openLeast += least[c];
            }
        }
        if (open == 0)
            break;
        const double share = (room - used) / open;
        for (int c = 1; c < columns; ++c) {
            if (whole[c] || natural[c] > share)
                continue;
            // A column is fixed only if what remains still holds the least widths of the columns
            // left open.
            if (room - used - natural[c] < openLeast - least[c] - 0.001)
                continue;
            whole[c] = true;
            used += natural[c];
            openLeast -= least[c];
            changed = true;
        }
    }
    double left = room;
    for (int c = 1; c < columns; ++c)
        if (whole[c])
            left -= natural[c];
    // The open columns scale their natural widths to fill what is left; any that falls below its
    // widest word is pinned there, and the scale is recomputed for the rest until no new column is
    // pinned.
    QList<bool> pinned(columns, false);
    for (bool changed = true; changed;) {
        changed = false;
        double pinnedWidth = 0, freeWanted = 0;
        for (int c = 1; c < columns; ++c) {
            if (whole[c])
                continue;
            (pinned[c] ? pinnedWidth : freeWanted) += pinned[c] ? least[c] : natural[c];
        }
        // With no free columns left the scale is 0, and the loop only makes the pinned widths
        // stand.
        const double scale = freeWanted > 0 ? (left - pinnedWidth) / freeWanted : 0;
        for (int c = 1; c < columns; ++c) {
            if (whole[c] || pinned[c])
                continue;
            widths[c] = natural[c] * scale;
            if (widths[c] < least[c]) {
                pinned[c] = true;
                widths[c] = least[c];
                changed = true;
            }
        }
    }
    return widths;
}

// The tallest wrapped cell sets the row's line count, at least 1 so an empty row is still one line
// tall, with padding above and below.
double Table::rowHeight(int row, const QList<double> &widths) const
{
    const TextStyle style = cellStyle(row);
    const QStringList &r = cells(row);
    int lines = 1;
    for (int c = 0; c < widths.size() && c < r.size(); ++c)
        lines = std::max(lines, int(wrap(r[c], style, widths[c] - 2 * m_style.padding).size()));
    return textHeight(lines, style) + 2 * m_style.padding;
}

// Appends a fill under the whole row, then for each column the cell's lines inside the padding and
// a full border around the cell.
void Table::placeRow(int row, const QList<double> &widths, const QPointF &topLeft, QList<Item> &out) const
{
    const double h = rowHeight(row, widths);
    double total = 0;
    for (double w : widths)
        total += w;
    // The header row uses its own fill; data rows alternate starting with evenFill at row 1.
    const QColor fill = row == 0 ? m_style.headerFill : ((row - 1) % 2 == 0 ? m_style.evenFill : m_style.oddFill);
    out.append(fillItem(QRectF(topLeft, QSizeF(total, h)), fill));
    const TextStyle style = cellStyle(row);
    const QStringList &r = cells(row);
    double x = topLeft.x();
    // Runs over the widths, not the cells, so a short row still gets a border for every column.
    for (int c = 0; c < widths.size(); ++c) {
        const QRectF cell(x, topLeft.y(), widths[c], h);
        if (c < r.size())
            placeLines(wrap(r[c], style, widths[c] - 2 * m_style.padding), style,
                       cell.marginsRemoved(QMarginsF(m_style.padding, m_style.padding, m_style.padding,
                                                     m_style.padding)),
                       out);
        out.append(borderItem(cell, m_style.borderColor, m_style.borderWidth, Item::AllSides));
        x += widths[c];
    }
}

// A table asks for no width and takes the width it is given.
double Table::naturalWidth() const { return 0; }

double Table::height(double width) const
{
    const QList<double> widths = columnWidths(width);
    double h = 0;
    for (int r = 0; r < rowCount(); ++r)
        h += rowHeight(r, widths);
    return h;
}

// Places every row one below the other with no page breaks; Document::layout places rows itself to
// split tables across pages.
void Table::place(const QRectF &rect, QList<Item> &out) const
{
    const QList<double> widths = columnWidths(rect.width());
    double y = rect.top();
    for (int r = 0; r < rowCount(); ++r) {
        placeRow(r, widths, QPointF(rect.left(), y), out);
        y += rowHeight(r, widths);
    }
}

TextStyle textStyle(double size, bool bold, const QColor &color, double letterSpacing, Qt::Alignment align)
{
    TextStyle s;
    s.size = size;
    s.bold = bold;
    s.color = color;
    s.letterSpacing = letterSpacing;
    s.align = align;
    return s;
}

// ---- documents

void Document::addFlow(const PageFormat &format, QList<NodePtr> blocks, FooterBuilder footer, NodePtr header)
{
    // A flow's fields in order: format, blocks, footer builder, the bottom flag false, and the
    // optional header.
    m_parts.append({format, std::move(blocks), std::move(footer), false, std::move(header)});
}

void Document::addBottomPage(const PageFormat &format, NodePtr block)
{
    // A page of its own holding a single block set against the bottom margin, with no footer or
    // header.
    m_parts.append({format, {std::move(block)}, {}, true});
}

// The cache scope keeps font metrics for the whole layout rather than rebuilding them for every
// measure.
QList<Page> Document::layout() const
{
    const CacheScope scope;
    // Pages of a flow and their part, so footers can be built after the layout once the total page
    // count is known.
    struct Footing {
        int page;
        const Part *part;
    };
    QList<Page> pages;
    QList<Footing> footings;
    for (const Part &part : m_parts) {
        const QRectF area = QRectF(QPointF(0, 0), part.format.size).marginsRemoved(part.format.margins);
        // Bottom pages get no footing entry, so no footer is placed on them, but they do count
        // towards the page total.
        if (part.bottom) {
            Page page;
            const NodePtr &block = part.blocks.constFirst();
            const double h = block->height(area.width());
            block->place(QRectF(area.left(), area.bottom() - h, area.width(), h), page.items);
            pages.append(std::move(page));
            continue;
        }
        // The footer's room is kept at the bottom of every page of the flow.
        const double footerHeight = part.footer ? part.footer(1, 1)->height(area.width()) : 0;
        const double limit = area.bottom() - footerHeight;
        // The header, when there is one, opens every page of the flow.
        const double headerHeight = part.header ? part.header->height(area.width()) : 0;
        const double top = area.top() + headerHeight;
        // Each new page is recorded for its footer and gets the header, if any, at the top of the
        // area.
        const auto newPage = [&] {
            pages.append(Page());
            footings.append({int(pages.size()) - 1, &part});
            if (part.header)
                part.header->place(QRectF(area.left(), area.top(), area.width(), headerHeight), pages.last().items);
        };
        newPage();
        double y = top;
        const auto fits = [&](double h) {
            // Breaks to a new page unless the height fits above the footer's room (with a 0.001
            // tolerance) or y is still at the page's top, so a block taller than a page is placed
            // anyway and runs over.
            if (y + h <= limit + 0.001 || y <= top)
                return;
            newPage();
            y = top;
        };
        // The height a block needs on its page before a break may follow:
        // a table's header with its first row, any other block whole.
        const auto lead = [&](const NodePtr &block) {
            if (const auto *table = dynamic_cast<const Table *>(block.get())) {
                const QList<double> widths = table->columnWidths(area.width());
                double h = 0;
                for (int r = 0; r < std::min(2, table->rowCount()); ++r)
                    h += table->rowHeight(r, widths);
                return h;
            }
            return block->height(area.width());
        };
        for (qsizetype b = 0; b < part.blocks.size(); ++b) {
            const NodePtr &block = part.blocks[b];
            // A table wrapped in keep-with-next fails the Table test below and is placed whole as
            // a single block.
            if (dynamic_cast<const KeepWithNextNode *>(block.get())) {
                // This block and those kept with it, then the start of the
                // first one that is not, on one page (when a page holds them).
                double together = 0;
                qsizetype next = b;
                while (next < part.blocks.size() && dynamic_cast<const KeepWithNextNode *>(part.blocks[next].get()))
                    together += part.blocks[next++]->height(area.width());
                if (next < part.blocks.size())
                    together += lead(part.blocks[next]);
                // The break is forced only when the whole group fits on an empty page; otherwise
                // each block breaks on its own.
                if (together <= limit - top)
                    fits(together);
            }
            // Rows are placed one by one so a table can break between any two rows.
            if (const auto *table = dynamic_cast<const Table *>(block.get())) {
                const QList<double> widths = table->columnWidths(area.width());
                // The blocks kept with the table's end go with its last row.
                double tail = 0;
                for (qsizetype next = b + 1;
                     next < part.blocks.size() && dynamic_cast<const KeepWithPreviousNode *>(part.blocks[next].get());
                     ++next)
                    tail += part.blocks[next]->height(area.width());
                const int last = table->rowCount() - 1;
                for (int r = 0; r < table->rowCount(); ++r) {
                    const double h = table->rowHeight(r, widths);
                    // The header row never ends a page without a row under it.
                    double needed = r == 0 && table->rowCount() > 1 ? h + table->rowHeight(1, widths) : h;
                    if (r == last)
                        needed += tail;
                    // When the extra room would not fit even on an empty page, only the row's own
                    // height is tested.
                    fits(needed <= limit - top ? needed : h);
                    table->placeRow(r, widths, QPointF(area.left(), y), pages.last().items);
                    y += h;
                }
                continue;
            }
            const double h = block->height(area.width());
            fits(h);
            block->place(QRectF(area.left(), y, area.width(), h), pages.last().items);
            y += h;
        }
    }
    // Counts every page, bottom pages included, for the "of" total passed to footers.
    const int count = int(pages.size());
    for (const Footing &f : footings) {
        if (!f.part->footer)
            continue;
        const QRectF area = QRectF(QPointF(0, 0), f.part->format.size).marginsRemoved(f.part->format.margins);
        // Page numbers passed to the footer builder start at 1.
        const NodePtr footer = f.part->footer(f.page + 1, count);
        const double h = footer->height(area.width());
        // Each footer is measured at its own page and set against the bottom margin.
        footer->place(QRectF(area.left(), area.bottom() - h, area.width(), h), pages[f.page].items);
    }
    return pages;
}

// Lays out and paints in one call; the two steps each hold their own cache scope.
QByteArray Document::render(const QString &title) const { return paint(layout(), title); }

QByteArray Document::paint(const QList<Page> &pages, const QString &title)
{
    // paint can be called with pages from an earlier layout, so it sets up its own metrics cache.
    const CacheScope scope;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // 72 units per inch, so one painter unit is one point, as in the measuring device.
        writer.setResolution(72);
        // Every page is written as A4 with no margins; item positions are already absolute on the
        // page.
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Brivane Vedureve"));
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            for (const Item &item : pages[i].items) {
                switch (item.kind) {
                case Item::Kind::Fill: painter.fillRect(item.rect, item.color); break;
                case Item::Kind::Text:
                    painter.save();
                    // Moves to the line's baseline, then shrinks by kScale so the ten-times font
                    // draws at its true size.
                    painter.translate(item.rect.left(), item.baseline);
                    painter.scale(1 / kScale, 1 / kScale);
                    painter.setFont(scaledFont(item.style));
                    painter.setPen(item.style.color);
                    painter.drawText(QPointF(0, 0), item.text);
                    painter.restore();
                    break;
                case Item::Kind::Border: {
                    QPen pen(item.color, item.width);
                    // Square caps and miter joins make separately drawn sides meet fully at the
                    // corners.
                    pen.setCapStyle(Qt::SquareCap);
                    pen.setJoinStyle(Qt::MiterJoin);
                    painter.setPen(pen);
                    painter.setBrush(Qt::NoBrush);
                    const QRectF r = item.rect;
                    // A full border is one rectangle; other masks draw each chosen side as its own
                    // line.
                    if (item.sides == Item::AllSides) {
                        painter.drawRect(r);
                        break;
                    }
                    if (item.sides & Item::Left)
                        painter.drawLine(r.topLeft(), r.bottomLeft());
                    if (item.sides & Item::Top)
                        painter.drawLine(r.topLeft(), r.topRight());
                    if (item.sides & Item::Right)
                        painter.drawLine(r.topRight(), r.bottomRight());
                    if (item.sides & Item::Bottom)
                        painter.drawLine(r.bottomLeft(), r.bottomRight());
                    break;
                }
                case Item::Kind::Image: painter.drawImage(item.rect, item.image); break;
                }
            }
        }
    }
    return bytes;
}

} // namespace pdf
