#pragma once
// The frame both mapping import windows (TfmHDU_ExcelImport, TfmAM7Import) share: the white
// header with the wizard's title and what is being imported, the stage line, one page per stage
// on a stacked widget, the mapping-set status lines with the Save, Back and Next buttons, the
// academic year and kind-of-data choice and the finish page. Every control calls the wizard and
// the window then shows the wizard's state again; each window adds its own pages and what they
// show. Below the class: the small widgets the pages of both are made of.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "import/assessment/MappingImportWizard.h"

class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace tarlo::imports::assessment {

class MappingImportWindow : public QDialog {
    Q_OBJECT
public:
    // `askSave` asks how to save the stage's mapping set (true: saved as the logic says); empty:
    // the save dialog TfmSaveTransform.
    using AskSave = std::function<bool(SaveTransform &)>;

    // Shows the wizard's state again (after a call made from outside the window).
    void refresh();
    // Escape and the close box: a mapping the stage shows unsaved is not thrown away unasked.
    void reject() override;

    QLabel *lblImportDescription = nullptr;
    QLabel *lblStage = nullptr;
    QStackedWidget *pages = nullptr;
    QComboBox *YearSelector = nullptr;
    QButtonGroup *rgImportType = nullptr;
    QLabel *lblComplete = nullptr;
    QLabel *lblFieldStatus = nullptr;
    QLabel *lblValueStatus = nullptr;
    QPushButton *bbtnSave = nullptr;
    QPushButton *acGoBackAStage = nullptr;
    QPushButton *acGoNextStage = nullptr;

    // What tells the windows apart around their pages.
    struct Frame {
        const char *objectName;
        const char *windowTitle;
        const char *title;  // the header's
        int width;
        int helpContext;
    };

protected:
    // The frame with no pages yet: the window adds its pages, in stage order, then refreshes.
    MappingImportWindow(MappingImportWizard &wizard, AskSave askSave, const Frame &frame, QWidget *parent);

    // The year list and the three kinds of data into `row`: the page of the import options.
    void addYearAndKinds(QHBoxLayout *row, QWidget *parent);
    // The finish page.
    QWidget *completePage();
    // A mapping editor and the list whose items it links: a double-click (or Return or Space) on
    // an item links it to the editor's current row, a double-click on a row unlinks it.
    void connectMappingEditor(QTableWidget *editor, QListWidget *items,
                              std::function<void(int row, const std::string &item)> link,
                              std::function<void(int row)> unlink);
    // The set named in a set chooser, unless it is the one chosen already; then the state shown.
    void chooseNamedSet(QComboBox *chooser, MappingKind kind);

    // What the window's own pages show of the wizard's state (inside refresh).
    virtual void showPages() = 0;
    // Where the keyboard goes after refresh.
    virtual void placeFocus() = 0;
    // After every call: closes the window when the wizard is done, else shows its state again.
    void afterCall();

    bool filling_ = false;  // refresh is filling the controls: their signals are not the user's

private:
    // The Save button: the set to save the stage's mapping as, asked, then written.
    void saveStageSet();

    MappingImportWizard &base_;
    AskSave askSave_;
    int helpContext_;
};

// A button that Return in a grid or a list never presses.
QPushButton *wizardButton(const QString &text, const char *name, QWidget *parent);
// A word-wrapped guidance text.
QLabel *wizardGuidance(const QString &text, QWidget *parent);
// Return or Space on `view` acts on its current row, as a double-click does.
void actOnReturnOrSpace(QWidget *view, std::function<void()> act);
// Two columns, whole rows chosen one at a time, not edited in place.
void setUpMappingEditor(QTableWidget *editor, const QString &left, const QString &right, int leftWidth);
// The editor's rows, the first `redRows` in red; the current row kept where it still exists.
void fillMappingEditor(QTableWidget *editor, const std::vector<MappingRow> &rows, int redRows);
void fillMappingList(QListWidget *list, const std::vector<std::string> &items);
// A set chooser: the sets by name and the chosen one; without user sets (`enabled` false) blue
// text and no drop-down.
void fillSetChooser(QComboBox *chooser, const std::vector<std::string> &names, const std::string &chosen,
                    bool enabled);
// An editable set chooser that never adds what is typed.
QComboBox *setChooser(const char *name, QWidget *parent);

}  // namespace tarlo::imports::assessment
