// A long assistant answer mixing every kind of Markdown block, shared by
// the parser's test and the benchmarks of the parser and the assistant
// page, so that all three read the same text.
#pragma once

#include <QStringList>

// 2,000 lines: 250 times a heading, a paragraph with emphasis, code and a
// link, a table of one row with an icon, a bullet, a numbered item and a
// blank line.
inline QStringList mixedMarkdownLines()
{
    QStringList lines;
    for (int i = 0; i < 250; ++i)
        lines << "## Section"
              << "Texte **gras** et *italique* avec `code` et [lien](https://a.b)"
              << "| A | B | C |"
              << "|---|---|---|"
              << "| 1 | **2** | [[icon:folder]] |"
              << "- point"
              << "1. item"
              << "";
    return lines;
}
