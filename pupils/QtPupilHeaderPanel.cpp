/*
 * Lays out the pupil's name line, the SEN status, the provision and the census and analysis needs,
 * and keeps them in step with the current record of taMinus0. The constructor wires the controls
 * to dsPupilData_ while it has no dataset; initialise then supplies the host and the provision
 * items, prepare attaches the table and release detaches it. An edit travels from a combo to the
 * host's save state and, for the analysis needs, on into logic_. In the other direction, refresh
 * lets logic_ work first and then copies its header text into the label. The history pop-up takes
 * its captions and its table from logic_ as well.
 */
#include "pupils/QtPupilHeaderPanel.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "audithistory/AuditHistoryLogic.h"
#include "core/modules/TdmAudit.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/components/TvtkDBComboBox.h"
#include "core/components/binding/FieldBinding.h"
#include "platform/qt/QtText.h"

namespace tarlo::pupils {

using components::TvtkDBComboBox;
using qt::toQString;

namespace {

QStringList toList(const std::vector<std::string> &items) {
    QStringList out;
    for (const std::string &s : items) out << toQString(s);
    return out;
}

// Red is taken from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, so 0x102030 gives 16,
// 32, 48. Higher bits are dropped and the colour is opaque.
QColor rgb(std::uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

QLabel *captionFor(const QString &text, QWidget *buddy, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // The buddy link ties the caption to its field for keyboard mnemonics and for accessibility
    // tools.
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// logic_ gets the same taMinus0 that prepare later puts behind dsPupilData_, so the rules and the
// bound controls work on one current record.
QtPupilHeaderPanel::QtPupilHeaderPanel(const PupilPanelsData &data, QWidget *parent)
    : QWidget(parent), pupilData_(data.pupilData),
      logic_(data.pupilData.taMinus0, data.lookupTables.taSchools, data.dmAudit.taTarloNeedsHistoryMinus(0),
             {data.lookups, data.aspects.OtherNeedCodes, data.installation, data.years, data.analysis, data.settings,
              data.user}) {
    auto *paPupilInfo = new QWidget(this);
    paPupilInfo->setObjectName(QStringLiteral("paPupilInfo"));
    lblPupilSummary_ = new QLabel(paPupilInfo);
    lblPupilSummary_->setObjectName(QStringLiteral("lblPupilSummary"));
    QFont bold = lblPupilSummary_->font();
    bold.setBold(true);
    // The floating-point size keeps the fraction: a 10 point font becomes 12.5, not 12.
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    lblPupilSummary_->setFont(bold);
    // Centred; a long name takes a second line rather than running under the Notes button.
    lblPupilSummary_->setWordWrap(true);
    lblPupilSummary_->setAlignment(Qt::AlignCenter);
    auto *infoLayout = new QHBoxLayout(paPupilInfo);
    infoLayout->setContentsMargins(4, 2, 4, 2);
    infoLayout->addWidget(lblPupilSummary_, 1);
    sbNotes_ = new QToolButton(paPupilInfo);
    sbNotes_->setObjectName(QStringLiteral("sbNotes"));
    sbNotes_->setText(QStringLiteral("Notes"));
    sbNotes_->setToolTip(QStringLiteral("Browse notes for this pupil"));
    sbNotes_->setVisible(false);
    sbNotes_->setFocusPolicy(Qt::TabFocus);
    // showNotes_ is looked up at the click, so a browser set or replaced after construction is the
    // one that opens.
    connect(sbNotes_, &QToolButton::clicked, this, [this] {
        if (showNotes_) showNotes_(this);
    });
    infoLayout->addWidget(sbNotes_);

    auto *paPupilSenInfo = new QWidget(this);
    paPupilSenInfo->setObjectName(QStringLiteral("paPupilSenInfo"));

    // Common settings of the five bound combos. Each starts as a child of paPupilSenInfo; the
    // three analysis needs are moved into their group box afterwards.
    auto combo = [&](const char *name, const char *field, int help) {
        auto *c = new TvtkDBComboBox(paPupilSenInfo);
        c->setObjectName(QString::fromLatin1(name));
        c->setComboStyle(components::ComboStyle::DropDownList);
        c->setDataSource(&dsPupilData_);
        c->setDataField(field);
        c->setMaxVisibleItems(18);
        c->setProperty("helpContext", help);
        return c;
    };
    cbSenStatus_ = combo("cbSenStatus", "SEN_STATUS", 1240);
    cbSenStatus_->setMapList(true);
    cbSenStatus_->setEntries(toList(logic_.senStatusItems()));
    // The status is read-only in every mode: applyLook switches only the provision and the
    // analysis needs, and no changed handler is connected here.
    cbSenStatus_->setReadOnly(true);
    cbProvision_ = combo("cbProvision", "PROVISION", 1420);
    connect(cbProvision_, &TvtkDBComboBox::changed, this, [this] { edited(); });

    auto *statusLayout = new QGridLayout;
    statusLayout->addWidget(captionFor(QStringLiteral("SEN Status"), cbSenStatus_, paPupilSenInfo), 0, 0);
    statusLayout->addWidget(cbSenStatus_, 1, 0);
    statusLayout->addWidget(captionFor(QStringLiteral("Type of provision"), cbProvision_, paPupilSenInfo), 2, 0);
    statusLayout->addWidget(cbProvision_, 3, 0);

    gbCensusNeeds_ = new QGroupBox(QStringLiteral("School Census needs data"), paPupilSenInfo);
    gbCensusNeeds_->setObjectName(QStringLiteral("gbCensusNeeds"));
    auto *censusLayout = new QFormLayout(gbCensusNeeds_);
    const std::array<int, 3> censusHelp = {1250, 1260, 1265};
    for (int i = 0; i < 3; ++i) {
        auto *edit = new QLineEdit(gbCensusNeeds_);
        edit->setObjectName(QStringLiteral("edPlascNeed%1").arg(i + 1));
        edit->setReadOnly(true);
        edit->setProperty("helpContext", censusHelp[static_cast<std::size_t>(i)]);
        // The counter starts at 0 but the fields and object names at 1, so i = 0 binds PLASCNEED1
        // to edPlascNeed1.
        components::FieldBinding::bind(edit, dsPupilData_, "PLASCNEED" + std::to_string(i + 1));
        plascNeeds_[static_cast<std::size_t>(i)] = edit;
        edit->setMaximumWidth(80);
        censusLayout->addRow(captionFor(QStringLiteral("School Census need %1").arg(i + 1), edit, gbCensusNeeds_),
                             edit);
    }

    gbAnalysisNeeds_ = new QGroupBox(QStringLiteral("TARLO categories of need for analysis"), paPupilSenInfo);
    gbAnalysisNeeds_->setObjectName(QStringLiteral("gbAnalysisNeeds"));
    auto *analysisLayout = new QFormLayout(gbAnalysisNeeds_);
    const std::array<const char *, 3> names = {"cbLearnDiff", "cbOtherNeed1", "cbOtherNeed2"};
    const std::array<const char *, 3> captions = {"Degree of Learning Difficulty", "Other category of need 1",
                                                  "Other category of need 2"};
    const std::array<int, 3> needHelp = {1430, 1440, 1450};
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        TvtkDBComboBox *c = combo(names[k], kNeedFields[k], needHelp[k]);
        c->setParent(gbAnalysisNeeds_);
        c->setEntries(toList(i == 0 ? logic_.learnDiffItems() : logic_.otherNeedItems()));
        needs_[k] = c;
        analysisLayout->addRow(captionFor(QString::fromLatin1(captions[k]), c, gbAnalysisNeeds_), c);
        // A change to one need passes on the stored values of all three. needs_ is filled one
        // entry per turn of this loop, so no combo may signal a change before the loop has ended.
        connect(c, &TvtkDBComboBox::changed, this, [this] {
            edited();
            logic_.needsEdited(qt::toStdString(needs_[0]->storedValue()), qt::toStdString(needs_[1]->storedValue()),
                               qt::toStdString(needs_[2]->storedValue()));
        });
        // The position comes in the combo's own coordinates and the menu wants screen coordinates,
        // hence the mapping. popup returns at once, so the menu has to be a member that outlives
        // this handler.
        connect(c, &TvtkDBComboBox::contextPopup, this, [this, i](const QPoint &pos, bool &handled) {
            handled = true;
            needsMenu(i)->popup(needs_[static_cast<std::size_t>(i)]->mapToGlobal(pos));
        });
    }

    auto *senLayout = new QHBoxLayout(paPupilSenInfo);
    senLayout->setContentsMargins(4, 0, 4, 4);
    senLayout->addLayout(statusLayout, 1);
    senLayout->addWidget(gbCensusNeeds_, 1);
    senLayout->addWidget(gbAnalysisNeeds_, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(paPupilInfo);
    layout->addWidget(paPupilSenInfo);

    // With a fixed vertical policy the panel keeps the height of its contents, and spare height
    // goes to its neighbours in the window.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pmNeeds_ = new QMenu(this);
    pmNeeds_->setObjectName(QStringLiteral("pmNeeds"));
}

// Child widgets are deleted by the QWidget base destructor, after the members, so the bound
// controls outlive dsPupilData_. The table is therefore let go here, while both still exist.
QtPupilHeaderPanel::~QtPupilHeaderPanel() { dsPupilData_.setDataSet(nullptr); }

void QtPupilHeaderPanel::initialise(PupilHeaderHost &host) {
    host_ = &host;
    logic_.setHost(&host);
    // The provision items are read only here, so a later change to the list shows only when
    // initialise runs again.
    cbProvision_->setEntries(toList(logic_.provisionItems()));
}

// The logic goes first because applyLook reads the look it holds. Attaching the table here also
// undoes an earlier release.
void QtPupilHeaderPanel::prepare(const PupilWindowModes &modes) {
    logic_.prepare(modes);
    dsPupilData_.setDataSet(&pupilData_.taMinus0);
    applyLook();
}

void QtPupilHeaderPanel::applyLook() {
    const NeedsPanelLook &look = logic_.look();
    cbProvision_->setReadOnly(look.provisionReadOnly);
    for (TvtkDBComboBox *c : needs_) c->setReadOnly(look.needsReadOnly);
    const QColor captions =
        look.earlierYearCaptions ? rgb(kEarlierYearNeedsColour) : palette().color(QPalette::Highlight);
    // name() gives the #rrggbb form a style sheet reads: pure blue becomes #0000ff.
    const QString sheet = QStringLiteral("QGroupBox::title { color: %1; }").arg(captions.name());
    gbCensusNeeds_->setStyleSheet(sheet);
    gbAnalysisNeeds_->setStyleSheet(sheet);
    QPalette p = lblPupilSummary_->palette();
    p.setColor(QPalette::WindowText,
               look.historicEditHeader ? rgb(kHistoricEditHeaderColour) : palette().color(QPalette::Highlight));
    lblPupilSummary_->setPalette(p);
}

// The logic's refresh runs between the disable and enable calls so that the bound controls do not
// follow its intermediate steps; the two calls must stay paired.
void QtPupilHeaderPanel::refresh(bool resync) {
    dsPupilData_.disableControls();
    logic_.refresh(resync);
    dsPupilData_.enableControls();
    lblPupilSummary_->setText(toQString(logic_.headerText()));
    const core::TableComponent &notes = pupilData_.taNotes;
    // isOpen is tested first, so a closed notes table is not asked whether it is empty.
    sbNotes_->setEnabled(notes.isOpen() && !notes.isEmpty());
}

void QtPupilHeaderPanel::setNotesBrowser(std::function<void(QWidget *)> show) {
    showNotes_ = std::move(show);
    // The test is on the member, since show has been moved from. An empty function hides the
    // button again.
    sbNotes_->setVisible(static_cast<bool>(showNotes_));
}

void QtPupilHeaderPanel::edited() {
    if (host_) host_->UpdateSaveState();
}

void QtPupilHeaderPanel::setCaptionHint(const std::string &caption) {
    lblPupilSummary_->setToolTip(toQString(caption));
}

void QtPupilHeaderPanel::release() { dsPupilData_.setDataSet(nullptr); }

// One menu serves the three needs and is refilled at each call. clear deletes the old actions
// together with their connections, so repeated calls do not pile up handlers, but an action kept
// from an earlier call is no longer valid.
QMenu *QtPupilHeaderPanel::needsMenu(int need) {
    const PupilHeaderLogic::NeedsHistoryMenu menu = logic_.needsHistoryMenu(need);
    pmNeeds_->clear();
    QAction *summary = pmNeeds_->addAction(toQString(menu.summaryCaption));
    summary->setEnabled(menu.summaryEnabled);
    summary->setData(need);
    connect(summary, &QAction::triggered, this, [this, need] { showNeedsHistory(need, false); });
    QAction *detail = pmNeeds_->addAction(toQString(menu.detailCaption));
    detail->setVisible(menu.detailVisible);
    detail->setEnabled(menu.detailEnabled);
    detail->setData(need);
    connect(detail, &QAction::triggered, this, [this, need] { showNeedsHistory(need, true); });
    return pmNeeds_;
}

void QtPupilHeaderPanel::showNeedsHistory(int need, bool detail) {
    if (!showHistory_) return;
    // request.table below points to a table reached through this view, which goes at the end of
    // the function, so the viewer must have finished with it when showHistory_ returns.
    auto view = logic_.needsHistoryView(need);
    if (!view) return;
    TvtkDBComboBox *combo = needs_.at(static_cast<std::size_t>(need));
    // The viewer is placed at the combo's top right corner: a combo 120 wide at screen position
    // 300, 200 gives left 420 and top 200.
    const QPoint corner = combo->mapToGlobal(QPoint(combo->width(), 0));
    audithistory::AuditHistoryRequest request;
    request.mode = detail ? audithistory::AuditHistoryMode::NeedsDetail : audithistory::AuditHistoryMode::NeedsSummary;
    request.table = &view->table();
    request.left = corner.x();
    request.top = corner.y();
    request.caption = logic_.needsHistoryCaption(need, detail);
    showHistory_(request, this);
}

}  // namespace tarlo::pupils
