/*
 * Builds a white framed panel holding a bold label above a second one, and returns pointers to all
 * three so that the caller can fill in the texts; Qt's parent links own the widgets.
 */
#include "setup/common/QtWizardHeading.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace tarlo::setup {

WizardHeading makeWizardHeading(QWidget *parent) {
    WizardHeading h;
    h.panel = new QFrame(parent);
    h.panel->setObjectName(QStringLiteral("pnlHeading"));
    // Without this the white Window colour set below would not be painted.
    h.panel->setAutoFillBackground(true);
    QPalette pal = h.panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    h.panel->setPalette(pal);
    h.panel->setFrameShape(QFrame::StyledPanel);
    h.heading = new QLabel(h.panel);
    QFont bold = h.heading->font();
    bold.setBold(true);
    h.heading->setFont(bold);
    h.intro = new QLabel(h.panel);
    auto *layout = new QVBoxLayout(h.panel);
    layout->addWidget(h.heading);
    layout->addWidget(h.intro);
    return h;
}

}  // namespace tarlo::setup
