// The static page of a showcase website served by the program's own
// website worker: the enterprise's texts, contact details, network links
// and pictures as one HTML page. Every text comes from stored data typed by
// a user: it is escaped, and only http and https addresses become links.
// Pure; the worker fetches the pictures and writes the files.
#pragma once

#include "base/value.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace localsite {

// The picture addresses a site shows, in the order of their files: the
// logo, the cover image, then the gallery's (six at most).
inline constexpr int kMaxGalleryPictures = 6;

// What the page shows, read from the enterprise document.
struct Content {
    QString name;
    QString slogan;
    QString description;
    // The thirteen "websiteProfile" texts by key ("phone", "whatsapp", ...).
    QHash<QString, QString> profile;
    std::optional<QString> logoAddress;
    std::optional<QString> heroAddress;
    QStringList galleryAddresses;

    // From the enterprise document: texts of another kind count as absent;
    // fallbackName serves when the document has no name.
    static Content fromDocument(const ValueMap &enterprise, const QString &fallbackName);
};

// The file names of the pictures once copied ("images/<name>"); empty where
// a picture could not be copied.
struct Pictures {
    QString logo;
    QString hero;
    QStringList gallery;
};

// The content type served for a file name of the site.
QByteArray contentType(const QString &fileName);

// The text with &, <, >, " and ' written as entities.
QString escape(const QString &text);
// The address as a link when it is an http or https address with a host;
// none otherwise.
std::optional<QString> webLink(const QString &text);
// True when the text names another scheme ("javascript:", "data:", ...):
// such a value is neither a link nor shown.
bool hasOtherScheme(const QString &text);

// The whole page, UTF-8.
QByteArray pageHtml(const Content &content, const Pictures &pictures);

} // namespace localsite
