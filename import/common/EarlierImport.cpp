/*
 * Words the question put to the user before an import refreshes the pupil data, and asks it.
 * confirmRefresh looks up the earlier import, has refreshQuestionText build the text and its help
 * context, and passes both to the user interface. An earlier import of concern gives the format's
 * own opening with that import's details; otherwise the chosen file, its stamp and its age are
 * shown.
 */
#include "import/common/EarlierImport.h"

#include "core/audit/ExportLog.h"
#include "core/base/Dates.h"
#include "core/base/DayNumber.h"
#include "core/ui/UserInterface.h"

namespace tarlo::imports {

std::string refreshQuestionText(const EarlierImportTexts &texts, const core::TLogImportRecord &log,
                                const std::string &path, const core::PreviousImport &earlier,
                                const ImportLogLookup &lookup, int &help) {
    // The first match wins. A null pointer, not an empty text, selects the plain question: a same
    // stamp whose wording is empty falls through to the olderFile test and, if that is false too,
    // ends at null.
    const std::string *opening = !earlier.found                                 ? nullptr
                                 : earlier.sameFileAndStamp                      ? &texts.sameFileAndStamp
                                 : earlier.sameStamp && !texts.sameStamp.empty() ? &texts.sameStamp
                                 : earlier.olderFile                             ? &texts.olderFile
                                                                                 : nullptr;
    if (opening) {
        help = texts.helpContext;
        const core::TLogImportRecord &e = earlier.previous;
        const std::string details = "\r\rPreviously imported\r================\rFilename: " + e.FileName + "\r" +
                                    "Timestamp: " + e.FileStamp + "\r\r" + "Last imported by: " +
                                    (lookup.userName ? lookup.userName(e.UserId) : "") + "\r" + "Date: " +
                                    core::exportStampText(e.TimeStamp) + "\r\r";
        return *opening + details +
               (texts.closing ? texts.closing(earlier.sameFileAndStamp) : "Are you sure you wish to proceed?");
    }
    help = 0;
    std::string text = "You are about to refresh the pupil data in TARLO with the pupil data in the following file:\r"
                       "          " +
                       path + "\r\r" + "The timestamp of this file is:" + "\r" + "          " + log.FileStamp;
    const dbf::Date made = core::parseDateTime(log.FileStamp).date;
    // Without both dates no age can be worked out, so the question simply leaves it out.
    if (!made.isBlank() && !lookup.today.isBlank()) {
        const long days = static_cast<long>(core::dayNumberOf(lookup.today) - core::dayNumberOf(made));
        // Only dates count, not hours: a file stamped 23:50 is "yesterday" twenty minutes later. A
        // difference of 0 or below adds no sentence.
        if (days == 1)
            text += "\r\rThis file was created yesterday.";
        else if (days > 1)
            text += "\r\rThis file was created " + std::to_string(days) + " days ago.";
    }
    return text + "\r\rAre you sure you wish to proceed with refreshing the pupil data in TARLO using this file?";
}

bool confirmRefresh(ui::UserInterface &ui, const EarlierImportTexts &texts, const core::TLogImportRecord &log,
                    const std::string &path, const ImportLogLookup &lookup) {
    const core::PreviousImport earlier = lookup.findPrevious ? lookup.findPrevious(log) : core::PreviousImport{};
    int help = 0;
    // Must come before the ask, because this call also sets help.
    const std::string text = refreshQuestionText(texts, log, path, earlier, lookup, help);
    return ui.ask(ui::MessageKind::Confirmation, text, ui::Button::Yes | ui::Button::No, ui::Button::None, help) !=
           ui::Button::No;
}

}  // namespace tarlo::imports
