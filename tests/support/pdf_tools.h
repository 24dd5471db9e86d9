// Helpers of the PDF tests: poppler's tools run on a written file, a small
// PNG to serve as a logo, and copies of the written files kept for looking at
// when BV_KEEP_PDF names a folder (nothing is written without it).
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

// The tool's standard output, or a text saying it failed.
inline QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline QByteArray pngBytes(int width = 40, int height = 20, const QColor &colour = QColor("#10B981"))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The folder BV_KEEP_PDF names (created), or an empty text when it is unset.
inline QString keptPdfFolder()
{
    const QString keep = qEnvironmentVariable("BV_KEEP_PDF");
    if (!keep.isEmpty())
        QDir().mkpath(keep);
    return keep;
}

// Copies a written file into BV_KEEP_PDF's folder under the given name.
inline void keepPdf(const QString &path, const QString &name)
{
    const QString keep = keptPdfFolder();
    if (keep.isEmpty())
        return;
    const QString copy = QDir(keep).filePath(name);
    QFile::remove(copy);
    QFile::copy(path, copy);
}

// Writes bytes into BV_KEEP_PDF's folder under the given name.
inline void keepPdfBytes(const QByteArray &bytes, const QString &name)
{
    const QString keep = keptPdfFolder();
    if (keep.isEmpty())
        return;
    QFile out(QDir(keep).filePath(name));
    if (out.open(QIODevice::WriteOnly))
        out.write(bytes);
}
