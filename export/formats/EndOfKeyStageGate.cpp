/*
 * Decides whether an End of Key Stage export may go ahead and tells the user why, in one
 * information box either way. The date test comes first: a refusal shows when the export becomes
 * available and returns false. Otherwise the box explains the purpose of the export and the
 * function returns true. The export kind selects only the wording and the help topic; the date
 * rule is the same for both kinds. Nothing is stored, so the box appears on each call.
 */
#include "export/formats/EndOfKeyStageGate.h"

#include <cstdio>

#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/modules/TdmSchoolDataReturns.h"
#include "core/ui/UserInterface.h"
#include "export/common/ExportDirDlg.h"
#include "export/formats/EndOfKeyStageGate.h"

namespace tarlo::exports {

namespace {

// These topics go with the boxes below, whose texts tell the user to press F1.
constexpr int kAm7EoksHelpContext = 4195;
constexpr int kCtfHelpContext = 4185;

// "dd mmm yyyy": "01 Jun 2011".
std::string shortMonthDate(dbf::Date date) {
    // English month names are fixed here, so the text doesn't change with the system's locale.
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int y = 0, m = 0, d = 0;
    date.toYmd(y, m, d);
    // A month below 1 gives an empty text, since months[m - 1] would read before the start of the
    // array.
    if (m < 1) return {};
    char text[32];
    // Day and year are padded with zeros, and month 6 picks months[5], so 1 June 2011 becomes "01
    // Jun 2011".
    std::snprintf(text, sizeof text, "%02d %s %04d", d, months[m - 1], y);
    return text;
}

}  // namespace

bool EndOfKeyStageExportOpen(const core::YearGlobals &years, const core::SettingsGlobals &settings,
                             ui::UserInterface &ui, std::string_view kind, dbf::Date today) {
    // Any kind other than the CTF one is handled as the AM7 export; an unknown kind is not
    // rejected.
    const bool ctf = kind == kExportEoksCtf;
    const int help = ctf ? kCtfHelpContext : kAm7EoksHelpContext;
    const std::string year = years.yearText();
    // The comparison is strict, so the export opens on the date itself: with a date of 1 June, 31
    // May is refused and 1 June goes through. Running as an earlier year skips the test whatever
    // the date.
    if (!years.RunningAsEarlierYear && today < settings.KsExportDate) {
        const std::string date = shortMonthDate(settings.KsExportDate);
        // The two texts differ in the target system they name and must be kept in step when the
        // rule changes. The "\r\r" pairs separate paragraphs inside the box.
        if (ctf)
            ui.inform(ui::MessageKind::Information,
                      "The ability to export End of Key Stage assessment results for Summer " + year +
                          " is disabled prior to " + date +
                          ".\r\rAfter this date, you will be able to export data from Tarlo to Common Transfer File "
                          "for import into your school MIS; during this process, the detailed assessment data "
                          "recorded in Tarlo, which may include sub-divisions of outcome levels, will be converted to "
                          "the formats required for End of Key Stage data returns.\r\rFor further information on the "
                          "export of End of Key Stage assessment data from Tarlo to Common Transfer File, please press "
                          "F1 to access the Tarlo Help system.",
                      help);
        else
            ui.inform(ui::MessageKind::Information,
                      "The ability to export End of Key Stage assessment results for Summer " + year +
                          " from Tarlo for import into SIMS Assessment Manager 7 is disabled prior to " + date +
                          ".\r\rAfter this date, you will be able to export data from Tarlo to an AM7 Results File for "
                          "import into SIMS .net; during this process, the detailed assessment data recorded in "
                          "Tarlo, which may include sub-divisions of outcome levels, will be converted to the formats "
                          "required for End of Key Stage data returns.\r\rFor further information on the export of "
                          "End of Key Stage assessment data from Tarlo to Assessment Manager 7, please press F1 to "
                          "access the Tarlo Help system.",
                      help);
        // The user has already been told the reason, so a caller needs no message of its own on
        // false.
        return false;
    }
    // This part ends in the middle of a sentence, after "into both ". Each branch must therefore
    // go on with the names of the two programs, or the joined text won't read properly.
    const std::string intro = "Export of End of Key Stage Teacher Assessments for Summer " + year +
                              ".\r\rThe purpose of this export is to assist you with gathering the information required "
                              "to complete your statutory return of End of Key Stage Teacher Assessments for Summer " +
                              year + ".  To avoid the need to key similar data into both ";
    // Also an unfinished sentence, shared by both branches: the text added after it must begin
    // with the name of the importing system and go on with "is that".
    const std::string closing =
        "\r\rThe reason End of Key Stage data has to be imported into ";
    // The year is put in again here, so the full message names it three times: twice in the
    // introduction and once with the NC Years.
    if (ctf)
        ui.inform(ui::MessageKind::Information,
                  intro + "Tarlo and your school MIS, assessment data that you have entered into Tarlo for pupils in "
                          "NC Years 2, 6 and 9 in Summer " +
                      year +
                      " can be exported from Tarlo to Common Transfer File for import into your school MIS.\r\rDuring "
                      "the export process, Tarlo will convert the assessment results recorded in Tarlo into the "
                      "format required for the End of Key Stage data returns and will, as far as possible, ensure "
                      "that the cross-validation requirements between assessments at National Curriculum levels and "
                      "P Scales are complied with." +
                      closing +
                      "your school MIS is that the provision of statutory data returns is the responsibility of your "
                      "school MIS and not of Tarlo; only your school MIS can be guaranteed to have information on "
                      "all pupils on roll and to have the full assessment data for such pupils required to ensure a "
                      "complete return of data.\r\rFor further information, press F1.",
                  help);
    else
        ui.inform(ui::MessageKind::Information,
                  intro + "TARLO and Assessment Manager, assessment data that you have entered into TARLO for pupils "
                          "in NC Years 2, 6 and 9 in Summer " +
                      year +
                      " can be exported from TARLO to an Assessment Manager XML results file for subsequent import "
                      "into Assessment Manager 7.\r\rDuring the export process, TARLO will convert the assessment "
                      "results recorded in TARLO into the format required for the End of Key Stage data returns and "
                      "will, as far as possible, ensure that the cross-validation requirements between assessments "
                      "at National Curriculum levels and P Scales are complied with." +
                      closing +
                      "Assessment Manager 7 is that the provision of statutory data returns is the responsibility of "
                      "your school MIS and not of TARLO; only your school MIS can be guaranteed to have information "
                      "on all pupils on roll and to have the full assessment data for such pupils required to ensure "
                      "a complete return of data.\r\rFor further information, press F1.",
                  help);
    // The box only informs. Its outcome isn't read, so the user can't stop the export from here.
    return true;
}

}  // namespace tarlo::exports
