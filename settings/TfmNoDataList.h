#pragma once
// `TfmNoDataList`: the schools of an LA installation without pupil records for the year.

#include <QDialog>

#include "settings/NoDataList.h"

class QLabel;
class QListWidget;

namespace tarlo::settings {

class TfmNoDataList : public QDialog {
    Q_OBJECT
public:
    explicit TfmNoDataList(const NoDataList &list, QWidget *parent = nullptr);

    QLabel *lblIntroText() const { return lblIntroText_; }
    QListWidget *listBox() const { return ListBox1_; }

private:
    QLabel *lblIntroText_ = nullptr;
    QListWidget *ListBox1_ = nullptr;
};

}  // namespace tarlo::settings
