#pragma once
// The files of one folder that match name patterns, as the restore and guest-data windows list
// them. Only files are offered: the file system model alone also shows the folders on the way to
// any folder it listed before, even with folders filtered out. Without a folder, or without a
// pattern, nothing is listed.

#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>
#include <QStringList>

class QFileSystemModel;

namespace tarlo::backup {

class FolderFileList : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit FolderFileList(QObject *parent = nullptr);

    // Lists the folder; the view takes the index given as its root.
    QModelIndex list(const QString &folder, const QStringList &patterns);
    // The file's name; empty for an invalid index.
    QString fileName(const QModelIndex &index) const;
    // The index of a file of the listed folder, by name.
    QModelIndex indexOf(const QString &name) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QFileSystemModel *files_ = nullptr;
    QString folder_;
    QStringList patterns_;
    QPersistentModelIndex listed_;
};

}  // namespace tarlo::backup
