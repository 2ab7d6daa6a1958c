#include "import/pupils/CtfPupilFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/base/Dates.h"
#include "core/base/FieldRecord.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/Text.h"
#include "core/dbf/expr/Expression.h"
#include "core/LookupLists.h"
#include "core/modules/TableComponent.h"
#include "core/ui/UserInterface.h"
#include "import/pupils/CsvPupilFile.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::imports::pupils {

namespace {

using ui::Button;
using ui::MessageKind;

// The main window's own help topic, for the file that is not this school's.
constexpr int kMainWindowHelpContext = 100;
constexpr const char *kVerify = "Please verify the integrity of this file before attempting to import data again";
// A Common Transfer File never declares a document type: one that does is refused before its
// entities are met.
const XmlDocumentRules kCtfDocument{.refuseDtdIn = "a Common Transfer File"};
constexpr const char *kViewer = "Please note that you can explore the pupil data included in your Common Transfer "
                                "file using the TARLO menu option 'Tools | CTF pupil data viewer'.";

std::string isoOf(dbf::Date d) {
    if (d.isBlank()) return {};
    const std::string s = d.toDtos();
    return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
}

// Current on `today`: started by then and not ended before it (texts compared as they stand).
bool current(const std::string &start, const std::string &end, const std::string &today) {
    return start <= today && (end.empty() || end >= today);
}

// The fields of one record set by name.
class SetFields {
public:
    SetFields(const RecordMapping &mapping, std::string_view set) : index_(mapping.setIndex(set)) {
        if (index_ < 0) throw ImportError("The mapping file has no record set " + std::string(set));
        set_ = &mapping.sets()[static_cast<std::size_t>(index_)];
    }
    int index() const { return index_; }
    const std::string &of(const XmlRecord &r, std::string_view field) const {
        static const std::string none;
        const int i = set_->fieldIndex(field);
        return i < 0 ? none : r.values[static_cast<std::size_t>(i)];
    }

private:
    int index_ = -1;
    const RecordSetMapping *set_ = nullptr;
};

}  // namespace

bool ctfFileNamedForSchool(std::string_view path, std::string_view schoolNumber) {
    const std::string name = std::filesystem::path(std::string(path)).filename().string();
    return !schoolNumber.empty() && name.size() >= 7 && name.compare(0, 7, schoolNumber.substr(0, 7)) == 0 &&
           schoolNumber.size() >= 7;
}

std::string ctfRootFault(const std::string &root, const std::string &path) {
    if (root == "CTfile") return {};
    return "The file '" + path + "' is not a Common Transfer File: its outermost element is " + quotedValue(root) +
           ", where a Common Transfer File has 'CTfile' - process aborted." + "\r\r" +
           "Please choose the Common Transfer File of pupil data exported from your school MIS.";
}

int ctfMajorVersion(const std::string &version) {
    const std::string major = version.substr(0, version.find('.'));
    if (major.empty() || major.size() > 6 || !std::all_of(major.begin(), major.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return 0;
    return std::stoi(major);
}

std::string ctfVersionFault(const std::string &version, const std::string &path) {
    if (version.empty())
        return "Cannot read CtfVersion from file '" + path + "', " + "process aborted." + "\r\r" + kVerify;
    if (version.find('.') == std::string::npos || ctfMajorVersion(version) == 0)
        return "CtfVersion (" + shownValue(version) + ") from file '" + path + "' not in " +
               "expected format, process aborted." +
               "\r\r" + kVerify;
    return {};
}

std::string ctfSchoolHistoryFault(std::size_t withHistory, std::size_t pupils, const std::string &version,
                                  const std::string &path) {
    if (withHistory >= pupils) return {};
    std::string t;
    if (withHistory == 0)
        t = "No school history found in the file '" + path + "'." + "\r\r" +
            "In order to correctly manage admissions to and leavers " +
            "from your school during the import or refresh of pupil data in " + "TARLO" +
            " from a Common Transfer File, your Common Transfer File " + "must now include school history data." +
            "\r\r" + "Please recreate your Common Transfer File from your school " +
            "MIS, ensuring that the School History container is selected for " + "inclusion in the CTF.";
    else if (ctfMajorVersion(version) >= 13)
        t = "Incomplete school history found in the file '" + path + "'." + "\r\r" +
            "Changes to the CTF specification introduced at Version 13.0 " +
            "require every pupil record in a CTF to have at least one " +
            "SchoolHistory record for the school generating the CTF." + "\r\r" +
            "Your import or refresh of pupil data in " + "TARLO" + " cannot " +
            "proceed because the CTF Version recorded in your CTF " + "is " + version +
            ", but your school MIS has not exported a SchoolHistory " +
            "record for each of the pupils in your Common Transfer File.";
    else
        t = "Incomplete school history found in the file '" + path + "'." + "\r\r" +
            "In order to prevent ambiguities inherent in the Common Transfer " +
            "File specification prior to Version 13.0 from potentially " +
            "corrupting your TARLO pupil data, TARLO now only supports the " +
            "import or refresh of pupil data in TARLO from Common Transfer Files " +
            "compliant with the Version 13.0 specification." + "\r\r" +
            "CTF Version 13.0 should have been implemented by all MIS providers " +
            "before 1st January 2014, but the file you are attempting to " + "import from appears to be CTF Version " +
            version + ".";
    return t + "\r\r" + "For further assistance, please contact your school MIS support provider." + "\r\r" + kViewer;
}

std::vector<std::string> ctfCensusNeeds(std::vector<CtfNeedRow> rows, const std::vector<std::string> &needCodes,
                                        const std::vector<std::string> &legacyNeedCodeMap) {
    // Rank ascending, then the latest start, then the latest end with an open end latest of all.
    for (CtfNeedRow &r : rows)
        if (r.end.empty()) r.end = "9999";
    std::stable_sort(rows.begin(), rows.end(), [](const CtfNeedRow &a, const CtfNeedRow &b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.start != b.start) return a.start > b.start;
        return a.end > b.end;
    });
    const auto isNeed = [&](const std::string &t) { return std::find(needCodes.begin(), needCodes.end(), t) != needCodes.end(); };
    std::vector<std::string> taken;
    for (std::size_t i = 0; i < rows.size() && taken.size() < 3;) {
        std::string type = rows[i].type;
        if (!isNeed(type) && core::listIndexOfName(legacyNeedCodeMap, type) >= 0)
            type = core::listValue(legacyNeedCodeMap, type);
        if (isNeed(type) && std::find(taken.begin(), taken.end(), type) == taken.end()) taken.push_back(type);
        // The rest of the rank is not read.
        const std::string rank = rows[i].rank;
        while (i < rows.size() && rows[i].rank == rank) ++i;
    }
    return taken;
}

CtfPupilImporter::CtfPupilImporter(ui::UserInterface &ui, CtfPupilReading reading, PupilImportMode mode)
    : ui_(ui), reading_(std::move(reading)), mode_(mode) {
    const PupilImportSource &source = *findPupilImportSource("XmlData");
    format_.dialogTitle = "Select Common Transfer File from which to import or refresh pupil data";
    format_.filter = "XML files|*.xml";
    format_.defaultExtension = "xml";
    format_.sourceWords = std::string(source.text);
    format_.fileWords = "Common Transfer File";
    format_.stagingComponent = "taInterim";
    format_.validationMode = "InterimData";
    format_.backupType = std::string(source.backupType);
    format_.auditMethod = std::string(source.auditMethod);
    format_.helpContext = 0;
    refreshQuestion_.sameFileAndStamp =
        "A TARLO pupil data file with the same name and timestamp has already been imported from your school MIS.";
    refreshQuestion_.sameStamp = "A TARLO pupil data file with the same timestamp has already been imported from your "
                                 "school MIS (and may be the same file renamed).";
    refreshQuestion_.olderFile = "The time stamp of the TARLO pupil data file you are about to import from your "
                                 "school MIS is earlier than the time stamp of the most recently imported TARLO pupil "
                                 "data file.";
}

void CtfPupilImporter::abort(const std::string &text, int help) {
    ui_.inform(MessageKind::Error, text, help);
    ui::Progress &progress = ui_.progress();
    if (progress.isShown()) progress.SetProgressCaption("Aborting: " + progress.state().caption);
    throw ImportCancelled();
}

void CtfPupilImporter::check(ImportRunState &run) {
    if (ctfFileNamedForSchool(run.path, reading_.schoolNumber)) return;
    ui_.inform(MessageKind::Error,
               "DfE number in file name does not match that of the school to which this system is registered - "
               "import or refresh aborted",
               kMainWindowHelpContext);
    throw ImportCancelled();
}

std::optional<ImportLogKind> CtfPupilImporter::logKind() const {
    return ImportLogKind{"PUP", reading_.auditMethodId, reading_.currentYear};
}

const EarlierImportTexts *CtfPupilImporter::refreshQuestion() const {
    return mode_ == PupilImportMode::Refresh ? &refreshQuestion_ : nullptr;
}

void CtfPupilImporter::read(ImportRunState &run) {
    const std::string &path = run.path;

    const int modeHelp = ctfModeHelpContext(mode_);
    ui::Progress &progress = ui_.progress();
    const std::string caption =
        std::string(mode_ == PupilImportMode::Extract ? "Create" : "Refresh") + " pupil data from CTF file";
    ui::ProgressScope shown(progress,
                            {.caption = caption, .status = "Reading data from CTF file - please wait", .barVisible = true});
    if (progress.state().caption != caption) {
        progress.SetProgressCaption(caption);
        progress.setStatus("Reading data from CTF file - please wait");
        progress.setBarVisible(true);
    }

    // The version first: a file that is not a CTF at all is refused with what its reader found.
    std::string version, root;
    try {
        const RecordMapping mapping = RecordMapping::load(reading_.mappingFolder + "/CtfVersion.xtr");
        const XmlRecordSets sets = XmlRecordSets::read(path, run.limitMb(), mapping, run.cancel, kCtfDocument);
        root = sets.rootName();
        const SetFields header(mapping, "taCTFVersion");
        const auto &rows = sets.top(header.index());
        if (!rows.empty()) version = core::trimmed(header.of(rows.front(), "CTFversion"));
    } catch (const ImportError &e) {
        abort("Unable to parse file '" + path + "' for CTF Version, " + "process aborted." + "\r\r" + e.what() +
                  "\r\r" + kVerify,
              0);
    }
    if (const std::string fault = ctfRootFault(root, path); !fault.empty()) abort(fault, 0);
    if (const std::string fault = ctfVersionFault(version, path); !fault.empty()) abort(fault, 0);

    RecordMapping mapping;
    std::optional<XmlRecordSets> sets;
    try {
        mapping = RecordMapping::load(reading_.mappingFolder + "/CtfPupilData.xtr");
        sets = XmlRecordSets::read(path, run.limitMb(), mapping, run.cancel, kCtfDocument);
    } catch (const ImportError &e) {
        abort("Unable to parse file '" + path + "', " + "process aborted." + "\r\r" + e.what() + "\r\r" + kVerify, 0);
    }
    const SetFields pupilSet(mapping, "taXmlPupilData"), senSet(mapping, "taXmlSenData"),
        needSet(mapping, "taXmlSenNeedsData"), schoolSet(mapping, "taXmlSchoolHistory"),
        fsmSet(mapping, "taXmlFsmHistory");
    const std::vector<XmlRecord> &pupils = sets->top(pupilSet.index());
    if (pupils.empty()) abort("No pupil data was found in the file '" + path + "' - process aborted", modeHelp);
    run.counts.read = pupils.size();

    const std::string today = isoOf(reading_.today);
    const std::string la = reading_.schoolNumber.substr(0, 3), estab = reading_.schoolNumber.substr(3, 4);
    // Each pupil's rows of the nested sets that the staging reads.
    struct Current {
        const XmlRecord *school = nullptr;  // the latest entry at this school
        std::string senStatus;
        std::vector<CtfNeedRow> needs;
        bool fsm = false;
    };
    std::vector<Current> found(pupils.size());
    std::size_t withHistory = 0, withSen = 0, withNeeds = 0;
    for (std::size_t i = 0; i < pupils.size(); ++i) {
        const XmlRecord &p = pupils[i];
        Current &c = found[i];
        for (const XmlRecord &s : sets->detailsOf(p, schoolSet.index()))
            if (schoolSet.of(s, "LEA") == la && schoolSet.of(s, "Estab") == estab &&
                (!c.school || schoolSet.of(s, "EntryDate") > schoolSet.of(*c.school, "EntryDate")))
                c.school = &s;
        // The current provision that started last, ending latest (an open end last of all).
        std::string start, end;
        for (const XmlRecord &s : sets->detailsOf(p, senSet.index())) {
            const std::string &from = senSet.of(s, "StartDate");
            std::string to = senSet.of(s, "EndDate");
            if (!current(from, to, today)) continue;
            if (to.empty()) to = "9999";
            if (start.empty() || from > start || (from == start && to > end)) {
                start = from;
                end = to;
                c.senStatus = senSet.of(s, "SENprovision");
            }
        }
        for (const XmlRecord &n : sets->detailsOf(p, needSet.index()))
            if (current(needSet.of(n, "NeedStartDate"), needSet.of(n, "NeedEndDate"), today))
                c.needs.push_back({needSet.of(n, "SENtypeRank"), needSet.of(n, "SENtype"), needSet.of(n, "NeedStartDate"),
                                   needSet.of(n, "NeedEndDate")});
        for (const XmlRecord &f : sets->detailsOf(p, fsmSet.index()))
            if (current(fsmSet.of(f, "FSMstartDate"), fsmSet.of(f, "FSMendDate"), today)) {
                c.fsm = true;
                break;
            }
        withHistory += c.school != nullptr;
        withSen += !start.empty();
        withNeeds += !c.needs.empty();
    }

    if (const std::string fault = ctfSchoolHistoryFault(withHistory, pupils.size(), version, path); !fault.empty())
        abort(fault, modeHelp);

    if (mode_ == PupilImportMode::Refresh) {
        const std::size_t held = reading_.currentYearRecords ? reading_.currentYearRecords() : 0;
        if (pupils.size() < held &&
            ui_.ask(MessageKind::Warning,
                    "Your refresh of pupil data in TARLO will not be able to complete, because the number of pupils in "
                    "the Common Transfer File from which you are attempting to refresh TARLO pupil data (" +
                        std::to_string(pupils.size()) + ") " + "is less than the number of pupil records in " +
                        "TARLO" + " (" + std::to_string(held) + ") ." + "\r\r" + "The Common Transfer File used to refresh " +
                        "TARLO" + " pupil " + "data must contain records for all pupils currently on roll " +
                        "in your school, plus records for any leavers during the " + "current academic year." + "\r\r" +
                        "If you click 'OK' to continue the refresh process, " +
                        "Section 1 of the UPN Matching Report will identify the pupils " + "already in " + "TARLO" +
                        " who are missing from the " + "data exported from your school MIS." + "\r\r" + kViewer +
                        "\r\r" + "Do you wish to continue the import process to identify missing " + "pupil records?",
                    Button::Yes | Button::No, Button::None, modeHelp) == Button::No) {
            progress.SetProgressCaption("Aborting: " + progress.state().caption);
            throw ImportCancelled();
        }
    }

    const auto missing = [this, &path](const std::string &what, const std::string &warning) {
        const std::string question =
            "No current " + what + " data found in the file '" + path + "' - if you believe there should be " +
            (what == "SEN provision" ? "currrent" : "current") + " " + what + " data " +
            "for your pupils, please exit now and create a new export of " +
            "data from your school MIS, ensuring that the 'SEN History' container " +
            "is selected for inclusion in your export file" + "\r\r" +
            "Do you wish to exit to create a new export file from your school MIS?";
        if (ui_.ask(MessageKind::Confirmation, question, Button::Yes | Button::No, Button::None, 0) == Button::Yes ||
            ui_.ask(MessageKind::Warning, warning, Button::Yes | Button::No, Button::None, 0) == Button::No)
            throw ImportCancelled();
    };
    if (withSen == 0)
        missing("SEN provision",
                "Please note that if you proceed with this import, no current SEN provision information will be "
                "imported into TARLO, nor will you be able to manually enter current SEN provision information into "
                "TARLO.\r\rAre you sure you wish to proceed?");
    if (withNeeds == 0)
        missing("SEN needs",
                "Please note that if you proceed with this import, no SEN needs information will be imported into "
                "TARLO; you will be able to manually select categories of need in TARLO for TARLO analysis, but you "
                "will not be able to manually enter into TARLO the categories of need recorded for school census "
                "purposes in your school MIS.\r\rAre you sure you wish to proceed?");

    // The pupils in UPN order, as the validation and the staging meet them.
    std::vector<std::size_t> order(pupils.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return pupilSet.of(pupils[a], "UPN") < pupilSet.of(pupils[b], "UPN");
    });
    if (reading_.validatePupils) {
        std::vector<core::FieldRecord> records;
        for (std::size_t i : order) {
            core::FieldRecord r;
            for (const char *f : {"UPN", "Surname", "Forename", "DOB", "Gender", "FormerUPN", "NCyearActual",
                                  "Ethnicity", "Language", "InCare"})
                r[f] = dbf::Value::text(pupilSet.of(pupils[i], f));
            r["SENprovision"] = dbf::Value::text(found[i].senStatus);
            records.push_back(std::move(r));
        }
        validation::RecordListDataSet data("taXmlPupilData", std::move(records));
        if (!reading_.validatePupils(data)) throw ImportCancelled();
    }

    // Everything is read and checked: the pupils are staged.
    progress.setStatus("Loading data from CTF file");
    std::vector<StagedPupil> staged;
    for (std::size_t i : order) {
        const XmlRecord &p = pupils[i];
        const Current &c = found[i];
        StagedPupil s;
        s.upn = pupilSet.of(p, "UPN");
        s.formerUpn = pupilSet.of(p, "FormerUPN");
        s.surname = core::upperText(pupilSet.of(p, "Surname"), fields::Pupils::SURNAME.characters);
        s.forename = pupilSet.of(p, "Forename");
        s.sex = pupilSet.of(p, "Gender");
        s.dob = core::dateByPosition(pupilSet.of(p, "DOB"));
        s.doa = core::dateByPosition(schoolSet.of(*c.school, "EntryDate"));
        const std::string &left = schoolSet.of(*c.school, "LeavingDate");
        if (!left.empty() && left <= today) s.dol = core::dateByPosition(left);
        if (!s.doa.isBlank() && s.dol.isBlank()) {
            s.ncYear = stagedNcYear(pupilSet.of(p, "NCyearActual"));
            if (reading_.ncYears && reading_.ncYearComboItems &&
                core::listIndexOfName(*reading_.ncYearComboItems, s.ncYear, '\t') >= 0) {
                const std::string group = core::NcYearToYearGroup(*reading_.ncYears, s.ncYear);
                const std::size_t at = group.find_first_not_of(' ');
                if (at != std::string::npos) s.yearGroup = std::stoi(group.substr(at));
            }
        }
        s.fsm = c.fsm;
        const std::string inCare = pupilSet.of(p, "InCare");
        s.inCare = !inCare.empty() && (inCare[0] == 'T' || inCare[0] == 't' || inCare[0] == 'Y' || inCare[0] == 'y' ||
                                       inCare == "1");
        s.ethnicity = pupilSet.of(p, "Ethnicity");
        s.firstLang = pupilSet.of(p, "Language");
        s.senStatus = c.senStatus;
        const std::vector<std::string> needs = ctfCensusNeeds(
            c.needs, reading_.needCodes ? *reading_.needCodes : std::vector<std::string>{},
            reading_.legacyNeedCodeMap ? *reading_.legacyNeedCodeMap : std::vector<std::string>{});
        if (needs.size() > 0) s.need1 = needs[0];
        if (needs.size() > 1) s.need2 = needs[1];
        if (needs.size() > 2) s.need3 = needs[2];
        requireStagedPupilFits(*reading_.interim, s);
        staged.push_back(std::move(s));
    }
    std::size_t done = 0;
    for (const StagedPupil &s : staged) {
        appendStagedPupil(*reading_.interim, s, reading_.schoolNumber);
        ++run.counts.staged;
        progress.SetProgressPosition(static_cast<int>(++done * 100 / pupils.size()));
    }
    progress.SetProgressPosition(100);
}

}  // namespace tarlo::imports::pupils
