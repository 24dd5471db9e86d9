#include "kit/file_chooser.h"

#include "base/french.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QStandardPaths>

namespace chooser {

namespace {

// The file system model writes its dates in the system's format (12/16/26
// under an English system): this one gives them in French.
class FrenchDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        constexpr int kModifiedColumn = 3;
        if (role == Qt::DisplayRole && index.column() == kModifiedColumn) {
            if (const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel()))
                return frenchLocale().toString(files->lastModified(mapToSource(index)), QStringLiteral("dd/MM/yyyy HH:mm"));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

QStringList chosen(QFileDialog *dialog)
{
    const bool accepted = dialog->exec() == QDialog::Accepted;
    const QStringList files = accepted ? dialog->selectedFiles() : QStringList();
    delete dialog;
    return files;
}

} // namespace

QString startFolder(Kind kind)
{
    const auto location = kind == Kind::Pictures ? QStandardPaths::PicturesLocation : QStandardPaths::DocumentsLocation;
    const QString own = QStandardPaths::writableLocation(location);
    if (!own.isEmpty() && QDir(own).exists())
        return own;
    return QDir::homePath();
}

QFileDialog *makeOpenDialog(QWidget *parent, const QString &title, const QString &filter, Kind kind, bool many)
{
    auto *dialog = new QFileDialog(parent, title, startFolder(kind), filter);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(many ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setProxyModel(new FrenchDates(dialog));
    return dialog;
}

QString openFile(QWidget *parent, const QString &title, const QString &filter, Kind kind)
{
    return chosen(makeOpenDialog(parent, title, filter, kind)).value(0);
}

QStringList openFiles(QWidget *parent, const QString &title, const QString &filter, Kind kind)
{
    return chosen(makeOpenDialog(parent, title, filter, kind, true));
}

} // namespace chooser
