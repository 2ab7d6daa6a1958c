/*
 * Presents an ImportGrid to Qt's views, turning Qt's 0-based indexes into the grid's 1-based rows
 * and columns. The model holds a reference to the grid, which must therefore outlive it.
 */
#include "import/assessment/ImportGridModel.h"

#include "platform/qt/QtText.h"

namespace tarlo::imports::assessment {

QVariant ImportGridModel::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return qt::toQString(grid_.cell(index.row() + 1, index.column() + 1));
}

QVariant ImportGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) return qt::toQString(columnLetters(section + 1));
    return qt::toQString(rowLabel_ ? rowLabel_(section + 1) : std::to_string(section + 1));
}

void ImportGridModel::refreshRowLabels() {
    // Without rows the last section would be -1, which is no valid range.
    if (grid_.rowCount() > 0) emit headerDataChanged(Qt::Vertical, 0, grid_.rowCount() - 1);
}

}  // namespace tarlo::imports::assessment
