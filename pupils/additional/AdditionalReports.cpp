/*
 * Turns a Print or Save on the notes or qualifications list into a run of the matching pupil
 * report. pupilListReports makes the callback that AdditionalData takes as its output service, and
 * each call of it goes through outputPupilList.
 */
#include "pupils/additional/AdditionalReports.h"

#include <QApplication>

#include "core/catalogue/TableFields.h"
#include "core/base/CursorReading.h"
#include "core/modules/TdmPupilData.h"
#include "reports/defs/PupilReports.h"
#include "reports/qt/ReportPrinter.h"

namespace tarlo::pupils {

void outputPupilList(const reports::PupilReportParts &parts, ui::UserInterface &ui, reports::ReportPrinting &printing,
                     AdditionalList list, ReportOutput kind) {
    core::TdmPupilData &pd = parts.pupilData;
    reports::PupilOutputServices services{ui, printing, parts.folders.SavedReportsFolder, {}, {}};
    // Must come before the run, which receives the same services object, so that the list's table
    // returns to its record.
    reports::keepTablePosition(services, list == AdditionalList::Notes ? pd.taNotes : pd.taAddQuals);
    const reports::PupilOutput output =
        list == AdditionalList::Notes ? reports::pupilNotesOutput(parts) : reports::pupilQualificationsOutput(parts);
    reports::runPupilOutput(kind == ReportOutput::Print ? reports::PupilOutputAction::Print
                                                        : reports::PupilOutputAction::Save,
                            output, core::fieldText(pd.taMinus0, fields::Year::FORENAME.name),
                            core::fieldText(pd.taMinus0, fields::Year::SURNAME.name), services);
}

std::function<void(AdditionalList, ReportOutput)> pupilListReports(const reports::PupilReportParts &parts,
                                                                   ui::UserInterface &ui) {
    // The parts are copied into the callback but the user interface is held by reference and must
    // outlive it. The printing object is made on each call, so its parent is the window active at
    // that moment.
    return [parts, &ui](AdditionalList list, ReportOutput kind) {
        reports::DialogReportPrinting printing(QApplication::activeWindow(), ui);
        outputPupilList(parts, ui, printing, list, kind);
    };
}

}  // namespace tarlo::pupils
