/*
 * Shows one evidence record in a modal dialog, where Evidence holds the state and the controls
 * mirror it. An edit goes through run() into the logic, and render() writes the logic's values
 * back to the controls, with rendering_ marking those writes as no edits. ShowEvidenceForm() keeps
 * the necessary order: the logic, the dialog, showFile() for the type text and preview, then
 * exec(). A successful save ends in accept(), the other ways out in the logic's cancel().
 */
#include "pupils/evidence/TfmEvidence.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/base/Text.h"
#include "core/components/DateBox.h"
#include "core/ui/UserInterface.h"
#include "platform/qt/EditedInputs.h"
#include "platform/qt/QtText.h"
#include "pupils/evidence/EvidenceMedia.h"

namespace tarlo::pupils::evidence {

namespace {

constexpr QSize kPreviewSize(261, 249);

void paintBlue(QWidget *w) {
    QPalette p = w->palette();
    // All three groups are set because display mode disables these widgets, and the disabled
    // colours would otherwise stay grey.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (QPalette::ColorRole r : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            p.setColor(g, r, Qt::blue);
    w->setPalette(p);
}

}  // namespace

TfmEvidence::TfmEvidence(Evidence &logic, EvidenceFormServices services, QWidget *parent)
    : QDialog(parent), logic_(logic), services_(std::move(services)) {
    setObjectName(QStringLiteral("TfmEvidence"));
    setWindowTitle(qt::toQString(logic.caption()));
    setProperty("helpContext", 5170);
    auto *layout = new QVBoxLayout(this);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *acSaveAndClose = bar->addAction(QStringLiteral("Save and Close"), this, &TfmEvidence::saveAndClose);
    auto *acCancelAndClose = bar->addAction(QStringLiteral("Cancel and Close"), this, &TfmEvidence::cancelAndClose);
    auto *acClose = bar->addAction(QStringLiteral("Close"), this, &TfmEvidence::reject);
    acSaveAndClose->setObjectName(QStringLiteral("acSaveAndClose"));
    acCancelAndClose->setObjectName(QStringLiteral("acCancelAndClose"));
    acClose->setObjectName(QStringLiteral("acClose"));
    // Both sets of actions are always made and only their visibility differs, so each can be found
    // by its object name in either mode.
    const bool display = logic.readOnly();
    acSaveAndClose->setVisible(!display);
    acCancelAndClose->setVisible(!display);
    acClose->setVisible(display);
    layout->addWidget(bar);

    auto *body = new QHBoxLayout;
    layout->addLayout(body);

    // Evidence details.
    gbEvidence_ = new QGroupBox(QStringLiteral("Evidence details"), this);
    gbEvidence_->setObjectName(QStringLiteral("gbEvidence"));
    auto *details = new QVBoxLayout(gbEvidence_);
    // The texts of the item; in "Display" they are read only and blue, while Details and the
    // preview still answer.
    detailsPanel_ = new QWidget(gbEvidence_);
    detailsPanel_->setObjectName(QStringLiteral("paDetails"));
    auto *form = new QFormLayout(detailsPanel_);
    form->setContentsMargins(0, 0, 0, 0);
    details->addWidget(detailsPanel_);
    edSourceFileName_ = new QLineEdit(detailsPanel_);
    edSourceFileName_->setObjectName(QStringLiteral("edSourceFileName"));
    edSourceFileName_->setReadOnly(true);
    form->addRow(QStringLiteral("Source file"), edSourceFileName_);
    edSourceFileType_ = new QLineEdit(detailsPanel_);
    edSourceFileType_->setObjectName(QStringLiteral("edSourceFileType"));
    edSourceFileType_->setReadOnly(true);
    form->addRow(QStringLiteral("Type"), edSourceFileType_);
    edSummary_ = new QLineEdit(detailsPanel_);
    edSummary_->setObjectName(QStringLiteral("edSummary"));
    connect(edSummary_, &QLineEdit::textEdited, this, [this](const QString &t) {
        // The text is cut to the field's width before it is stored, and if anything was cut
        // render() puts the shorter text back into the box. textEdited comes only from the user's
        // typing, so rendering_ need not be tested here.
        const std::string s = core::cutUtf8(t.toStdString(), static_cast<std::size_t>(logic_.summaryWidth()));
        run([&] { logic_.setSummary(s); });
        if (s != t.toStdString()) render();
    });
    form->addRow(QStringLiteral("Summary"), edSummary_);
    edDetails_ = new QPlainTextEdit(detailsPanel_);
    edDetails_->setObjectName(QStringLiteral("edDetails"));
    edDetails_->setFixedHeight(70);
    connect(edDetails_, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires when render() fills the box; without this test the shown text
        // would be written back to the record as an edit.
        if (rendering_) return;
        const std::string t = edDetails_->toPlainText().toStdString();
        const std::string s = core::cutUtf8(t, static_cast<std::size_t>(logic_.detailsWidth()));
        run([&] { logic_.setDetails(s); });
        if (s != t) render();
    });
    form->addRow(QStringLiteral("Details"), edDetails_);
    dtpEvidenceDate_ = new components::DateBox(detailsPanel_);
    dtpEvidenceDate_->setObjectName(QStringLiteral("dtpEvidenceDate"));
    connect(dtpEvidenceDate_, &components::DateBox::dateEdited, this, [this](dbf::Date d) {
        if (rendering_) return;
        run([&] { logic_.setEvidenceDate(d); });
    });
    form->addRow(QStringLiteral("Date"), dtpEvidenceDate_);
    auto *button1 = new QPushButton(QStringLiteral("Details"), gbEvidence_);
    button1->setObjectName(QStringLiteral("Button1"));
    connect(button1, &QPushButton::clicked, this, [this] {
        // The type text is the one showFile() worked out, so the details window and this form show
        // the same words.
        if (services_.showDetails) services_.showDetails(logic_.detailsCaption(), typeText_.toStdString());
    });
    details->addWidget(button1, 0, Qt::AlignRight);
    auto *paPreview = new QLabel(gbEvidence_);
    paPreview->setObjectName(QStringLiteral("paPreview"));
    paPreview->setFixedSize(kPreviewSize);
    paPreview->setFrameShape(QFrame::StyledPanel);
    paPreview->setAlignment(Qt::AlignCenter);
    paPreview->setToolTip(QStringLiteral("Double-click to open the file"));
    // QLabel has no signal for a double click, so eventFilter() watches for it.
    paPreview->installEventFilter(this);
    imgPreview_ = paPreview;
    details->addWidget(paPreview, 0, Qt::AlignHCenter);
    details->addStretch(1);
    body->addWidget(gbEvidence_);

    // Evidence applies to.
    gbAppliesTo_ = new QGroupBox(QStringLiteral("Evidence applies to"), this);
    gbAppliesTo_->setObjectName(QStringLiteral("gbAppliesTo"));
    auto *applies = new QGridLayout(gbAppliesTo_);
    // The order must follow the numbering of EvidenceGroup, whose value is the index both here and
    // in buttons_.
    static const char *const kNames[kEvidenceGroupCount] = {"All", "Core",       "LL",    "MA",
                                                            "SCI", "Foundation", "Other", "PS"};
    buttons_.resize(kEvidenceGroupCount);
    // Builds a group's caption with its set and clear buttons and stores the buttons in the
    // group's slot. render() uses every slot without testing it, so each of the eight groups has
    // to pass through here once before the first render().
    auto pair = [this](EvidenceGroup g, QWidget *parent) {
        auto *row = new QHBoxLayout;
        auto *caption = new QLabel(QString::fromUtf8(Evidence::groupCaption(g)), parent);
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        row->addWidget(caption, 1);
        auto *set = new QToolButton(parent);
        auto *clear = new QToolButton(parent);
        const int i = static_cast<int>(g);
        set->setObjectName(QStringLiteral("sbSet") + QLatin1String(kNames[i]));
        clear->setObjectName(QStringLiteral("sbClear") + QLatin1String(kNames[i]));
        set->setText(QStringLiteral("Set"));
        clear->setText(QStringLiteral("Clear"));
        set->setToolTip(QStringLiteral("Tick every aspect of ") + caption->text());
        clear->setToolTip(QStringLiteral("Clear every aspect of ") + caption->text());
        connect(set, &QToolButton::clicked, this, [this, g] {
            run([&] { logic_.setGroup(g); });
            // The ticks are changed by the program rather than by clicks on the boxes, so the edit
            // is reported by hand. edited_ is made only at the end of the constructor, hence the
            // test.
            if (edited_) edited_->markEdited();
            render();
        });
        connect(clear, &QToolButton::clicked, this, [this, g] {
            run([&] { logic_.clearGroup(g); });
            if (edited_) edited_->markEdited();
            render();
        });
        row->addWidget(set);
        row->addWidget(clear);
        buttons_[static_cast<std::size_t>(i)] = {set, clear};
        return row;
    };
    auto *top = new QHBoxLayout;
    top->addLayout(pair(EvidenceGroup::All, gbAppliesTo_));
    top->addSpacing(24);
    top->addLayout(pair(EvidenceGroup::Core, gbAppliesTo_));
    applies->addLayout(top, 0, 0, 1, 2);

    // A null entry means that the aspect has no check box yet; the loop after the groups fills
    // what is left.
    aspects_.assign(static_cast<std::size_t>(logic.aspectCount()), nullptr);
    std::vector<bool> placed(aspects_.size(), false);
    auto groupBox = [&](EvidenceGroup g, std::pair<int, int> range) {
        auto *box = new QFrame(gbAppliesTo_);
        box->setFrameShape(QFrame::StyledPanel);
        auto *v = new QVBoxLayout(box);
        v->setSpacing(2);
        v->addLayout(pair(g, box));
        // The range includes its last aspect and is cut to the aspects that exist. An aspect
        // already placed is passed over, so the group built first wins: if one group took 14 to
        // 16, a later one ranging from 12 to 18 would keep 12, 13, 17 and 18.
        for (int a = range.first; a <= range.second && a < logic.aspectCount(); ++a) {
            if (a < 0 || placed[static_cast<std::size_t>(a)]) continue;
            placed[static_cast<std::size_t>(a)] = true;
            auto *c = new QCheckBox(qt::toQString(logic.aspectName(a)), box);
            c->setObjectName(QStringLiteral("cb") + qt::toQString(logic.aspectField(a)));
            // clicked is not emitted by setChecked(), so the render() that follows cannot start
            // this handler again.
            connect(c, &QCheckBox::clicked, this, [this, a](bool on) {
                run([&] { logic_.setAspectTicked(a, on); });
                render();
            });
            aspects_[static_cast<std::size_t>(a)] = c;
            v->addWidget(c);
        }
        v->addStretch(1);
        return box;
    };
    // Personal and Social first, so that "Other subjects" keeps the two aspects before it.
    QWidget *ll = groupBox(EvidenceGroup::LL, logic.groupRange(EvidenceGroup::LL));
    QWidget *ma = groupBox(EvidenceGroup::MA, logic.groupRange(EvidenceGroup::MA));
    QWidget *sci = groupBox(EvidenceGroup::SCI, logic.groupRange(EvidenceGroup::SCI));
    QWidget *ps = groupBox(EvidenceGroup::PS, logic.groupRange(EvidenceGroup::PS));
    QWidget *fnd = groupBox(EvidenceGroup::Foundation, logic.groupRange(EvidenceGroup::Foundation));
    QWidget *oth = groupBox(EvidenceGroup::Other, logic.groupRange(EvidenceGroup::Other));
    // The order on the screen is independent of the order of creation: Personal and Social claims
    // its aspects before the two groups that stand above it.
    auto *left = new QVBoxLayout;
    left->addWidget(ll);
    left->addWidget(ma);
    left->addWidget(sci);
    auto *right = new QVBoxLayout;
    right->addWidget(fnd);
    right->addWidget(oth);
    right->addWidget(ps);
    applies->addLayout(left, 1, 0);
    applies->addLayout(right, 1, 1);
    // Aspects of no group's range still get their box.
    for (std::size_t a = 0; a < aspects_.size(); ++a)
        if (!aspects_[a]) {
            auto *c = new QCheckBox(qt::toQString(logic.aspectName(static_cast<int>(a))), gbAppliesTo_);
            connect(c, &QCheckBox::clicked, this, [this, a](bool on) {
                run([&] { logic_.setAspectTicked(static_cast<int>(a), on); });
                render();
            });
            aspects_[a] = c;
            // The groups take rows 0 and 1, so adding 2 to the aspect's index gives each of these
            // boxes a row of its own.
            applies->addWidget(c, 2 + static_cast<int>(a), 0);
        }
    body->addWidget(gbAppliesTo_, 1);

    if (display) {
        detailsPanel_->setEnabled(false);
        gbAppliesTo_->setEnabled(false);
        for (QWidget *w : detailsPanel_->findChildren<QWidget *>()) paintBlue(w);
        // Texts and check boxes turn blue; the set and clear buttons show as disabled.
        for (QWidget *w : gbAppliesTo_->findChildren<QWidget *>())
            if (qobject_cast<QCheckBox *>(w) || qobject_cast<QLabel *>(w)) paintBlue(w);
    }
    // Every check box and button must exist by now, because render() goes through them all. The
    // type text stays empty until showFile() is called.
    render();
    // Counted from here: what the dialog shows of its record is no edit of the user's.
    edited_ = new qt::EditedInputs(this);
}

TfmEvidence::~TfmEvidence() = default;

// The controls' handlers change the record through here because an exception must not pass from a
// slot into Qt's event loop. A value that is refused leaves the dialog open.
void TfmEvidence::run(const std::function<void()> &step) {
    try {
        step();
    } catch (const std::exception &e) {
        // The record refused the value: the user is told and the controls show the record again.
        logic_.userInterface().inform(ui::MessageKind::Error, e.what());
        render();
    }
}

// Copies the whole state of the logic into the controls, so it can be called after any change,
// whichever part was affected.
void TfmEvidence::render() {
    rendering_ = true;
    const auto setText = [](QLineEdit *e, const std::string &s) {
        const QString t = qt::toQString(s);
        // Setting a text moves the cursor to its end, so an equal text is left alone; otherwise
        // typing in the middle of a word would jump at each letter.
        if (e->text() != t) e->setText(t);
    };
    setText(edSourceFileName_, logic_.sourceFileName());
    if (edSourceFileType_->text() != typeText_) edSourceFileType_->setText(typeText_);
    setText(edSummary_, logic_.summary());
    const QString details = qt::toQString(logic_.details());
    if (edDetails_->toPlainText() != details) edDetails_->setPlainText(details);
    // A refused text stays in the box for the user to correct while the box's date still equals
    // the record's. If the two differ, the record's date replaces it.
    if (!dtpEvidenceDate_->holdsRefusedText() || dtpEvidenceDate_->date() != logic_.evidenceDate())
        dtpEvidenceDate_->setDate(logic_.evidenceDate());
    for (std::size_t a = 0; a < aspects_.size(); ++a) aspects_[a]->setChecked(logic_.aspectTicked(static_cast<int>(a)));
    for (int g = 0; g < kEvidenceGroupCount; ++g) {
        // Which buttons answer depends on the ticks just shown, which is why the handlers of the
        // check boxes call render() too.
        buttons_[static_cast<std::size_t>(g)].first->setEnabled(logic_.setEnabled(static_cast<EvidenceGroup>(g)));
        buttons_[static_cast<std::size_t>(g)].second->setEnabled(logic_.clearEnabled(static_cast<EvidenceGroup>(g)));
    }
    rendering_ = false;
}

// Works out the type text and the preview from the file and, for an item being added, hands the
// decoded picture to the logic. It must run before the dialog is shown and before anything is
// saved.
void TfmEvidence::showFile() {
    const QString path = qt::toQString(logic_.shownFile());
    const EvidenceKind kind = logic_.kind();
    typeText_ = evidenceTypeText(logic_.lookups(), path);
    if (logic_.adding())
        typeText_ = qt::toQString(typeTextBeforeStoring(typeText_.toStdString(), kind, path.toStdString()));
    // Stays null for a missing file, for a kind without a picture and for a failed read; the
    // choices below rest on that.
    QImage picture;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        preview_ = errorPicture();
    } else if (kind == EvidenceKind::Picture) {
        picture = readPicture(path);
    } else if (kind == EvidenceKind::Video) {
        if (logic_.adding()) {
            // A video without a readable frame gives a null image and so ends with the file's
            // icon.
            picture = firstVideoFrame(path).value_or(QImage());
        } else {
            // The stored thumbnail stands for the video's first frame.
            const std::string thumbnail = logic_.storedThumbnail();
            if (!thumbnail.empty()) picture = readPicture(qt::toQString(thumbnail));
        }
    }
    // A decoded picture comes first. Otherwise an error picture set above is kept, and only if
    // there is none does the file's icon at size 96 take its place.
    if (!picture.isNull())
        preview_ = picture;
    else if (preview_.isNull())
        preview_ = evidenceFileIcon(path, 96).toImage();
    // The logic receives the picture as it was read, not the copy that showPreview() scales down,
    // and a null one if nothing could be read.
    if (logic_.adding()) logic_.setPrepared(QtEvidenceMedia::prepared(kind, picture));
    showPreview();
    render();
}

void TfmEvidence::showPreview() {
    QPixmap shown = QPixmap::fromImage(preview_);
    // Four pixels are kept free in each direction, leaving 257x245 of the 261x249 label. A picture
    // of 514x490 is halved to exactly that, while a smaller one keeps its size.
    if (shown.width() > kPreviewSize.width() - 4 || shown.height() > kPreviewSize.height() - 4)
        shown = shown.scaled(kPreviewSize - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    imgPreview_->setPixmap(shown);
}

bool TfmEvidence::eventFilter(QObject *watched, QEvent *event) {
    if (watched == imgPreview_ && event->type() == QEvent::MouseButtonDblClick) {
        // The whole table is passed on, so the item opened is the one on its current row.
        // Returning true ends the handling of the double click here.
        if (services_.launch) services_.launch(logic_.table());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmEvidence::saveAndClose() {
    // In display mode there is nothing to save, so this is an ordinary close.
    if (logic_.readOnly()) {
        reject();
        return;
    }
    // A date still being typed is taken first; a refused one keeps the dialog open.
    if (!dtpEvidenceDate_->commit()) {
        // Said in a message: the tip the box shows vanishes as the focus goes back to it.
        logic_.userInterface().inform(ui::MessageKind::Error, dtpEvidenceDate_->refusal().toStdString());
        dtpEvidenceDate_->setFocus();
        dtpEvidenceDate_->selectAll();
        return;
    }
    // When the logic does not save, the dialog stays open and shows the record's present values.
    if (!logic_.saveAndClose()) {
        render();
        return;
    }
    // Set before accept(), so that a close event on the way out does not cancel a record that has
    // just been saved.
    closed_ = true;
    accept();
}

void TfmEvidence::cancelAndClose() {
    logic_.cancel();
    closed_ = true;
    // The base class is named on purpose: this class's reject() leads back to this method and
    // would never end. The tool bar comes here directly, so cancelling there asks no question.
    QDialog::reject();
}

// Escape and the window's close button: what the user entered is not thrown away unasked.
void TfmEvidence::reject() {
    // Display mode closes without a question. The save step is passed along so that saving from
    // the question runs the same checks as the tool bar's action.
    if (!logic_.readOnly() && edited_ && !edited_->mayClose(logic_.userInterface(), [this] { saveAndClose(); }))
        return;
    cancelAndClose();
}

void TfmEvidence::closeEvent(QCloseEvent *event) {
    // The dialog's own close asks through reject(); the record is cancelled only if it closes.
    QDialog::closeEvent(event);
    // closed_ is already set if reject() went through cancelAndClose(), so the record is not
    // cancelled a second time. An ignored event means the dialog stays open with its edits.
    if (event->isAccepted() && !closed_) logic_.cancel();
}

// Runs the form from start to end and returns true only if something was saved in a mode other
// than display. The logic is declared before the dialog, which keeps a reference to it, and is
// therefore destroyed after it.
bool ShowEvidenceForm(EvidenceParts parts, ui::UserInterface &ui, EvidenceMode mode, const std::string &year,
                      core::TableComponent &evidence, const std::string &sourceFile,
                      const EvidenceFormServices &services, QWidget *parent) {
    Evidence logic(parts, ui, mode, year, evidence, sourceFile);
    TfmEvidence dialog(logic, services, parent);
    dialog.showFile();
    const bool saved = dialog.exec() == QDialog::Accepted;
    logic.cancel();  // nothing is left in edit after the dialog
    return saved && mode != EvidenceMode::Display;
}

}  // namespace tarlo::pupils::evidence
