/*
 * Shows a pupil's evidence and sends what the user does to logic_, which holds the state. Toolbar,
 * popup, grid and subject combo call into the logic; it answers through onChange, and
 * repaintFromLogic copies items, current panel and action states back to the widgets. painting_
 * marks that copying, so signals the widgets raise meanwhile do not reach the logic as user input.
 * prepare hands over the host window and its modes.
 */
#include "pupils/evidence/TfrmEvidencePage.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/LookupLists.h"
#include "pupils/GoToMenu.h"
#include "pupils/evidence/EvidenceItemPainter.h"
#include "pupils/evidence/EvidencePanelGrid.h"
#include "pupils/evidence/EvidenceViews.h"

namespace tarlo::pupils::evidence {

namespace {

// The tree's nodes depth first, with their depth: the node's absolute index is its place here.
void flatten(const core::SubjectTreeNode &node, int depth, std::vector<std::pair<std::string, int>> &out) {
    // Parent before children, children in order: a root with A (holding A1) and B gives root 0, A
    // 1, A1 2, B 3. This index is the node number passed to setSubject.
    out.emplace_back(node.text, depth);
    for (const core::SubjectTreeNode &child : node.children) flatten(child, depth + 1, out);
}

struct ActionText {
    EvidenceAction action;
    const char *name, *caption, *hint;
};

// The table order is the toolbar order; the slot in actions_ comes from the enum value, so moving
// a row changes only the toolbar.
const ActionText kActions[] = {
    {EvidenceAction::Add, "acAddEvidence", "Add", "Add a file as evidence for this pupil"},
    {EvidenceAction::Edit, "acEditEvidence", "Edit", "Edit the details of the selected item of evidence"},
    {EvidenceAction::Delete, "acDeleteEvidence", "Delete", "Delete the selected item of evidence"},
    {EvidenceAction::Display, "acEvidenceDetails", "Display evidence", "Display the details of the selected item"},
    {EvidenceAction::Launch, "acLaunchEvidence", "Launch", "Open the file of the selected item of evidence"},
    {EvidenceAction::Print, "acPrintEvidence", "Print", "Print a report of this pupil's evidence"},
    {EvidenceAction::Save, "acSaveEvidenceRprt", "Save", "Save a report of this pupil's evidence"},
};

}  // namespace

// logic_ takes its services from views and refresh uses views_ again, so views must outlive the
// page.
TfrmEvidencePage::TfrmEvidencePage(EvidenceParts parts, ui::UserInterface &ui, EvidenceViews &views, QWidget *parent)
    : QWidget(parent), logic_(parts, ui, views.pageServices()), views_(views) {
    setObjectName(QStringLiteral("frmEvidencePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    ActionToolBarEvidence_ = new QToolBar(this);
    ActionToolBarEvidence_->setObjectName(QStringLiteral("ActionToolBarEvidence"));
    ActionToolBarEvidence_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const ActionText &a : kActions) {
        QAction *action = ActionToolBarEvidence_->addAction(QString::fromLatin1(a.caption));
        action->setObjectName(QString::fromLatin1(a.name));
        action->setToolTip(QString::fromLatin1(a.hint));
        actions_[static_cast<std::size_t>(a.action)] = action;
    }
    connect(action(EvidenceAction::Add), &QAction::triggered, this, [this] { logic_.acAddEvidenceExecute(); });
    connect(action(EvidenceAction::Edit), &QAction::triggered, this, [this] { logic_.acEditEvidenceExecute(); });
    connect(action(EvidenceAction::Delete), &QAction::triggered, this, [this] { logic_.acDeleteEvidenceExecute(); });
    connect(action(EvidenceAction::Display), &QAction::triggered, this, [this] { logic_.acEvidenceDetailsExecute(); });
    connect(action(EvidenceAction::Launch), &QAction::triggered, this, [this] { logic_.acLaunchEvidenceExecute(); });
    connect(action(EvidenceAction::Print), &QAction::triggered, this, [this] { logic_.acPrintEvidenceExecute(); });
    connect(action(EvidenceAction::Save), &QAction::triggered, this, [this] { logic_.acSaveEvidenceRprtExecute(); });
    top->addWidget(ActionToolBarEvidence_);
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("Show evidence for"), this));

    cbEvidenceSubject_ = new QComboBox(this);
    cbEvidenceSubject_->setObjectName(QStringLiteral("cbEvidenceSubject"));
    cbEvidenceSubject_->setMaxVisibleItems(40);
    auto *model = new QStandardItemModel(cbEvidenceSubject_);
    std::vector<std::pair<std::string, int>> nodes;
    flatten(parts.lookups.EvidenceTree, 0, nodes);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // Three spaces per level show the tree in a flat list: depth 2 is indented by 6. Every
        // node gets a row, the grouping one included, so combo index and node number stay equal.
        auto *item =
            new QStandardItem(QString(nodes[i].second * 3, QLatin1Char(' ')) + QString::fromStdString(nodes[i].first));
        // "Other subjects" only groups its children: drawn blue, not selectable.
        if (static_cast<int>(i) == kOtherSubjectsNode) {
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
            item->setForeground(QColor(Qt::blue));
        }
        model->appendRow(item);
    }
    cbEvidenceSubject_->setModel(model);
    // Set before the signal is connected, so building the page does not count as a choice of
    // subject.
    cbEvidenceSubject_->setCurrentIndex(0);
    cbEvidenceSubject_->setMinimumContentsLength(24);
    connect(cbEvidenceSubject_, &QComboBox::currentIndexChanged, this,
            [this](int node) { cbEvidenceSubjectChange(node); });
    top->addWidget(cbEvidenceSubject_);
    layout->addLayout(top);

    grid_ = new EvidencePanelGrid(views.painter(), EvidencePanelGrid::Style::Page, 5, 3, this);
    grid_->setObjectName(QStringLiteral("DBCtrlGridEvidenceThisYear"));
    grid_->onCurrentChanged = [this](int index) {
        if (!painting_) logic_.setCurrent(index);
    };
    grid_->onDoubleClick = [this](int index, QPoint inPanel) {
        logic_.panelDoubleClick(index, inPanel.y(), grid_->panelSize().height());
    };
    auto *row = new QHBoxLayout;
    row->addWidget(grid_);
    row->addStretch(1);
    layout->addLayout(row, 1);

    QList<QAction *> own;
    for (QAction *a : actions_) own << a;
    // The host is fetched through a function because host_ is set only later, in prepare.
    popup_ = attachPagePopup(grid_, "pmEvidence", own, [this] { return host_; });

    logic_.onChange = [this] { repaintFromLogic(); };
    repaintFromLogic();
}

// The host is kept as a pointer and must outlive its use here. The logic gets it before the modes.
// The final repaint does not depend on the logic having raised onChange.
void TfrmEvidencePage::prepare(PupilWindowHost &host, const PupilWindowModes &modes) {
    host_ = &host;
    logic_.setHost(&host);
    logic_.prepare(modes);
    repaintFromLogic();
}

core::PerAspect<bool> TfrmEvidencePage::aspectsWithEvidence(double pupilId, int year) {
    return logic_.aspectsWithEvidence(pupilId, year);
}

void TfrmEvidencePage::showForAspect(int aspect, int anchorLeft, int) {
    // The browser stands 150 pixels below the top of the year-data frame.
    const QWidget *frame = parentWidget();
    while (frame && frame->objectName() != QLatin1String("frmDataEntry")) frame = frame->parentWidget();
    // Without a frame of that name among the parents, the top-level window serves. The value is
    // the frame's own top in screen coordinates; the 150 pixels are not added here.
    const int frameTop = (frame ? frame : window())->mapToGlobal(QPoint(0, 0)).y();
    logic_.showForAspect(aspect, anchorLeft, frameTop);
}

void TfrmEvidencePage::setYear(int year) { logic_.setYear(year); }

// The logic has the last word: the combo follows logic_.subject(), not the node asked for. Moving
// the combo raises cbEvidenceSubjectChange, which hands the logic the subject it already has.
void TfrmEvidencePage::setSubject(int node) {
    logic_.setSubject(node);
    if (cbEvidenceSubject_->currentIndex() != logic_.subject()) cbEvidenceSubject_->setCurrentIndex(logic_.subject());
}

void TfrmEvidencePage::refresh() {
    // Cleared first, so a repaint during the refresh does not draw from pictures kept earlier.
    views_.painter().clearCache();
    logic_.refresh();
}

void TfrmEvidencePage::cbEvidenceSubjectChange(int node) {
    if (painting_) return;
    // The page is disabled while the logic changes subject, so it takes no second choice or click
    // meanwhile.
    setEnabled(false);
    logic_.setSubject(node);
    setEnabled(true);
    if (cbEvidenceSubject_->currentIndex() != logic_.subject()) cbEvidenceSubject_->setCurrentIndex(logic_.subject());
}

// The current index is read before the grid is changed, as setItems may move the grid's own;
// setCurrent then puts it back. painting_ is raised first and lowered last, so the whole update is
// covered.
void TfrmEvidencePage::repaintFromLogic() {
    painting_ = true;
    const int current = logic_.current();
    grid_->setItems(logic_.items());
    grid_->setCurrent(current);
    for (const ActionText &a : kActions) {
        const ActionState s = logic_.action(a.action);
        QAction *action = actions_[static_cast<std::size_t>(a.action)];
        action->setVisible(s.visible);
        action->setEnabled(s.enabled);
    }
    painting_ = false;
}

}  // namespace tarlo::pupils::evidence
