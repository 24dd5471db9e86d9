// The assistant's own Markdown dialect, without pixels: a message text is
// read line by line into blocks (headings, lists, tasks, quotes, rules,
// code, callouts, dropdowns, tables) and one line into spans (emphasis,
// code, pictures, icons, links). The grammar is the one the assistant is
// told to write, with its own order of precedence, so it is not handed to a
// general Markdown library: "**Important** : payer" is a bullet here,
// "#Titre principal" a heading. Nothing is cached: the views parse again.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace chatmarkdown {

enum class BlockKind { Gap, Heading, Code, Dropdown, Table, Callout, Task, Rule, Quote, Bullet, Numbered, Paragraph };

struct Block {
    BlockKind kind = BlockKind::Paragraph;
    // Heading, quote, bullet, numbered item, task, callout and paragraph:
    // the text shown inline; code: the code, trimmed; dropdown: its title.
    QString text;
    // Numbered item: its label ("12. "); code: the language; callout and
    // dropdown: the type.
    QString label;
    int headingLevel = 0;    // position of the heading's first space
    bool done = false;       // task
    QList<QStringList> rows; // table: cells of every row line, separators kept
    QList<Block> children;   // dropdown: its content read as blocks
    bool operator==(const Block &other) const = default;
};

QList<Block> parseBlocks(const QString &text);

// Font size of a heading whose first space stands at position level.
int headingSize(int level);
QString dropdownType(const QString &header);
QString dropdownTitle(const QString &header);

enum class SpanKind { Plain, Code, Image, Icon, BoldItalic, Bold, Italic, Strikethrough, Link, LinkUrl };

struct Span {
    SpanKind kind = SpanKind::Plain;
    QString text;    // shown text; icon: the icon's name; image: its description
    QString address; // image and links
    bool operator==(const Span &other) const = default;
};

inline const QString kOpenLinkLabel = QStringLiteral("Ouvrir le lien");
inline const QString kImageUnavailable = QStringLiteral("Image indisponible");

// "<br>" becomes a line break, then the spans of the line, left to right.
QList<Span> parseSpans(const QString &line);
// The icon a name stands for: one of the known set, else "widgets".
QString iconName(const QString &name);

// Tables.
QStringList tableCells(const QString &line);
bool isTableRow(const QString &line);
bool isTableSeparator(const QStringList &cells);

struct TableRow {
    int index = 0; // place in the run, separators counted
    bool header = false;
    QStringList cells;  // completed to the column count
    QString background; // "#RRGGBB"
};
struct TableLayout {
    int columns = 0;
    int cellWidth = 0;
    QList<TableRow> rows; // the drawn rows
};
// Width: what the table may take; none when unbounded.
TableLayout layoutTable(const QList<QStringList> &rows, std::optional<int> width);

inline constexpr int kMinCellWidth = 150;
inline constexpr int kMaxCellWidth = 280;

} // namespace chatmarkdown
