// Long assistant answers shared by the benchmarks of the dashboard's
// compact assistant and of the assistant page, so that both views are
// measured on the same texts; and the processor time of the calling thread.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <ctime>

namespace benchanswers {

// 2,000 lines: sections of a heading, a paragraph with emphasis and a link,
// a table of 90 rows of 4 cells, then a short list.
inline QString tablesAnswer()
{
    QStringList lines;
    int table = 0;
    while (lines.size() < 2000) {
        lines << QStringLiteral("## Section %1").arg(table + 1) << QString()
              << QStringLiteral("Analyse **détaillée** des encaissements, voir [le détail](https://kora.sn/%1).")
                     .arg(table)
              << QString() << QStringLiteral("| Partenaire | Mois | Montant | Statut |")
              << QStringLiteral("|---|---|---:|---|");
        for (int r = 0; r < 90; ++r)
            lines << QStringLiteral("| Société %1 | %2/2025 | %3 F CFA | %4 |")
                         .arg(r)
                         .arg(1 + r % 12)
                         .arg(150000 + r * 1000)
                         .arg(r % 3 ? QStringLiteral("Payé") : QStringLiteral("En retard"));
        lines << QString() << QStringLiteral("- point un") << QStringLiteral("- point deux") << QString();
        ++table;
    }
    lines.resize(2000);
    return lines.join(u'\n');
}

// 2,000 lines of every common block: 250 rounds of a heading, a paragraph
// with emphasis, code and a link, a two-line table with an icon, a bullet,
// a numbered item and a gap.
inline QString mixedAnswer()
{
    QStringList lines;
    for (int i = 0; i < 250; ++i)
        lines << QStringLiteral("## Section %1").arg(i)
              << QStringLiteral("Texte **gras** et *italique* avec `code` et [lien](https://a.b/%1)").arg(i)
              << QStringLiteral("| A | B | C |") << QStringLiteral("|---|---|---|")
              << QStringLiteral("| 1 | **2** | [[icon:folder]] |") << QStringLiteral("- point")
              << QStringLiteral("1. item") << QString();
    return lines.join(u'\n');
}

inline QByteArray chatBody(const QString &content)
{
    QJsonObject choice{{QStringLiteral("message"), QJsonObject{{QStringLiteral("content"), content}}},
                       {QStringLiteral("finish_reason"), QStringLiteral("stop")}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

// Processor time of the calling thread, in microseconds: the machine may be
// shared, and wall time then counts the other programs' turns too.
inline qint64 threadCpuMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

} // namespace benchanswers
