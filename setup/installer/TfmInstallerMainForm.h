/*
 * Couples a Qt dialog to the setup logic it owns. Callers reach that logic through logic(), the
 * dialog's InstallerView side through view(), and three of the buttons through getters. Calls made
 * through InstallerView land in the private overrides, which act on the widgets held below. The
 * widget pointers start null, so an override that uses one depends on the constructor having built
 * the widgets first.
 */
#pragma once
// The installer's wizard window: a heading panel, fourteen pages without tabs and a button
// panel, bound to InstallerMainForm, which decides everything it shows.

#include <QDialog>

#include "setup/installer/InstallerMainForm.h"
#include "platform/qt/QtDesktopOpener.h"

// Only pointers to these classes appear here, so declaring them is enough. Code that calls into a
// returned button must include its Qt header itself.
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextBrowser;

namespace tarlo::setup {

class TfmInstallerMainForm : public QDialog, private InstallerView {
public:
    // `licenceHtml`: the agreement shown on the licence page.
    TfmInstallerMainForm(InstallerState &state, const InstallerEnvironment &env, const InstallerTables &tables,
                         ui::UserInterface &ui, const QString &licenceHtml, QWidget *parent = nullptr);
    ~TfmInstallerMainForm() override;

    InstallerMainForm &logic() { return logic_; }
    // InstallerView is a private base, so outside code cannot make this conversion itself; inside
    // the class it is allowed.
    InstallerView &view() { return *this; }
    void setInstallationSteps(InstallationSteps *steps) { logic_.setInstallationSteps(steps); }
    QPushButton *nextButton() const { return btNext_; }
    QPushButton *backButton() const { return btBack_; }
    QPushButton *cancelButton() const { return btCancel_; }

private:
    void refresh() override;
    void setStatus(const std::string &text) override;
    void setBar(int position) override;
    void processEvents() override;
    void closeWindow() override;
    bool printLicence(const std::string &jobTitle) override;
    bool startProgram(const std::string &program, const std::string &folder) override;
    // Replaces the QDialog slot that Escape and the window's close button lead to, so those routes
    // arrive here too.
    void reject() override;
    void browse(InstallerMainForm::FolderRow row);

    // Declared before logic_, so it is constructed first and destroyed last.
    qt::QtDesktopOpener desktop_;
    InstallerMainForm logic_;
    QLabel *lblHeading_ = nullptr, *lblIntro_ = nullptr;
    QStackedWidget *pages_ = nullptr;
    QPushButton *btBack_ = nullptr, *btNext_ = nullptr, *btCancel_ = nullptr;
    QPushButton *btNewInstall_ = nullptr, *btUpgrade_ = nullptr;
    QLabel *lblUpgrade_ = nullptr;
    QCheckBox *chkInfo_ = nullptr, *chkLicence_ = nullptr, *chkLaunchTarlo_ = nullptr;
    QLineEdit *edLaNum_ = nullptr, *edSchoolNum_ = nullptr;
    QLabel *lblLaName_ = nullptr, *lblSchoolName_ = nullptr, *lblSchoolType_ = nullptr;
    QAbstractButton *rbSchoolModule_ = nullptr, *rbLaModule_ = nullptr;
    QAbstractButton *rbMain_ = nullptr, *rbClassroom_ = nullptr, *rbGuest_ = nullptr;
    QLabel *lblClassroom_ = nullptr;
    QAbstractButton *rbSimsUser_ = nullptr, *rbXmlUser_ = nullptr, *rbManualUser_ = nullptr;
    QLabel *lblYearText_ = nullptr, *lblYearNote_ = nullptr;
    QComboBox *cbSystemYear_ = nullptr, *cbLowHistYear_ = nullptr;
    QLabel *lblAppDir_ = nullptr, *lblDataDir_ = nullptr;
    QLineEdit *edAppDir_ = nullptr, *edDataDir_ = nullptr;
    QPushButton *btAppDir_ = nullptr, *btDataDir_ = nullptr, *btAppBrowse_ = nullptr, *btDataBrowse_ = nullptr;
    QTextBrowser *licence_ = nullptr;
    QWidget *summary_ = nullptr;
    QFormLayout *summaryLayout_ = nullptr;
    QLabel *lblStatus_ = nullptr;
    QProgressBar *bar_ = nullptr;
    bool syncing_ = false;
};

}  // namespace tarlo::setup
