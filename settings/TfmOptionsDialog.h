/*
 * Declares a dialog that holds widgets but no option values: those stay in the OptionsDialog it
 * refers to, and showState copies them into the widgets. The accessors give out widgets the dialog
 * owns.
 */
#pragma once
// `TfmOptionsDialog`: the basic configuration page (history, targets, folders, tab order) and the
// external data source page; what each control does is OptionsDialog's.

#include <array>

#include <QDialog>

#include "settings/OptionsDialog.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tarlo::qt {
class EditedInputs;
}

namespace tarlo::settings {

class TfmOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // The logic has run FormCreate and FormShow.
    explicit TfmOptionsDialog(OptionsDialog &logic, QWidget *parent = nullptr);

    QTabWidget *pages() const { return pages_; }
    QComboBox *cbEarliestHistoricYear() const { return cbEarliestHistoricYear_; }
    // The arrays of boxes, folders and sources are indexed by the value of the logic's enums, so
    // their sizes and order must match.
    QCheckBox *targetBox(OptionsDialog::TargetBox b) const { return boxes_[b]; }
    QGroupBox *targetGroup() const { return targetGroup_; }
    QGroupBox *directoriesGroup() const { return directoriesGroup_; }
    QLineEdit *folderEdit(OptionsDialog::Folder f) const { return folders_[static_cast<int>(f)]; }
    QRadioButton *sourceButton(OptionsDialog::Source s) const { return sources_[static_cast<int>(s)]; }
    // Null when the external page was not built, as are the source buttons.
    QPushButton *btSelectAspects() const { return btSelectAspects_; }
    QButtonGroup *gbDataTabPref() const { return gbDataTabPref_; }

    void accept() override;
    // Overridden so that every way of cancelling meets the question about unsaved edits.
    void reject() override;

private:
    QWidget *basicPage();
    QWidget *externalPage();
    void showState();

    // Held by reference: the logic must outlive the dialog.
    OptionsDialog &logic_;
    QTabWidget *pages_ = nullptr;
    QComboBox *cbEarliestHistoricYear_ = nullptr;
    std::array<QCheckBox *, 4> boxes_{};
    QGroupBox *targetGroup_ = nullptr;
    QGroupBox *directoriesGroup_ = nullptr;
    std::array<QLineEdit *, 3> folders_{};
    QLineEdit *edDataReturnsAddress_ = nullptr;
    std::array<QRadioButton *, 4> sources_{};
    QPushButton *btSelectAspects_ = nullptr;
    QButtonGroup *gbDataTabPref_ = nullptr;
    qt::EditedInputs *edited_ = nullptr;
};

}  // namespace tarlo::settings
