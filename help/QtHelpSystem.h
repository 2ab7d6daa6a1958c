#pragma once
// The program's help: one help window, opened by help context from F1, from the Help button of
// message boxes and from the Help menu. F1 takes the highlighted menu item's context, else the
// focused control's or the nearest parent's (a window sets the property "helpContext" on itself,
// a control on itself where it differs; a window without one takes its opener's), else the
// contents. Used by the main program and by the
// Diagnostics program.

#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QPointer>

class QWidget;

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::help {

class TfmHelpViewer;

class QtHelpSystem : public QObject {
public:
    // `workFolder` (the computer's private working folder, for the collection and search index)
    // and `helpFile` are asked for when help is first needed, since start-up sets them late;
    // `programFolder` is where the help file should be, for the missing-file message.
    QtHelpSystem(ui::UserInterface &ui, std::function<std::string()> workFolder, std::function<std::string()> helpFile,
                 std::string programFolder);
    ~QtHelpSystem() override;

    // Watches every key of the application for F1.
    void installF1();

    // Help by context; a missing help file does nothing.
    void DisplayHelpByContext(int context);
    // F1 in this state of the application: the context it resolves to (see the class comment).
    static int contextAtFocus();
    // `acHelpContents` and `acHelpSearch`: a missing help file is named to the user.
    void ShowTableOfContents();
    void ShowSearch();
    void ShowHelp(const std::string &keyword);

    // The window, once a request has opened it.
    TfmHelpViewer *viewer() const { return viewer_.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The viewer with the help file loaded; null when the file is missing.
    TfmHelpViewer *ready();
    bool readyOrTell();

    ui::UserInterface &ui_;
    std::function<std::string()> workFolder_;
    std::function<std::string()> helpFile_;
    std::string programFolder_;
    std::unique_ptr<TfmHelpViewer> viewer_;
};

}  // namespace tarlo::help
