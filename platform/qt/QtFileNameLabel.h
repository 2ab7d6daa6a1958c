#pragma once
// A label showing a path through FormatFileNameLabel, with the full path as its tool tip.

#include <string>

class QLabel;

namespace tarlo::qt {

void showFileName(QLabel *label, const std::string &path);

}  // namespace tarlo::qt
