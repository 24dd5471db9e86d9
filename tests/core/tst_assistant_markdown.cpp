/*
 * Tests the assistant's markdown reader. parseBlocks splits an answer into typed blocks, and
 * parseSpans splits one line into inline spans. dropdownType and dropdownTitle read a dropdown
 * header, while isTableRow, tableCells and layoutTable turn table lines into drawn rows and a cell
 * width. The describe helpers flatten blocks and spans into one compact string, so each data row
 * states a case's whole expected result as a single literal.
 */
#include "rules/assistant_markdown.h"
#include "support/markdown_samples.h"

#include <QTest>

using namespace chatmarkdown;

namespace {

// Declared ahead because describing a dropdown block recurses into its children list.
QString describe(const QList<Block> &blocks);

QString describe(const Block &b)
{
    // Each kind prints a short tag. Headings print the value of headingSize rather than the raw
    // level: the rows below expect "## Titre" as heading20 and "# T" as heading24.
    switch (b.kind) {
    case BlockKind::Gap: return "gap";
    case BlockKind::Heading: return QStringLiteral("heading%1:%2").arg(headingSize(b.headingLevel)).arg(b.text);
    case BlockKind::Code: return QStringLiteral("code[%1]:%2").arg(b.label, b.text);
    case BlockKind::Dropdown: return QStringLiteral("dropdown[%1]%2{%3}").arg(b.label, b.text, describe(b.children));
    case BlockKind::Table: {
        QStringList rows;
        for (const QStringList &r : b.rows)
            rows << r.join('|');
        return "table:" + rows.join(';');
    }
    case BlockKind::Callout: return QStringLiteral("callout[%1]:%2").arg(b.label, b.text);
    case BlockKind::Task: return QStringLiteral("task %1:%2").arg(b.done ? "done" : "open", b.text);
    case BlockKind::Rule: return "rule";
    case BlockKind::Quote: return "quote:" + b.text;
    case BlockKind::Bullet: return "bullet:" + b.text;
    case BlockKind::Numbered: return QStringLiteral("item %1:%2").arg(b.label, b.text);
    case BlockKind::Paragraph: return "paragraph:" + b.text;
    }
    // Reached only when kind holds a value that none of the listed cases cover.
    return {};
}

QString describe(const QList<Block> &blocks)
{
    // Blocks are joined with " / ", and a dropdown's children use the same separator inside its
    // braces.
    QStringList parts;
    for (const Block &b : blocks)
        parts << describe(b);
    return parts.join(" / ");
}

QString describe(const QList<Span> &spans)
{
    QStringList parts;
    for (const Span &s : spans) {
        // Indexed by int(s.kind), so this list must follow the order of the Span kind enumeration,
        // or spans print under the wrong name.
        static const char *names[] = {"plain", "code",   "image",  "icon", "bolditalic",
                                      "bold",  "italic", "strike", "link", "url"};
        QString part = QStringLiteral("%1(%2)").arg(names[int(s.kind)], s.text);
        // Only spans that carry an address, such as links, urls and images, get the "->address"
        // suffix.
        if (!s.address.isEmpty())
            part += "->" + s.address;
        parts << part;
    }
    // Spans are joined by a single space, so a span's own spaces stay visible inside its
    // parentheses, as in "plain( et )".
    return parts.join(' ');
}

} // namespace

// QTest runs each private slot as a test, and each *_data slot fills the rows for the slot with
// the same name.
class TestAssistantMarkdown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blocks_data();
    void blocks();
    void spans_data();
    void spans();
    void dropdownTypes_data();
    void dropdownTypes();
    void tableRows_data();
    void tableRows();
    void tableWidths();
    void largeAnswers();
};

void TestAssistantMarkdown::blocks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The lines are joined with '\n' so that each row is a multi-line answer. The name becomes the
    // row's tag in test output.
    auto row = [](const char *name, const QStringList &lines, const QString &expected) {
        QTest::newRow(name) << lines.join('\n') << expected;
    };
    // An empty answer still gives one gap block, not an empty list.
    row("empty text", {""}, "gap");
    // A line starting with "**" is read as a bullet, and only the first star is consumed, so its
    // text starts with "*Important**".
    row("bold at line start is a bullet", {"**Important** : payer"}, "bullet:*Important** : payer");
    row("rules hide their text", {"***texte***", "___texte___", "-----"}, "rule / rule / rule");
    // A one-word alt text becomes the callout's type, and whatever follows the closing bracket,
    // here "(adresse)", becomes its text.
    row("one-word image is a grey callout", {"![Logo](adresse)"}, "callout[Logo]:(adresse)");
    row("longer image description is a paragraph", {"![Logo de l'entreprise](adresse)"},
        "paragraph:![Logo de l'entreprise](adresse)");
    // "succès" has a non-ASCII letter, so the line stays a paragraph. "tip" makes a callout with
    // its leading spaces dropped.
    row("callout type is ASCII only", {QStringLiteral("![succès] ok"), "![tip]   astuce"},
        QStringLiteral("paragraph:![succès] ok / callout[tip]:astuce"));
    // "#Titre" with no space is a paragraph. "#Titre principal" becomes heading4 with only
    // "principal" as its text, and ten hashes also give heading4.
    row("headings count their first space", {"#Titre principal", "#Titre", "## Titre", "########## Loin"},
        "heading4:principal / paragraph:#Titre / heading20:Titre / heading4:Loin");
    // Only a lowercase x marks a task done, so "[X]" becomes a bullet. "  + [ ] x" is a task, but
    // the indented "  - item" is a paragraph.
    row("tasks", {"- [x] fait", "* [ ] à faire", "  + [ ] x", "- [X] fait", "  - item", "- [x]"},
        QStringLiteral(
            "task done:fait / task open:à faire / task open:x / bullet:[X] fait / paragraph:  - item / task done:"));
    // Only one '>' is removed from a quote. A number followed by '.' is a list item whose label
    // keeps the dot and a space: "12.5" splits as label "12. " and text "5 % de hausse". "1)" is a
    // paragraph, and '•' starts a bullet.
    row("quotes and numbers", {">> texte", "12.5 % de hausse", "3.", "1)", QStringLiteral("• point")},
        QStringLiteral("quote:> texte / item 12. :5 % de hausse / item 3. : / paragraph:1) / bullet:point"));
    // A fence inside an open dropdown is emitted before the dropdown. Between two header tags,
    // info wins over warning.
    row("code fence inside a dropdown comes first", {">>> [warning] [info] Attention", "```", "c", "```", "y", ">>>"},
        "code[]:c / dropdown[info]Attention{paragraph:y}");
    // A second ">>>" closes the open dropdown, so the next ">>>" starts a sibling rather than a
    // nested child.
    row("dropdowns do not nest", {">>> A", "a", ">>>", ">>> [tip] B", "**b**", ">>>"},
        "dropdown[default]A{paragraph:a} / dropdown[tip]B{bullet:*b**}");
    row("dropdown title keeps emphasis marks", {">>> [note] **Gras** [x]"}, "dropdown[note]**Gras**{gap}");
    row("table ends before a heading", {"| a | b |", "# T"}, "table:a|b / heading24:T");
    // The fence's language goes into the label. Inside the fence, "|x|" and ">>>" stay code text,
    // and each table ends where a fence or dropdown begins.
    row("table ends before a fence and a dropdown", {"|a|", "```py", "|x|", ">>>", "```", "|b|", ">>> I"},
        "table:a / code[py]:|x|\n>>> / table:b / dropdown[default]I{gap}");
    // Without a closing fence every remaining line is code. Trailing blanks are trimmed, but the
    // leading spaces of "   y" stay.
    row("unclosed fence keeps every line", {"```", "x  ", "   y"}, "code[]:x\n   y");
    // A fence line carrying a word still closes the block.
    row("closing fence ignores its word", {"```", "  a", "```python", "b"}, "code[]:a / paragraph:b");
    row("indented fence is a paragraph", {"  ```", "x"}, "paragraph:  ``` / paragraph:x");
    // "| suite" has no closing bar, so it is not a row. The rows around it still join one table,
    // and the half row follows the table.
    row("half row inside a run goes after the table", {"| a |", "| suite", "| b |", "fin"},
        "table:a;b / paragraph:| suite / paragraph:fin");
    row("lone bar is an empty row", {"|"}, "table:");
    // Trailing '\r' is removed from every line, and a line holding only '\r' is a gap.
    row("windows line ends", {"# A\r", "- b\r", "\r"}, "heading24:A / bullet:b / gap");
    // A no-break space and a byte-order mark at the end count as blanks.
    row("unicode blanks at the end are dropped", {QStringLiteral("texte\u00A0\uFEFF")}, "paragraph:texte");
    row("paragraph keeps its indentation", {"   texte"}, "paragraph:   texte");
}

void TestAssistantMarkdown::blocks()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(describe(parseBlocks(text)), expected);
}

void TestAssistantMarkdown::spans_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bold and italic") << "**a** et *b*"
                                     << "bold(a) plain( et ) italic(b)";
    QTest::newRow("bold italic") << "***x*** ___y___"
                                 << "bolditalic(x) plain( ) bolditalic(y)";
    QTest::newRow("code hides bold") << "`**x**`"
                                     << "code(**x**)";
    // Underscores inside a word still toggle italic.
    QTest::newRow("underscores") << "mon_fichier_test"
                                 << "plain(mon) italic(fichier) plain(test)";
    // Single stars between numbers are read as italic markers too.
    QTest::newRow("stars between numbers") << "2 * 3 * 4"
                                           << "plain(2 ) italic( 3 ) plain( 4)";
    QTest::newRow("struck") << "~~non~~"
                            << "strike(non)";
    QTest::newRow("link label keeps marks") << "[**Voir**](adresse)"
                                            << "link(**Voir**)->adresse";
    QTest::newRow("link cut at first parenthesis") << "[a](http://x/(y))"
                                                   << "link(a)->http://x/(y plain())";
    // Icon names are matched case-insensitively, and a name not in the table falls back to
    // "widgets", as the next rows show.
    QTest::newRow("icon any case") << "[[icon:Vodarado_Rounded]]"
                                   << "icon(business)";
    QTest::newRow("icon known") << "[[icon:trending_up_rounded]]"
                                << "icon(trending_up)";
    QTest::newRow("icon unknown") << "[[icon:inconnu]]"
                                  << "icon(widgets)";
    // A hyphen in the name stops icon reading, so the whole text stays plain.
    QTest::newRow("icon with hyphen") << "[[icon:mon-icone]]"
                                      << "plain([[icon:mon-icone]])";
    QTest::newRow("image as icon") << "![icon:folder](x)"
                                   << "icon(folder)";
    QTest::newRow("image without description") << "![](x)"
                                               << "image()->x";
    QTest::newRow("image trims") << "![ Logo ]( http://a/b.png )"
                                 << "image(Logo)->http://a/b.png";
    // Only https addresses in angle brackets become url spans, labelled "Ouvrir le lien". The ftp
    // and bare forms stay plain.
    QTest::newRow("angle link") << "<https://a.b>"
                                << "url(Ouvrir le lien)->https://a.b";
    QTest::newRow("angle other scheme") << "<ftp://a.b>"
                                        << "plain(<ftp://a.b>)";
    QTest::newRow("bare address") << "https://a.b"
                                  << "plain(https://a.b)";
    // Only the exact lowercase "<br>" becomes a line break, and it also works inside bold.
    QTest::newRow("line break") << "a<br>b"
                                << "plain(a\nb)";
    QTest::newRow("other breaks stay") << "<BR><br/>"
                                       << "plain(<BR><br/>)";
    QTest::newRow("bold across a break") << "**a<br>b**"
                                         << "bold(a\nb)";
    QTest::newRow("empty") << ""
                           << "";
}

void TestAssistantMarkdown::spans()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(describe(parseSpans(line)), expected);
}

void TestAssistantMarkdown::dropdownTypes_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("title");
    // The tag matching is case-insensitive and accepts French names ("SUCCÈS", "Avertissement",
    // "astuce"). An unknown tag gives "default" and is still dropped from the title.
    QTest::newRow("info first") << "[warning] [info] Attention"
                                << "info"
                                << "Attention";
    QTest::newRow("french tag") << QStringLiteral("Bilan [SUCCÈS]") << "success"
                                << "Bilan";
    QTest::newRow("avertissement") << "[Avertissement] Stock"
                                   << "warning"
                                   << "Stock";
    QTest::newRow("none") << "Simple [autre]"
                          << "default"
                          << "Simple";
    QTest::newRow("astuce") << "[astuce]"
                            << "tip"
                            << "";
}

void TestAssistantMarkdown::dropdownTypes()
{
    QFETCH(QString, header);
    QFETCH(QString, type);
    QFETCH(QString, title);
    QCOMPARE(dropdownType(header), type);
    QCOMPARE(dropdownTitle(header), title);
}

void TestAssistantMarkdown::tableRows_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected"); // index:cells:colour, per drawn row
    // Index counts source lines, and a separator line is not drawn. A first row followed by a
    // separator is the header. The other rows are coloured by the parity of their index: odd gives
    // #f8fafc and even gives #ffffff. The short row "| 3 |" is padded with an empty cell to the
    // header's two columns.
    QTest::newRow("usual table") << QStringList{"| A | B |", "|---|:---:|", "| 1 | 2 |", "| 3 |"}
                                 << "0H:A,B:#10b981 2:1,2:#ffffff 3:3,:#f8fafc";
    // The middle separator is skipped without shifting indexes, so rows 2 and 4 are both white.
    // The row whose cells are all empty, "| | |", is not drawn.
    QTest::newRow("middle separator keeps striping")
        << QStringList{"| A |", "|---|", "| 1 |", "| --- |", "| 2 |", "| | |"}
        << "0H:A,:#10b981 2:1,:#ffffff 4:2,:#ffffff";
    // A separator as the first line means there is no header, and the data rows start at index 1.
    QTest::newRow("leading separator, no header")
        << QStringList{"|---|", "| 1 |", "| 2 |"} << "1:1:#f8fafc 2:2:#ffffff";
    QTest::newRow("single row is a header") << QStringList{"| seul |"} << "0H:seul:#10b981";
    QTest::newRow("empty cells split") << QStringList{"| a || b |"} << "0H:a,,b:#10b981";
    // Backticks do not protect a bar: the cell still splits inside the code.
    QTest::newRow("bar inside code splits") << QStringList{"| `a|b` |"} << "0H:`a,b`:#10b981";
    // "||" yields one empty cell and is not drawn. "| x |" keeps index 1, is not a header, and is
    // striped as an odd row.
    QTest::newRow("double bar is one empty cell") << QStringList{"||", "| x |"} << "1:x:#f8fafc";
}

void TestAssistantMarkdown::tableRows()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    QList<QStringList> rows;
    for (const QString &line : lines) {
        QVERIFY(isTableRow(line));
        rows << tableCells(line);
    }
    QStringList parts;
    for (const TableRow &r : layoutTable(rows, 600).rows)
        parts
            << QStringLiteral("%1%2:%3:%4").arg(r.index).arg(r.header ? "H" : "").arg(r.cells.join(','), r.background);
    QCOMPARE(parts.join(' '), expected);
}

void TestAssistantMarkdown::tableWidths()
{
    // The expected widths show how 600 is shared. Three columns get 600/3 = 200. Two columns would
    // get 300, but the result is 280. Ten columns would get 60, but the result is 150. With no
    // available width a single column gets 280, and no input gives no rows.
    const QList<QStringList> ten = {QStringList(10, "x")};
    QCOMPARE(layoutTable(ten, 600).cellWidth, 150);
    QCOMPARE(layoutTable({{"a", "b"}}, 600).cellWidth, 280);
    QCOMPARE(layoutTable({{"a", "b", "c"}}, 600).cellWidth, 200);
    QCOMPARE(layoutTable({{"a"}}, std::nullopt).cellWidth, 280);
    QCOMPARE(layoutTable({}, 600).rows.size(), 0);
}

void TestAssistantMarkdown::largeAnswers()
{
    // mixedMarkdownLines supplies 2000 lines. This test checks only that parsing finishes and
    // yields more than 1000 blocks.
    const QStringList lines = mixedMarkdownLines();
    const QString text = lines.join('\n');
    QCOMPARE(lines.size(), 2000);
    // Its time is bench_markdown's.
    const QList<Block> blocks = parseBlocks(text);
    QVERIFY(blocks.size() > 1000);
}

QTEST_GUILESS_MAIN(TestAssistantMarkdown)
#include "tst_assistant_markdown.moc"
