#pragma once
// `TfmEvidenceBrowser1`: one pupil's items of evidence of a year as a column of thumbnail panels,
// with first / prior / next / last, "Display" (opens the current item's file), "Details" (the
// evidence form in "Display" mode) and "Close". A double click more than 73 pixels from the
// left edge opens the details, nearer the edge the file.

#include <functional>
#include <vector>

#include <QDialog>

#include "pupils/evidence/EvidenceItem.h"

class QAction;
class QLabel;
class QMenu;

namespace tarlo::pupils::evidence {

class EvidenceItemPainter;
class EvidencePanelGrid;

struct EvidenceBrowserHandlers {
    std::function<void(const EvidenceItem &)> launch;   // acLaunchEvidence
    std::function<void(const EvidenceItem &)> details;  // acEvidenceDetails
};

class TfmEvidenceBrowser1 : public QDialog {
    Q_OBJECT
public:
    TfmEvidenceBrowser1(EvidenceItemPainter &painter, EvidenceBrowserHandlers handlers, QWidget *parent = nullptr);

    // What the caller sets before showing it: the year, the items, the caption and the pupil label.
    void prepare(const std::string &year, std::vector<EvidenceItem> items, const QString &caption,
                 const QString &pupil);
    const std::string &EvidenceBrowserYear() const { return year_; }

    EvidencePanelGrid *grid() const { return DBCtrlGrid1_; }
    QLabel *pupilLabel() const { return lblPupil_; }
    QAction *launchAction() const { return acLaunchEvidence_; }
    QAction *detailsAction() const { return acEvidenceDetails_; }

    void acLaunchEvidenceExecute();
    void acEvidenceDetailsExecute();
    // The point relative to the grid's left edge.
    void DBCtrlGrid1DblClick(int x);

private:
    void syncActions();

    EvidenceItemPainter &painter_;
    EvidenceBrowserHandlers handlers_;
    std::string year_;
    QLabel *lblPupil_ = nullptr;
    EvidencePanelGrid *DBCtrlGrid1_ = nullptr;
    QAction *nav_[4] = {};
    QAction *acLaunchEvidence_ = nullptr;
    QAction *acEvidenceDetails_ = nullptr;
    QMenu *menu_ = nullptr;
};

}  // namespace tarlo::pupils::evidence
