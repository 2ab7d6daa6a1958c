#pragma once
// The browser's and the basic data dialog's navigator: four buttons moving to the first, prior,
// next and last listed pupil.

#include <functional>

#include "pupils/PupilListPanel.h"

class QWidget;

namespace tarlo::pupils {

QWidget *makeRecordNavigator(QWidget *parent, std::function<void(PagingKey)> move);

}  // namespace tarlo::pupils
