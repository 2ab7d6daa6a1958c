/*
 * Hands its chooser and parent to TfmGetSchoolNum3, adding no behaviour.
 */
#include "reports/spec/TfmGetSchoolNum2.h"

namespace tarlo::reports::spec {

TfmGetSchoolNum2::TfmGetSchoolNum2(ScopeChooser &logic, QWidget *parent) : TfmGetSchoolNum3(logic, parent) {}

}  // namespace tarlo::reports::spec
