// The picture of a person or an enterprise: the picture at its stored
// address (RemotePicture: through PictureSource, cached), else its letter
// on a fill. Each page gives its own look.
#pragma once

#include "kit/remote_picture.h"

#include <QColor>
#include <QFont>

struct AvatarLook {
    int size = 40;
    qreal radius = 0;
    RemotePicture::Fit fit = RemotePicture::Fit::Cover;
    QColor background; // under the picture; none when invalid
    // The letter's fill: from one colour to the other, across the diagonal
    // or from left to right; none when fillFrom is invalid, one colour when
    // fillTo is.
    QColor fillFrom;
    QColor fillTo;
    bool diagonalFill = true;
    QColor letterColor = Qt::white;
    int letterSize = 17;
    QFont::Weight letterWeight = QFont::Bold;
    // Shown instead of the letter when the picture could not be loaded;
    // the letter when empty.
    QString failedLetter;
    // The letter stays while the picture loads (no turning ring).
    bool letterWhileLoading = false;
};

// An empty address shows the letter at once; imagesFolder as RemotePicture's.
RemotePicture *makeAvatar(const QString &imagesFolder, const QString &address, const QString &letter,
                          const AvatarLook &look, QWidget *parent = nullptr);
