#pragma once
// `TfmGetSchoolNum2`: the LA module's scope chooser - all schools or one school - asked before
// the analyses over many schools.

#include "reports/groupreport/TfmGetSchoolNum3.h"

namespace tarlo::reports::groupreport {

class TfmGetSchoolNum2 : public TfmGetSchoolNum3 {
    Q_OBJECT
public:
    // `logic` is an LA chooser (ScopeChooser with vorn false).
    explicit TfmGetSchoolNum2(ScopeChooser &logic, QWidget *parent = nullptr);
};

}  // namespace tarlo::reports::groupreport
