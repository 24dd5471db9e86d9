// The embedded default's image host: logos and photos are kept as files
// under rootDir/images and given by their local file address.
#pragma once

#include "base/clock.h"
#include "backends/object_storage.h"

#include <QString>

class FolderImageHost : public ImageHost {
public:
    explicit FolderImageHost(QString rootDir, const Clock &clock = Clock::system());

    // Stores the bytes as images/<milliseconds>-<random>.<ext>, the
    // extension guessed from the first bytes (png, jpg, gif, webp, else img),
    // and returns the file's address (base/file_address); nothing on any
    // other failure, a Failure with diskfull::kCode when the disk has no
    // room. A file not written whole is not kept.
    QCoro::Task<std::optional<QString>> uploadImage(QByteArray bytes) override;

    QString imagesDir() const;
    // The extension of a picture's bytes by their first bytes (png, jpg,
    // gif, webp); empty for anything else.
    static QString pictureExtension(const QByteArray &bytes);
    QString localFolder() const override { return imagesDir(); }

private:
    QString m_rootDir;
    const Clock &m_clock;
};
