/*
 * Filters a file system model down to the plain files of one folder, by pushing the folder and
 * patterns into the source model and judging the rows it reports in filterAcceptsRow.
 */
#include "backup/FolderFileList.h"

#include <QDir>
#include <QFileSystemModel>

namespace tarlo::backup {

FolderFileList::FolderFileList(QObject *parent) : QSortFilterProxyModel(parent), files_(new QFileSystemModel(this)) {
    files_->setFilter(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    files_->setNameFilterDisables(false);
    setSourceModel(files_);
}

QModelIndex FolderFileList::list(const QString &folder, const QStringList &patterns) {
    // Cleaning the path makes "/a/b/" equal to "/a/b", so asking again for the same folder and
    // patterns leaves the model alone.
    const QString wanted = folder.isEmpty() || patterns.isEmpty() ? QString() : QDir::cleanPath(folder);
    if (wanted != folder_ || patterns != patterns_) {
        folder_ = wanted;
        patterns_ = patterns;
        if (!folder_.isEmpty()) files_->setNameFilters(patterns_);
        listed_ = folder_.isEmpty() ? QModelIndex() : files_->setRootPath(folder_);
        // The row test depends on folder_ and listed_, so old verdicts must be dropped before the
        // index is mapped below.
        invalidateFilter();
    }
    return mapFromSource(listed_);
}

QString FolderFileList::fileName(const QModelIndex &index) const {
    return index.isValid() ? files_->fileName(mapToSource(index)) : QString();
}

QModelIndex FolderFileList::indexOf(const QString &name) const {
    if (folder_.isEmpty()) return {};
    return mapFromSource(files_->index(QDir(folder_).filePath(name)));
}

bool FolderFileList::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    if (folder_.isEmpty()) return false;
    // The folders above the listed one carry the view's root; in the listed folder, files only.
    if (sourceParent != listed_) return true;
    return !files_->isDir(files_->index(sourceRow, 0, sourceParent));
}

}  // namespace tarlo::backup
