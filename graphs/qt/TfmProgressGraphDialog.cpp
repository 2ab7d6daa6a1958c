/*
 * Edits a ProgressGraphOptions object in place through a modal form: the constructor builds the
 * controls once, load() copies the options into them and store() copies them back. Nineteen year
 * rows pair a set of widgets with a pointer to the options' own year record, so both copies are
 * plain loops over rows_. The axis scale and the subject range write through to the options as
 * they change; years, colours, titles and the progress tick wait for store(), which the confirming
 * buttons and the reset button call. The options object decides which boxes and buttons show and
 * whether a confirmation is accepted.
 */
#include "graphs/qt/TfmProgressGraphDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "graphs/kinds/GraphOptions.h"
#include "graphs/qt/GraphDialogActions.h"
#include "graphs/qt/ViewColour.h"

namespace tarlo::graphs::qt {

// Both `options` and `ui` are held by reference and must outlive the dialog. The year rows have to
// be complete before the closing load(), which follows the model pointer of every row.
TfmProgressGraphDialog::TfmProgressGraphDialog(ProgressGraphOptions &options, ui::UserInterface &ui, QWidget *parent)
    : QDialog(parent), options_(options), ui_(ui) {
    setObjectName(QStringLiteral("TfmProgressGraphDialog"));
    setWindowTitle(QStringLiteral("Set options for 'progress' graphs..."));
    setProperty("helpContext", 5140);
    auto *layout = new QVBoxLayout(this);

    gbDisplayOption_ =
        new QGroupBox(QStringLiteral("Select aspects or subjects for which to display results..."), this);
    gbDisplayOption_->setObjectName(QStringLiteral("gbDisplayOption"));
    auto *displayLayout = new QHBoxLayout(gbDisplayOption_);
    displayLayout->addWidget(new QLabel(QStringLiteral("Display"), gbDisplayOption_));
    cbDisplayPGraph_ = new QComboBox(gbDisplayOption_);
    cbDisplayPGraph_->setObjectName(QStringLiteral("cbDisplayPGraph"));
    cbDisplayPGraph_->addItems({QStringLiteral("All subjects or aspects"),
                                QStringLiteral("Core subjects or aspects only"),
                                QStringLiteral("Non-core subjects or aspects only")});
    displayLayout->addWidget(cbDisplayPGraph_, 1);
    layout->addWidget(gbDisplayOption_);

    gbScaleOptions_ = new QGroupBox(QStringLiteral("Select axis scales..."), this);
    gbScaleOptions_->setObjectName(QStringLiteral("gbScaleOptions"));
    auto *scaleLayout = new QHBoxLayout(gbScaleOptions_);
    // The two scale buttons share this group box as parent, which makes Qt treat them as mutually
    // exclusive; the same holds for the default and custom buttons in their own box.
    rbFixed_ = new QRadioButton(QStringLiteral("Fixed axes, P1(i) to A*-C"), gbScaleOptions_);
    rbFixed_->setObjectName(QStringLiteral("rbFixed"));
    rbScaled_ = new QRadioButton(QStringLiteral("Automatically scaled axes"), gbScaleOptions_);
    rbScaled_->setObjectName(QStringLiteral("rbScaled"));
    scaleLayout->addWidget(rbFixed_);
    scaleLayout->addWidget(rbScaled_);
    layout->addWidget(gbScaleOptions_);

    chkProgress_ = new QCheckBox(QStringLiteral("Show comparison against expected progress"), this);
    chkProgress_->setObjectName(QStringLiteral("chkProgress"));
    layout->addWidget(chkProgress_);

    gbGraphOptions_ = new QGroupBox(QStringLiteral("Specify years, colours and titles for graph..."), this);
    gbGraphOptions_->setObjectName(QStringLiteral("gbGraphOptions"));
    auto *optionsLayout = new QVBoxLayout(gbGraphOptions_);
    rbDefaultGraph_ =
        new QRadioButton(QStringLiteral("Use default years, colours and titles for graph"), gbGraphOptions_);
    rbDefaultGraph_->setObjectName(QStringLiteral("rbDefaultGraph"));
    rbCustomGraph_ =
        new QRadioButton(QStringLiteral("Use customised values for years, colours and titles"), gbGraphOptions_);
    rbCustomGraph_->setObjectName(QStringLiteral("rbCustomGraph"));
    optionsLayout->addWidget(rbDefaultGraph_);
    optionsLayout->addWidget(rbCustomGraph_);
    paCustom_ = new QWidget(gbGraphOptions_);
    paCustom_->setObjectName(QStringLiteral("paCustom"));
    auto *grid = new QGridLayout(paCustom_);
    grid->setContentsMargins(0, 0, 0, 0);
    const char *headings[4] = {"Academic year", "Show", "Colour", "Title to show in legend"};
    // The headings take grid row 0, which is why the year rows below are placed at i + 1.
    for (int c = 0; c < 4; ++c) grid->addWidget(new QLabel(QString::fromLatin1(headings[c]), paCustom_), 0, c);

    // Oldest year first, then this year and the two targets, as the panel lists them.
    for (int i = 0; i < 19; ++i) {
        QString slot;
        ProgressYearRow *model;
        // Position and year offset run in opposite directions: i = 0 gives n = 16 ("Minus16",
        // minus[16]) and i = 15 gives n = 1 ("Minus1", minus[1]). The offset is the index into
        // minus, so element 0 has no row here.
        if (i < 16) {
            const int n = 16 - i;
            slot = QStringLiteral("Minus%1").arg(n);
            model = &options_.minus[static_cast<std::size_t>(n)];
        } else if (i == 16) {
            slot = QStringLiteral("ThisYear");
            model = &options_.thisYear;
        } else if (i == 17) {
            slot = QStringLiteral("Plus1");
            model = &options_.plus1;
        } else {
            slot = QStringLiteral("Plus2");
            model = &options_.plus2;
        }
        Row &row = rows_[static_cast<std::size_t>(i)];
        row.model = model;
        row.label = new QLabel(paCustom_);
        row.label->setObjectName(QStringLiteral("lbl") + slot);
        row.active = new QCheckBox(paCustom_);
        row.active->setObjectName(QStringLiteral("chk") + slot + QStringLiteral("Active"));
        row.colour = new QPushButton(paCustom_);
        row.colour->setObjectName(QStringLiteral("pb") + slot);
        row.colour->setFixedSize(40, 18);
        row.title = new QLineEdit(paCustom_);
        row.title->setObjectName(QStringLiteral("ed") + slot + QStringLiteral("Title"));
        grid->addWidget(row.label, i + 1, 0);
        grid->addWidget(row.active, i + 1, 1);
        grid->addWidget(row.colour, i + 1, 2);
        grid->addWidget(row.title, i + 1, 3);
        // Capturing `row` by reference outlasts the loop because it refers to an element of the
        // member array rows_, whose elements stay in place for the dialog's life.
        connect(row.colour, &QPushButton::clicked, this, [this, &row] {
            // A cancelled colour dialog returns an invalid colour, and the box then keeps what it
            // had. An accepted one changes just the box; the model gets it in store().
            const QColor chosen = QColorDialog::getColor(row.colour->property("rgb").value<QColor>(), this);
            if (chosen.isValid()) setColourBox(row.colour, rgbOf(chosen));
        });
    }
    optionsLayout->addWidget(paCustom_);
    btReset_ = new QPushButton(QStringLiteral("Reset all values to graph defaults"), gbGraphOptions_);
    btReset_->setObjectName(QStringLiteral("btReset"));
    optionsLayout->addWidget(btReset_, 0, Qt::AlignLeft);
    layout->addWidget(gbGraphOptions_);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bbReport_ = new QPushButton(QStringLiteral("Graph"), this);
    bbReport_->setObjectName(QStringLiteral("bbReport"));
    bbReport_->setDefault(true);
    bbBack_ = new QPushButton(QStringLiteral("Back"), this);
    bbBack_->setObjectName(QStringLiteral("bbBack"));
    bbOK_ = new QPushButton(QStringLiteral("OK"), this);
    bbOK_->setObjectName(QStringLiteral("bbOK"));
    buttons->addWidget(bbReport_);
    buttons->addWidget(bbOK_);
    buttons->addWidget(bbBack_);
    layout->addLayout(buttons);

    // One handler covers both buttons, since checking rbCustomGraph_ unchecks rbDefaultGraph_ and
    // so emits toggled(false) here.
    connect(rbDefaultGraph_, &QRadioButton::toggled, this, [this](bool on) { paCustom_->setEnabled(!on); });
    connect(rbFixed_, &QRadioButton::toggled, this, [this](bool on) { options_.setScaled(!on); });
    // Connected after addItems(): filling an empty box selects entry 0, and that signal would
    // overwrite the stored display index.
    connect(cbDisplayPGraph_, &QComboBox::currentIndexChanged, this, [this](int i) { options_.setDisplayIndex(i); });
    // The controls are stored first so that edits to settings the defaults do not touch survive
    // the load() that follows.
    connect(btReset_, &QPushButton::clicked, this, [this] {
        store();
        options_.SetDefaultGraphSettings();
        load();
    });
    connect(bbReport_, &QPushButton::clicked, this, &TfmProgressGraphDialog::confirmClicked);
    connect(bbOK_, &QPushButton::clicked, this, &TfmProgressGraphDialog::confirmClicked);
    connect(bbBack_, &QPushButton::clicked, this, &QDialog::reject);
    load();
}

// The colour is kept as the "rgb" property as well as in the style sheet: the property is what the
// colour dialog starts from and what store() reads back, the style sheet merely paints it.
void TfmProgressGraphDialog::setColourBox(QPushButton *box, unsigned colour) {
    const QColor c = qcolour(colour);
    box->setProperty("rgb", c);
    box->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;").arg(c.name()));
}

// Runs with the signals connected, so changing the scale or the range here calls their setters
// with the value just read from the options.
void TfmProgressGraphDialog::load() {
    chkProgress_->setEnabled(options_.progressEnabled);
    chkProgress_->setChecked(options_.progressChecked);
    (options_.customGraph ? rbCustomGraph_ : rbDefaultGraph_)->setChecked(true);
    // Set outright because toggled fires just on a change: on a first load with a custom graph,
    // rbDefaultGraph_ was never checked and emits nothing.
    paCustom_->setEnabled(options_.customGraph);
    (options_.scaled ? rbScaled_ : rbFixed_)->setChecked(true);
    cbDisplayPGraph_->setCurrentIndex(options_.displayIndex);
    for (Row &row : rows_) {
        row.label->setText(QString::fromStdString(row.model->label));
        row.active->setChecked(row.model->active);
        setColourBox(row.colour, row.model->colour);
        row.title->setText(QString::fromStdString(row.model->title));
        for (QWidget *w : {static_cast<QWidget *>(row.label), static_cast<QWidget *>(row.active),
                           static_cast<QWidget *>(row.colour), static_cast<QWidget *>(row.title)})
            w->setVisible(row.model->visible);
    }
}

// Copies every row, including hidden ones and including those disabled under the default choice.
// This relies on load() having filled the controls beforehand, or blank titles and colours would
// replace the model's.
void TfmProgressGraphDialog::store() {
    options_.progressChecked = chkProgress_->isChecked();
    options_.customGraph = rbCustomGraph_->isChecked();
    options_.setScaled(rbScaled_->isChecked());
    options_.setDisplayIndex(cbDisplayPGraph_->currentIndex());
    for (Row &row : rows_) {
        row.model->active = row.active->isChecked();
        row.model->colour = rgbOf(row.colour->property("rgb").value<QColor>());
        row.model->title = row.title->text().toStdString();
    }
}

// Graph and Back appear as a pair, with OK as the alternative. The default button moves to
// whichever confirming button is visible so that Enter still confirms, and the dialog is resized
// to what remains shown.
void TfmProgressGraphDialog::applyShown() {
    const ProgressGraphOptions::Shown s = options_.shown();
    gbDisplayOption_->setVisible(s.displayBox);
    gbScaleOptions_->setVisible(s.scaleBox);
    bbReport_->setVisible(s.graphAndBack);
    bbBack_->setVisible(s.graphAndBack);
    bbOK_->setVisible(!s.graphAndBack);
    (s.graphAndBack ? bbReport_ : bbOK_)->setDefault(true);
    adjustSize();
}

// The options may have changed since construction, so the controls are reloaded and the layout
// settled before the base class handles the event.
void TfmProgressGraphDialog::showEvent(QShowEvent *event) {
    load();
    applyShown();
    QDialog::showEvent(event);
}

// Accepted comes from confirmClicked() once the options agree; Back and closing the dialog both
// give false.
bool TfmProgressGraphDialog::execute() { return exec() == QDialog::Accepted; }

// The check reads the options, not the controls, so store() must come first. When confirm()
// returns false the dialog stays open with the entries intact.
void TfmProgressGraphDialog::confirmClicked() {
    store();
    if (options_.confirm(ui_)) accept();
}

// The returned function keeps a reference to `ui`, which must outlive it. A fresh dialog is built
// on the stack for each call, so choices carry over solely through `options`.
ProgressOptionsDialog progressOptionsDialog(ui::UserInterface &ui) {
    return [&ui](ProgressGraphOptions &options, QWidget *parent) {
        TfmProgressGraphDialog dialog(options, ui, parent);
        return dialog.execute();
    };
}

}  // namespace tarlo::graphs::qt
