// Plain text of a file attached to an assistant question, read on this
// computer before anything is sent: text and CSV files, .docx documents and
// .xlsx workbooks. PDF files and images are refused (there is no PDF or
// character-recognition reader), and so is every other format. The reading
// runs on a thread of its own so that a large workbook never holds up the
// window.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class WorkerThread;

struct ExtractedDocument {
    QString name; // the file name as given
    QString text; // trimmed, never empty
};

class LocalDocumentExtractor {
public:
    LocalDocumentExtractor();
    ~LocalDocumentExtractor();

    // Fails with a Failure whose text is the French reason: a refused
    // format, no readable text, a file too large, or a damaged document.
    QCoro::Task<ExtractedDocument> extract(QByteArray bytes, QString fileName);
    // As extract, the bytes read from the file at path first (on the
    // reader's thread; a file over the limit is not read).
    QCoro::Task<ExtractedDocument> extractFile(QString path, QString fileName);
    // The same work on the calling thread.
    static ExtractedDocument extractNow(const QByteArray &bytes, const QString &fileName);

    // The largest file, or part of a document once unpacked, read locally.
    static constexpr qint64 kMaxBytes = 64LL * 1024 * 1024;

    // The part of the name after its last ".", in lower case; empty without
    // a "." or when the name ends with one.
    static QString extensionOf(const QString &fileName);
    static QString docxText(const QByteArray &bytes);
    static QString xlsxText(const QByteArray &bytes);

private:
    QCoro::Task<ExtractedDocument> runOnThread(std::function<ExtractedDocument()> work);
    std::unique_ptr<WorkerThread> m_thread;
};
