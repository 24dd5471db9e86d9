// The program's file chooser: Qt's own dialog, so that it reads French
// whatever the desktop's language (with Qt's French texts loaded, see
// theme::install), its sizes and dates written the French way in columns
// wide enough for them, opening in the folder the kind of file belongs in.
#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace chooser {

enum class Kind {
    Pictures,  // the pictures folder
    Documents, // the documents folder
};

// The folder a chooser of that kind opens in: the kind's own folder when it
// exists, else the user's home folder.
QString startFolder(Kind kind);

// A chooser of existing files (one, or several when many is true), not yet
// shown; the caller owns it.
QFileDialog *makeOpenDialog(QWidget *parent, const QString &title, const QString &filter, Kind kind, bool many = false);

// Shows a chooser and waits for it: the chosen file, or empty when none was.
QString openFile(QWidget *parent, const QString &title, const QString &filter, Kind kind);
// The same for several files.
QStringList openFiles(QWidget *parent, const QString &title, const QString &filter, Kind kind);

} // namespace chooser
