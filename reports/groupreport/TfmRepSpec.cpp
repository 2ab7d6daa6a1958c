/*
 * Keeps a window in step with a RepSpec, which holds the state and makes the decisions. Most user
 * actions go through run(), which calls one step of the logic, reports an exception as a message
 * and then has render() read all the state back into the controls. The rendering_ flag is set
 * while render() works, so signals raised by its own updates do not reach the logic as new
 * choices. The constructor builds and connects the controls, loads the school list if it is shown,
 * and then runs FormShow() for the first render.
 */
#include "reports/groupreport/TfmRepSpec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "core/catalogue/TableFields.h"
#include "core/modules/TableComponent.h"
#include "core/base/CursorReading.h"
#include "core/modules/TableAccess.h"
#include "core/ui/UserInterface.h"
#include "platform/qt/QtText.h"

namespace tarlo::reports::groupreport {

namespace {

const QColor kBlue(0, 0, 255);

// Fills a combo with the items of a tree: children indented under their parents, nodes that
// cannot be chosen in blue and unselectable.
void fillTree(QComboBox *combo, const std::vector<std::pair<std::string, std::pair<int, bool>>> &nodes, int current) {
    // Each node is its text, then its depth and whether it can be chosen. The depth becomes part
    // of the item text at three spaces a level, so depth 2 puts six spaces before the name, and
    // the comparison below notices a changed depth too.
    QStringList texts;
    for (const auto &[text, look] : nodes) texts << QString(look.first * 3, QChar(u' ')) + qt::toQString(text);
    // The list is made anew only when it changed, so that a choice made with the keys goes on from it.
    bool same = combo->count() == texts.size();
    for (int i = 0; same && i < texts.size(); ++i) same = combo->itemText(i) == texts[i];
    if (!same) {
        // The combo must be the model's parent: setModel() deletes the previous model only if the
        // combo owns it.
        auto *model = new QStandardItemModel(combo);
        for (int i = 0; i < texts.size(); ++i) {
            auto *item = new QStandardItem(texts[i]);
            if (!nodes[static_cast<std::size_t>(i)].second.second) {
                item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
                item->setForeground(kBlue);
            }
            model->appendRow(item);
        }
        combo->setModel(model);  // the combo frees the list it owned
    }
    combo->setCurrentIndex(current);
}

// The flat counterpart of fillTree: rows are replaced only if their number or a text differs,
// while the current row is set on each call. An index of -1 leaves nothing selected.
void fillList(QComboBox *combo, const std::vector<std::string> &items, int current) {
    bool same = combo->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < combo->count(); ++i) same = combo->itemText(i) == qt::toQString(items[std::size_t(i)]);
    if (!same) {
        combo->clear();
        for (const std::string &s : items) combo->addItem(qt::toQString(s));
    }
    combo->setCurrentIndex(current);
}

// A read-only list looks like a label: blue text, no drop-down.
void readOnlyLook(QComboBox *combo, bool readOnly) {
    combo->setEnabled(!readOnly);
    combo->setStyleSheet(readOnly ? QStringLiteral("QComboBox:disabled { color: blue; }") : QString());
}

}  // namespace

// The logic and the user interface are held by reference and used by the signal handlers, so both
// must outlive the window.
TfmRepSpec::TfmRepSpec(RepSpec &logic, ui::UserInterface &ui, QWidget *parent)
    : QDialog(parent), logic_(logic), ui_(ui) {
    setObjectName(QStringLiteral("TfmRepSpec"));
    setWindowTitle(QString::fromUtf8(kRepSpecCaption));
    setProperty("helpContext", kRepSpecHelpContext);

    auto combo = [this](const char *name, int minWidth = 0) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        if (minWidth) c->setMinimumWidth(minWidth);
        return c;
    };

    gbReport_ = new QGroupBox(tr("Select the type of report or graph you require..."), this);
    cbReport_ = combo("cbReport", 420);
    cbReport_->setMaxVisibleItems(30);
    lblSubject_ = new QLabel(tr("Subject"), this);
    cbSubject_ = combo("cbSubject", 300);
    cbSubject_->setMaxVisibleItems(30);
    auto *reportGrid = new QGridLayout(gbReport_);
    reportGrid->addWidget(cbReport_, 0, 0, 1, 2);
    reportGrid->addWidget(lblSubject_, 1, 0);
    reportGrid->addWidget(cbSubject_, 1, 1);

    gbSchool_ = new QGroupBox(tr("Select school..."), this);
    edSchoolNum_ = new QLineEdit(this);
    edSchoolNum_->setObjectName(QStringLiteral("edSchoolNum"));
    // Seven characters are accepted, while the width is measured for eight digits plus 12 pixels,
    // so a full number fits with room to spare.
    edSchoolNum_->setMaxLength(7);
    edSchoolNum_->setFixedWidth(edSchoolNum_->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12);
    cbSchool_ = combo("cbSchool", 320);
    cbSchool_->setMaxVisibleItems(15);
    auto *schoolRow = new QHBoxLayout(gbSchool_);
    schoolRow->addWidget(new QLabel(tr("DfE number:"), this));
    schoolRow->addWidget(edSchoolNum_);
    schoolRow->addWidget(cbSchool_, 1);

    gbFiltering_ = new QGroupBox(tr("Specify which pupils are to appear on report..."), this);
    cbFilterDescription_ = combo("cbFilterDescription", 220);
    cbCondition1_ = combo("cbCondition1");
    lblTo_ = new QLabel(tr("to"), this);
    cbCondition2_ = combo("cbCondition2");
    bbSelect_ = new QPushButton(tr("Select pupils"), this);
    bbSelect_->setObjectName(QStringLiteral("bbSelect"));
    cbSelected_ = combo("cbSelected");
    // render() sets only the index of this list and of cbPageBreak_, never their rows, so the
    // order is shared with the logic: here 0 is Exclude and 1 is Include, there 0 is a heading and
    // 1 a new page.
    cbSelected_->addItems({tr("Exclude"), tr("Include")});
    auto *filterGrid = new QGridLayout(gbFiltering_);
    auto *conditions = new QHBoxLayout;
    conditions->addWidget(cbCondition1_);
    conditions->addWidget(lblTo_);
    conditions->addWidget(cbCondition2_);
    conditions->addWidget(bbSelect_);
    conditions->addStretch();
    filterGrid->addWidget(cbFilterDescription_, 0, 0);
    filterGrid->addLayout(conditions, 0, 1);
    auto *selectedRow = new QHBoxLayout;
    selectedRow->addWidget(cbSelected_);
    selectedRow->addWidget(new QLabel(tr("pupils not selected for TARLO assessment"), this));
    selectedRow->addStretch();
    filterGrid->addLayout(selectedRow, 1, 0, 1, 2);

    gbBasisNeed_ = new QGroupBox(tr("Specify basis for comparison against expectations..."), this);
    lblBasisNeed_ = new QLabel(tr("Basis need for comparison against expectations"), this);
    cbBasisNeed_ = combo("cbBasisNeed", 120);
    auto *basisRow = new QHBoxLayout(gbBasisNeed_);
    basisRow->addWidget(lblBasisNeed_);
    basisRow->addWidget(cbBasisNeed_);
    basisRow->addStretch();

    gbGrouping_ = new QGroupBox(tr("Specify how pupils are to be grouped on report..."), this);
    cbGroupCondition_ = combo("cbGroupCondition", 220);
    lblPageBreak_ = new QLabel(tr("Start each new group "), this);
    cbPageBreak_ = combo("cbPageBreak");
    cbPageBreak_->addItems({tr("with a group heading"), tr("on a new page")});
    chkGroupBySex_ = new QCheckBox(tr("Produce a separate report for boys and girls"), this);
    chkGroupBySex_->setObjectName(QStringLiteral("chkGroupBySex"));
    auto *groupGrid = new QGridLayout(gbGrouping_);
    groupGrid->addWidget(new QLabel(tr("Group the report by "), this), 0, 0);
    groupGrid->addWidget(cbGroupCondition_, 0, 1);
    groupGrid->addWidget(lblPageBreak_, 0, 2);
    groupGrid->addWidget(cbPageBreak_, 0, 3);
    groupGrid->addWidget(chkGroupBySex_, 1, 0, 1, 4);

    gbOrdering_ = new QGroupBox(tr("Specify the ordering of pupils on report..."), this);
    cbOrdering_ = combo("cbOrdering", 260);
    auto *orderRow = new QHBoxLayout(gbOrdering_);
    orderRow->addWidget(new QLabel(tr("Order pupils by"), this));
    orderRow->addWidget(cbOrdering_);
    orderRow->addStretch();

    chkValidate_ = new QCheckBox(tr("Validate data before displaying report or graph"), this);
    chkValidate_->setObjectName(QStringLiteral("chkValidate"));
    lblQueryRecCount_ = new QLabel(this);
    lblQueryRecCount_->setObjectName(QStringLiteral("lblQueryRecCount"));
    bbReport_ = new QPushButton(tr("Report"), this);
    bbReport_->setObjectName(QStringLiteral("bbReport"));
    bbReport_->setDefault(true);
    bbCancel_ = new QPushButton(tr("Close"), this);
    bbCancel_->setObjectName(QStringLiteral("bbCancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblQueryRecCount_);
    buttons->addStretch();
    buttons->addWidget(bbReport_);
    buttons->addWidget(bbCancel_);
    auto *layout = new QVBoxLayout(this);
    // The element type is spelled out because the list mixes group boxes with a check box, from
    // which no common type can be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{gbReport_, gbSchool_, gbFiltering_, gbBasisNeed_, gbGrouping_,
                                                       gbOrdering_, chkValidate_})
        layout->addWidget(w);
    layout->addStretch();
    layout->addLayout(buttons);

    // activated is raised by the user's pick and not by setCurrentIndex(), so render() does not
    // set off these handlers. Capturing the index by reference is sound because run() calls the
    // step before it returns.
    connect(cbReport_, &QComboBox::activated, this, [this](int i) { run([&] { logic_.cbReportSelectionChange(i); }); });
    connect(cbSubject_, &QComboBox::activated, this,
            [this](int i) { run([&] { logic_.cbSubjectSelectionChange(i); }); });
    // textEdited ignores the setText() in render(). The list is opened after run(), when the
    // controls are up to date; if the step throws, drop stays false and the list stays closed.
    connect(edSchoolNum_, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool drop = false;
        run([&] { drop = logic_.edSchoolNumChange(text.toStdString()); });
        if (drop) {
            cbSchool_->setFocus();
            cbSchool_->showPopup();
        }
    });
    // The row's data is the record number stored by fillSchools(); a row without one gives
    // nullopt. The logic has separate steps for opening and closing the list, so one pick plays
    // both, in that order.
    connect(cbSchool_, &QComboBox::activated, this, [this](int i) {
        const QVariant recno = cbSchool_->itemData(i);
        run([&] {
            logic_.cbSchoolDropDown();
            logic_.cbSchoolCloseUp(recno.isValid() ? std::optional<std::uint32_t>(recno.toUInt()) : std::nullopt);
        });
    });
    auto list = [this](QComboBox *c, auto handler) {
        connect(c, &QComboBox::activated, this, [this, handler](int i) { run([&] { (logic_.*handler)(i); }); });
    };
    list(cbFilterDescription_, &RepSpec::cbFilterDescriptionChange);
    list(cbCondition1_, &RepSpec::cbCondition1Change);
    list(cbCondition2_, &RepSpec::cbCondition2Change);
    list(cbSelected_, &RepSpec::cbSelectedChange);
    list(cbBasisNeed_, &RepSpec::cbBasisNeedChange);
    list(cbGroupCondition_, &RepSpec::cbGroupConditionChange);
    list(cbPageBreak_, &RepSpec::cbPageBreakChange);
    list(cbOrdering_, &RepSpec::cbOrderingChange);
    // Unlike activated, toggled is also raised by setChecked(), so the flag keeps the update in
    // render() from coming back as a click.
    connect(chkGroupBySex_, &QCheckBox::toggled, this, [this](bool on) {
        if (!rendering_) run([&] { logic_.chkGroupBySexClick(on); });
    });
    // Needs neither run() nor the flag: it only stores a value, and when render() sets the box it
    // writes back the value just read.
    connect(chkValidate_, &QCheckBox::toggled, this, [this](bool on) { logic_.validate = on; });
    connect(bbSelect_, &QPushButton::clicked, this, [this] { run([&] { logic_.bbSelectClick(); }); });
    // The handler does not accept the dialog, so the window stays open for another report; Close
    // ends it through reject().
    connect(bbReport_, &QPushButton::clicked, this, [this] { run([&] { logic_.bbReportClick(); }); });
    connect(bbCancel_, &QPushButton::clicked, this, &QDialog::reject);

    // The schools must be listed before FormShow(), because the render that follows it looks for
    // the current school among these rows.
    if (logic_.schoolVisible()) fillSchools();
    gbSchool_->setVisible(logic_.schoolVisible());
    run([&] { logic_.FormShow(); });
    // On an LA Module nothing can be chosen before the school.
    if (logic_.schoolVisible()) edSchoolNum_->setFocus();
    // Sized after the first render, when the hidden controls no longer count. A hint of 580 pixels
    // gives a width of 620, one of 700 stays 700.
    resize(std::max(620, sizeHint().width()), sizeHint().height());
}

void TfmRepSpec::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Centred across the screen; near the top of a small screen, where the subject list shows fewer
    // rows, and centred both ways on a tall one.
    const QScreen *s = screen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    // The full screen height picks the layout, but the position is worked out within the area free
    // of taskbars. On a screen 1080 high with 1040 free, a window of 640 sits (1040 - 640) / 2 =
    // 200 below the top of that area; under 1024 the distance is a fixed 90.
    const int height = s->geometry().height();
    cbSubject_->setMaxVisibleItems(height <= 768 ? 25 : 30);
    const int x = area.left() + (area.width() - frameGeometry().width()) / 2;
    const int y = height >= 1024 ? area.top() + (area.height() - frameGeometry().height()) / 2 : area.top() + 90;
    move(x, y);
}

// Walks the logic's own table in name order, which leaves it in that order and at its end. Each
// row reads "name  (number)" and carries its record number for the cbSchool_ handler. render()
// finds a school by the start of this text, so the two spaces and the bracket must stay the same
// in both places.
void TfmRepSpec::fillSchools() {
    cbSchool_->clear();
    core::TableComponent &schools = logic_.schools();
    if (!schools.isOpen()) schools.open();
    schools.setOrder("NAME");
    for (schools.first(); !schools.eof(); schools.next())
        cbSchool_->addItem(qt::toQString(core::trimmedText(schools, fields::Schools::NAME.name) + "  (" +
                                         core::trimmedText(schools, fields::Schools::SCHOOL_NUM.name) + ")"),
                           QVariant::fromValue(schools.recno()));
    // A combo selects its first row by itself when it is filled, which would look like a chosen
    // school.
    cbSchool_->setCurrentIndex(-1);
}

// A call made during a render is dropped. Rendering follows a failed step as well, so a control
// that already shows a refused choice goes back to what the logic holds.
void TfmRepSpec::run(const std::function<void()> &step) {
    if (rendering_) return;
    try {
        step();
    } catch (const std::exception &e) {
        ui_.inform(ui::MessageKind::Error, e.what());
    }
    render();
}

void TfmRepSpec::render() {
    rendering_ = true;
    const RepSpec &l = logic_;
    std::vector<std::pair<std::string, std::pair<int, bool>>> tree;
    // The report tree has two levels: headings at depth 0, which cannot be chosen, and reports at
    // depth 1, which can.
    for (const ReportNode &n : l.reportNodes()) tree.push_back({n.text, {n.heading() ? 0 : 1, !n.heading()}});
    fillTree(cbReport_, tree, l.reportIndex());
    cbReport_->setEnabled(l.reportChangeable());

    tree.clear();
    for (const SubjectNode &n : l.subjectNodes()) tree.push_back({n.text, {n.depth, n.selectable}});
    fillTree(cbSubject_, tree, l.subjectIndex());
    cbSubject_->setEnabled(l.subjectEnabled());
    lblSubject_->setEnabled(l.subjectEnabled());

    // setText() moves the cursor to the end, so it is called only for a different text; otherwise
    // typing in the middle of the number would be disturbed.
    if (edSchoolNum_->text() != qt::toQString(l.schoolNumberText()))
        edSchoolNum_->setText(qt::toQString(l.schoolNumberText()));
    // The separator is part of the prefix so that a name matches only as a whole: "Park" finds
    // "Park  (...)" but not "Park Lane  (...)". If no row matches, the selection stays as it was.
    if (l.schoolComboText().empty())
        cbSchool_->setCurrentIndex(-1);
    else
        for (int i = 0; i < cbSchool_->count(); ++i)
            if (cbSchool_->itemText(i).startsWith(qt::toQString(l.schoolComboText() + "  (")))
                cbSchool_->setCurrentIndex(i);

    // Disabling a group box disables all it contains, so a control enabled separately below still
    // cannot be used while its box is off.
    gbFiltering_->setEnabled(l.filteringEnabled());
    fillList(cbFilterDescription_, l.filterItems(), l.filterIndex());
    fillList(cbCondition1_, l.condition1Items(), l.condition1Index());
    fillList(cbCondition2_, l.condition2Items(), l.condition2Index());
    cbCondition1_->setVisible(l.condition1Visible());
    cbCondition1_->setFixedWidth(l.condition1Width() + 40);
    cbCondition2_->setVisible(l.condition2Visible());
    // The word "to" joins the two conditions, so it appears only with the second one.
    lblTo_->setVisible(l.condition2Visible());
    bbSelect_->setVisible(l.selectButtonVisible());
    cbSelected_->setCurrentIndex(l.selectedIndex());
    readOnlyLook(cbSelected_, !l.selectedEditable());

    fillList(cbBasisNeed_, l.basisNeedItems(), l.basisNeedIndex());
    lblBasisNeed_->setEnabled(l.basisNeedLabelEnabled());
    readOnlyLook(cbBasisNeed_, !l.basisNeedEditable());

    gbGrouping_->setEnabled(l.groupingEnabled());
    fillList(cbGroupCondition_, l.groupItems(), l.groupIndex());
    cbPageBreak_->setCurrentIndex(l.pageBreakIndex());
    cbPageBreak_->setEnabled(l.pageBreakEnabled());
    lblPageBreak_->setEnabled(l.pageBreakEnabled());
    chkGroupBySex_->setChecked(l.groupBySex());
    chkGroupBySex_->setEnabled(l.groupBySexEnabled());
    gbOrdering_->setEnabled(l.orderingEnabled());
    fillList(cbOrdering_, l.orderItems(), l.orderIndex());

    chkValidate_->setChecked(l.validate);
    lblQueryRecCount_->setText(qt::toQString(l.recordCountText()));
    lblQueryRecCount_->setVisible(l.recordCountVisible());
    bbReport_->setEnabled(l.reportEnabled());
    rendering_ = false;
}

}  // namespace tarlo::reports::groupreport
