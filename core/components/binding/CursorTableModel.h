#pragma once
// A table model over a data source's cursor, for grids and lists: one row per record of the
// cursor's view (order, scope, filter, selection), following the cursor's moves, re-read after
// a post and when the view changes (the cursor goes to its first record), and writing edits
// through the cursor's edit and post.
//
// The rows are read quietly after the event that changed them (a queued reload), so that a
// handler in the middle of a walk never sees the cursor moved. Call reload() after changing a
// view in a way that leaves the cursor on a record it already showed (a narrower scope that
// keeps the first record, a delete).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractTableModel>

#include "core/components/binding/CursorRows.h"
#include "core/components/binding/DataSource.h"

namespace tarlo::components {

struct CursorColumn {
    std::string field;
    QString title;  // empty: the field's name
    bool editable = false;
    // Empty: the field's display text.
    std::function<QString(const dbf::Value &)> display;
    // Set: the column shows this value of the record instead of a field (`field` then only
    // names it), for calculated fields.
    CursorRows::Compute compute;
};

class CursorTableModel : public QAbstractTableModel, private DataLink {
    Q_OBJECT
public:
    static constexpr int RecnoRole = Qt::UserRole + 1;

    CursorTableModel(DataSource &source, std::vector<CursorColumn> columns, QObject *parent = nullptr);
    // Over a cursor with a data source of its own.
    CursorTableModel(dbf::Cursor &cursor, std::vector<CursorColumn> columns, QObject *parent = nullptr);
    ~CursorTableModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Moves the cursor to the row, edits and (with autoPost) posts. False, with lastError(),
    // when the text is no value of the field or the record cannot be edited or written.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Rows read a page at a time around what is shown, at most `pages` pages of `pageRows` rows
    // held (for grids over large views); 0 reads every row at once (the default).
    void setWindow(int pageRows, int pages);
    // Rows whose values are held now.
    int heldRows() const { return rows_.heldRows(); }

    // Post each edit at once (the default); otherwise it is posted when the cursor moves.
    void setAutoPost(bool on) { autoPost_ = on; }
    const QString &lastError() const { return lastError_; }

    // The row of the cursor's current record; -1 when it is none.
    int currentRow() const { return currentRow_; }
    // Makes the row's record the cursor's current one.
    bool setCurrentRow(int row);
    // Reads the rows now.
    void reload();
    // The current record's buffer changed (a field control wrote to it): show it.
    void currentRecordChanged();

signals:
    void currentRowChanged(int row);
    void writeFailed(const QString &message);

private:
    void dataEvent(DataEvent event) override;
    void scheduleReload();
    void setCurrent(int row);
    std::vector<std::string> fieldNames() const;
    std::vector<CursorRows::Compute> computed() const;

    std::unique_ptr<DataSource> ownSource_;
    std::vector<CursorColumn> columns_;
    CursorRows rows_;
    int pageRows_ = 0, pages_ = 0;
    int currentRow_ = -1;
    bool reloadQueued_ = false;
    bool stale_ = true;
    bool autoPost_ = true;
    QString lastError_;
};

}  // namespace tarlo::components
