// A small page layout engine for the PDF documents: a tree of blocks (text,
// spaces, rows with flex weights, columns, boxes, fitted images, lines,
// tables) laid out on A4 pages in points, then painted on a QPdfWriter at
// 72 dpi. Every page is laid out before any is painted, so a footer knows
// the page count. The laid-out pages are plain data that tests read.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace pdf {

struct TextStyle {
    double size = 10;
    bool bold = false;
    QColor color = Qt::black;
    double letterSpacing = 0;
    double lineSpacing = 0; // points between two lines of one text
    Qt::Alignment align = Qt::AlignLeft;
    int maxLines = 0; // 0: as many as the text needs; else the last shown ends in "…"
};

TextStyle textStyle(double size, bool bold, const QColor &color, double letterSpacing = 0,
                    Qt::Alignment align = Qt::AlignLeft);

// The family the documents print in: Nimbus Sans, Helvetica's metric twin,
// loaded from its files on first use (on the GUI thread); when the files are
// missing, whatever the system gives for Helvetica.
QString fontFamily();
QFont font(const TextStyle &style);

// One painted thing on a laid-out page.
struct Item {
    enum class Kind { Text, Fill, Border, Image };
    enum Side { Left = 1, Top = 2, Right = 4, Bottom = 8, AllSides = 15 };
    Kind kind = Kind::Fill;
    QRectF rect;     // text: the line's box (its width is the text's)
    QString text;    // text: one line
    TextStyle style; // text
    double baseline = 0;
    QColor color;     // fill and border
    double width = 0; // border: line width, drawn centred on the edges
    int sides = AllSides;
    QImage image;
};

struct Page {
    QList<Item> items;
    // Tests: every text line of the page, top to bottom.
    QStringList texts() const;
};

class Node {
public:
    virtual ~Node() = default;
    // The width the block takes when nothing constrains it (texts unwrapped).
    virtual double naturalWidth() const = 0;
    virtual double height(double width) const = 0;
    virtual void place(const QRectF &rect, QList<Item> &out) const = 0;
};
using NodePtr = std::shared_ptr<const Node>;

NodePtr text(const QString &text, const TextStyle &style);
// Empty space: height in a column, width in a row.
NodePtr space(double height, double width = 0);
// A child of a row: weight 0 keeps its natural width; the others share what
// is left in proportion to their weights.
struct Flex {
    NodePtr node;
    double weight = 0;
};
enum class CrossAlign { Start, Center };
NodePtr row(QList<Flex> children, CrossAlign align = CrossAlign::Center);
// Children one below the other, each as wide as the column.
NodePtr column(QList<NodePtr> children);

struct BoxStyle {
    QMarginsF padding;
    QColor fill; // invalid: none
    QColor borderColor;
    double borderWidth = 0; // 0: none
    int sides = Item::AllSides;
    double width = 0;  // 0: the child's
    double height = 0; // 0: the child's
};
NodePtr box(NodePtr child, const BoxStyle &style);
// The image scaled to fit a size x size square, centred, proportions kept.
NodePtr fittedImage(const QImage &image, double size);
// In a flow, the block is kept on one page with the start of what follows
// (the next block, or a table's header and first row): a title never ends
// a page alone. Elsewhere it is the block itself.
NodePtr keepWithNext(NodePtr block);
// In a flow, the block goes on the page of a table just before it (with the
// table's last row when they do not fit together): a closing line never
// opens a page alone. Elsewhere it is the block itself.
NodePtr keepWithPrevious(NodePtr block);
// A horizontal line across the width.
NodePtr rule(double thickness, const QColor &color);

struct TableStyle {
    double cellSize = 7.5;
    double padding = 6;
    double firstColumnWeight = 1.4;
    double borderWidth = 0.5;
    QColor borderColor;
    QColor headerFill;
    QColor headerText;
    QColor text;
    QColor evenFill; // body rows 0, 2, 4, ...
    QColor oddFill;  // body rows 1, 3, 5, ...
};

// A framed table: the first column takes the width the others leave (at
// least its widest word), every other column is as wide as its widest
// unwrapped cell; when they do not fit they shrink in proportion and wrap.
// In a flow, a row that does not fit on a page moves to the next; the header
// row is printed once.
class Table final : public Node {
public:
    Table(QStringList headers, QList<QStringList> rows, TableStyle style);
    double naturalWidth() const override;
    double height(double width) const override;
    void place(const QRectF &rect, QList<Item> &out) const override;

    QList<double> columnWidths(double width) const;
    int rowCount() const { return int(m_rows.size()) + 1; } // the header row included
    double rowHeight(int row, const QList<double> &widths) const;
    void placeRow(int row, const QList<double> &widths, const QPointF &topLeft, QList<Item> &out) const;

private:
    const QStringList &cells(int row) const { return row == 0 ? m_headers : m_rows[row - 1]; }
    TextStyle cellStyle(int row) const;
    QStringList m_headers;
    QList<QStringList> m_rows;
    TableStyle m_style;
};

struct PageFormat {
    static constexpr double kA4Width = 595.28;
    static constexpr double kA4Height = 841.89;
    QSizeF size{kA4Width, kA4Height};
    QMarginsF margins;
};

using FooterBuilder = std::function<NodePtr(int page, int count)>;

class Document {
public:
    // Blocks laid out from the top of the first page down, over as many
    // pages as they need; footer (may be empty) is built for each of them,
    // and header (may be null) opens each of them.
    void addFlow(const PageFormat &format, QList<NodePtr> blocks, FooterBuilder footer, NodePtr header = nullptr);
    // One page holding one block aligned to the bottom of its text area.
    void addBottomPage(const PageFormat &format, NodePtr block);

    QList<Page> layout() const;
    // Lays out and paints every page.
    QByteArray render(const QString &title) const;
    static QByteArray paint(const QList<Page> &pages, const QString &title);

private:
    struct Part {
        PageFormat format;
        QList<NodePtr> blocks;
        FooterBuilder footer;
        bool bottom = false;
        NodePtr header;
    };
    QList<Part> m_parts;
};

} // namespace pdf
