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

class FileWriter;
class R2Service;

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

    // Copies of stored documents written to be opened (a document of the
    // profile or of a founder, a link of the assistant's answers) go to a
    // folder of the user's own, never to the shared temporary folder where
    // every account of the machine reads them: "viewed-documents" in the
    // user's cache folder, or chosen when given (tests). Created when
    // missing and kept to its owner (0700). Raises Failure when it cannot be
    // made, or is not a folder owned by the user (a link, another owner).
    static QString viewingFolder(const QString &chosen = QString());
    // Downloads the stored object from files into the viewing folder under
    // name (a plain file name) and returns the copy's path; the copy is
    // readable by its owner only (0600). None, with a log line, on any
    // failure.
    static QCoro::Task<std::optional<QString>> fetchViewingCopy(R2Service &files, QString objectKey, QString name,
                                                                QString chosenFolder = QString());

    // The name a typed or stored name is saved under: each of < > : " / \ |
    // ? * and every control character becomes "_"; a name left empty, "."
    // or "..", or longer than 255 bytes, becomes a safe name ending ".pdf".
    static QString cleanFileName(const QString &fileName);

    // The French sentence of a file that failed to be written at path:
    // what went wrong and where ("Impossible d'enregistrer <path> : le
    // disque est plein. Libérez de la place sur ce disque, puis
    // réessayez."), size the bytes it was to hold, outOfRoom whether the
    // system said the disk had no room. The system's own text (systemText,
    // often English) goes to the log only.
    static QString writeFailureText(const QString &path, qint64 size, bool outOfRoom, const QString &systemText);
    static QString writeFailureText(const FileWriter &failed, qint64 size);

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
