/*
 * Shows the record sets of a loaded file as linked grids laid out by a configuration. The logic
 * object holds the records, the sorting and the current rows, while the table models read through
 * to it and store nothing. User actions go to the logic first, and refresh then brings the whole
 * window into line with it. The flag updating_ keeps the selection changes made by refresh from
 * being taken for the user's.
 */
#include "import/viewers/QtXmlFileViewer.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/qt/QtFileNameLabel.h"
#include "platform/qt/QtText.h"

namespace tarlo::imports {

// One grid's window onto the logic. It keeps a reference and the grid's number and asks for the
// view afresh on every call, so it holds no stale pointer after a load or a sort.
class ViewerTableModel : public QAbstractTableModel {
public:
    ViewerTableModel(XmlFileViewer &logic, std::size_t grid) : logic_(logic), grid_(grid) {}

    int rowCount(const QModelIndex &parent = {}) const override {
        // There may be no view for the grid, and it then counts as having no rows. The columns
        // come from the configuration, so the titles appear even before a file is loaded.
        const auto *v = logic_.view(grid_);
        return parent.isValid() || !v ? 0 : static_cast<int>(v->rowCount());
    }
    int columnCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(spec().columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override {
        const auto *v = logic_.view(grid_);
        if (!v || role != Qt::DisplayRole) return {};
        const int field = v->set().fieldIndex(spec().columns[static_cast<std::size_t>(index.column())].field);
        return qt::toQString(v->text(static_cast<std::size_t>(index.row()), field));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal) return {};
        const auto &col = spec().columns[static_cast<std::size_t>(section)];
        if (role == Qt::DisplayRole) return qt::toQString(col.title.empty() ? col.field : col.title);
        if (role == Qt::ForegroundRole)
            return logic_.titleRed(grid_, static_cast<std::size_t>(section)) ? QColor(Qt::red)
                                                                                : QApplication::palette().windowText().color();
        return {};
    }
    // Tells the attached view to drop what it knows and read again. The data have already changed
    // inside the logic by then.
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    const ViewerGrid &spec() const { return logic_.config().grids[grid_]; }
    XmlFileViewer &logic_;
    std::size_t grid_;
};

// The widgets must exist before the window is sized, as fitting to the results measures their
// fonts. The closing refresh fills the captions and the label.
QtXmlFileViewer::QtXmlFileViewer(const ViewerConfig &config, ui::UserInterface &ui, const std::string &mappingFolder,
                                 QWidget *parent, const std::string &iniFolder)
    : QDialog(parent), logic_(config, ui, mappingFolder, iniFolder) {
    setWindowTitle(qt::toQString(config.caption));
    setProperty("helpContext", config.helpContext);
    build();
    if (config.fitWidthToResults) {
        fitToResults();
    } else {
        resize(config.width, config.height);
        setMinimumSize(config.width, config.height);
    }
    refresh();
}

// Defined here, where ViewerTableModel is complete, because the unique pointers to the models need
// the full type to delete them.
QtXmlFileViewer::~QtXmlFileViewer() = default;

void QtXmlFileViewer::build() {
    const ViewerConfig &config = logic_.config();
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    load_ = new QPushButton(qt::toQString(config.loadButton), this);
    fileLabel_ = new QLabel(this);
    fileLabel_->setMinimumWidth(100);
    // An ignored width hint keeps a long file name from forcing the window wider.
    fileLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(load_);
    top->addWidget(fileLabel_, 1);
    layout->addLayout(top);

    // One group box per caption; a grid without a caption of its own stands beside the one before.
    std::vector<QGroupBox *> boxes;
    std::vector<QHBoxLayout *> rows;
    for (std::size_t i = 0; i < config.grids.size(); ++i) {
        const ViewerGrid &spec = config.grids[i];
        // The first grid gets a box even without a caption, so that boxes.back() is valid for
        // those that follow. Captions "A", "B" and "" make two boxes, with the third grid beside
        // the second.
        if (!spec.box.empty() || boxes.empty()) {
            boxes.push_back(new QGroupBox(qt::toQString(spec.box), this));
            rows.push_back(new QHBoxLayout(boxes.back()));
        }
        auto model = std::make_unique<ViewerTableModel>(logic_, i);
        auto *view = new QTableView(boxes.back());
        // The view does not own its model; models_ does.
        view->setModel(model.get());
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
        view->verticalHeader()->hide();
        view->horizontalHeader()->setSectionsClickable(spec.titleClick);
        view->horizontalHeader()->setHighlightSections(false);
        if (spec.handCursor) view->horizontalHeader()->setCursor(Qt::PointingHandCursor);
        // Detail grids of a pair (years and their results) share the box; the left one stays narrow.
        rows.back()->addWidget(view, spec.box.empty() ? 3 : 1);
        connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, i](int section) {
            logic_.GridTitleButtonClick(i, static_cast<std::size_t>(section));
            refresh();
        });
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, i](const QModelIndex &current) {
                    // A reset or a row set by refresh also raises this signal. Without the test it
                    // would call refresh again from inside refresh and overwrite the logic's
                    // current row.
                    if (updating_ || !current.isValid()) return;
                    logic_.setCurrentRow(i, static_cast<std::size_t>(current.row()));
                    refresh();
                });
        views_.push_back(view);
        models_.push_back(std::move(model));
    }
    // The first box (pupils or the file's header) across the window; with more than three boxes
    // the rest stand two by two below the pupils.
    if (boxes.size() > 3) {
        layout->addWidget(boxes[0], 3);
        // Boxes 1 and 2 fill the first row of the grid, box 3 starts the second.
        auto *grid = new QGridLayout;
        for (std::size_t i = 1; i < boxes.size(); ++i)
            grid->addWidget(boxes[i], static_cast<int>((i - 1) / 2), static_cast<int>((i - 1) % 2));
        layout->addLayout(grid, 4);
    } else {
        for (std::size_t i = 0; i < boxes.size(); ++i) layout->addWidget(boxes[i], i == 0 ? 1 : 3);
    }

    auto *bottom = new QHBoxLayout;
    reset_ = new QPushButton(this);
    bottom->addStretch(1);
    bottom->addWidget(reset_);
    layout->addLayout(bottom);

    connect(load_, &QPushButton::clicked, this, [this] {
        logic_.Button1Click(cancelCheck());
        refresh();
    });
    connect(reset_, &QPushButton::clicked, this, [this] {
        logic_.btnResetSortClick();
        refresh();
    });
}

// The results grid's titles decide the width: each title's width plus 24, plus the stage grid
// beside it and 52 for the frames; the window is centred across the screen.
void QtXmlFileViewer::fitToResults() {
    // Expects at least two grids: the last is the results grid and the one before it the stages.
    const ViewerConfig &config = logic_.config();
    QTableView *results = views_.back();
    const QFontMetrics metrics(results->horizontalHeader()->font());
    int width = 0;
    for (std::size_t c = 0; c < config.grids.back().columns.size(); ++c) {
        const auto &col = config.grids.back().columns[c];
        const int w = metrics.horizontalAdvance(qt::toQString(col.title.empty() ? col.field : col.title)) + 24;
        results->setColumnWidth(static_cast<int>(c), w);
        width += w;
    }
    QTableView *stages = views_[views_.size() - 2];
    // With titles adding up to 400 and a stage grid hint of 256, the window becomes 708 wide. That
    // is its minimum too, so the titles cannot be squeezed later.
    width += stages->sizeHint().width() + 52;
    resize(width, 700);
    setMinimumSize(width, 700);
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center().x() - width / 2, y());
}

CancelCheck QtXmlFileViewer::cancelCheck() {
    // A reading that takes long shows a progress window whose Cancel stops it.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    // The callback may be copied, so the timer and the dialog are held in shared pointers and
    // every copy sees the same ones. The dialog goes away with the last copy, when the reading is
    // over.
    auto dialog = std::make_shared<std::unique_ptr<QProgressDialog>>();
    return [this, timer, dialog] {
        // Short readings finish within half a second and never show a window.
        if (timer->elapsed() < 500) return false;
        if (!*dialog) {
            *dialog = std::make_unique<QProgressDialog>(tr("Reading the file - please wait"), tr("Cancel"), 0, 0, this);
            (*dialog)->setWindowModality(Qt::WindowModal);
            (*dialog)->show();
        }
        // The reading runs on this thread, so the click on Cancel arrives only if events are
        // handled here.
        QApplication::processEvents();
        return (*dialog)->wasCanceled();
    };
}

// The window is refreshed whether the load succeeded or not, so it shows the state the logic was
// left in.
bool QtXmlFileViewer::loadFile(const std::string &path) {
    const bool ok = logic_.load(path, cancelCheck());
    refresh();
    return ok;
}

void QtXmlFileViewer::showLabel() {
    const std::string &text = logic_.fileLabel();
    // The prompt to select a file is plain text and needs no tooltip; anything else goes through
    // the file name display.
    if (!logic_.loaded() && text == kPleaseSelectAFile) {
        fileLabel_->setText(qt::toQString(text));
        fileLabel_->setToolTip({});
    } else {
        qt::showFileName(fileLabel_, text);
    }
}

// The label's width changes with the window, so its text is fitted again.
void QtXmlFileViewer::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    showLabel();
}

// Columns as wide as their field's width in characters (at most 18) or their title, whichever is
// wider; the CTF results grid keeps the title widths the window was sized by.
void QtXmlFileViewer::fitColumns() {
    const ViewerConfig &config = logic_.config();
    for (std::size_t i = 0; i < views_.size(); ++i) {
        if (config.fitWidthToResults && i + 1 == views_.size()) continue;
        const RecordSetView *view = logic_.view(i);
        if (!view) continue;
        const QFontMetrics cells(views_[i]->font()), titles(views_[i]->horizontalHeader()->font());
        for (std::size_t c = 0; c < config.grids[i].columns.size(); ++c) {
            const auto &col = config.grids[i].columns[c];
            const int field = view->set().fieldIndex(col.field);
            // A field the record set lacks counts as 10 characters. With digits 7 wide, a field of
            // 30 characters is capped at 18 and needs 7 * 18 + 12 = 138; a title of 60 needs 84,
            // so the column becomes 138.
            const int chars = field < 0 ? 10 : std::min(view->set().fields[static_cast<std::size_t>(field)].width, 18);
            const int title = titles.horizontalAdvance(qt::toQString(col.title.empty() ? col.field : col.title)) + 24;
            views_[i]->setColumnWidth(static_cast<int>(c), std::max(title, cells.horizontalAdvance(QLatin1Char('0')) * chars + 12));
        }
    }
}

// Brings the widgets into line with the logic after every action. The order within the loop
// matters: a model reset clears the view's current row, so the row is set again after it.
void QtXmlFileViewer::refresh() {
    updating_ = true;
    // Widths are fitted on the first refresh that finds a file loaded, and later ones skip it
    // until a refresh finds none loaded.
    if (logic_.loaded() && !columnsFitted_) {
        fitColumns();
        columnsFitted_ = true;
    } else if (!logic_.loaded()) {
        columnsFitted_ = false;
    }
    for (std::size_t i = 0; i < models_.size(); ++i) {
        models_[i]->reset();
        QHeaderView *header = views_[i]->horizontalHeader();
        // Stays -1 when no column has an arrow, and the indicator is then hidden.
        int sorted = -1;
        TitleArrow arrow = TitleArrow::None;
        for (std::size_t c = 0; c < logic_.config().grids[i].columns.size(); ++c)
            if (const TitleArrow a = logic_.titleArrow(i, c); a != TitleArrow::None) {
                sorted = static_cast<int>(c);
                arrow = a;
            }
        header->setSortIndicatorShown(sorted >= 0);
        // Qt draws its ascending indicator as a downward arrow; the grids show an ascending sort
        // with the upward one.
        if (sorted >= 0)
            header->setSortIndicator(sorted, arrow == TitleArrow::Ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
        // A grid without a current row is left with none after the reset.
        if (const auto row = logic_.currentRow(i))
            views_[i]->setCurrentIndex(models_[i]->index(static_cast<int>(*row), 0));
    }
    updating_ = false;
    reset_->setText(qt::toQString(logic_.resetCaption()));
    showLabel();
    if (logic_.loaded()) views_.at(static_cast<std::size_t>(logic_.config().focusGrid))->setFocus();
}

// A mapping file beside the program takes precedence over the one in the ini folder. The ini
// folder is still passed on for its own purpose in both cases. The call returns when the window is
// closed.
void showXmlFileViewer(const ViewerConfig &config, ui::UserInterface &ui, const std::string &iniFolder,
                       QWidget *parent) {
    const std::string beside = QCoreApplication::applicationDirPath().toStdString();
    const bool besideProgram = QFileInfo::exists(qt::toQString(beside + "/" + config.mappingFile));
    QtXmlFileViewer window(config, ui, besideProgram ? beside : iniFolder, parent, iniFolder);
    window.exec();
}

}  // namespace tarlo::imports
