/*
 * Shows finished health check results in a dialog: framed panels stacked in one column, with an OK
 * button below them. The helpers at the top make the named labels, pictures and frames, and the
 * constructor fills the panels from the results in a single pass. It works out no findings itself:
 * ages, warnings and time stamps come ready-made in the results, which it does not keep. What it
 * stores is the callback that the link in the last panel runs.
 */
#include "healthcheck/TfmHealthCheck.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "healthcheck/HealthIcons.h"

namespace tarlo::healthcheck {

namespace {

// The results hold UTF-8 text, which is what fromStdString expects.
QString q(const std::string &s) { return QString::fromStdString(s); }

QLabel *label(const QString &name, const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QLabel *image(const QString &name, Level level, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setPixmap(healthIcon(level));
    // The picture has its default size of 32 here, so the 36 pixel box leaves 2 pixels free on
    // each side.
    l->setFixedSize(36, 36);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Text colours are chosen apart from the fills in healthIcon: the OK text, for example, is a
// darker green than the OK disc. A change to one does not carry over to the other.
QColor colourOf(Level level) {
    switch (level) {
        case Level::Alarm: return QColor(Qt::red);
        case Level::Caution: return QColor(255, 128, 0);
        case Level::Ok: break;
    }
    return QColor(0, 128, 0);
}

void colour(QLabel *l, Level level, bool bold = false) {
    // Palette and font are changed on copies and set back, so the label keeps its other colours
    // and font settings.
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colourOf(level));
    l->setPalette(p);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
}

QFrame *panel(const QString &name, QWidget *parent) {
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

// The "OK" label or the warning, coloured by the age, and the picture of the line.
void ageColumn(QGridLayout *grid, int row, int rows, const Age &age, const std::string &warning,
               const QString &warningName, const QString &okName, const QString &imageName, QWidget *parent) {
    // Both labels are always created and one of them is then hidden. The choice depends on
    // warningShown alone, while the warning's colour and the picture follow the level, so a caller
    // has to set the two consistently.
    auto *ok = label(okName, QStringLiteral("OK"), parent);
    auto *warn = label(warningName, q(warning), parent);
    warn->setWordWrap(true);
    warn->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    colour(warn, age.level);
    colour(ok, Level::Ok, true);
    ok->setVisible(!age.warningShown);
    warn->setVisible(age.warningShown);
    auto *box = new QVBoxLayout;
    box->addWidget(ok, 0, Qt::AlignRight);
    box->addWidget(warn);
    // Text and picture take columns 2 and 3 and span `rows` grid rows from `row`, which centres
    // the picture beside the whole block of lines in columns 0 and 1.
    grid->addLayout(box, row, 2, rows, 1);
    grid->addWidget(image(imageName, age.level, parent), row, 3, rows, 1, Qt::AlignCenter);
}

}  // namespace

TfmHealthCheck::TfmHealthCheck(const HealthCheckResults &r, std::function<void()> showUnverifiedTargets,
                               QWidget *parent)
    : QDialog(parent), showUnverifiedTargets_(std::move(showUnverifiedTargets)) {
    setObjectName(QStringLiteral("TfmHealthCheck"));
    setWindowTitle(q(r.caption));
    // QtHelpSystem::contextAtFocus reads this property while it climbs from the focused control to
    // its window, so F1 on a control without a context of its own opens help for 4870.
    setProperty("helpContext", 4870);
    auto *layout = new QVBoxLayout(this);

    // The three checks that passed.
    auto *top = panel(QStringLiteral("paTop"), this);
    auto *topGrid = new QGridLayout(top);
    const struct {
        const char *caption, *ok, *image;
    } checks[] = {{"Reindexing of TARLO database files", "lblReindexOk", "imgReindex"},
                  {"TARLO database integrity checks", "lblDataIntegrityOk", "imgDataIntegrity"},
                  {"Validation of TARLO data", "lblValidationOk", "imgValidation"}};
    int row = 0;
    for (const auto &c : checks) {
        topGrid->addWidget(new QLabel(QString::fromUtf8(c.caption), top), row, 0);
        auto *ok = label(QString::fromUtf8(c.ok), QStringLiteral("OK"), top);
        colour(ok, Level::Ok, true);
        topGrid->addWidget(ok, row, 2, Qt::AlignRight);
        topGrid->addWidget(image(QString::fromUtf8(c.image), Level::Ok, top), row, 3, Qt::AlignCenter);
        ++row;
    }
    // Column 1 is left empty and takes all the spare width, which pushes the OK texts and the
    // pictures to the right edge.
    topGrid->setColumnStretch(1, 1);
    top->setMinimumWidth(540);
    layout->addWidget(top);

    // Without the lower panels the dialog consists of the three passed checks and the button.
    if (r.lowerPanels) {
        // The pupil refresh.
        auto *pupils = panel(QStringLiteral("paLastPupilImport"), this);
        auto *pg = new QGridLayout(pupils);
        pg->addWidget(label(QStringLiteral("lblLastPupilRefreshIntro"), q(r.pupilIntro), pupils), 0, 0, 1, 2);
        pg->addWidget(new QLabel(QStringLiteral("Refresh carried out on:"), pupils), 1, 0);
        pg->addWidget(label(QStringLiteral("lblLastPupilImportTimeStamp"), q(r.pupilTimeStamp), pupils), 1, 1);
        pg->addWidget(new QLabel(QStringLiteral("Timestamp of import file:"), pupils), 2, 0);
        pg->addWidget(label(QStringLiteral("lblLastPupilImportFileStamp"), q(r.pupilFileStamp), pupils), 2, 1);
        ageColumn(pg, 0, 3, r.pupilAge, r.pupilWarning, QStringLiteral("lblLastPupilImportWarning"),
                  QStringLiteral("lblLastPupilImportOk"), QStringLiteral("imgLastPupilImport"), pupils);
        pg->setColumnStretch(1, 1);
        // A hidden panel takes no room in the column layout, so the panels below it move up.
        pupils->setVisible(r.pupilLine);
        layout->addWidget(pupils);

        // The results: the last import (when logged), then the last manual update.
        auto *res = panel(QStringLiteral("paLastResultUpdate"), this);
        auto *rg = new QGridLayout(res);
        // From here `row` is the next free row of the results grid, and each finished line
        // advances it. With an import and a manual update the lines fill rows 0 to 4 and `row`
        // ends at 5; with neither, the introduction alone fills row 0 and `row` ends at 1.
        row = 0;
        if (r.resultsImported) {
            rg->addWidget(label(QStringLiteral("lblLastResultsRefreshIntro"), q(r.resultsRefreshIntro), res), row++,
                          0, 1, 2);
            rg->addWidget(new QLabel(QStringLiteral("Refresh carried out on:"), res), row, 0);
            rg->addWidget(label(QStringLiteral("lblLastResultImportTimeStamp"), q(r.resultsTimeStamp), res), row++, 1);
            rg->addWidget(new QLabel(QStringLiteral("Timestamp of import file:"), res), row, 0);
            rg->addWidget(label(QStringLiteral("lblLastResultImportFileStamp"), q(r.resultsFileStamp), res), row++, 1);
        }
        auto *updateIntro = label(QStringLiteral("lblLastResultsUpdateIntro"), q(r.resultsUpdateIntro), res);
        updateIntro->setWordWrap(true);
        if (r.resultsUpdateIntroAlarm) colour(updateIntro, Level::Alarm, true);
        rg->addWidget(updateIntro, row++, 0, 1, 2);
        if (r.manualUpdateShown) {
            rg->addWidget(new QLabel(QStringLiteral("Update carried out on:"), res), row, 0);
            rg->addWidget(label(QStringLiteral("lblLastResultUpdateTimeStamp"), q(r.manualUpdateTimeStamp), res), row++,
                          1);
        }
        // This has to follow the last line added above, because `row` now serves as the number of
        // rows the right-hand side spans. When the results were never updated there is no age to
        // judge, so the alarm picture stands alone, with neither an OK nor a warning label.
        if (r.resultsNeverUpdated)
            rg->addWidget(image(QStringLiteral("imgLastResultUpdate"), Level::Alarm, res), 0, 3, row, 1,
                          Qt::AlignCenter);
        else
            ageColumn(rg, 0, row, r.resultsAge, r.resultsWarning, QStringLiteral("lblLastResultWarning"),
                      QStringLiteral("lblLastResultOk"), QStringLiteral("imgLastResultUpdate"), res);
        rg->setColumnStretch(1, 1);
        layout->addWidget(res);

        // The unverified targets.
        auto *targets = panel(QStringLiteral("paUnverifiedTargets"), this);
        auto *tg = new QGridLayout(targets);
        tg->addWidget(label(QStringLiteral("lblUnverifiedTargets"), q(r.unverifiedText), targets), 0, 0);
        tg->addWidget(new QLabel(QStringLiteral("Unverified targets will be excluded from all exports of data"),
                                 targets),
                      1, 0);
        // The address "#" leads nowhere: it makes the text a link, so that linkActivated fires and
        // the slot below does the work.
        auto *link = label(QStringLiteral("lblViewUnverifiedTargets"),
                           QStringLiteral("<a href=\"#\">To view unverified targets, click here</a>"), targets);
        link->setAlignment(Qt::AlignRight);
        // Keyboard access lets the link be reached with Tab and followed without a mouse.
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(link, &QLabel::linkActivated, this, [this] { lblViewUnverifiedTargetsClick(); });
        tg->addWidget(link, 2, 0, 1, 2);
        tg->addWidget(image(QStringLiteral("imgUnverifiedTargets"), Level::Caution, targets), 0, 1, 2, 1,
                      Qt::AlignCenter);
        tg->setColumnStretch(0, 1);
        // With a count of 0 the whole panel goes, including the link, so the report can be opened
        // from here only when there is something to list.
        targets->setVisible(r.unverifiedPupils > 0);
        layout->addWidget(targets);
    }

    auto *buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("paBottom"));
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("bbOK"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The dialog follows the size its layout asks for and cannot be resized by the user, so hidden
    // panels leave no blank space.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(560);
}

void TfmHealthCheck::lblViewUnverifiedTargetsClick() {
    // An empty callback is allowed and makes the link do nothing; calling an empty std::function
    // would throw. The dialog is not closed here.
    if (showUnverifiedTargets_) showUnverifiedTargets_();
}

}  // namespace tarlo::healthcheck
