#include "base/program_command.h"

#include <QCoreApplication>

#include <algorithm>

QString shellWord(const QString &word)
{
    const bool plain = !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) {
        return (c.unicode() < 0x80 && c.isLetterOrNumber()) || QStringView(u"_./+-@%=,:").contains(c);
    });
    if (plain)
        return word;
    QString quoted = word;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString programCommand(const QStringList &arguments)
{
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    QStringList words{program.isEmpty() ? QStringLiteral("brivane-vedureve") : shellWord(program)};
    for (const QString &argument : arguments)
        words << shellWord(argument);
    return words.join(u' ');
}
