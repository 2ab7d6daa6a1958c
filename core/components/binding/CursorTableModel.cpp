/*
 * Shows a cursor's view as a Qt table and writes edited cells back. Values come from a CursorRows
 * copy, except that the current record shows its live buffer while it is edited. Events of the
 * data source arrive in dataEvent(), which mostly moves the current row or queues a reload, so
 * that several events in a row cost one pass. reload() builds fresh rows, compares their record
 * numbers with the old ones and picks between a plain data change and a model reset. stale_ marks
 * rows waiting to be read again, reloadQueued_ a call already posted.
 */
#include "core/components/binding/CursorTableModel.h"

#include <QMetaObject>

#include "core/components/binding/FieldText.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/Text.h"

namespace tarlo::components {

// fieldNames() and computed() read columns_, so columns_ has to be declared, and thus initialised,
// before rows_.
CursorTableModel::CursorTableModel(DataSource &source, std::vector<CursorColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), rows_(fieldNames(), computed()) {
    setDataSource(&source);
    reload();
}

CursorTableModel::CursorTableModel(dbf::Cursor &cursor, std::vector<CursorColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), ownSource_(std::make_unique<DataSource>(&cursor)), columns_(std::move(columns)),
      rows_(fieldNames(), computed()) {
    setDataSource(ownSource_.get());
    reload();
}

// Detaches while the members still exist: ownSource_ is destroyed only after this body has run.
CursorTableModel::~CursorTableModel() { setDataSource(nullptr); }

std::vector<std::string> CursorTableModel::fieldNames() const {
    std::vector<std::string> names;
    for (const CursorColumn &c : columns_) names.push_back(c.field);
    return names;
}

std::vector<CursorRows::Compute> CursorTableModel::computed() const {
    std::vector<CursorRows::Compute> out;
    for (const CursorColumn &c : columns_) out.push_back(c.compute);
    return out;
}

int CursorTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_.size(); }

int CursorTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant CursorTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columnCount()) return {};
    if (role == RecnoRole) return static_cast<qulonglong>(rows_.recno(index.row()));
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const CursorColumn &column = columns_[static_cast<std::size_t>(index.column())];
    const dbf::Cursor *cursor = dataSet();
    // The current record while it is edited shows its buffer.
    dbf::Value value = rows_.value(index.row(), index.column());
    if (cursor && cursor->isOpen() && editing() && index.row() == currentRow_) {
        // A computed column whose name is no field of the table keeps its stored value until the
        // row is read again.
        const int i = cursor->schema().indexOf(column.field);
        if (i >= 0) value = cursor->field(i);
    }
    if (column.display) return column.display(value);
    if (!cursor || !cursor->isOpen()) return {};
    // A character field holds its text padded with blanks to the field's width: shown, the blanks
    // are dropped, so that a text too long for its column is cut where the text is, not in the
    // padding behind it.
    const auto shown = [role](const std::string &text) {
        return QString::fromStdString(role == Qt::DisplayRole ? dbf::trimmedRight(text) : text);
    };
    if (column.compute) return shown(value.asText());
    const int i = cursor->schema().indexOf(column.field);
    return i < 0 ? QString() : shown(fieldDisplayText(value, cursor->schema().field(i)));
}

QVariant CursorTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= columnCount()) return {};
    const CursorColumn &c = columns_[static_cast<std::size_t>(section)];
    return c.title.isEmpty() ? QString::fromStdString(c.field) : c.title;
}

Qt::ItemFlags CursorTableModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const dbf::Cursor *cursor = dataSet();
    if (index.isValid() && index.column() < columnCount() &&
        columns_[static_cast<std::size_t>(index.column())].editable && cursor && cursor->isOpen() &&
        !cursor->isReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

bool CursorTableModel::setCurrentRow(int row) {
    dbf::Cursor *cursor = dataSet();
    if (!cursor || !cursor->isOpen() || row < 0 || row >= rows_.size()) return false;
    try {
        // currentRow_ is not set here; it follows from the Scrolled event in dataEvent().
        if (cursor->recno() != rows_.recno(row)) cursor->goTo(rows_.recno(row));
    } catch (const dbf::DbfError &e) {
        lastError_ = QString::fromUtf8(e.what());
        emit writeFailed(lastError_);
        return false;
    }
    return true;
}

bool CursorTableModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    dbf::Cursor &cursor = *dataSet();
    const CursorColumn &column = columns_[static_cast<std::size_t>(index.column())];
    const dbf::FieldDef &def = cursor.schema().field(cursor.fieldIndex(column.field));
    const std::string typed = value.toString().toStdString();
    const int characters = fieldCharacterLimit(cursor, def);
    // The text is converted before the cursor moves or enters edit, so refused text leaves record
    // and position as they were.
    const std::optional<dbf::Value> v = fieldValueFromText(typed, def, characters);
    if (!v) {
        const std::string why = fieldTextRefusal(typed, def, characters);
        lastError_ = !why.empty() ? QString::fromStdString(why)
                                  : QStringLiteral("'%1' is not a valid value for %2")
                                        .arg(value.toString(), QString::fromStdString(def.name));
        emit writeFailed(lastError_);
        return false;
    }
    if (!setCurrentRow(index.row())) return false;
    try {
        cursor.edit();
        cursor.setField(def.name, *v);
        if (autoPost_) cursor.post();
    } catch (const dbf::DbfError &e) {
        lastError_ = QString::fromUtf8(e.what());
        // Only an edit meant to be posted at once is undone; without autoPost_ the buffer may hold
        // earlier changes to other fields.
        if (autoPost_ && cursor.state() == dbf::CursorState::Edit) cursor.cancel();
        emit writeFailed(lastError_);
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

void CursorTableModel::currentRecordChanged() {
    if (currentRow_ >= 0) emit dataChanged(index(currentRow_, 0), index(currentRow_, columnCount() - 1));
}

void CursorTableModel::setCurrent(int row) {
    if (row == currentRow_) return;
    currentRow_ = row;
    emit currentRowChanged(row);
}

// Both numbers are kept because reload() applies them to each new CursorRows. Setting the window
// empties the rows, hence the reset before the reload.
void CursorTableModel::setWindow(int pageRows, int pages) {
    pageRows_ = pageRows;
    pages_ = pages;
    beginResetModel();
    rows_.setWindow(pageRows, pages);
    endResetModel();
    reload();
}

void CursorTableModel::reload() {
    // Cleared first, so that a queued call finds nothing left to do after a direct reload.
    reloadQueued_ = false;
    dbf::Cursor *cursor = dataSet();
    if (!cursor || !cursor->isOpen()) {
        beginResetModel();
        rows_.clear();
        endResetModel();
        stale_ = false;
        setCurrent(-1);
        return;
    }
    std::vector<std::uint32_t> before;
    for (int r = 0; r < rows_.size(); ++r) before.push_back(rows_.recno(r));
    CursorRows fresh(fieldNames(), computed());
    fresh.setWindow(pageRows_, pages_);
    if (!fresh.reload(*cursor)) return;  // editing, or past the end: the next event tries again
    // Cleared only after a successful read; until then a Scrolled or Cancelled event queues
    // another try.
    stale_ = false;
    bool sameRows = fresh.size() == rows_.size();
    for (int r = 0; sameRows && r < fresh.size(); ++r) sameRows = fresh.recno(r) == before[static_cast<std::size_t>(r)];
    // A reset makes views lose their selection, so with unchanged record numbers only the values
    // are announced as changed.
    if (sameRows) {
        rows_ = std::move(fresh);
        if (rows_.size() > 0) emit dataChanged(index(0, 0), index(rows_.size() - 1, columnCount() - 1));
    } else {
        beginResetModel();
        rows_ = std::move(fresh);
        endResetModel();
    }
    setCurrent(rows_.rowOf(cursor->recno()));
}

void CursorTableModel::scheduleReload() {
    stale_ = true;
    if (reloadQueued_) return;
    reloadQueued_ = true;
    // Three posts before control returns to the event loop give one reload. With the model as
    // context object, Qt drops the call if the model is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (reloadQueued_) reload();
        },
        Qt::QueuedConnection);
}

void CursorTableModel::dataEvent(DataEvent event) {
    dbf::Cursor *cursor = dataSet();
    switch (event) {
    case DataEvent::Scrolled: {
        // Every change of view (order, scope, filter, selection, a master's move) ends on the
        // first record; other moves stay among the rows.
        const int row = cursor ? rows_.rowOf(cursor->recno()) : -1;
        // Record 0 alone is no reason to reload: there is then no current record, and the row
        // becomes -1. Any other record number without a row shows that the list is out of date.
        if (stale_ || !cursor || cursor->bof() || (row < 0 && cursor->recno() != 0))
            scheduleReload();
        else
            setCurrent(row);
        break;
    }
    // A post can move the record in the order or take it out of the filter, so patching its row
    // would not be enough.
    case DataEvent::Posted: scheduleReload(); break;
    case DataEvent::Cancelled:
        // Repaints the row with its stored values in place of the buffer; a reload refused during
        // the edit is then queued again.
        currentRecordChanged();
        if (stale_) scheduleReload();
        break;
    case DataEvent::Closed:
    case DataEvent::DataSetChanged:
        beginResetModel();
        // The rows go at once, since their record numbers may mean nothing in the next data set.
        // The queued reload reads whatever the source holds by then.
        rows_.clear();
        endResetModel();
        setCurrent(-1);
        scheduleReload();
        break;
    case DataEvent::ControlsEnabled: scheduleReload(); break;
    }
}

}  // namespace tarlo::components
