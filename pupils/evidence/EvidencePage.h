#pragma once
// The evidence side of the per-pupil window without its widgets: the year-data frame's evidence
// page (the year's items of the pupil, narrowed by the subject tree), its evidence buttons, the
// window's Evidence actions (add, edit, delete, display, launch, print, save) with their
// visibility and enabling, and the listings of one aspect or one subject group that the evidence
// buttons and the charts open in the browser.
//
// Items are read from the pupil's rows of EVIDENCE.DBF and narrowed by typed tests of their
// aspect flags (EvidenceConditions.h); the table is only positioned on a row to edit or delete it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/base/Year.h"
#include "pupils/PupilFrame.h"
#include "pupils/evidence/EvidenceConditions.h"
#include "pupils/evidence/EvidenceItem.h"
#include "pupils/evidence/EvidenceParts.h"

namespace tarlo::core {
class TableComponent;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils::evidence {

// Where the browser stands: its left edge at `left`, or its right edge at `left` when
// `rightEdge`; its top at `top`.
struct BrowserPlacement {
    int left = 0;
    int top = 0;
    bool rightEdge = false;
    bool operator==(const BrowserPlacement &) const = default;
};

// What the browser is opened with.
struct BrowserRequest {
    std::string year;
    std::vector<EvidenceItem> items;
    std::string caption;
    std::string pupil;  // three lines
    BrowserPlacement placement;
};

// The evidence buttons' placement: for aspects 0-11 the browser's left edge 184 pixels right of
// the button, else its right edge 110 pixels left of it; its top 150 below the frame's top.
BrowserPlacement placeForButton(int aspect, int buttonLeft, int frameTop);
// The charts' placement: 20 pixels right of the cursor, or its right edge 20 pixels left of the
// cursor when it would pass the screen's right edge less 20; its top 150 below the window's top.
BrowserPlacement placeByCursor(int cursorX, int browserWidth, int screenRight, int windowTop);

// The evidence form (TfmEvidence) over the current row of the evidence table: "Add" (the row
// appended and filled, not yet posted), "Edit" (the row in edit) or "Display"; true on OK (saved).
using EvidenceFormOpener =
    std::function<bool(const std::string &mode, const std::string &year, const std::string &sourceFile)>;

struct EvidencePageServices {
    EvidenceFormOpener form;  // empty: adding, editing and displaying are not offered
    std::function<void(const BrowserRequest &)> showBrowser;
    std::function<void(const EvidenceItem &)> launch;
    // The evidence report for the page's year: true print, false save. Empty: not offered.
    std::function<void(core::Year year, bool print)> report;
};

enum class EvidenceAction { Add, Edit, Delete, Display, Launch, Print, Save };
inline constexpr int kEvidenceActionCount = 7;

struct ActionState {
    bool visible = false;
    bool enabled = false;
};

class EvidencePage {
public:
    EvidencePage(EvidenceParts parts, ui::UserInterface &ui, EvidencePageServices services);

    // The window: its modes (View hides the editing actions) and the periodic re-read, which
    // stops while a file dialog or the evidence form is open.
    void setHost(PupilWindowHost *host) { host_ = host; }
    void prepare(const PupilWindowModes &modes) { modes_ = modes; }

    // ---- the frame's side
    core::PerAspect<bool> aspectsWithEvidence(double pupilId, int year);
    // The browser over the aspect's items of the year, or "There is no evidence for 2011
    // supporting Reading for this child".
    void showForAspect(int aspect, int buttonLeft, int frameTop);
    void setYear(int year);
    int year() const { return year_; }
    // A node of the subject tree (0 "All aspects and subjects"); "Other subjects" is not taken.
    void setSubject(int node);
    int subject() const { return subject_; }
    // The pupil's items of the year passing the subject's test, read again.
    void refresh();
    const std::vector<EvidenceItem> &items() const { return items_; }
    int current() const { return current_; }
    void setCurrent(int index);
    // Told after each refresh and each change of the enabling.
    std::function<void()> onChange;

    // ---- the window's Evidence actions
    ActionState action(EvidenceAction a) const;
    // Asks for a file, appends its row and opens the evidence form; true when saved.
    bool acAddEvidenceExecute();
    bool acEditEvidenceExecute();
    bool acDeleteEvidenceExecute();
    void acEvidenceDetailsExecute();
    void acLaunchEvidenceExecute();
    void acPrintEvidenceExecute();
    void acSaveEvidenceRprtExecute();
    // A double click on a panel at `y` pixels from its top: the file above the picture box's
    // bottom, the details below it.
    void panelDoubleClick(int index, int y, int panelHeight);

    // ---- the charts' listings (EvidenceClickYear, an aspect or a subject group)
    std::optional<BrowserRequest> listForAspect(int year, int aspect);
    std::optional<BrowserRequest> listForGroup(int year, int group);

private:
    std::vector<EvidenceItem> pupilItems();
    std::string pupilName() const;
    std::string noEvidenceText(int year, const std::string &what) const;
    bool positionOn(const EvidenceItem &item);
    const EvidenceItem *currentItem() const;
    void changed();
    void evidenceWritten();
    bool formClosed(core::TableComponent &t, bool saved);

    EvidenceParts parts_;
    ui::UserInterface &ui_;
    EvidencePageServices services_;
    PupilWindowHost *host_ = nullptr;
    PupilWindowModes modes_;
    int year_ = 0;
    int subject_ = 0;
    std::vector<EvidenceItem> items_;
    int current_ = -1;
};

}  // namespace tarlo::pupils::evidence
