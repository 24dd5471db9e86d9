// Where the PDF documents go and how they open: every report and contract is
// saved in the user's Downloads folder (the documents folder when there is
// none) and opened with the desktop's viewer. Holds no state but the folder
// and opener overrides that tests set.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class PdfExportService {
public:
    // Writes bytes to the folder under the cleaned name, replacing a file
    // of that name, and returns the written file's path. Raises Failure
    // when no folder can be found or created, or the write fails; a failed
    // write leaves an earlier file of that name as it was.
    static QCoro::Task<QString> save(QByteArray bytes, QString fileName);

    // Opens the file with the desktop's default application. Raises Failure
    // naming the file when the desktop refuses.
    static QCoro::Task<void> open(QString filePath);

    // The folder that save writes into: Downloads when it exists, else the
    // documents folder (created by save). Empty when neither can be named.
    static QString targetFolder();
    // The user's Downloads folder when it exists; empty otherwise.
    static QString existingDownloadsFolder();

    // The name a typed or stored name is saved under: each of < > : " / \ |
    // ? * and every control character becomes "_"; a name left empty, "."
    // or "..", or longer than 255 bytes, becomes a safe name ending ".pdf".
    static QString cleanFileName(const QString &fileName);

    // Tests: the Downloads and documents folders to use instead of the
    // platform's (an empty downloads means "no Downloads folder"), and the
    // opener to call instead of the desktop's. Passing nothing restores.
    struct Folders {
        QString downloads;
        QString documents;
    };
    static void overrideFolders(std::optional<Folders> folders);
    using Opener = std::function<bool(const QString &filePath)>;
    static void overrideOpener(Opener opener);
};
