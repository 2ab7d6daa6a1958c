#pragma once
// `TfmClassList`: the class codes of one school and year in a grid over taClassList; what each
// button does is ClassList's.

#include "settings/ClassList.h"
#include "settings/CodeListWindow.h"

namespace tarlo::settings {

class TfmClassList : public CodeListWindow {
    Q_OBJECT
public:
    TfmClassList(ClassList &logic, core::TableComponent &classes, QWidget *parent = nullptr);
};

}  // namespace tarlo::settings
