#pragma once
// One sheet of the import wizard's file as a table model: the header row shows the column
// letters (A, B, ... AA) and the row header the row numbers, or "HEADINGS" on the heading row.
// The cells are the grid's own texts, read where the view asks for them, so a sheet of a hundred
// thousand rows costs no widgets.

#include <QAbstractTableModel>

#include <functional>
#include <string>

#include "import/assessment/ImportGrid.h"

namespace tarlo::imports::assessment {

class ImportGridModel : public QAbstractTableModel {
public:
    ImportGridModel(const ImportGrid &grid, std::function<std::string(int row)> rowLabel, QObject *parent = nullptr)
        : QAbstractTableModel(parent), grid_(grid), rowLabel_(std::move(rowLabel)) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : grid_.rowCount(); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : grid_.columns; }
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The row labels changed (a heading row was chosen or cleared).
    void refreshRowLabels();

private:
    const ImportGrid &grid_;
    std::function<std::string(int row)> rowLabel_;
};

}  // namespace tarlo::imports::assessment
