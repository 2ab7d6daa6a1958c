/*
 * Lays a text out as a plain document and prints it, using the title for both document and print
 * job; success is judged by the printer's state afterwards.
 */
#include "setup/common/PrintLogText.h"

#include <QPrinter>
#include <QTextDocument>

#include "platform/qt/QtText.h"

namespace tarlo::setup {

bool printLogText(const std::string &title, const std::string &text, QPrinter &printer) {
    QTextDocument document;
    document.setMetaInformation(QTextDocument::DocumentTitle, qt::toQString(title));
    document.setPlainText(qt::toQString(text));
    printer.setDocName(qt::toQString(title));
    document.print(&printer);
    return printer.printerState() != QPrinter::Error;
}

}  // namespace tarlo::setup
