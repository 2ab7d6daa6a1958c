#pragma once
// `TfmEvidence`: the evidence dialog over its logic (Evidence). It shows the file (its picture, a
// video's first frame or the file's icon) and its type, the item's summary, details and date,
// and the aspects it applies to with a set and a clear button for each subject group. When an
// item is added it prepares the stored picture and the thumbnail while it shows the file.

#include <functional>
#include <string>
#include <vector>

#include <QDialog>
#include <QImage>

#include "pupils/evidence/Evidence.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace tarlo::components {
class DateBox;
}
namespace tarlo::qt {
class EditedInputs;
}

namespace tarlo::pupils::evidence {

// What the dialog opens elsewhere: the item's file with the desktop's program or the suite's
// viewers, and the source file's details. Without them the preview and "Details" do nothing.
struct EvidenceFormServices {
    std::function<void(core::TableComponent &evidence)> launch;
    std::function<void(const std::string &caption, const std::string &typeText)> showDetails;
};

class TfmEvidence : public QDialog {
    Q_OBJECT
public:
    TfmEvidence(Evidence &logic, EvidenceFormServices services = {}, QWidget *parent = nullptr);
    ~TfmEvidence() override;

    Evidence &logic() const { return logic_; }
    // FormShow: reads the file shown, its type text and picture, and prepares a new item.
    void showFile();
    // Re-reads the texts, ticks and buttons from the record.
    void render();

    QString typeText() const { return typeText_; }
    const QImage &preview() const { return preview_; }
    QToolButton *setButton(EvidenceGroup group) const { return buttons_[static_cast<int>(group)].first; }
    QToolButton *clearButton(EvidenceGroup group) const { return buttons_[static_cast<int>(group)].second; }
    QCheckBox *aspectBox(int aspect) const { return aspects_.at(static_cast<std::size_t>(aspect)); }

    // Save and Close, Cancel and Close, Close. Escape and the close button ask "Save changes
    // before closing?" when the user typed or ticked something.
    void saveAndClose();
    void cancelAndClose();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run(const std::function<void()> &step);
    void showPreview();

    Evidence &logic_;
    EvidenceFormServices services_;
    bool rendering_ = false;
    bool closed_ = false;
    QString typeText_;
    QImage preview_;
    QLineEdit *edSourceFileName_ = nullptr, *edSourceFileType_ = nullptr, *edSummary_ = nullptr;
    QPlainTextEdit *edDetails_ = nullptr;
    components::DateBox *dtpEvidenceDate_ = nullptr;
    QLabel *imgPreview_ = nullptr;
    QGroupBox *gbEvidence_ = nullptr, *gbAppliesTo_ = nullptr;
    QWidget *detailsPanel_ = nullptr;
    std::vector<QCheckBox *> aspects_;
    std::vector<std::pair<QToolButton *, QToolButton *>> buttons_;
    qt::EditedInputs *edited_ = nullptr;
};

// `ShowEvidenceForm`: the dialog on `evidence` in a mode, shown modally; true when it closed with
// OK (the item saved). `sourceFile` is the file being added.
bool ShowEvidenceForm(EvidenceParts parts, ui::UserInterface &ui, EvidenceMode mode, const std::string &year,
                      core::TableComponent &evidence, const std::string &sourceFile = {},
                      const EvidenceFormServices &services = {}, QWidget *parent = nullptr);

}  // namespace tarlo::pupils::evidence
