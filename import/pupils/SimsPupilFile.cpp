/*
 * Turns a SIMS .net pupil export into staged pupil records, from finding the file on disk to
 * handing the finished list to stagePupils. Free functions locate the export and translate its
 * year and SEN texts; the importer's read loads the XML through the mapping, keeps the rows of
 * pupils already admitted, sorts them by UPN, has them validated, gathers the needs and builds one
 * StagedPupil per UPN. The sort must precede the staging loop, which knows a pupil's further rows
 * by their being adjacent. A refused question or a call of abort throws ImportCancelled before
 * anything is handed over.
 */
#include "import/pupils/SimsPupilFile.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "core/IniFile.h"
#include "core/base/Dates.h"
#include "core/base/FieldRecord.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/Text.h"
#include "core/dbf/expr/Expression.h"
#include "core/LookupLists.h"
#include "core/modules/TableComponent.h"
#include "core/ui/UserInterface.h"
#include "import/common/XmlRecordSets.h"
#include "import/pupils/CsvPupilFile.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::imports::pupils {

namespace {

using ui::Button;
using ui::MessageKind;

// Shared by the missing-file message and the closing text of the refresh question, so both send
// the user to the same guidance.
constexpr const char *kGuidance =
    "For detailed instructions on how to refresh pupil data in TARLO from SIMS .net, please run the menu option "
    "'Help | Guidance notes | Transferring basic pupil data for SIMS users', paying particular attention to the "
    "items highlighted in red text.";

// Only the first character counts, in either case: "True" and "yes" are true, while "1", "false"
// and an empty text are false.
bool truth(std::string_view s) { return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y'); }

std::string twoBlockStuck(const std::string &report) {
    return "   1. SIMS .net was not closed and reopened before the " + report + " report was run" + "\r" + "   2. The " +
           report + " report was run in SIMS .net from another workstation";
}

}  // namespace

std::string simsExportFileName(const std::string &y) { return "TARLO Pupil Data " + y + ".xml"; }
std::string simsExportReportName(const std::string &y) { return "TARLO Pupil Data " + y; }

// The first of the two folders that holds a SIMS.INI decides. Its entry is returned even when
// empty, and a file that fails to load gives an empty result; in neither case is the second folder
// looked at.
std::string simsDotNetFolder(const std::string &programFolder, const std::string &configFolder) {
    for (const std::string &folder : {programFolder, configFolder}) {
        if (folder.empty()) continue;
        const std::string path = folder + "/SIMS.INI";
        // With the error_code overload a folder that cannot be reached counts as having no file,
        // where the other overload would throw.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        try {
            return core::IniFile::load(path).readString("Setup", "SIMSDotNetDirectory");
        } catch (const std::exception &) {
            return {};
        }
    }
    return {};
}

std::string simsNcYear(std::string_view y) {
    for (std::string_view kept : {"E1", "E2", "N1", "N2", "R", "X"})
        if (y == kept) return std::string(kept);
    // At most three digits pass, which also keeps std::stoi well inside the range of int.
    if (y.empty() || y.size() > 3 || !std::all_of(y.begin(), y.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "N/A";
    const int n = std::stoi(std::string(y));
    if (n < 1) return "N/A";
    // The prefix supplies the leading zero up to 9: "9" gives "Y09", "10" gives "Y10".
    return (n > 9 ? "Y" : "Y0") + std::string(y);
}

// Keywords are looked for in the upper-cased text, and the order of the tests decides where
// several match. "School Action Plus" holds both PLUS and ACTION, so PLUS has to come first to
// give "P" and not "A". A text that matches nothing gives an empty status.
std::string simsSenStatus(std::string_view s) {
    const std::string u = dbf::upperAscii(s);
    // Tested before the other keywords, so "No support" gives an empty status and not "K".
    if (u.empty() || u.find("NO") != std::string::npos) return {};
    if (u.find("PLUS") != std::string::npos || u.find('+') != std::string::npos) return "P";
    if (u.find("ACTION") != std::string::npos) return "A";
    if (u.find("STATEMENT") != std::string::npos) return "S";
    if (u.find("HEALTH") != std::string::npos) return "E";
    if (u.find("SUPPORT") != std::string::npos) return "K";
    return {};
}

// A known folder settles the matter: either the file is there, or the user is told and the search
// ends without an offer to pick another folder. The folder choice is reached only when no folder
// is known.
std::optional<std::string> locateSimsExport(ui::UserInterface &ui, const std::string &folder,
                                            const std::string &year, int modeHelp,
                                            const std::function<std::optional<std::string>()> &chooseFolder) {
    const std::string file = simsExportFileName(year), report = simsExportReportName(year);
    if (!folder.empty()) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(folder + "/" + file, ec)) return folder + "/" + file;
        ui.inform(MessageKind::Error,
                  "The file '" + file + "' cannot be found " + "in the directory '" + folder + "'." + "\r" + "\r" +
                      "If you have recently created an export of " + "pupil data from SIMS .net by running the report '" +
                      report + "' " + "and the file '" + file + "' cannot be found in the directory '" + folder +
                      "', then it is likely that either:" + "\r" + twoBlockStuck(report) + "\r" + "\r" + kGuidance,
                  modeHelp);
        return std::nullopt;
    }
    if (ui.ask(MessageKind::Confirmation,
               "It appears that this system has been installed to a machine from which SIMS .net cannot be "
               "accessed.\r\rIf this is the case, please ensure that the SIMS .net XML export file (" +
                   file + "), " + "created when the " + "TARLO" + " data export report was run in SIMS .net, " +
                   "has been copied from the location in which it was created to a location " +
                   "accessible from this machine (for example a USB memory stick), " +
                   "and then click 'OK' to proceed; a dialog box " +
                   "will then allow you to identify the location where the SIMS .net XML export " +
                   "file can be found.  If the instructions for running the SIMS .net " + "TARLO" +
                   " data export report were followed correctly, the SIMS .net XML export file " +
                   "will have been created in the directory identified by the SimsDotNetDirectory " +
                   "entry in the SIMS.INI file on the machine used to run the report; the default " +
                   "value for this is 'C:\\Program Files\\SIMS\\SIMS .net', though this may vary " +
                   "depending on the way in which SIMS .net was installed.  If all else fails, " +
                   "a search for the SIMS .net export file (" + file + ") will identify " + "its location." + "\r" +
                   "\r" + "If you believe SIMS .net should be accessible from this machine, please " +
                   "click 'Cancel' and contact your Helpdesk for advice",
               Button::Ok | Button::Cancel, Button::None, modeHelp) != Button::Ok)
        return std::nullopt;
    // An empty chooseFolder counts as a cancel. The path is joined without testing for the file,
    // so a returned path is no promise that it exists.
    const std::optional<std::string> chosen = chooseFolder ? chooseFolder() : std::nullopt;
    if (!chosen) return std::nullopt;
    return *chosen + "/" + file;
}

SimsPupilImporter::SimsPupilImporter(ui::UserInterface &ui, SimsPupilReading reading, PupilImportMode mode)
    : ui_(ui), reading_(std::move(reading)), mode_(mode) {
    // The result is dereferenced at once, so the list of sources must hold an entry "SimsData".
    const PupilImportSource &source = *findPupilImportSource("SimsData");
    format_.dialogTitle = "";
    format_.sourceWords = std::string(source.text);
    format_.fileWords = "SIMS .net export file";
    format_.stagingComponent = "taInterim";
    format_.validationMode = "InterimData";
    format_.backupType = std::string(source.backupType);
    format_.auditMethod = std::string(source.auditMethod);
    format_.helpContext = 0;
    // The export's name is always the same: a file of the same stamp under another name is not asked about.
    refreshQuestion_.sameFileAndStamp =
        "A TARLO pupil data file with the same name and timestamp has already been imported from your school MIS.";
    refreshQuestion_.olderFile = "The time stamp of the TARLO pupil data file you are about to import from your "
                                 "school MIS is earlier than the time stamp of the most recently imported TARLO pupil "
                                 "data file.";
    // Where the export was found in the SIMS .net folder, the likely causes and the guidance follow.
    refreshQuestion_.closing = [report = simsExportReportName(reading_.currentYear),
                                folder = reading_.simsFolder](bool sameFileAndStamp) {
        // The lambda owns copies of the report name and folder, taken from reading_ because the
        // constructor's parameter has already been moved from. With no known folder the text is
        // just the final question. Only an older file gets the remark about another workstation.
        std::string t;
        if (!folder.empty()) {
            if (!sameFileAndStamp)
                t += "The fact that the SIMS .net export file found at " + folder +
                     " is older than the SIMS .net export file from which TARLO was last refreshed suggests "
                     "that the most recent refresh of pupil data in TARLO was carried out from another workstation.\r\r";
            t += "If you have recently created a new export of pupil data from SIMS .net by running the report '" +
                 report + "' and the file at " + folder + " has not changed, then it is likely that either:\r" +
                 twoBlockStuck(report) + "\r\r" + kGuidance;
        }
        return t + "\r\rAre you sure you wish to proceed with this refresh of pupil data in TARLO?";
    };
}

// Does not return: the message is shown, a visible progress window is marked as aborting, and
// ImportCancelled is thrown. Callers therefore go on without a return statement, relying on the
// condition they have just checked.
void SimsPupilImporter::abort(const std::string &text, int help) {
    ui_.inform(MessageKind::Error, text, help);
    ui::Progress &progress = ui_.progress();
    if (progress.isShown()) progress.SetProgressCaption("Aborting: " + progress.state().caption);
    throw ImportCancelled();
}

std::optional<ImportLogKind> SimsPupilImporter::logKind() const {
    return ImportLogKind{"PUP", reading_.auditMethodId, reading_.currentYear};
}

// The pointer is to a member, so it is good only as long as the importer lives; modes other than
// Refresh get null.
const EarlierImportTexts *SimsPupilImporter::refreshQuestion() const {
    return mode_ == PupilImportMode::Refresh ? &refreshQuestion_ : nullptr;
}

void SimsPupilImporter::read(ImportRunState &run) {
    const std::string &path = run.path;
    const int modeHelp = mode_ == PupilImportMode::Extract ? 4110 : mode_ == PupilImportMode::Refresh ? 4120 : 0;

    ui::Progress &progress = ui_.progress();
    const std::string caption = std::string(mode_ == PupilImportMode::Extract ? "Create" : "Refresh") +
                                " pupil data from SIMS.net export file";
    // Asked before the scope is built, since the scope may itself show the window. A window that
    // was already up gets its status and bar set explicitly below.
    const bool ownWindow = !progress.isShown();
    ui::ProgressScope shown(progress, {.caption = caption,
                                       .status = "Reading data from SIMS.net export file - please wait",
                                       .barVisible = true});
    if (!ownWindow) {
        progress.setStatus("Reading data from SIMS.net export file - please wait");
        progress.setBarVisible(true);
    }

    RecordMapping mapping;
    std::optional<XmlRecordSets> sets;
    const std::string file = simsExportFileName(reading_.currentYear);
    // The mapping has to be loaded first because the XML reader works from it. An ImportError from
    // either step ends in abort, so past this block sets is certain to hold a value and is used
    // without a test.
    try {
        mapping = RecordMapping::load(reading_.mappingFolder + "/SimsData.xtr");
        sets = XmlRecordSets::read(path, run.limitMb(), mapping, run.cancel);
    } catch (const ImportError &e) {
        abort("Unable to parse file '" + file + "', " + "process aborted." + "\r\r" + e.what() + "\r\r" +
                  "Please verify the integrity of this file before attempting to import data again",
              0);
    }
    const int set = mapping.setIndex("taSimsData");
    if (set < 0) abort("The mapping file SimsData.xtr has no record set taSimsData", 0);
    const RecordSetMapping &fields = mapping.sets()[static_cast<std::size_t>(set)];
    // A field the mapping does not know reads as empty text, the same as a blank value. Values are
    // trimmed, so stray spaces cannot make one UPN look like two.
    const auto of = [&fields](const XmlRecord &r, std::string_view f) -> std::string {
        const int i = fields.fieldIndex(f);
        return i < 0 ? std::string() : core::trimmed(r.values[static_cast<std::size_t>(i)]);
    };

    // Admitted by today (the date texts compared as they stand, as the export writes them).
    const std::string today = reading_.today.toDtos();
    // Holds pointers to the records that come from sets, so sets must stay alive and unchanged
    // while rows is in use.
    std::vector<const XmlRecord *> rows;
    for (const XmlRecord &r : sets->top(set)) {
        const dbf::Date admitted = core::dateByPosition(of(r, "AdmissionDate"));
        // A pupil admitted today is kept; one admitted tomorrow or without an admission date is
        // dropped. The text comparison works because the year comes first: "20110905" sorts after
        // "20110904".
        if (!admitted.isBlank() && admitted.toDtos() <= today) rows.push_back(&r);
    }
    if (rows.empty())
        abort("No pupils with a Date of Admission of today or earlier were found in the file '" + path +
                  "' - process aborted",
              modeHelp);
    // Counts export rows, not pupils: a pupil with three need rows counts three times here.
    run.counts.read = rows.size();

    // One row with an ethnicity code is enough to skip the question. Any answer but OK cancels the
    // run, with nothing staged yet.
    if (std::none_of(rows.begin(), rows.end(), [&](const XmlRecord *r) { return !of(*r, "EthnicityCode").empty(); }) &&
        ui_.ask(MessageKind::Warning,
                "No ethnicity data found in SIMS .net export file\r\rThe SIMS .net export file from which you are "
                "refreshing pupil data in TARLO does not contain any ethnicity data.  This may be because your SIMS "
                ".net system does not contain ethnicity data for your pupils, or it may be a result of a limitation in "
                "versions of SIMS .net prior to release 7.136 (Autumn 2010) that prevented ethnicity data from "
                "exporting correctly.\r\rIf your SIMS .net system contains ethnicity data for your pupils and you "
                "wish to import this ethnicity data into TARLO, please proceed as follows:\r   1. Click 'Cancel' below "
                "to cancel this refresh\r   2. Start SIMS .net and verify you are running release 7.136 or later",
                Button::Ok | Button::Cancel, Button::None, 0) != Button::Ok)
        throw ImportCancelled();

    // Brings each pupil's rows together for the staging loop. Because the sort is stable they stay
    // in export order, so the first exported row supplies the pupil's details and wins among
    // repeats of a need code.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const XmlRecord *a, const XmlRecord *b) { return of(*a, "UPN") < of(*b, "UPN"); });
    if (reading_.validateRows) {
        std::vector<core::FieldRecord> records;
        // The validator sees every admitted row, further need rows included, as trimmed text under
        // the mapping's field names. These are copies, so changes made to them do not reach the
        // rows staged below.
        for (const XmlRecord *r : rows) {
            core::FieldRecord f;
            for (const FieldMapping &m : fields.fields) f[m.name] = dbf::Value::text(of(*r, m.name));
            records.push_back(std::move(f));
        }
        validation::RecordListDataSet data("taSimsData", std::move(records));
        if (!reading_.validateRows(data)) throw ImportCancelled();
    }
    progress.setStatus("Loading data from SIMS.net export file");

    // Each pupil's needs by rank, a code once, old codes mapped; codes in neither list dropped.
    const std::vector<std::string> none;
    // A null list works as an empty one. Without need codes no need is kept, whatever the old code
    // map holds.
    const std::vector<std::string> &codes = reading_.needCodes ? *reading_.needCodes : none;
    const std::vector<std::string> &legacy = reading_.legacyNeedCodeMap ? *reading_.legacyNeedCodeMap : none;
    std::map<std::string, std::vector<std::pair<int, std::string>>> needs;
    std::set<std::pair<std::string, std::string>> taken;
    for (const XmlRecord *r : rows) {
        std::string code = of(*r, "need_type_code");
        // A current code is taken as it is, even if the old code map also names it. The mapped
        // code is checked against the list again below, so a mapping to an unlisted code drops the
        // row's need.
        if (std::find(codes.begin(), codes.end(), code) == codes.end() && core::listIndexOfName(legacy, code) >= 0)
            code = core::listValue(legacy, code);
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) continue;
        const std::string upn = of(*r, "UPN");
        // Tested after mapping, so two old codes that map to one current code count once, with the
        // rank of the first row.
        if (!taken.insert({upn, code}).second) continue;
        const std::string rank = of(*r, "ranking");
        // Five digits at most, so std::stoi cannot overflow. Any other rank, blank included,
        // becomes 0 and sorts ahead of rank 1.
        const bool numeric = !rank.empty() && rank.size() < 6 &&
                             std::all_of(rank.begin(), rank.end(), [](char c) { return c >= '0' && c <= '9'; });
        needs[upn].push_back({numeric ? std::stoi(rank) : 0, code});
    }

    std::size_t done = 0;
    std::string previous;
    // Keeps the opening row from being taken for a repeat when its UPN is empty, as previous is at
    // the start.
    bool first = true;
    std::vector<StagedPupil> staged;
    for (const XmlRecord *r : rows) {
        // Moves the bar from 35 to 85 over all rows, skipped ones included: with 200 rows, row 100
        // gives 35 + 100 * 50 / 200 = 60. The division needs rows not to be empty, which the abort
        // above ensures.
        progress.SetProgressPosition(static_cast<int>(35 + ++done * 50 / rows.size()));
        const std::string upn = of(*r, "UPN");
        if (!first && upn == previous) continue;  // a pupil's further need rows
        first = false;
        previous = upn;
        StagedPupil p;
        p.upn = upn;
        p.formerUpn = of(*r, "formerUPN");
        p.surname = core::upperText(of(*r, "Surname"), fields::Pupils::SURNAME.characters);
        p.forename = of(*r, "ChosenName");
        p.adno = of(*r, "AdmissionNumber");
        p.doa = core::dateByPosition(of(*r, "AdmissionDate"));
        const dbf::Date left = core::dateByPosition(of(*r, "LeavingDate"));
        // A leaving date still to come is left out, so the pupil is staged as still on roll and
        // gets a year below. Leavers keep the default year fields.
        if (!left.isBlank() && left.toDtos() <= today) p.dol = left;
        if (p.dol.isBlank()) {
            p.ncYear = simsNcYear(of(*r, "NcYearActual"));
            p.yearGroup = stagedYearGroup(p.ncYear, reading_.ncYears, reading_.ncYearComboItems);
        }
        p.sex = of(*r, "Gender");
        p.dob = core::dateByPosition(of(*r, "DateOfBirth"));
        p.className = of(*r, "RegGroup");
        p.senStatus = simsSenStatus(of(*r, "SENStatus"));
        p.fsm = truth(of(*r, "free_meal"));
        p.inCare = truth(of(*r, "LEA_Care"));
        p.ethnicity = of(*r, "EthnicityCode");
        p.firstLang = of(*r, "TongueCode");
        if (auto it = needs.find(upn); it != needs.end()) {
            // Equal ranks keep their row order. Ranks 2, 1 and blank are staged as blank, 1, 2,
            // and a fourth need is left out.
            std::stable_sort(it->second.begin(), it->second.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            std::string *needSlots[] = {&p.need1, &p.need2, &p.need3};
            for (std::size_t k = 0; k < 3 && k < it->second.size(); ++k) *needSlots[k] = it->second[k].second;
        }
        // Each pupil goes through this check before stagePupils is called, so an exception here
        // means that none of the list has been passed on.
        requireStagedPupilFits(*reading_.interim, p);
        staged.push_back(std::move(p));
    }
    stagePupils(*reading_.interim, staged, reading_.schoolNumber, run, progress);
}

}  // namespace tarlo::imports::pupils
