#pragma once
// The parts the export and import dialogs share: OK and Cancel at the bottom right, and the
// folder dialogs' whole layout (a caption line, the folder box beside Browse).

#include <functional>
#include <string>

#include <QDialog>
#include <QString>

class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace tarlo::qt {

struct OkCancel {
    QPushButton *ok = nullptr;      // the default button, "bbOK"
    QPushButton *cancel = nullptr;  // "bbCancel", which rejects the dialog
    QHBoxLayout *row = nullptr;     // both, right-aligned
};
OkCancel okCancelButtons(QDialog *dialog, const QString &okText = QStringLiteral("OK"));

// The export and import folder dialogs: `label`, then the folder box beside "&Browse", OK and
// Cancel; what the buttons do is the logic's. The box takes a typed folder, which OK hands to the
// logic to check before it closes.
class QtFolderDialog : public QDialog {
public:
    struct Logic {
        std::function<std::string()> folder;
        std::function<void()> browse;
        std::function<bool()> ok;  // true closes the dialog with OK
        std::function<void(const std::string &)> setFolder;  // the typed folder, before ok
    };
    QLineEdit *folderEdit() const { return edit_; }
    QPushButton *browseButton() const { return browse_; }
    void accept() override;

protected:
    QtFolderDialog(const QString &caption, int helpContext, const QString &label, const QString &editName, Logic logic,
                   QWidget *parent);

private:
    Logic logic_;
    QLineEdit *edit_ = nullptr;
    QPushButton *browse_ = nullptr;
};

}  // namespace tarlo::qt
