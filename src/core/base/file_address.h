// The addresses of the local files the embedded default hands out: its
// pictures (kept in the records) and the documents it opens. They are
// written fully encoded (blanks, accents, "#" and "%" escaped), a form every
// address parser reads. Earlier runs stored them half decoded (blanks and
// accents as they are, "#" and "%" escaped, as QUrl::toString gives them),
// and the stored records still hold those: both forms read as the same file.
#pragma once

#include <QString>

#include <optional>

namespace fileaddress {

// The address of the file at an absolute path, in ASCII.
QString of(const QString &path);

// Whether the text is meant as a file address (its scheme is "file").
bool isFileAddress(const QString &address);

// The absolute path, "." and ".." parts resolved, of the file that a file
// address names, in either stored form; nothing for any other address and
// for a file address with a host, a query or a fragment, which the program
// never writes. Links are not followed: who reads the file checks where it
// really lies.
std::optional<QString> localPath(const QString &address);

} // namespace fileaddress
