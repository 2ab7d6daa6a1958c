#pragma once
// "TARLO Diagnostics": the pages of Diagnostics (information, configuration support, import log,
// the three settings tables) bound to their controls.

#include <map>
#include <memory>

#include <QString>

#include <QDialog>

#include "diagnostics/Diagnostics.h"

class QComboBox;
class QFileSystemModel;
class QLabel;
class QListView;
class QTabWidget;
class QTableWidget;

namespace tarlo::diagnostics {

class TfmDiagnostics : public QDialog {
public:
    // Creating the window runs `FormCreate`; check created() before showing it.
    TfmDiagnostics(DiagnosticsHost &host, ui::UserInterface &ui, core::MailComposer &mail, QWidget *parent = nullptr);
    ~TfmDiagnostics() override;

    bool created() const { return created_; }
    Diagnostics &logic() { return logic_; }
    QTabWidget *pages() const { return pages_; }
    QTableWidget *importLogGrid() const { return sgImportLog_; }
    QListView *fileList() const { return fileList_; }
    QComboBox *typeList() const { return cbType_; }
    QComboBox *methodList() const { return cbMethods_; }
    QComboBox *yearList() const { return cbAcYear_; }
    // The detail value shown beside a caption ("User:").
    QString detailValue(const QString &caption) const;

private:
    QWidget *informationPage();
    QWidget *configurationPage();
    QWidget *importLogPage();
    QWidget *settingsPage(SettingsTable table, const QString &name);
    void showImportLog();
    void showDetail(int row);
    void filterChanged();
    void locate(ConfigurationFile which);

    Diagnostics logic_;
    bool created_ = false;
    bool blockFilters_ = true;
    QTabWidget *pages_ = nullptr;
    QTableWidget *sgImportLog_ = nullptr;
    QComboBox *cbType_ = nullptr, *cbMethods_ = nullptr, *cbAcYear_ = nullptr;
    std::map<QString, QLabel *> detail_;
    QListView *fileList_ = nullptr;
    QFileSystemModel *files_ = nullptr;
};

}  // namespace tarlo::diagnostics
