// Opens a link tapped in an assistant answer, for the assistant page and the
// dashboard's compact assistant alike. Only web addresses (http, https)
// reach the browser; "www.x.com" is read as "https://www.x.com" and an
// address without a scheme does nothing. A stored document (a host that
// contains the documents' domain, or the embedded store's address form) is
// downloaded through the object store into the temporary folder and opened
// with the desktop's application. Each view passes its own failure texts.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;
class R2Service;

class LinkOpener {
public:
    struct Texts {
        QString fileError;  // a stored document could not be downloaded or opened
        QString cannotOpen; // the browser refused, or the scheme is not a web one
    };
    static const Texts kDashboardTexts;
    static const Texts kPageTexts;

    enum class Kind { Ignored, Web, StoredDocument, Refused };
    struct Target {
        Kind kind = Kind::Ignored;
        QString address; // trimmed, "https://" put before "www."
        QUrl url;
    };
    // What the link is, given the documents' domain (empty: only the
    // embedded form counts as stored).
    static Target classify(const QString &href, const QString &documentsDomain);

    // Opens the link, given the documents' domain (the installation's) and
    // the run's document files; the text of the notice to show, empty when
    // all went well or the link is ignored.
    static QCoro::Task<QString> open(R2Service &files, QString href, QString documentsDomain, Texts texts);
    // As open, then shows the notice over anchor when it is still there.
    static QCoro::Task<void> openFrom(QPointer<QWidget> anchor, R2Service &files, QString href, QString documentsDomain,
                                      Texts texts);

    // Tests: the browser and the folder of the opened copies to use instead
    // of the desktop's and the user's private viewing folder (the file opener is PdfExportService's). Nothing restores.
    using BrowserOpener = std::function<bool(const QUrl &)>;
    static void overrideBrowser(BrowserOpener opener);
    static void overrideTemporaryFolder(const QString &folder);
};
