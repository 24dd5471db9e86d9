/*
 * Builds command lines that name the program's own file: programFile finds it, shellWord quotes
 * each word, and programCommand joins them with spaces.
 */
#include "base/program_command.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
const QString kProgramName = QStringLiteral("brivane-vedureve");
} // namespace

QString shellWord(const QString &word)
{
    const bool plain = !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) {
        // Only ASCII letters and digits count, so a non-ASCII letter such as é forces quoting.
        return (c.unicode() < 0x80 && c.isLetterOrNumber()) || QStringView(u"_./+-@%=,:").contains(c);
    });
    if (plain)
        return word;
    QString quoted = word;
    // Each quote ends the quoted run, is escaped, and reopens it: it's becomes 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString programFile()
{
    // applicationFilePath needs a running application object, so without one the path is empty.
    if (!QCoreApplication::instance())
        return QString();
    const QString running = QCoreApplication::applicationFilePath();
    const QFileInfo info(running);
    if (info.fileName() == kProgramName)
        return running;
    // A developer tool, a test or a benchmark: the program built beside it
    // (build/tools, build/tests, build/tests/bench beside build/src/app),
    // or installed in the same folder.
    const QDir folder = info.absoluteDir();
    for (const QString &place :
         {QStringLiteral("%1"), QStringLiteral("../src/app/%1"), QStringLiteral("../../src/app/%1")}) {
        // canonicalFilePath resolves the ../ steps and links, so the command names the file
        // directly.
        const QFileInfo program(folder.filePath(place.arg(kProgramName)));
        if (program.isFile() && program.isExecutable())
            return program.canonicalFilePath();
    }
    return QString();
}

QString programCommand(const QStringList &arguments)
{
    const QString program = programFile();
    QStringList words{program.isEmpty() ? kProgramName : shellWord(program)};
    for (const QString &argument : arguments)
        words << shellWord(argument);
    return words.join(u' ');
}
