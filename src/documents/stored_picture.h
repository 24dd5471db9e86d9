// Stored pictures (logos, photos, pictures of the assistant's answers)
// decoded no larger than they are drawn. A picture's file says little about
// its pixels: a PNG of one colour and 20000 x 20000 pixels takes 50 KB, and
// decoding it whole would take 1.6 GB, which the toolkit refuses. Large PNG
// files are read row by row and reduced while they are read; other formats
// are given the size to decode at (JPEG and WebP decode at a fraction of
// their size).
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QSize>

namespace storedpicture {

// The picture no larger than bound, proportions kept; a smaller one keeps
// its own size. A null image when the bytes are not a readable picture.
QImage decode(const QByteArray &bytes, QSize bound);

// The same on a thread of its own: for callers on the window's thread.
QCoro::Task<QImage> decodeInBackground(QByteArray bytes, QSize bound);

// Pictures of the PDF documents: about 600 dots per inch in their boxes.
inline constexpr QSize kDocumentBound{512, 512};
// Pictures on screen: the largest a page shows them, high-density screens
// included.
inline constexpr QSize kScreenBound{1024, 1024};

} // namespace storedpicture
