/*
 * Shows the notes cursor in a read-only grid and keeps the grid's selected row and the cursor's
 * current row in step. The constructor binds a data source to taNotes, passes it through a cursor
 * model to the table view, and joins row changes in both directions. The tool bar buttons move the
 * grid selection through goToNote, and the selection signal then moves the model's row. The data
 * source refers to the table inside the pupil data, so the pupil data has to outlive the window.
 */
#include "pupils/additional/TfmNotesBrowser.h"

#include <algorithm>

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/modules/TdmPupilData.h"
#include "core/components/binding/CursorTableModel.h"
#include "core/modules/CalculatedFields.h"
#include "core/ui/Message.h"
#include "platform/qt/QtText.h"
#include "pupils/additional/NotesBrowser.h"

namespace tarlo::pupils {

TfmNotesBrowser::TfmNotesBrowser(core::TdmPupilData &pupilData, const core::YearGlobals &years, QWidget *parent)
    : QDialog(parent), dsNotes_(&pupilData.taNotes) {
    setObjectName(QStringLiteral("TfmNotesBrowser"));
    setWindowTitle(QString::fromLatin1(kNotesBrowserCaption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setProperty("helpContext", kNotesBrowserHelpContext);

    std::vector<components::CursorColumn> columns(2);
    columns[0].field = "DATES";
    columns[0].title = tr("Dates");
    // DATES is calculated from the cursor's row by noteDates, and the display step passes that
    // text through withLineFeeds before it reaches the cell.
    columns[0].compute = [](const dbf::Cursor &notes) { return dbf::Value::text(core::noteDates(notes)); };
    columns[0].display = [](const dbf::Value &v) { return qt::toQString(ui::withLineFeeds(v.asText())); };
    columns[1].field = "NOTE";
    columns[1].title = tr("Note");
    model_ = new components::CursorTableModel(dsNotes_, std::move(columns), this);

    auto *heading = new QLabel(tr("Browse notes for:"), this);
    lblPupil_ = new QLabel(this);
    lblPupil_->setObjectName(QStringLiteral("lblPupil"));
    QFont bold = lblPupil_->font();
    bold.setBold(true);
    lblPupil_->setFont(bold);
    QPalette blue = lblPupil_->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lblPupil_->setPalette(blue);
    lblPupil_->setText(qt::toQString(notesBrowserPupilText(pupilData.taMinus0, years)));

    gdNotes_ = new QTableView(this);
    gdNotes_->setObjectName(QStringLiteral("gdNotes"));
    gdNotes_->setModel(model_);
    gdNotes_->setSelectionBehavior(QAbstractItemView::SelectRows);
    gdNotes_->setSelectionMode(QAbstractItemView::SingleSelection);
    gdNotes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gdNotes_->setWordWrap(true);
    gdNotes_->verticalHeader()->hide();
    // Five lines of text and 6 pixels to spare: a line spacing of 16 gives rows of 86 pixels.
    // Longer notes are cut off at that height.
    gdNotes_->verticalHeader()->setDefaultSectionSize(gdNotes_->fontMetrics().lineSpacing() * 5 + 6);
    // Some fonts have digits wider than their average character, so the larger of the two is the
    // unit for the widths below.
    const int character = std::max(gdNotes_->fontMetrics().averageCharWidth(),
                                   gdNotes_->fontMetrics().horizontalAdvance(QLatin1Char('0')));
    // With a 7 pixel unit this is 12 * 7 + 8 = 92 pixels.
    gdNotes_->setColumnWidth(0, 12 * character + 8);
    gdNotes_->setColumnWidth(1, 32 * character + 8);
    gdNotes_->horizontalHeader()->setStretchLastSection(true);
    gdNotes_->setMinimumWidth(48 * character);
    gdNotes_->setMinimumHeight((gdNotes_->fontMetrics().lineSpacing() * 5 + 6) * 3);
    // Connected after setModel, because that call gives the view its selection model. A row of -1
    // means no current index, and the model's row is then left alone.
    connect(gdNotes_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.row() >= 0) model_->setCurrentRow(current.row());
            });
    // The other direction: the grid follows the model. Comparing the rows first stops the two
    // handlers from calling each other in a circle.
    connect(model_, &components::CursorTableModel::currentRowChanged, this, [this](int row) {
        if (row >= 0 && gdNotes_->currentIndex().row() != row) gdNotes_->setCurrentIndex(model_->index(row, 0));
    });

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    struct Step {
        QStyle::StandardPixmap icon;
        const char *name;
        const char *hint;
        int step;
    };
    for (const Step &s : {Step{QStyle::SP_MediaSkipBackward, "acFirst", "First note", -2},
                          Step{QStyle::SP_MediaSeekBackward, "acPrior", "Previous note", -1},
                          Step{QStyle::SP_MediaSeekForward, "acNext", "Next note", 1},
                          Step{QStyle::SP_MediaSkipForward, "acLast", "Last note", 2}}) {
        QAction *a = bar->addAction(style()->standardIcon(s.icon), QString());
        a->setObjectName(QString::fromLatin1(s.name));
        a->setToolTip(tr(s.hint));
        // Copied out of the loop variable, since the lambda runs long after the list of steps is
        // gone.
        const int step = s.step;
        connect(a, &QAction::triggered, this, [this, step] { goToNote(step); });
    }
    bar->addSeparator();
    QAction *close = bar->addAction(tr("Close"));
    close->setObjectName(QStringLiteral("acClose"));
    connect(close, &QAction::triggered, this, &QDialog::accept);

    auto *pupil = new QHBoxLayout;
    pupil->addWidget(heading, 0, Qt::AlignTop);
    pupil->addWidget(lblPupil_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pupil);
    layout->addWidget(gdNotes_, 1);
    layout->addWidget(bar);
    // Loaded last, when the view and both connections exist, so a row change the model reports now
    // reaches the grid.
    model_->reload();
}

TfmNotesBrowser::~TfmNotesBrowser() = default;

void TfmNotesBrowser::goToNote(int step) {
    const int rows = model_->rowCount();
    if (rows == 0) return;
    // With nothing selected the row is -1 and counts as row 0, so Next then goes to the second
    // row.
    const int current = std::max(0, gdNotes_->currentIndex().row());
    // The clamp makes a step past either end stay put: with 5 rows, Next on row 4 gives clamp(5,
    // 0, 4) = 4.
    const int row = step == -2 ? 0 : step == 2 ? rows - 1 : std::clamp(current + step, 0, rows - 1);
    gdNotes_->setCurrentIndex(model_->index(row, 0));
}

void TfmNotesBrowser::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->geometry();
        // Adding the screen's left and top keeps the sum right on a second monitor: a 600 pixel
        // frame on a 1920 pixel screen starting at 1920 goes to x = 2580.
        move(area.left() + (area.width() - frameGeometry().width()) / 2,
             area.top() + (area.height() - frameGeometry().height()) / 2);
    }
}

void showNotesBrowser(core::TdmPupilData &pupilData, const core::YearGlobals &years, QWidget *parent) {
    TfmNotesBrowser browser(pupilData, years, parent);
    browser.exec();
}

}  // namespace tarlo::pupils
