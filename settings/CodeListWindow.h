#pragma once
// The shape the class-code and qualification-type lists share: a centred label, a one-column
// grid over the list's cursor, Add, Edit, Delete and Close, and a pop-up menu of the first three;
// double-click is Edit. Edit and Delete are enabled only while the list has a record.

#include <functional>
#include <string>

#include <QDialog>

class QAction;
class QLabel;
class QPushButton;
class QTableView;

namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::components {
class CursorTableModel;
}

namespace tarlo::settings {

class CodeListWindow : public QDialog {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void()> add, edit, remove;
        std::function<bool()> editEnabled;
    };
    struct Texts {
        std::string caption, label, columnTitle, addMenu, editMenu, deleteMenu;
        std::string field;
        int columnWidth = 10;  // in characters
        int helpContext = 0;
    };

    CodeListWindow(dbf::Cursor &list, Texts texts, Handlers handlers, QWidget *parent = nullptr);

    QTableView *grid() const { return wwDBGrid1_; }
    QPushButton *sbEdit() const { return sbEdit_; }
    QPushButton *sbDelete() const { return sbDelete_; }
    QAction *menuEdit() const { return menuEdit_; }
    QAction *menuDelete() const { return menuDelete_; }
    QLabel *label() const { return label_; }

    // Runs a button's handler on the grid's current row, then shows the list as it is now.
    void run(const std::function<void()> &handler);

private:
    void select(int row);
    void refresh();

    Handlers handlers_;
    components::CursorTableModel *model_ = nullptr;
    QLabel *label_ = nullptr;
    QTableView *wwDBGrid1_ = nullptr;
    QPushButton *sbEdit_ = nullptr;
    QPushButton *sbDelete_ = nullptr;
    QAction *menuEdit_ = nullptr;
    QAction *menuDelete_ = nullptr;
};

}  // namespace tarlo::settings
