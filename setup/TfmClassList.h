#pragma once
// `TfmClassList`: the class codes of one school and year in a grid over taClassList; what each
// button does is ClassList's.

#include "setup/ClassList.h"
#include "setup/CodeListWindow.h"

namespace tarlo::setup {

class TfmClassList : public CodeListWindow {
    Q_OBJECT
public:
    TfmClassList(ClassList &logic, core::TableComponent &classes, QWidget *parent = nullptr);
};

}  // namespace tarlo::setup
