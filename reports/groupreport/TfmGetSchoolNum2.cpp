/*
 * Builds the shared scope dialog under its own class for LA choosers.
 */
#include "reports/groupreport/TfmGetSchoolNum2.h"

namespace tarlo::reports::groupreport {

TfmGetSchoolNum2::TfmGetSchoolNum2(ScopeChooser &logic, QWidget *parent) : TfmGetSchoolNum3(logic, parent) {}

}  // namespace tarlo::reports::groupreport
