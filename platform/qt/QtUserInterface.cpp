/*
 * Answers the program's questions with modal dialogs and passes progress calls on to one
 * long-lived form. Each question builds its dialog on the stack, runs it and turns the result into
 * the caller's type; cancelling a file, folder, text or lock dialog comes back as an empty
 * optional, an empty string or false. The parent, captions and help handler are read when a dialog
 * is built, so a change applies from the next one on. The progress form is made in the constructor
 * and the wait window at first use, and both are then reused.
 */
#include "platform/qt/QtUserInterface.h"
#include "platform/qt/TBrowseFolder.h"
#include "platform/qt/QtText.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QRegularExpression>

#include "platform/qt/QtMessageDialog.h"
#include "platform/qt/QtProgressForm.h"
#include "platform/qt/QtTarloLockedDialog.h"
#include "platform/qt/TfmWaitForBrowser.h"

namespace tarlo::qt {

QStringList qtNameFilters(const std::string &filter) {
    // Qt reads the patterns from the last parentheses of a name filter, so a description that
    // already shows its patterns loses them in favour of the pair's own.
    static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList out;
    for (const ui::FileFilter &f : ui::parseFileFilter(filter)) {
        QString description = qt::toQString(f.description);
        // With the pattern *.pdf, the description "PDF (*.pdf)" becomes "PDF" here and "PDF
        // (*.pdf)" again below, not "PDF (*.pdf) (*.pdf)".
        description.remove(shownPatterns);
        QStringList patterns;
        for (const std::string &p : f.patterns) patterns << qt::toQString(p);
        out << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return out;
}

namespace {

// The extension of a name filter's first pattern ("Excel workbook (*.xlsx)" gives "xlsx"), or
// empty for a pattern without one.
QString extensionOf(const QString &nameFilter) {
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch m = pattern.match(nameFilter);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

QtUserInterface::QtUserInterface(QWidget *dialogParent)
    : parent_(dialogParent), form_(std::make_unique<QtProgressForm>()) {}

// Defined here because the unique_ptr members need the complete window types to delete them, and
// the header just declares those.
QtUserInterface::~QtUserInterface() = default;

ui::Button QtUserInterface::message(const ui::Message &m) {
    QtMessageDialog dialog(m, parent_, captions_, help_);
    return dialog.execute();
}

std::optional<ui::FileAnswer> QtUserInterface::chooseFile(const ui::FileChoice &choice) {
    QFileDialog dialog(parent_, qt::toQString(choice.title), qt::toQString(choice.folder));
    const bool save = choice.mode == ui::FileChoice::Mode::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save dialog must accept a name that does not exist yet, so mustExist counts only when
    // opening.
    dialog.setFileMode(save || !choice.mustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save && !choice.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = qtNameFilters(choice.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex counts from 1; a value outside the list, such as 0, which looks up position
        // -1, selects the first filter.
        dialog.selectNameFilter(filters.value(choice.filterIndex - 1, filters.front()));
    }
    if (!choice.defaultExtension.empty()) dialog.setDefaultSuffix(qt::toQString(choice.defaultExtension));
    if (!choice.fileName.empty()) dialog.selectFile(qt::toQString(choice.fileName));
    if (save && !choice.defaultExtension.empty()) {
        // The type chosen in the dialog gives the extension of a name typed or proposed without
        // one, and replaces another type's extension in the name box, so that "Excel" never saves
        // the proposed name as a PDF (or offers to overwrite the PDF).
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString &chosen) {
            const QString extension = extensionOf(chosen);
            if (extension.isEmpty()) return;
            dialog.setDefaultSuffix(extension);
            // The name box is found by the object name Qt gives it; where the dialog has none,
            // just the default suffix changes.
            auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!edit) return;
            const QString name = edit->text();
            for (const QString &f : filters) {
                const QString other = extensionOf(f);
                // The dot is part of the test, so a name such as "mypdf" is not taken to end in
                // the pdf extension.
                if (other.isEmpty() || !name.endsWith(u'.' + other, Qt::CaseInsensitive)) continue;
                // With "Report.pdf" and xlsx chosen, the first 10 - 3 = 7 characters, "Report.",
                // are kept and "xlsx" is added.
                edit->setText(name.left(name.size() - other.size()) + extension);
                break;
            }
        });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // Back to counting from 1: the second filter is found at position 1 and reported as 2. A
    // selected filter that is not in the list, or an empty list, gives 1.
    const int index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    return ui::FileAnswer{QDir::toNativeSeparators(dialog.selectedFiles().front()).toStdString(),
                          index < 0 ? 1 : index + 1};
}

std::string QtUserInterface::chooseFolder(const ui::FolderChoice &choice) {
    if (choice.showPathInStatusArea) {
        TBrowseFolder browse;
        browse.Title = choice.title;
        browse.Directory = choice.folder;
        browse.AllowNewFolders = choice.allowNewFolders;
        return browse.Execute(parent_) ? browse.Directory : std::string();
    }
    QFileDialog dialog(parent_, qt::toQString(choice.title), qt::toQString(choice.folder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::ReadOnly, !choice.allowNewFolders);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> QtUserInterface::askText(const ui::TextQuestion &question) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, qt::toQString(question.caption), qt::toQString(question.prompt),
                                               QLineEdit::Normal, qt::toQString(question.value), &ok);
    // ok tells Cancel from an empty answer: accepting an empty box returns an empty string, not
    // nullopt.
    if (!ok) return std::nullopt;
    return text.toStdString();
}

TfmWaitForBrowser &QtUserInterface::waitForBrowser() {
    if (!wait_) wait_ = std::make_unique<TfmWaitForBrowser>();
    return *wait_;
}

void QtUserInterface::showWaitNotice(const ui::WaitNotice &notice) { waitForBrowser().showNotice(notice); }

void QtUserInterface::hideWaitNotice() {
    // Does not go through waitForBrowser, which would make the window just to hide it.
    if (wait_) wait_->hide();
}

bool QtUserInterface::waitForLock(ui::LockWaitModel &model) {
    QtTarloLockedDialog dialog(model, parent_);
    return dialog.execute();
}

void QtUserInterface::progressOpen(const ui::ProgressFormState &state) { form_->progressOpen(state); }
void QtUserInterface::progressRefresh(const ui::ProgressFormState &state) { form_->progressRefresh(state); }
void QtUserInterface::progressClose() { form_->progressClose(); }

}  // namespace tarlo::qt
