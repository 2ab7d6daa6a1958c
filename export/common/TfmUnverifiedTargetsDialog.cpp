/*
 * Builds a fixed-size question: four wrapped paragraphs over a Continue and Cancel pair. The
 * constructor does all the work: it makes the labels, turns one of them into a link that runs the
 * caller's report, and stacks them in reading order. Continue accepts the dialog, so the caller
 * learns the choice from the dialog's result.
 */
#include "export/common/TfmUnverifiedTargetsDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/QtDialogParts.h"
#include "platform/qt/QtText.h"

namespace tarlo::exports {

TfmUnverifiedTargetsDialog::TfmUnverifiedTargetsDialog(const std::string &introduction,
                                                       std::function<void()> showReport, QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TfmUnverifiedTargetsDialog"));
    setWindowTitle(QString::fromUtf8(kUnverifiedTargetsCaption));
    setProperty("helpContext", 4310);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // The dialog owns the labels as their parent, so nothing here deletes them.
    auto wrapped = [this](const QString &text, const char *name) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        label->setFixedWidth(496);  // wrapped labels take the height their text needs at this width
        return label;
    };
    QLabel *intro = wrapped(qt::toQString(introduction), "lblIntroText1");
    QLabel *cont = wrapped(tr("- If you wish to submit data to your LA that excludes unverified targets, click "
                              "'Continue'"),
                           "Label2");
    link_ = wrapped(tr("To see the unverified targets that have been excluded from your export, click here"), "Label1");
    link_->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    link_->setCursor(Qt::PointingHandCursor);
    // A click on the text runs the report; the dialog stays open.
    link_->setTextFormat(Qt::RichText);
    // The plain text set above is read back, escaped so that none of it is taken for markup, and
    // wrapped in an anchor. The `report` target is only a token: QLabel emits linkActivated for it
    // and opens nothing itself, since external links are off by default.
    link_->setText(
        QStringLiteral("<a href=\"report\" style=\"color: blue;\">%1</a>").arg(link_->text().toHtmlEscaped()));
    link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // An empty function is accepted and makes the click do nothing.
    connect(link_, &QLabel::linkActivated, this, [showReport = std::move(showReport)] {
        if (showReport) showReport();
    });
    QLabel *cancelText = wrapped(tr("- If you wish to cancel this export and amend or verify targets before "
                                    "exporting again, click 'Cancel'"),
                                 "Label3");

    const qt::OkCancel buttons = qt::okCancelButtons(this, tr("Continue"));
    buttons.ok->setToolTip(tr("Continue with export"));
    buttons.cancel->setToolTip(tr("Cancel export"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addSpacing(6);
    layout->addWidget(cont);
    layout->addWidget(link_);
    layout->addWidget(cancelText);
    layout->addSpacing(8);
    layout->addLayout(buttons.row);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    // Holds the dialog at its layout's size hint, so it fits the wrapped text and can't be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace tarlo::exports
