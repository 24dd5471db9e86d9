/*
 * Reads the assistant's messages into blocks and spans. parseBlocks walks the text one line at a
 * time and keeps in a Scan what is still open: a code fence, a ">>>" dropdown or a run of table
 * rows. It closes each when a line ends it or the text runs out, and lineBlock types every other
 * line. A dropdown's collected lines are parsed again as blocks of their own. parseSpans works on
 * one line: it gathers every pattern's matches, orders them by start and lets the earliest win,
 * with the gaps kept as plain text. The table helpers split row lines into cells and lay out the
 * rows that are drawn.
 */
#include "rules/assistant_markdown.h"

#include "base/text.h"

#include <QRegularExpression>

#include <algorithm>

namespace chatmarkdown {

namespace {

// The answers are written for the ECMAScript reading of the patterns: \w
// and \d ASCII only, \s with the Unicode blanks, "." stopping at any line
// end. The classes are spelled out so that PCRE reads them the same way.
#define BV_SPACE                                                                                                       \
    "[\\t\\n\\x{0B}\\f\\r "                                                                                            \
    "\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"
#define BV_WORD "[A-Za-z0-9_]"
#define BV_ANY "[^\\n\\r\\x{2028}\\x{2029}]"

// Drops only the trailing characters that isTrimmedSpace accepts. parseBlocks applies it to every
// line, so a row such as "| a |  " still ends with "|" and is read as a table row.
QString trimRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && isTrimmedSpace(text.at(end - 1)))
        --end;
    return text.left(end);
}

// Leading blanks go first and trimRight then takes the trailing ones, so a text made only of
// blanks comes back empty.
QString trim(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && isTrimmedSpace(text.at(start)))
        ++start;
    return trimRight(text.mid(start));
}

Block make(BlockKind kind, QString text = {}, QString label = {})
{
    Block block;
    block.kind = kind;
    block.text = std::move(text);
    block.label = std::move(label);
    return block;
}

// The state parseBlocks carries from line to line. Code and dropdown each collect raw lines until
// their closing marker; rows collects the cells of a table run, separators included.
struct Scan {
    QList<Block> out;
    bool inCode = false;
    QString language;
    QString code;
    bool inDropdown = false;
    QString header;
    QString content;
    bool inTable = false;
    QList<QStringList> rows;
    // Lines met inside a table run that begin with "|" without ending with
    // it: shown after the table, so the table is not cut in two.
    QList<Block> afterTable;

    // Does nothing when no table is open, which lets parseBlocks call it before every line that
    // does not begin with "|". The held lines go out right after the table, in the order they were
    // met.
    void endTable()
    {
        if (!inTable)
            return;
        Block table = make(BlockKind::Table);
        table.rows = rows;
        out.append(table);
        out.append(afterTable);
        inTable = false;
        rows.clear();
        afterTable.clear();
    }
    // The language is the text after the opening fence. The body is trimmed as a whole, so blank
    // lines at its edges disappear, and so does the first line's indentation; the indentation of
    // the lines after it stays.
    void endCode()
    {
        out.append(make(BlockKind::Code, trim(code), language));
        inCode = false;
        language.clear();
        code.clear();
    }
    // The header's bracketed tags give the type and the rest gives the title: "[info] Détails"
    // gives the type "info" and the title "Détails". The content is parsed as a new text, so a
    // dropdown can hold tables and lists of its own.
    void endDropdown()
    {
        Block block = make(BlockKind::Dropdown, dropdownTitle(header), dropdownType(header));
        block.children = parseBlocks(trim(content));
        out.append(block);
        inDropdown = false;
        header.clear();
        content.clear();
    }
};

// Types a line that is no fence, dropdown marker, heading or table row, and the order of the tests
// decides the type. A callout is recognised only at the first column and a task even after leading
// blanks. Then come a blank line, a rule, a quote, a bullet and a numbered item, with a paragraph
// for anything left, so "---" is a rule and never a bullet.
std::optional<Block> lineBlock(const QString &line)
{
    static const QRegularExpression callout(QStringLiteral("^!\\[(" BV_WORD "+)\\]" BV_SPACE "*(" BV_ANY "*)"));
    static const QRegularExpression task(QStringLiteral("^" BV_SPACE "*[-*+]" BV_SPACE "*\\[([ x])\\]" BV_SPACE
                                                        "*(" BV_ANY "*)"));
    static const QRegularExpression numbered(QStringLiteral("^([0-9]+)\\." BV_SPACE "*(" BV_ANY "*)"));

    // Cheap looks at the first characters spare most lines the patterns.
    qsizetype first = 0;
    while (first < line.size() && isTrimmedSpace(line.at(first)))
        ++first;
    const QChar lead = first < line.size() ? line.at(first) : QChar();
    if (line.startsWith(QLatin1String("![")))
        if (auto m = callout.match(line); m.hasMatch())
            return make(BlockKind::Callout, m.captured(2), m.captured(1));
    // The task pattern accepts only a space or a lower-case x. "- [x] Envoyer" is a done task,
    // while "- [X] Envoyer" falls through to a bullet whose text is "[X] Envoyer".
    if (lead == QLatin1Char('-') || lead == QLatin1Char('*') || lead == QLatin1Char('+')) {
        if (auto m = task.match(line); m.hasMatch()) {
            Block block = make(BlockKind::Task, m.captured(2));
            block.done = m.captured(1) == QLatin1String("x");
            return block;
        }
    }
    if (line.isEmpty())
        return make(BlockKind::Gap);
    // Only the first three characters are looked at, so "--- suite" is a rule as well. "**" makes
    // no rule, which is why "**Important** : payer" reaches the bullet test below and becomes a
    // bullet with the text "*Important** : payer".
    if (line.startsWith(QLatin1String("---")) || line.startsWith(QLatin1String("***"))
        || line.startsWith(QLatin1String("___")))
        return make(BlockKind::Rule);
    if (line.startsWith(QLatin1Char('>')))
        return make(BlockKind::Quote, trim(line.mid(1)));
    // Bullets are recognised only at the first column. An indented "  - item" has already failed
    // the task test and ends as a paragraph that keeps its blanks.
    if (line.startsWith(QChar(0x2022)) || line.startsWith(QLatin1Char('-')) || line.startsWith(QLatin1Char('*')))
        return make(BlockKind::Bullet, trim(line.mid(1)));
    // A digit must open the line. "12. Payer" gives the label "12. " and the text "Payer", while
    // "12) Payer" is a paragraph.
    if (!line.isEmpty() && line.at(0) >= QLatin1Char('0') && line.at(0) <= QLatin1Char('9'))
        if (auto m = numbered.match(line); m.hasMatch())
            return make(BlockKind::Numbered, m.captured(2), m.captured(1) + QStringLiteral(". "));
    return make(BlockKind::Paragraph, line);
}

} // namespace

// Level 1 gives 24, level 2 gives 20 and level 5 gives 8; level 6 and beyond stay at the floor of
// 4.
int headingSize(int level) { return std::max(4, 28 - 4 * level); }

// The tags are tried in the list's order, and the first one found anywhere in the lower-cased
// header wins, so "[Warning] [info]" gives "info". A header with no known tag gives "default".
QString dropdownType(const QString &header)
{
    static const QList<std::pair<QStringList, QString>> tags = {
        {{"[info]", "[information]"}, "info"},
        {{"[warning]", "[avertissement]"}, "warning"},
        {{"[success]", QStringLiteral("[succès]")}, "success"},
        {{"[error]", "[erreur]"}, "error"},
        {{"[question]"}, "question"},
        {{"[tip]", "[astuce]"}, "tip"},
        {{"[important]"}, "important"},
        {{"[note]"}, "note"},
    };
    const QString lower = header.toLower();
    for (const auto &[names, type] : tags)
        for (const QString &name : names)
            if (lower.contains(name))
                return type;
    return QStringLiteral("default");
}

// Each bracketed piece is removed, matching lazily, so "[a] Titre [b]" loses both tags and keeps
// "Titre". The rest is then trimmed.
QString dropdownTitle(const QString &header)
{
    static const QRegularExpression bracketed(QStringLiteral("\\[" BV_ANY "*?\\]"));
    QString title = header;
    return trim(title.remove(bracketed));
}

// Any line that does not begin with "|" closes an open table first. A "|" line that is not a full
// row, met while a table is open, is held and shown after the table.
QList<Block> parseBlocks(const QString &text)
{
    Scan s;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = trimRight(raw);
        const bool rowLine = isTableRow(line);
        if (!line.startsWith(QLatin1Char('|')))
            s.endTable();

        // Inside code every line is kept as it is until the next fence, including lines that begin
        // with ">>>", "#" or "|".
        if (line.startsWith(QLatin1String("```"))) {
            if (s.inCode) {
                s.endCode();
            } else {
                s.inCode = true;
                s.language = trim(line.mid(3));
            }
            continue;
        }
        if (s.inCode) {
            s.code += line + QLatin1Char('\n');
            continue;
        }
        if (line.startsWith(QLatin1String(">>>"))) {
            if (s.inDropdown) {
                s.endDropdown();
            } else {
                s.inDropdown = true;
                s.header = trim(line.mid(3));
            }
            continue;
        }
        if (s.inDropdown) {
            s.content += line + QLatin1Char('\n');
            continue;
        }
        // The heading level is the index of the first space, so "## Plan" is level 2 with the text
        // "Plan". A "#" line with no space goes on to lineBlock and becomes a paragraph.
        if (line.startsWith(QLatin1Char('#'))) {
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            if (space > 0) {
                Block heading = make(BlockKind::Heading, trim(line.mid(space + 1)));
                heading.headingLevel = int(space);
                s.out.append(heading);
                continue;
            }
        }
        // A row line only adds its cells; the table becomes a block when the run ends.
        if (rowLine) {
            s.inTable = true;
            s.rows.append(tableCells(line));
            continue;
        }
        if (auto block = lineBlock(line)) {
            // Only held "|" lines can reach this point with a table open, because any other line
            // closed the table above.
            if (s.inTable)
                s.afterTable.append(*block);
            else
                s.out.append(*block);
        }
    }
    // At the end of the text, an open table, code block or dropdown is closed with what it has
    // collected, so an unclosed fence still shows its code.
    s.endTable();
    if (s.inCode)
        s.endCode();
    if (s.inDropdown)
        s.endDropdown();
    return s.out;
}

// ---- spans

QString iconName(const QString &name)
{
    static const QStringList known = {"account_balance", "analytics", "bar_chart",   "business", "check_circle",
                                      "description",     "folder",    "handshake",   "people",   "person",
                                      "payments",        "pie_chart", "trending_up", "tune",     "work"};
    // Case and "_rounded" are dropped anywhere in the name, so "Folder_Rounded" gives "folder".
    // The name "vodarado" maps to "business", and any unknown name gives "widgets".
    QString key = trim(name).toLower().remove(QStringLiteral("_rounded"));
    if (key == QLatin1String("vodarado"))
        return QStringLiteral("business");
    return known.contains(key) ? key : QStringLiteral("widgets");
}

// Every pattern's matches are gathered independently and then sorted by start. The sort is stable,
// so at an equal start the pattern listed first wins. A match that starts inside one already taken
// is dropped. In "***x***" the bold-italic match at 0 wins and the bold match found at 1 is
// skipped; in "![a](b)" the image at 0 hides the link found at 1.
QList<Span> parseSpans(const QString &source)
{
    // Each pattern with a piece of text it cannot match without: most
    // lines (table cells above all) hold none, and spare the scans.
    struct Pattern {
        QRegularExpression re;
        SpanKind kind;
        QLatin1StringView needs;
    };
    // The italic patterns refuse a star or underscore that touches another one, which leaves
    // doubled marks to the bold and bold-italic patterns.
    static const QList<Pattern> patterns = {
        {QRegularExpression(QStringLiteral("`([^`]+)`")), SpanKind::Code, QLatin1StringView("`")},
        {QRegularExpression(QStringLiteral("!\\[([^\\]]*)\\]\\(([^)]+)\\)")), SpanKind::Image, QLatin1StringView("![")},
        {QRegularExpression(QStringLiteral("\\[\\[icon:([a-zA-Z0-9_]+)\\]\\]")), SpanKind::Icon,
         QLatin1StringView("[[icon:")},
        {QRegularExpression(QStringLiteral("\\*\\*\\*([^*]+)\\*\\*\\*")), SpanKind::BoldItalic,
         QLatin1StringView("***")},
        {QRegularExpression(QStringLiteral("___([^_]+)___")), SpanKind::BoldItalic, QLatin1StringView("___")},
        {QRegularExpression(QStringLiteral("\\*\\*([^*]+)\\*\\*")), SpanKind::Bold, QLatin1StringView("**")},
        {QRegularExpression(QStringLiteral("__([^_]+)__")), SpanKind::Bold, QLatin1StringView("__")},
        {QRegularExpression(QStringLiteral("(?<!\\*)\\*(?!\\*)([^*]+)(?<!\\*)\\*(?!\\*)")), SpanKind::Italic,
         QLatin1StringView("*")},
        {QRegularExpression(QStringLiteral("(?<!_)_(?!_)([^_]+)(?<!_)_(?!_)")), SpanKind::Italic,
         QLatin1StringView("_")},
        {QRegularExpression(QStringLiteral("~~([^~]+)~~")), SpanKind::Strikethrough, QLatin1StringView("~~")},
        {QRegularExpression(QStringLiteral("\\[([^\\]]+)\\]\\(([^)]+)\\)")), SpanKind::Link, QLatin1StringView("](")},
        {QRegularExpression(QStringLiteral("<(https?://[^>]+)>")), SpanKind::LinkUrl, QLatin1StringView("<http")},
    };
    QString text = source;
    // All positions below refer to this replaced text, not to the source.
    text.replace(QStringLiteral("<br>"), QStringLiteral("\n"));

    struct Found {
        qsizetype start;
        qsizetype end;
        SpanKind kind;
        QRegularExpressionMatch match;
    };
    QList<Found> found;
    for (const Pattern &pattern : patterns) {
        // A pattern cannot match without its required text, so its scan is skipped when that text
        // is absent.
        if (!text.contains(pattern.needs))
            continue;
        auto it = pattern.re.globalMatch(text);
        while (it.hasNext()) {
            auto m = it.next();
            found.append({m.capturedStart(), m.capturedEnd(), pattern.kind, m});
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.start < b.start; });

    QList<Span> spans;
    qsizetype p = 0;
    for (const Found &f : found) {
        // This match began inside the text of the span taken before it, so it is skipped.
        if (f.start < p)
            continue;
        if (f.start > p)
            spans.append({SpanKind::Plain, text.mid(p, f.start - p), {}});
        // Most kinds show their first capture; the cases below rework images, icons and links.
        Span span{f.kind, f.match.captured(1), {}};
        switch (f.kind) {
        case SpanKind::Image: {
            const QString description = trim(f.match.captured(1));
            // An image whose description starts with "icon:", in any case, becomes an icon:
            // "![Icon:Folder](x)" gives the icon "folder" and drops the address.
            if (description.toLower().startsWith(QLatin1String("icon:")))
                span = {SpanKind::Icon, iconName(description.mid(5)), {}};
            else
                span = {SpanKind::Image, description, trim(f.match.captured(2))};
            break;
        }
        case SpanKind::Icon: span.text = iconName(span.text); break;
        case SpanKind::Link: span.address = f.match.captured(2); break;
        // A bare address is shown under the fixed label, with the address kept apart.
        case SpanKind::LinkUrl: span = {SpanKind::LinkUrl, kOpenLinkLabel, f.match.captured(1)}; break;
        default: break;
        }
        spans.append(span);
        p = f.end;
    }
    if (p < text.size())
        spans.append({SpanKind::Plain, text.mid(p), {}});
    return spans;
}

// ---- tables

bool isTableRow(const QString &line) { return line.startsWith(QLatin1Char('|')) && line.endsWith(QLatin1Char('|')); }

// Takes off the first and last character, which are the bars when isTableRow held, and trims each
// cell. "| a | b |" gives "a" and "b"; "|" alone gives one empty cell.
QStringList tableCells(const QString &line)
{
    const QString inner = line.size() >= 2 ? line.mid(1, line.size() - 2) : QString();
    QStringList cells = inner.split(QLatin1Char('|'));
    for (QString &cell : cells)
        cell = trim(cell);
    return cells;
}

// A row is a separator when every cell is empty or made only of dashes and colons, such as
// "|---|:--:|". A row of only empty cells counts as one too, while an empty list does not.
bool isTableSeparator(const QStringList &cells)
{
    static const QRegularExpression dashes(QStringLiteral("^[-:]+$"));
    if (cells.isEmpty())
        return false;
    return std::all_of(cells.begin(), cells.end(), [](const QString &cell) {
        const QString t = trim(cell);
        return t.isEmpty() || dashes.match(t).hasMatch();
    });
}

TableLayout layoutTable(const QList<QStringList> &rows, std::optional<int> width)
{
    TableLayout layout;
    for (const QStringList &row : rows)
        layout.columns = std::max(layout.columns, int(row.size()));
    if (layout.columns == 0)
        return layout;
    // The width is shared equally among the columns and held between the bounds. 900 over 4
    // columns gives 225; 400 over 4 gives 100, raised to 150; no width gives 280.
    layout.cellWidth = width ? std::clamp(*width / layout.columns, kMinCellWidth, kMaxCellWidth) : kMaxCellWidth;
    for (int i = 0; i < rows.size(); ++i) {
        // Separators are not drawn but keep their index. After a header and a separator, the next
        // row has index 2 and a white background, and the one after it is grey.
        if (isTableSeparator(rows[i]))
            continue;
        TableRow row;
        row.index = i;
        // Only the first line of the run is a header; when that line is itself a separator, no
        // drawn row is a header.
        row.header = i == 0;
        row.cells = rows[i];
        while (row.cells.size() < layout.columns)
            row.cells.append(QString());
        row.background = row.header ? QStringLiteral("#10b981")
                                    : (i % 2 == 1 ? QStringLiteral("#f8fafc") : QStringLiteral("#ffffff"));
        layout.rows.append(row);
    }
    return layout;
}

} // namespace chatmarkdown
