// A file written into a folder that holds many files, as a PDF saved into a
// full Téléchargements folder: the writer reads the folder for what killed
// runs left once in a run, not at every write. Prints the first write's
// time and the median of the next ones.
// Run: build/tests/bench_file_writer [files in the folder, 20000] [writes, 50]
#include "base/file_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int files = args.value(1, QStringLiteral("20000")).toInt();
    const int writes = std::max(1, args.value(2, QStringLiteral("50")).toInt());
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    for (int i = 0; i < files; ++i) {
        QFile f(dir.filePath(QStringLiteral("document-%1.pdf").arg(i)));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
    }
    // A document of a few pages.
    const QByteArray bytes(64 * 1024, 'p');
    QList<double> ms;
    for (int i = 0; i <= writes; ++i) {
        QElapsedTimer timer;
        timer.start();
        FileWriter writer(dir.filePath(QStringLiteral("rapport-%1.pdf").arg(i)));
        if (!writer.writeWhole(bytes))
            return 1;
        ms << timer.nsecsElapsed() / 1e6;
    }
    const double first = ms.takeFirst();
    std::sort(ms.begin(), ms.end());
    std::printf("%d files in the folder: first write %.2f ms, next %d writes median %.2f ms (%.2f to %.2f)\n", files,
                first, int(ms.size()), ms.at(ms.size() / 2), ms.first(), ms.last());
    return 0;
}
