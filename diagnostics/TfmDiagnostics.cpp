/*
 * Shows the results of the diagnostics logic in a dialog of six tabs. The constructor lets the
 * logic load everything, then builds each page once from what it holds. After that only two parts
 * change: the file list, when a file is located, and the import log with its detail, when a filter
 * or the current row changes. User actions go to the logic first and the widgets are refilled from
 * it, so the logic stays the one holder of filter and rows.
 */
#include "diagnostics/TfmDiagnostics.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarlo::diagnostics {

namespace {

// The text is taken as UTF-8, which is what fromStdString expects.
QString q(const std::string &s) { return QString::fromStdString(s); }

// The text can be selected with the mouse, so a user can copy a value into a message.
QLabel *valueLabel(const std::string &text, QWidget *parent) {
    auto *l = new QLabel(q(text), parent);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The grid takes ownership of its items and `parent` that of the grid, so nothing is deleted here.
// An empty list gives just the header.
QTableWidget *twoColumnGrid(const std::vector<std::pair<std::string, std::string>> &rows, QWidget *parent) {
    auto *grid = new QTableWidget(int(rows.size()), 2, parent);
    grid->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Value")});
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setColumnWidth(0, 100);
    grid->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < int(rows.size()); ++r) {
        grid->setItem(r, 0, new QTableWidgetItem(q(rows[std::size_t(r)].first)));
        grid->setItem(r, 1, new QTableWidgetItem(q(rows[std::size_t(r)].second)));
    }
    return grid;
}

}  // namespace

// `host`, `ui` and `mail` are passed on to the logic and must outlive the dialog. Qt::Window makes
// it a window of its own even when it has a parent.
TfmDiagnostics::TfmDiagnostics(DiagnosticsHost &host, ui::UserInterface &ui, core::MailComposer &mail, QWidget *parent)
    : QDialog(parent, Qt::Window), logic_(host, ui, mail) {
    setObjectName(QStringLiteral("TfmDiagnostics"));
    setWindowTitle(tr("TARLO Diagnostics"));
    setProperty("helpContext", kDiagnosticsHelpContext);
    resize(820, 560);
    // Must come before the pages, which copy the loaded values into their widgets as they are
    // built.
    created_ = logic_.FormCreate();
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    (new QVBoxLayout(this))->addWidget(pages_);
    // Leaves an empty tab widget and none of the page widgets, so callers must check created()
    // before showing the dialog.
    if (!created_) return;
    pages_->addTab(informationPage(), tr("TARLO Information"));
    pages_->addTab(configurationPage(), tr("Configuration support"));
    pages_->addTab(importLogPage(), tr("Import log"));
    pages_->addTab(settingsPage(SettingsTable::System, QStringLiteral("system settings")), tr("System settings"));
    pages_->addTab(settingsPage(SettingsTable::Site, QStringLiteral("site settings")), tr("Site settings"));
    pages_->addTab(settingsPage(SettingsTable::Local, QStringLiteral("local settings")), tr("Local settings"));
    pages_->setCurrentIndex(0);
    // From now on a change of a filter box takes effect; filterChanged() reads all three boxes, so
    // they have to exist by then.
    blockFilters_ = false;
}

TfmDiagnostics::~TfmDiagnostics() = default;

// The labels are filled here once; a later change in the logic's information would not reach them.
QWidget *TfmDiagnostics::informationPage() {
    const InformationPage &p = logic_.information();
    auto *page = new QWidget(pages_);
    auto *column = new QVBoxLayout(page);
    auto *app = new QGroupBox(tr("TARLO application information"), page);
    auto *appForm = new QFormLayout(app);
    auto *title = new QLabel(q(p.programTitle), app);
    QFont big = title->font();
    big.setBold(true);
    // Relative to the default font: 9 points become 13.
    big.setPointSize(big.pointSize() + 4);
    title->setFont(big);
    appForm->addRow(title);
    auto *version = valueLabel(p.versionLabel, app);
    version->setObjectName(QStringLiteral("lblVersion"));
    appForm->addRow(version);
    column->addWidget(app);

    auto *general = new QGroupBox(tr("General"), page);
    auto *form = new QFormLayout(general);
    form->addRow(tr("Installation type:"), valueLabel(p.installationType, general));
    form->addRow(tr("Application Location:"), valueLabel(p.applicationLocation, general));
    form->addRow(tr("Data Location:"), valueLabel(p.dataLocation, general));
    if (p.showMisLines) {
        auto *mis = valueLabel(p.misType, general);
        mis->setObjectName(QStringLiteral("lblMisType"));
        form->addRow(tr("MIS type:"), mis);
        auto *source = valueLabel(p.externalSource, general);
        source->setObjectName(QStringLiteral("lblExternalSource"));
        form->addRow(tr("External data source:"), source);
    }
    column->addWidget(general);

    // Without a previous installation the group is not built at all, so a search for `gbPrevious`
    // finds nothing.
    if (!p.previousInstall.empty()) {
        auto *previous = new QGroupBox(tr("Previous TARLO installation information"), page);
        previous->setObjectName(QStringLiteral("gbPrevious"));
        auto *f = new QFormLayout(previous);
        f->addRow(tr("Application Location:"), valueLabel(p.previousInstall, previous));
        column->addWidget(previous);
    }
    column->addStretch();
    return page;
}

QWidget *TfmDiagnostics::configurationPage() {
    const InformationPage &p = logic_.information();
    auto *page = new QWidget(pages_);
    auto *column = new QVBoxLayout(page);
    auto *intro = new QLabel(tr("Your support team may ask you for the TARLO configuration files. Press a 'Locate' "
                                "button to show the file below, then drag it into an e-mail, or press 'Email "
                                "request' to start an e-mail with the file attached. The user settings file is "
                                "prepared without any passwords."),
                             page);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto *support = new QGroupBox(tr("Support contact information "), page);
    auto *sf = new QFormLayout(support);
    sf->addRow(q(p.supportHeading1), valueLabel(p.supportText1, support));
    if (p.showSecondSupport) sf->addRow(q(p.supportHeading2), valueLabel(p.supportText2, support));
    column->addWidget(support);

    auto *locator = new QGroupBox(tr("Configuration file locator"), page);
    auto *buttons = new QGridLayout(locator);
    // Each caption is tied to its file here, and the position in this list also gives the button
    // its place and object name.
    const std::pair<const char *, ConfigurationFile> locates[] = {
        {"Locate user settings", ConfigurationFile::Users},
        {"Locate system settings", ConfigurationFile::System},
        {"Locate local settings", ConfigurationFile::Local},
        {"Locate site settings     ", ConfigurationFile::Site}};
    int i = 0;
    for (const auto &[caption, which] : locates) {
        auto *b = new QPushButton(tr(caption), locator);
        b->setObjectName(QStringLiteral("btnLocate%1").arg(i));
        // A copy for the click handler: `which` refers into the local array, which is gone when a
        // button is pressed.
        const ConfigurationFile file = which;
        connect(b, &QPushButton::clicked, this, [this, file] { locate(file); });
        // Two buttons to a row: numbers 0 and 1 fill row 0, numbers 2 and 3 row 1. The e-mail
        // button below spans both columns of row 2, so a fifth entry would land on it.
        buttons->addWidget(b, i / 2, i % 2);
        ++i;
    }
    auto *email = new QPushButton(tr("Email request"), locator);
    email->setObjectName(QStringLiteral("btnEmailRequest"));
    // Nothing is passed from the list: the logic uses the file it has located itself, whatever is
    // selected on screen.
    connect(email, &QPushButton::clicked, this, [this] { logic_.emailRequest(); });
    buttons->addWidget(email, 2, 0, 1, 2);
    column->addWidget(locator);

    auto *location = new QGroupBox(tr("File Location"), page);
    files_ = new QFileSystemModel(this);
    // Together with DragOnly below, this lets a file be dragged out, while the list can neither
    // rename nor delete it nor accept a drop.
    files_->setReadOnly(true);
    files_->setFilter(QDir::Files);
    // Files that do not match the name filter are hidden; by default Qt would show them greyed
    // out.
    files_->setNameFilterDisables(false);
    fileList_ = new QListView(location);
    fileList_->setObjectName(QStringLiteral("lvFiles"));
    fileList_->setModel(files_);
    fileList_->setDragEnabled(true);
    fileList_->setDragDropMode(QAbstractItemView::DragOnly);
    fileList_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Disabled until locate() gives the view a folder as its root.
    fileList_->setEnabled(false);
    (new QVBoxLayout(location))->addWidget(fileList_);
    column->addWidget(location, 1);
    return page;
}

// When the logic finds nothing to show, the list keeps its former folder and file.
void TfmDiagnostics::locate(ConfigurationFile which) {
    const auto found = logic_.locate(which);
    if (!found) return;
    fileList_->setEnabled(true);
    files_->setNameFilters({q(found->fileName)});
    // setRootPath() only makes the model load the folder; the index it returns must also become
    // the view's root, or the view would start at the top of the file system.
    fileList_->setRootIndex(files_->setRootPath(q(found->folder)));
}

QWidget *TfmDiagnostics::importLogPage() {
    auto *page = new QWidget(pages_);
    auto *column = new QVBoxLayout(page);
    sgImportLog_ = new QTableWidget(page);
    sgImportLog_->setObjectName(QStringLiteral("sgImportLog"));
    sgImportLog_->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgImportLog_->setSelectionMode(QAbstractItemView::SingleSelection);
    sgImportLog_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgImportLog_->verticalHeader()->setDefaultSectionSize(20);
    sgImportLog_->verticalHeader()->hide();
    column->addWidget(sgImportLog_, 1);
    // The signal carries four numbers, the new and the old cell; the handler takes just the first,
    // the new row.
    connect(sgImportLog_, &QTableWidget::currentCellChanged, this, [this](int row) { showDetail(row); });

    auto *lower = new QHBoxLayout;
    auto *filter = new QGroupBox(tr("Filter log"), page);
    auto *ff = new QFormLayout(filter);
    // The entries keep the logic's order, since filterChanged() passes on positions and not the
    // values stored with the items.
    const auto list = [&](const std::vector<FilterEntry> &entries, const char *name) {
        auto *c = new QComboBox(filter);
        c->setObjectName(QString::fromLatin1(name));
        for (const auto &e : entries) c->addItem(q(e.display), q(e.value));
        // Connected after filling, because the first item added moves the index from -1 to 0 and
        // would already signal a change.
        connect(c, &QComboBox::currentIndexChanged, this, [this] { filterChanged(); });
        return c;
    };
    cbType_ = list(logic_.typeList(), "cbType");
    cbMethods_ = list(logic_.methodList(), "cbMethods");
    cbAcYear_ = list(logic_.yearList(), "cbAcYear");
    ff->addRow(tr("Type"), cbType_);
    ff->addRow(tr("Method"), cbMethods_);
    ff->addRow(tr("Academic year"), cbAcYear_);
    auto *reset = new QPushButton(tr("Reset filter"), filter);
    reset->setObjectName(QStringLiteral("btnResetImportLogFilters"));
    connect(reset, &QPushButton::clicked, this, [this] {
        // Each setCurrentIndex() below can signal a change. With all three filters set, the log
        // would be filtered and redrawn three times; blocked, it is redrawn once, after the logic
        // has been reset.
        blockFilters_ = true;
        cbType_->setCurrentIndex(0);
        cbMethods_->setCurrentIndex(0);
        cbAcYear_->setCurrentIndex(0);
        logic_.resetFilter();
        showImportLog();
        blockFilters_ = false;
    });
    ff->addRow(reset);
    lower->addWidget(filter);

    auto *detail = new QGroupBox(tr("Import record detail"), page);
    auto *df = new QFormLayout(detail);
    // Registers the label under its translated caption, colon included; showDetail() finds it
    // again by the same text, so the two caption lists must agree.
    const auto detailRow = [&](QFormLayout *form, QWidget *owner, const QString &caption) {
        auto *l = valueLabel({}, owner);
        detail_[caption] = l;
        form->addRow(caption, l);
    };
    for (const char *c : {"Import type:", "Method type:", "User:", "Computer:", "Import date:"})
        detailRow(df, detail, tr(c));
    auto *file = new QGroupBox(tr("File information"), detail);
    auto *fif = new QFormLayout(file);
    for (const char *c : {"File name:", "File path:", "File date stamp:"}) detailRow(fif, file, tr(c));
    df->addRow(file);
    lower->addWidget(detail, 1);
    column->addLayout(lower);
    // Last, because it also fills the detail labels, which must be registered by then.
    showImportLog();
    return page;
}

void TfmDiagnostics::showImportLog() {
    const auto &columns = logic_.logColumns();
    const auto &rows = logic_.logRows();
    // Removes header texts as well as cells but keeps the grid's size, so both counts are set
    // again below.
    sgImportLog_->clear();
    sgImportLog_->setColumnCount(int(columns.size()));
    QStringList header;
    for (const auto &c : columns) header << q(c);
    sgImportLog_->setHorizontalHeaderLabels(header);
    sgImportLog_->setRowCount(int(rows.size()));
    // Stops at the shorter of header and row: under 9 columns, a row of 7 values leaves two cells
    // blank, and surplus values are not shown.
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(columns.size()) && c < int(rows[std::size_t(r)].size()); ++c)
            sgImportLog_->setItem(r, c, new QTableWidgetItem(q(rows[std::size_t(r)][std::size_t(c)])));
    sgImportLog_->resizeColumnsToContents();
    sgImportLog_->setCurrentCell(0, 0);
    // Called directly as well, since setCurrentCell() signals nothing when there is no such cell,
    // and the labels would keep the old record.
    showDetail(0);
}

// Qt reports row -1 when the grid loses its current cell; the logic has empty values for a row
// that does not exist, which clears the labels.
void TfmDiagnostics::showDetail(int row) {
    const ImportDetail d = logic_.detail(row);
    const std::pair<const char *, const std::string *> values[] = {
        {"Import type:", &d.importType}, {"Method type:", &d.methodType},       {"User:", &d.user},
        {"Computer:", &d.computer},      {"Import date:", &d.importDate},       {"File name:", &d.fileName},
        {"File path:", &d.filePath},     {"File date stamp:", &d.fileDateStamp}};
    // Uses find() because indexing the map with an unknown caption would add an entry without a
    // label. Such a caption is passed over.
    for (const auto &[caption, value] : values)
        if (auto it = detail_.find(tr(caption)); it != detail_.end()) it->second->setText(q(*value));
}

// Expects the translated caption with its colon, such as "User:". An unknown caption gives the
// same empty text as an empty field.
QString TfmDiagnostics::detailValue(const QString &caption) const {
    const auto it = detail_.find(caption);
    return it == detail_.end() ? QString() : it->second->text();
}

void TfmDiagnostics::filterChanged() {
    if (blockFilters_) return;
    // All three positions go over together, so the filters combine. They are plain numbers in the
    // order type, method, year; the compiler would not notice a swap.
    logic_.setFilter(cbType_->currentIndex(), cbMethods_->currentIndex(), cbAcYear_->currentIndex());
    showImportLog();
}

// `name` replaces the %1 in the sentence, so a translation has to keep that mark.
QWidget *TfmDiagnostics::settingsPage(SettingsTable table, const QString &name) {
    auto *page = new QWidget(pages_);
    auto *column = new QVBoxLayout(page);
    auto *text = new QLabel(tr("The grid below shows values held in the %1, you may be asked by the support team "
                               "to locate a row by its name and to supply the associated value.")
                                .arg(name),
                            page);
    text->setWordWrap(true);
    column->addWidget(text);
    auto *grid = twoColumnGrid(logic_.settings(table), page);
    // Whatever is neither System nor Site gets the local name, so a further table would need a
    // branch of its own.
    grid->setObjectName(table == SettingsTable::System ? QStringLiteral("sgSystemSettings")
                        : table == SettingsTable::Site ? QStringLiteral("sgSiteSettings")
                                                       : QStringLiteral("sgLocalSettings"));
    column->addWidget(grid, 1);
    return page;
}

}  // namespace tarlo::diagnostics
