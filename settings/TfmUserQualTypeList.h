#pragma once
// `TfmUserQualTypeList`: the school's own qualification types in a grid over taUserQualTypes;
// what each button does is UserQualTypeList's.

#include "settings/CodeListWindow.h"
#include "settings/UserQualTypeList.h"

namespace tarlo::settings {

class TfmUserQualTypeList : public CodeListWindow {
    Q_OBJECT
public:
    TfmUserQualTypeList(UserQualTypeList &logic, core::TableComponent &types, QWidget *parent = nullptr);
};

}  // namespace tarlo::settings
