/*
 * Turns a Common Transfer File, the XML export of a school's pupils, into staged pupils in
 * INTERIM.DBF, for a first import or a refresh. check() compares the file's name with the school
 * number, and read() then takes the version, loads the pupils with their nested dated rows, works
 * out what those rows say today, puts its questions to the user, validates, and only then converts
 * and stages. Per-pupil results are held by position in the file, and the UPN order is a list of
 * those positions. The functions ending in Fault return the message, or an empty text when there
 * is nothing to refuse. Refusals show their message first and then leave by ImportCancelled.
 */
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

// Gives 2024-09-03 for the dBASE text 20240903, the form in which today's date is compared as text
// with the dates in the XML. A blank date gives an empty text.
std::string isoOf(dbf::Date d) {
    if (d.isBlank()) return {};
    const std::string s = d.toDtos();
    return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
}

// Current on `today`: started by then and not ended before it (texts compared as they stand).
bool current(const std::string &start, const std::string &end, const std::string &today) {
    // Both ends count: a row that starts or ends today is current. An empty end means still open,
    // and an empty start passes because it sorts before every date. Text order equals date order
    // only while all three texts have the yyyy-mm-dd form.
    return start <= today && (end.empty() || end >= today);
}

// The fields of one record set by name.
class SetFields {
public:
    // Finds the set once and keeps a pointer into the mapping, so the mapping must outlive this
    // object and must not be replaced while it is in use. A set the mapping lacks is an
    // ImportError here, not an empty result later.
    SetFields(const RecordMapping &mapping, std::string_view set) : index_(mapping.setIndex(set)) {
        if (index_ < 0) throw ImportError("The mapping file has no record set " + std::string(set));
        set_ = &mapping.sets()[static_cast<std::size_t>(index_)];
    }
    int index() const { return index_; }
    // The position found belongs to this set, so the record must come from the same one. A field
    // the mapping does not name reads as empty, exactly like a field without a value; the static
    // text gives the returned reference something lasting to refer to.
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

// The first seven characters of the file name, without its folder, must equal the first seven of
// the school number: for 9991234, a name such as 9991234_pupils.xml passes. A name or a number
// shorter than seven characters is refused.
bool ctfFileNamedForSchool(std::string_view path, std::string_view schoolNumber) {
    const std::string name = std::filesystem::path(std::string(path)).filename().string();
    return !schoolNumber.empty() && name.size() >= 7 && name.compare(0, 7, schoolNumber.substr(0, 7)) == 0 &&
           schoolNumber.size() >= 7;
}

// The name is compared exactly, letter case included. An empty result accepts the file.
std::string ctfRootFault(const std::string &root, const std::string &path) {
    if (root == "CTfile") return {};
    return "The file '" + path + "' is not a Common Transfer File: its outermost element is " + quotedValue(root) +
           ", where a Common Transfer File has 'CTfile' - process aborted." + "\r\r" +
           "Please choose the Common Transfer File of pupil data exported from your school MIS.";
}

// The number before the first dot: 13 for "13.0", and also for "13", since without a dot the whole
// text is taken. 0 means no usable number. The limit of six digits keeps std::stoi within range,
// so it cannot throw on a long run of digits.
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
    // The dot is required here although ctfMajorVersion can do without it: "13" is refused, "13.0"
    // is accepted. A major version of 0 is refused as well, being the same value as no number at
    // all.
    if (version.find('.') == std::string::npos || ctfMajorVersion(version) == 0)
        return "CtfVersion (" + shownValue(version) + ") from file '" + path + "' not in " +
               "expected format, process aborted." +
               "\r\r" + kVerify;
    return {};
}

std::string ctfSchoolHistoryFault(std::size_t withHistory, std::size_t pupils, const std::string &version,
                                  const std::string &path) {
    // One pupil without an entry at this school is enough to refuse the file, whatever its
    // version; the version only chooses the wording. With 100 pupils and 98 entries, "13.0" gets
    // the message about Version 13.0 and "12.0" the one about earlier versions. ctfStagedPupil
    // relies on this check, because it reads each pupil's entry without testing for null.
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

// Returns at most three codes in rank order, one at most from each rank. The rows are taken by
// value, so the sorting and the filled-in ends do not reach the caller's list.
std::vector<std::string> ctfCensusNeeds(std::vector<CtfNeedRow> rows, const std::vector<std::string> &needCodes,
                                        const std::vector<std::string> &legacyNeedCodeMap) {
    // Rank ascending, then the latest start, then the latest end with an open end latest of all.
    for (CtfNeedRow &r : rows)
        if (r.end.empty()) r.end = "9999";
    // Ranks and dates are compared as texts. The filled-in "9999" sorts after any ordinary date,
    // which puts an open end first within its rank and start. Rows equal in all three keep the
    // order of the file.
    std::stable_sort(rows.begin(), rows.end(), [](const CtfNeedRow &a, const CtfNeedRow &b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.start != b.start) return a.start > b.start;
        return a.end > b.end;
    });
    const auto isNeed = [&](const std::string &t) { return std::find(needCodes.begin(), needCodes.end(), t) != needCodes.end(); };
    std::vector<std::string> taken;
    // The loop has no step of its own: the inner loop at the end moves past the whole rank, and by
    // at least one row, since the row just read matches its own rank.
    for (std::size_t i = 0; i < rows.size() && taken.size() < 3;) {
        std::string type = rows[i].type;
        // The legacy map is consulted only for a type that is not an accepted code already, so a
        // current code is never translated into another.
        if (!isNeed(type) && core::listIndexOfName(legacyNeedCodeMap, type) >= 0)
            type = core::listValue(legacyNeedCodeMap, type);
        // Only the first row of a rank can give a code; if that code is not accepted or is already
        // taken, the rank gives nothing. With A, B and C accepted, rank 1 holding A then B, rank 2
        // holding A and rank 3 holding C give A and C: B is passed over with its rank and the
        // second A is a repeat.
        if (isNeed(type) && std::find(taken.begin(), taken.end(), type) == taken.end()) taken.push_back(type);
        // The rest of the rank is not read.
        const std::string rank = rows[i].rank;
        while (i < rows.size() && rows[i].rank == rank) ++i;
    }
    return taken;
}

CtfPupilImporter::CtfPupilImporter(ui::UserInterface &ui, CtfPupilReading reading, PupilImportMode mode)
    : ui_(ui), reading_(std::move(reading)), mode_(mode) {
    // The result is dereferenced without a test, so the list of import sources must keep its
    // "XmlData" entry. The words, backup type and audit method below come from it.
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
    // These texts are filled in for every mode; refreshQuestion() decides whether they are handed
    // out.
    refreshQuestion_.sameFileAndStamp =
        "A TARLO pupil data file with the same name and timestamp has already been imported from your school MIS.";
    refreshQuestion_.sameStamp = "A TARLO pupil data file with the same timestamp has already been imported from your "
                                 "school MIS (and may be the same file renamed).";
    refreshQuestion_.olderFile = "The time stamp of the TARLO pupil data file you are about to import from your "
                                 "school MIS is earlier than the time stamp of the most recently imported TARLO pupil "
                                 "data file.";
}

// Does not return: callers go on after it as if the fault had not happened, so the throw at the
// end must stay. The message comes before the throw because ImportCancelled carries no text from
// here.
void CtfPupilImporter::abort(const std::string &text, int help) {
    ui_.inform(MessageKind::Error, text, help);
    ui::Progress &progress = ui_.progress();
    if (progress.isShown()) progress.SetProgressCaption("Aborting: " + progress.state().caption);
    throw ImportCancelled();
}

void CtfPupilImporter::check(ImportRunState &run) {
    // Only the name is examined, so a file for another school is turned away before any of it is
    // parsed. Passing also proves that the school number has at least seven characters, which
    // read() needs when it splits the number.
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
    // A null pointer means there is no question to ask, as in any mode but a refresh.
    return mode_ == PupilImportMode::Refresh ? &refreshQuestion_ : nullptr;
}

namespace {

// The file's pupils and the nested sets the staging reads (school history, SEN provision, needs,
// free school meals), each read through its mapping.
struct CtfPupilSets {
    // The SetFields below point into this mapping, so it has to be loaded before they are made,
    // and this object must not be copied or its mapping reassigned afterwards.
    RecordMapping mapping;
    std::optional<XmlRecordSets> sets;
    // Empty until read() has loaded the mapping. pupils() and currentDetails() use these without a
    // test, so all five must be set first.
    std::optional<SetFields> pupil, sen, need, school, fsm;
    const std::vector<XmlRecord> &pupils() const { return sets->top(pupil->index()); }
};

// What each pupil's nested rows say today.
struct CtfCurrent {
    // Points at a record inside the file's sets, which must therefore live as long as this does.
    // Null when the pupil has no entry at this school.
    const XmlRecord *school = nullptr;  // the latest entry at this school
    bool sen = false;                   // a current SEN provision
    std::string senStatus;
    std::vector<CtfNeedRow> needs;
    bool fsm = false;
};

// Goes through the pupil's four nested sets in turn. Provision, needs and free school meals are
// filtered by today's date; the school entry is chosen by school and entry date alone.
CtfCurrent currentDetails(const CtfPupilSets &f, const XmlRecord &p, const std::string &today, const std::string &la,
                          const std::string &estab) {
    CtfCurrent c;
    // The entry is not compared with today, so a pupil who has already left still has one, and the
    // leaving date is dealt with at staging. Of two entries with the same date the first in the
    // file stays, because only a later one replaces it.
    for (const XmlRecord &s : f.sets->detailsOf(p, f.school->index()))
        if (f.school->of(s, "LEA") == la && f.school->of(s, "Estab") == estab &&
            (!c.school || f.school->of(s, "EntryDate") > f.school->of(*c.school, "EntryDate")))
            c.school = &s;
    // The current provision that started last, ending latest (an open end last of all).
    std::string start, end;
    for (const XmlRecord &s : f.sets->detailsOf(p, f.sen->index())) {
        const std::string &from = f.sen->of(s, "StartDate");
        std::string to = f.sen->of(s, "EndDate");
        if (!current(from, to, today)) continue;
        if (to.empty()) to = "9999";
        // Given two current provisions from 2023-09-01, one ending 2030-07-31 and one open, the
        // open one wins: its end was set to "9999", which is greater than "2030-07-31". When start
        // and end are both equal, the earlier row in the file stays.
        if (start.empty() || from > start || (from == start && to > end)) {
            start = from;
            end = to;
            c.senStatus = f.sen->of(s, "SENprovision");
        }
    }
    c.sen = !start.empty();
    // All current needs are kept, in file order and with open ends still empty; ctfCensusNeeds
    // does the ranking and choosing later.
    for (const XmlRecord &n : f.sets->detailsOf(p, f.need->index()))
        if (current(f.need->of(n, "NeedStartDate"), f.need->of(n, "NeedEndDate"), today))
            c.needs.push_back({f.need->of(n, "SENtypeRank"), f.need->of(n, "SENtype"), f.need->of(n, "NeedStartDate"),
                               f.need->of(n, "NeedEndDate")});
    for (const XmlRecord &x : f.sets->detailsOf(p, f.fsm->index()))
        if (current(f.fsm->of(x, "FSMstartDate"), f.fsm->of(x, "FSMendDate"), today)) {
            c.fsm = true;
            break;
        }
    return c;
}

// Only the first letter counts for words, so "true", "T" and "Yes" are all true, while the digit
// must stand alone: "1" is true, but "10", "0" and an empty text are false.
bool ctfTruth(const std::string &s) {
    return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y' || s == "1");
}

// One pupil as the staging takes it: its details, its entry at this school, its current SEN
// provision, needs by rank and free school meals.
StagedPupil ctfStagedPupil(const CtfPupilSets &f, const XmlRecord &p, const CtfCurrent &c, const std::string &today,
                           const CtfPupilReading &reading) {
    const auto of = [&](std::string_view field) -> const std::string & { return f.pupil->of(p, field); };
    // The admission number, the class name and the fields of a virtual school stay empty for this
    // format. So does the school number, which stagePupils is given once for all the pupils.
    StagedPupil s;
    s.upn = of("UPN");
    s.formerUpn = of("FormerUPN");
    s.surname = core::upperText(of("Surname"), fields::Pupils::SURNAME.characters);
    s.forename = of("Forename");
    s.sex = of("Gender");
    s.dob = core::dateByPosition(of("DOB"));
    // The entry cannot be null here, because read() refuses the file unless every pupil has one.
    s.doa = core::dateByPosition(f.school->of(*c.school, "EntryDate"));
    const std::string &left = f.school->of(*c.school, "LeavingDate");
    // A leaving date still to come is dropped, so the pupil counts as on roll. With today
    // 2024-05-01, a leaving date of 2024-07-19 leaves dol blank, while 2024-05-01 itself is kept.
    if (!left.empty() && left <= today) s.dol = core::dateByPosition(left);
    // Must follow both dates. Only a pupil with an admission date and no leaving date gets an NC
    // year: "5" is staged as "Y05", and its year group is looked up from that staged form. For a
    // leaver both stay unset.
    if (!s.doa.isBlank() && s.dol.isBlank()) {
        s.ncYear = stagedNcYear(of("NCyearActual"));
        s.yearGroup = stagedYearGroup(s.ncYear, reading.ncYears, reading.ncYearComboItems);
    }
    s.fsm = c.fsm;
    s.inCare = ctfTruth(of("InCare"));
    s.ethnicity = of("Ethnicity");
    s.firstLang = of("Language");
    s.senStatus = c.senStatus;
    // Stands in for a list the caller did not supply. Without the need codes no type is accepted,
    // so no needs are staged.
    const std::vector<std::string> none;
    const std::vector<std::string> needs = ctfCensusNeeds(c.needs, reading.needCodes ? *reading.needCodes : none,
                                                          reading.legacyNeedCodeMap ? *reading.legacyNeedCodeMap : none);
    // The codes fill the slots from the first without gaps: if rank 2 gave no code, the code of
    // rank 3 goes into need2.
    std::string *needSlots[] = {&s.need1, &s.need2, &s.need3};
    for (std::size_t k = 0; k < needs.size() && k < 3; ++k) *needSlots[k] = needs[k];
    return s;
}

// The file's pupils in UPN order, as the validation and the staging meet them.
std::vector<std::size_t> ctfUpnOrder(const CtfPupilSets &f) {
    const std::vector<XmlRecord> &pupils = f.pupils();
    // Positions are sorted instead of the records, because the details found for each pupil are
    // matched to it by its position in the file. Pupils with the same UPN keep their file order,
    // and those without one come first.
    std::vector<std::size_t> order(pupils.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return f.pupil->of(pupils[a], "UPN") < f.pupil->of(pupils[b], "UPN");
    });
    return order;
}

// The pupils as "PreInterimData" validates them: their own details and the current provision.
validation::RecordListDataSet ctfValidationData(const CtfPupilSets &f, const std::vector<std::size_t> &order,
                                                const std::vector<CtfCurrent> &found) {
    std::vector<core::FieldRecord> records;
    for (std::size_t i : order) {
        core::FieldRecord r;
        // The values go in as the texts the file holds, dates included and before any conversion,
        // so the validation judges what the school exported and not what the staging makes of it.
        for (const char *field : {"UPN", "Surname", "Forename", "DOB", "Gender", "FormerUPN", "NCyearActual",
                                  "Ethnicity", "Language", "InCare"})
            r[field] = dbf::Value::text(f.pupil->of(f.pupils()[i], field));
        // Taken from the details already worked out, since a pupil may have several provision rows
        // and only the chosen one is validated.
        r["SENprovision"] = dbf::Value::text(found[i].senStatus);
        records.push_back(std::move(r));
    }
    return validation::RecordListDataSet("taXmlPupilData", std::move(records));
}

}  // namespace

std::string CtfPupilImporter::readVersion(ImportRunState &run) {
    // The version first: a file that is not a CTF at all is refused with what its reader found.
    const std::string &path = run.path;
    std::string version, root;
    try {
        // Uses a separate mapping for the header alone. The mapping, the parsing and the lookup of
        // the set share one try block, so a failure in any of them reaches the user as the same
        // message with its cause.
        const RecordMapping mapping = RecordMapping::load(reading_.mappingFolder + "/CtfVersion.xtr");
        const XmlRecordSets sets = XmlRecordSets::read(path, run.limitMb(), mapping, run.cancel, kCtfDocument);
        root = sets.rootName();
        const SetFields header(mapping, "taCTFVersion");
        const auto &rows = sets.top(header.index());
        // Only the first header row is read. Without a row the version stays empty, which
        // ctfVersionFault turns into its own message.
        if (!rows.empty()) version = core::trimmed(header.of(rows.front(), "CTFversion"));
    } catch (const ImportError &e) {
        abort("Unable to parse file '" + path + "' for CTF Version, " + "process aborted." + "\r\r" + e.what() +
                  "\r\r" + kVerify,
              0);
    }
    // The root element is judged before the version: another kind of XML file would normally lack
    // the version too, and the user would be told about that instead of about choosing the wrong
    // file.
    if (const std::string fault = ctfRootFault(root, path); !fault.empty()) abort(fault, 0);
    if (const std::string fault = ctfVersionFault(version, path); !fault.empty()) abort(fault, 0);
    return version;
}

void CtfPupilImporter::askIfFewerThanHeld(std::size_t pupils) {
    if (mode_ != PupilImportMode::Refresh) return;
    // Without a function to count the held records the number is 0, so the question never comes
    // up.
    const std::size_t held = reading_.currentYearRecords ? reading_.currentYearRecords() : 0;
    // The question is asked only when the file has fewer pupils than TARLO: 198 against 200 asks,
    // 200 against 200 goes straight on. Any answer but No continues.
    if (pupils >= held ||
        ui_.ask(MessageKind::Warning,
                "Your refresh of pupil data in TARLO will not be able to complete, because the number of pupils in "
                "the Common Transfer File from which you are attempting to refresh TARLO pupil data (" +
                    std::to_string(pupils) + ") " + "is less than the number of pupil records in " + "TARLO" + " (" +
                    std::to_string(held) + ") ." + "\r\r" + "The Common Transfer File used to refresh " + "TARLO" +
                    " pupil " + "data must contain records for all pupils currently on roll " +
                    "in your school, plus records for any leavers during the " + "current academic year." + "\r\r" +
                    "If you click 'OK' to continue the refresh process, " +
                    "Section 1 of the UPN Matching Report will identify the pupils " + "already in " + "TARLO" +
                    " who are missing from the " + "data exported from your school MIS." + "\r\r" + kViewer + "\r\r" +
                    "Do you wish to continue the import process to identify missing " + "pupil records?",
                Button::Yes | Button::No, Button::None, ctfModeHelpContext(mode_)) != Button::No)
        return;
    // Leaves without abort(), which would show an error message on top of the question the user
    // has just answered.
    ui::Progress &progress = ui_.progress();
    progress.SetProgressCaption("Aborting: " + progress.state().caption);
    throw ImportCancelled();
}

void CtfPupilImporter::askAboutMissingSen(const std::string &path, bool anyProvision, bool anyNeeds) {
    const auto missing = [this, &path](const std::string &what, const std::string &warning) {
        const std::string question =
            "No current " + what + " data found in the file '" + path + "' - if you believe there should be " +
            "current " + what + " data " + "for your pupils, please exit now and create a new export of " +
            "data from your school MIS, ensuring that the 'SEN History' container " +
            "is selected for inclusion in your export file" + "\r\r" +
            "Do you wish to exit to create a new export file from your school MIS?";
        // The two questions run in opposite senses: Yes to the first leaves the import, and so
        // does No to the second. The warning appears only if the user did not leave at the first,
        // so the order of the two calls matters.
        if (ui_.ask(MessageKind::Confirmation, question, Button::Yes | Button::No, Button::None, 0) == Button::Yes ||
            ui_.ask(MessageKind::Warning, warning, Button::Yes | Button::No, Button::None, 0) == Button::No)
            throw ImportCancelled();
    };
    if (!anyProvision)
        missing("SEN provision",
                "Please note that if you proceed with this import, no current SEN provision information will be "
                "imported into TARLO, nor will you be able to manually enter current SEN provision information into "
                "TARLO.\r\rAre you sure you wish to proceed?");
    if (!anyNeeds)
        missing("SEN needs",
                "Please note that if you proceed with this import, no SEN needs information will be imported into "
                "TARLO; you will be able to manually select categories of need in TARLO for TARLO analysis, but you "
                "will not be able to manually enter into TARLO the categories of need recorded for school census "
                "purposes in your school MIS.\r\rAre you sure you wish to proceed?");
}

void CtfPupilImporter::read(ImportRunState &run) {
    const std::string &path = run.path;
    const int modeHelp = ctfModeHelpContext(mode_);
    ui::Progress &progress = ui_.progress();
    const std::string caption =
        std::string(mode_ == PupilImportMode::Extract ? "Create" : "Refresh") + " pupil data from CTF file";
    ui::ProgressScope shown(progress,
                            {.caption = caption, .status = "Reading data from CTF file - please wait", .barVisible = true});
    // If the bar does not carry this caption once the scope has been made, the caption, status and
    // bar are set directly, so that it describes this reading.
    if (progress.state().caption != caption) {
        progress.SetProgressCaption(caption);
        progress.setStatus("Reading data from CTF file - please wait");
        progress.setBarVisible(true);
    }
    const std::string version = readVersion(run);

    CtfPupilSets f;
    try {
        f.mapping = RecordMapping::load(reading_.mappingFolder + "/CtfPupilData.xtr");
        f.sets = XmlRecordSets::read(path, run.limitMb(), f.mapping, run.cancel, kCtfDocument);
    } catch (const ImportError &e) {
        abort("Unable to parse file '" + path + "', " + "process aborted." + "\r\r" + e.what() + "\r\r" + kVerify, 0);
    }
    // These follow the loading because each keeps a pointer into f.mapping. They stand outside the
    // try block, so a set missing from the mapping leaves read() as an ImportError.
    f.pupil.emplace(f.mapping, "taXmlPupilData");
    f.sen.emplace(f.mapping, "taXmlSenData");
    f.need.emplace(f.mapping, "taXmlSenNeedsData");
    f.school.emplace(f.mapping, "taXmlSchoolHistory");
    f.fsm.emplace(f.mapping, "taXmlFsmHistory");
    const std::vector<XmlRecord> &pupils = f.pupils();
    // Has to come before the history check, which would let an empty file through, as 0 entries
    // for 0 pupils is no shortfall.
    if (pupils.empty()) abort("No pupil data was found in the file '" + path + "' - process aborted", modeHelp);
    run.counts.read = pupils.size();

    // Worked out once, so every pupil is judged against the same day.
    const std::string today = isoOf(reading_.today);
    std::vector<CtfCurrent> found;
    std::size_t withHistory = 0;
    bool anyProvision = false, anyNeeds = false;
    for (const XmlRecord &p : pupils) {
        // Splits the school number into its LEA and Estab parts: 9991234 gives 999 and 1234. One
        // result is added for each pupil in file order, so found[i] always belongs to pupils[i].
        found.push_back(currentDetails(f, p, today, reading_.schoolNumber.substr(0, 3), reading_.schoolNumber.substr(3, 4)));
        withHistory += found.back().school != nullptr;
        anyProvision |= found.back().sen;
        anyNeeds |= !found.back().needs.empty();
    }
    // Comes before the questions, so the user is not asked about a file that will be refused
    // anyway.
    if (const std::string fault = ctfSchoolHistoryFault(withHistory, pupils.size(), version, path); !fault.empty())
        abort(fault, modeHelp);
    askIfFewerThanHeld(pupils.size());
    askAboutMissingSen(path, anyProvision, anyNeeds);

    const std::vector<std::size_t> order = ctfUpnOrder(f);
    if (reading_.validatePupils) {
        validation::RecordListDataSet data = ctfValidationData(f, order, found);
        // A false result ends the import with no further message from here. If no validation
        // function was supplied, this step is skipped.
        if (!reading_.validatePupils(data)) throw ImportCancelled();
    }

    // Everything is read and checked: the pupils are staged.
    progress.setStatus("Loading data from CTF file");
    // All pupils are converted and checked for width before the first is appended. If the last of
    // 300 has a text too wide for its field, the ImportError is thrown while INTERIM.DBF has not
    // yet received a row from this file.
    std::vector<StagedPupil> staged;
    for (std::size_t i : order) {
        staged.push_back(ctfStagedPupil(f, pupils[i], found[i], today, reading_));
        requireStagedPupilFits(*reading_.interim, staged.back());
    }
    stagePupils(*reading_.interim, staged, reading_.schoolNumber, run, progress);
}

}  // namespace tarlo::imports::pupils
