#include "kit/file_chooser.h"

#include "base/french.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>

namespace chooser {

namespace {

// Room for the list's four columns, names included, where the window has it.
constexpr QSize kDialogSize(960, 560);
constexpr int kPlacesWidth = 180;
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kModifiedColumn = 3;
const QString kDateFormat = QStringLiteral("dd/MM/yyyy HH:mm");

// The file system model writes its sizes, dates and folders' type in the
// system's language ("5 bytes", "2.38 MiB", 12/16/26, "Folder" under an
// English system): this one gives them in French ("5 octets", "2,38 Mio",
// 16/12/2026, "Dossier").
class FrenchSizesAndDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role == Qt::DisplayRole && files) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == kModifiedColumn)
                return frenchLocale().toString(files->lastModified(source), kDateFormat);
            if (index.column() == kSizeColumn && !files->isDir(source))
                return frenchLocale().formattedDataSize(files->size(source));
            if (index.column() == kTypeColumn && files->isDir(source))
                return QStringLiteral("Dossier"); // Qt's French texts miss this one
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Each column of the list as wide as its title and its longest usual
// entry, the name taking what is left: the dialog's own widths are those of
// English entries ("10/29/81 02:02PM"), narrower than the French titles.
void fitColumns(QFileDialog *dialog)
{
    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView *header = view->header();
    const QFontMetrics entries(view->font());
    const QFontMetrics titles(header->font());
    constexpr int kRoom = 24; // the cell's margins and the sort mark
    const QString widest[] = {QString(), frenchLocale().formattedDataSize(1023LL * 1024 * 1024 + 1000 * 1024),
                              QStringLiteral("document PDF"),
                              frenchLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(20, 58)), kDateFormat)};
    for (int column = kSizeColumn; column <= kModifiedColumn; ++column) {
        const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
        header->resizeSection(column,
                              qMax(titles.horizontalAdvance(title), entries.horizontalAdvance(widest[column])) + kRoom);
    }
    header->resizeSection(0, qMax(header->sectionSize(0), entries.horizontalAdvance(QString(32, QLatin1Char('n')))));
    // The places beside the list wide enough for a folder's name.
    if (auto *splitter = dialog->findChild<QSplitter *>(QStringLiteral("splitter")); splitter && splitter->count() == 2)
        splitter->setSizes({kPlacesWidth, kDialogSize.width() - kPlacesWidth});
}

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
    dialog->setProxyModel(new FrenchSizesAndDates(dialog));
    fitColumns(dialog);
    dialog->resize(kDialogSize.boundedTo(parent ? parent->window()->size() - QSize(48, 48) : kDialogSize));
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
