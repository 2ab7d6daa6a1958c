/*
 * Matches the staged pupils of an import to the pupils already held, by UPN and former UPN, and
 * lets the user accept or refuse the result. VerifyUpnMatching drives it: Matcher reads the three
 * tables into memory, decides in passes and writes a STATUS into the staged records it matched.
 * The later steps read those statuses back to find UPNs that would be held twice, to choose the
 * warnings and to compare year groups. The marks for the two pupil tables are handed back, and
 * writeMatchMarks writes them separately.
 */
#include "import/pupils/PupilUpnMatching.h"

#include "import/pupils/ExclusiveTable.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/NcYears.h"
#include "core/dbf/Text.h"
#include "core/dbf/expr/Expression.h"
#include "core/LookupLists.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmImport.h"
#include "core/modules/TdmPupilData.h"
#include "core/ui/UserInterface.h"
#include "validation/RecordMarks.h"
#include "validation/UpnMatching.h"
#include "import/pupils/PupilRows.h"

namespace tarlo::imports::pupils {

namespace {

namespace I = fields::Interim;
namespace P = fields::Pupils;
using ui::Button;
using ui::MessageKind;

constexpr int kHelp = validation::kMatchConfirmationHelpContext;  // 4128

// A pupil of Pupils.dbf as the passes compare it.
struct FilePupil {
    std::uint32_t recno = 0;
    double id = 0;
    std::string upn, formerUpn, schoolNumber, surname, forename, sex;
    dbf::Date dob;
    // Set once a pass gives this pupil to a staged record or adds it with status -1. firstFree
    // then passes it over, so one pupil is matched at most once.
    bool taken = false;
};

std::string folded(std::string_view s) { return core::caseFoldedText(s); }

// Staged pupils left out of the judgement: new or not-in-year pupils who have left.
bool eligible(int status, const dbf::Date &dol) { return !((status == 0 || status == 1) && !dol.isBlank()); }

// A staged pupil as the passes compare it, read once: its UPNs as stored, the details compared
// case-folded (as sameDetails folds them), its date of birth as DTOS gives it.
struct StagedRow {
    std::uint32_t recno = 0;
    // The UPNs keep their letter case because the passes look them up as exact text in byUpn_; the
    // folded copy of the former UPN serves sameDetails alone.
    std::string upn, formerUpn;
    std::string formerFolded, schoolFolded, surnameFolded, forenameFolded, sexFolded, dob;
    bool processed = false;  // matched in an earlier pass
};

// The field positions of an open table, looked up once by name for a pass over every record.
struct Positions {
    const dbf::Cursor &t;
    int operator()(std::string_view name) const {
        const int at = t.fieldIndex(name);
        if (at < 0) (void)t.field(name);  // throws the engine's own "no such field" error
        return at;
    }
};

// A field's text without its trailing blanks; a character field's straight from the record's bytes.
std::string textAt(const dbf::Cursor &t, int at) {
    // The bytes of a character field start at its offset in the record and run for its full width,
    // padding included, so the trim is what turns a blank field into an empty string.
    const dbf::FieldDef &f = t.schema().field(at);
    if (f.type != dbf::FieldType::Character) return core::trimmedRight(t.field(at).asText());
    const auto *bytes = reinterpret_cast<const char *>(t.record().data()) + f.offset;
    return core::trimmedRight(std::string_view(bytes, static_cast<std::size_t>(f.width)));
}

// Visits every visible record in record order, reading the table a block at a time (a walk in an
// index order reads one record at a time wherever it lies). The table is left in `order`.
template <class Visit>
void walkInRecordOrder(core::TableComponent &t, std::string_view order, Visit visit) {
    t.setOrder("");
    t.setSequential(true);
    try {
        for (bool on = t.first(); on; on = t.next()) visit();
    } catch (...) {
        t.setSequential(false);
        throw;
    }
    t.setSequential(false);
    t.setOrder(order);
}

// Where each item goes in the order of a tag that gave `keys` (one per item, gathered in record
// order): an index keeps its entries in key and then record order. The items themselves are not
// moved while they are sorted.
std::vector<std::uint32_t> tagOrder(const std::vector<std::string> &keys) {
    // The result lists item numbers in sorted order: keys B, A, B give 1, 0, 2. The sort has to be
    // stable, because the two equal keys must stay in the record order in which they were
    // gathered.
    std::vector<std::uint32_t> order(keys.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&keys](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    return order;
}

// One matching, held in memory from the first read to the writing. The three read methods must run
// before the passes, and pupilsList_ must not grow afterwards, since matches_ points into it. The
// lists are not emptied at the start of run, so an object serves for a single run.
class Matcher {
public:
    Matcher(core::TableComponent &interim, core::TableComponent &pupils, core::TableComponent &year,
            const MatchRules &rules)
        : interim_(interim), pupils_(pupils), year_(year), rules_(rules) {}

    // Leaves the decisions in the staged table and returns the marks for both pupil tables. A
    // match by UPN within the year gives status 5 when the details agree and 4 when they differ; a
    // match by former UPN gives 3 or 2; a pupil matched without a row in the year gives 1. A
    // staged record that no pass matches is not written at all.
    MatchMarks run(ui::Progress &progress) {
        MatchMarks marks;
        // The marks held when the matching began are read in the same walks.
        readPupils(marks.pupilsMarked);
        readYear(marks.yearMarked);
        interim_.clearFilter();
        readStaged();
        // A staged pupil is counted once in each of the four passes, and a row of the year once if
        // the last pass runs. With 50 staged pupils and 30 year rows that is 230 steps, so the bar
        // stands at 50 after step 115.
        const std::size_t steps = staged_.size() * 4 + (rules_.unmatchedYearRows ? yearRows_.size() : 0);
        std::size_t done = 0;
        const auto advance = [&] {
            if (steps) progress.SetProgressPosition(static_cast<int>(++done * 100 / steps));
        };

        // Passes 1 and 2 need the pupil in the year; 3 and 4 take the pupil alone.
        for (int pass = 1; pass <= 4; ++pass)
            for (StagedRow &row : staged_) {
                advance();
                if (row.processed) continue;
                // Passes 2 and 4 look for the staged former UPN among the UPNs held here, which
                // finds a pupil whose UPN changed at the source while this side still holds the
                // old one. Because of the pass order, a former UPN within the year wins over a
                // current UPN outside it.
                const bool byFormer = pass == 2 || pass == 4;
                const std::string &key = byFormer ? row.formerUpn : row.upn;
                // A blank UPN identifies nobody; without this test it would pick up a held pupil
                // whose UPN is blank too.
                if (key.empty()) continue;
                FilePupil *pupil = firstFree(key);
                if (!pupil) continue;
                const bool inYearPass = pass <= 2;
                auto yearRow = yearRows_.find(pupil->id);
                // The year row must exist and not be taken yet. The iterator may be the end here,
                // so it is dereferenced further down only in passes that required rowFree.
                const bool rowFree = yearRow != yearRows_.end() && !yearRow->second.second;
                // The row stays unprocessed, so pass 3 or 4 can still match it with status 1.
                if (inYearPass && !rowFree) continue;
                int status = 1;
                if (inYearPass) {
                    // After a match by former UPN, the staged former UPN equals the current one
                    // held here. Comparing the two former UPNs would then usually fail for a
                    // correct match, so that comparison is left out.
                    const bool same = sameDetails(row, *pupil, !byFormer);
                    // A staged pupil found by its UPN whose surname differs from the one held gets
                    // 4; one found by its former UPN with all compared details equal gets 3.
                    status = byFormer ? (same ? 3 : 2) : (same ? 5 : 4);
                    yearRow->second.second = true;
                }
                pupil->taken = true;
                matches_.push_back({row.recno, pupil, status});
                row.processed = true;
            }

        // Pass 5: pupils of the year that nothing matched are added with status -1.
        for (auto &[id, yearRow] : yearRows_) {
            if (!rules_.unmatchedYearRows) break;
            advance();
            if (yearRow.second) continue;
            // byId_ leads from the year row to its pupil. A row whose identifier has no pupil
            // record is passed over, as is one whose pupil an earlier pass has taken.
            auto it = byId_.find(id);
            if (it == byId_.end() || pupilsList_[it->second].taken) continue;
            FilePupil &pupil = pupilsList_[it->second];
            // Record number 0 tells writeMatches to append a record, because no staged one exists
            // for this pupil.
            matches_.push_back({0, &pupil, -1});
            pupil.taken = true;
            yearRow.second = true;
        }
        writeMatches();
        progress.SetProgressPosition(100);
        for (const FilePupil &p : pupilsList_)
            if (p.taken) marks.pupilsTaken.push_back(p.recno);
        for (const auto &[id, yearRow] : yearRows_)
            if (yearRow.second) marks.yearTaken.push_back(yearRow.first);
        // pupilsList_ is in UPN order and yearRows_ in PUPIL_ID order, so the record numbers
        // gathered from them need sorting to stand in record order, like the marks read at the
        // start.
        std::sort(marks.pupilsTaken.begin(), marks.pupilsTaken.end());
        std::sort(marks.yearTaken.begin(), marks.yearTaken.end());
        return marks;
    }

private:
    // What a pass decided for a staged record (recno 0: a pupil of the year added as a new record).
    struct Match {
        std::uint32_t recno = 0;
        const FilePupil *pupil = nullptr;
        int status = 0;
    };

    // The pupils in UPN + former UPN order (the order firstFree takes them in); `marked`: those
    // marked, in record order.
    void readPupils(std::vector<std::uint32_t> &marked) {
        // A filter left on the table would hide pupils from the matching and their marks from the
        // list, so it is cleared first.
        pupils_.clearFilter();
        const Positions at{pupils_};
        const int id = at(P::PUPIL_ID.name), upn = at(P::UPN.name), former = at(P::FORMER_UPN.name),
                  school = at(P::SCHOOL_NUM.name), surname = at(P::SURNAME.name), forename = at(P::FORENAME.name),
                  sex = at(P::SEX.name), dob = at(P::DOB.name), mark = at(P::TO_PRINT.name);
        std::vector<FilePupil> read;
        std::vector<std::string> keys;
        walkInRecordOrder(pupils_, "UPN_FUPN", [&] {
            FilePupil p;
            p.recno = pupils_.recno();
            p.id = pupils_.field(id).asNumber();
            p.upn = textAt(pupils_, upn);
            p.formerUpn = textAt(pupils_, former);
            p.schoolNumber = textAt(pupils_, school);
            p.surname = textAt(pupils_, surname);
            p.forename = textAt(pupils_, forename);
            p.sex = textAt(pupils_, sex);
            p.dob = pupils_.field(dob).asDate();
            if (pupils_.field(mark).asLogical()) marked.push_back(p.recno);
            // The tag's key is worked out from the record itself, so the walk can stay in record
            // order and the sort below supplies the tag's order.
            keys.push_back(pupils_.keyValue("UPN_FUPN"));
            read.push_back(std::move(p));
        });
        pupilsList_.reserve(read.size());
        for (std::uint32_t i : tagOrder(keys)) {
            FilePupil &p = read[i];
            // The list's size before the push is the place the pupil is about to get, so both maps
            // must be filled ahead of the push that moves p away.
            byUpn_[p.upn].push_back(pupilsList_.size());
            // emplace keeps the first pupil of an identifier. A second one with the same PUPIL_ID
            // can still be found by its UPN, but not through byId_.
            byId_.emplace(p.id, pupilsList_.size());
            pupilsList_.push_back(std::move(p));
        }
    }

    // Each identifier's first record in PUPIL_ID order is its lowest record number. `marked`:
    // the rows marked, in record order.
    void readYear(std::vector<std::uint32_t> &marked) {
        year_.clearFilter();
        const Positions at{year_};
        const int id = at(fields::Year::PUPIL_ID.name), mark = at(fields::Year::TO_PRINT.name);
        walkInRecordOrder(year_, "PUPIL_ID", [&] {
            // emplace ignores an identifier that is already there, so of rows 4 and 9 for one
            // pupil, row 4 is kept. The false says that no match has taken the row yet.
            yearRows_.emplace(year_.field(id).asNumber(), std::make_pair(year_.recno(), false));
            if (year_.field(mark).asLogical()) marked.push_back(year_.recno());
        });
    }

    // The staged pupils no earlier matching processed, in FUPN_UPN order. The table keeps the
    // order it had: that tag's keys are taken record by record, so it need not be built.
    void readStaged() {
        const Positions at{interim_};
        const int processed = at(I::PROCESSED.name), upn = at(I::UPN.name), former = at(I::FORMER_UPN.name),
                  school = at(I::SCHOOL_NUM.name), surname = at(I::SURNAME.name), forename = at(I::FORENAME.name),
                  sex = at(I::SEX.name), dob = at(I::DOB.name);
        std::vector<StagedRow> read;
        std::vector<std::string> keys;
        walkInRecordOrder(interim_, interim_.order(), [&] {
            // A record already marked PROCESSED keeps the result it has, since it does not enter
            // staged_ and so gets no new decision.
            if (interim_.field(processed).asLogical()) return;
            StagedRow row;
            row.recno = interim_.recno();
            row.upn = textAt(interim_, upn);
            row.formerUpn = textAt(interim_, former);
            row.formerFolded = folded(row.formerUpn);
            if (rules_.schoolNumber) row.schoolFolded = folded(textAt(interim_, school));
            row.surnameFolded = folded(textAt(interim_, surname));
            row.forenameFolded = folded(textAt(interim_, forename));
            row.sexFolded = folded(textAt(interim_, sex));
            row.dob = interim_.field(dob).asDate().toDtos();
            // This order decides who is served first when several staged pupils share a UPN.
            keys.push_back(interim_.keyValue("FUPN_UPN"));
            read.push_back(std::move(row));
        });
        staged_.reserve(read.size());
        for (std::uint32_t i : tagOrder(keys)) staged_.push_back(std::move(read[i]));
    }

    // The first pupil with the UPN, in UPN + former UPN order, that no staged pupil took yet.
    FilePupil *firstFree(const std::string &upn) {
        // A UPN may be held by more than one pupil. The first staged pupil to match takes the
        // first holder and a later one the next, until none is free and the answer is null.
        auto it = byUpn_.find(upn);
        if (it == byUpn_.end()) return nullptr;
        for (std::size_t i : it->second)
            if (!pupilsList_[i].taken) return &pupilsList_[i];
        return nullptr;
    }

    // The staged texts were folded when they were read, while the held ones are folded here, for
    // the one candidate. Letter case is therefore no difference: Smith and SMITH agree. The school
    // number counts only when the rules ask for it, and two blank dates of birth are equal.
    bool sameDetails(const StagedRow &row, const FilePupil &p, bool formerUpnToo) const {
        return (!formerUpnToo || row.formerFolded == folded(p.formerUpn)) &&
               (!rules_.schoolNumber || row.schoolFolded == folded(p.schoolNumber)) &&
               row.surnameFolded == folded(p.surname) && row.forenameFolded == folded(p.forename) &&
               row.sexFolded == folded(p.sex) && row.dob == p.dob.toDtos();
    }

    // Copies what is held here into the TARLO fields beside the staged values, which stay as they
    // were imported, so that upnConflictsAfterMatching can compare the two sides. PUPIL_ID ties
    // the staged record to its pupil in the later steps.
    void fillMatch(core::RecordFiller &r, const FilePupil &p, int status) const {
        r.set(I::PUPIL_ID, p.id);
        r.set(I::TARLO_UPN, p.upn);
        r.set(I::TARLO_FUPN, p.formerUpn);
        if (rules_.schoolNumber) r.set(I::TARLO_SCHL, p.schoolNumber);
        r.set(I::TARLO_SNM, p.surname);
        r.set(I::TARLO_FNM, p.forename);
        r.set(I::TARLO_DOB, p.dob);
        r.set(I::TARLO_SEX, p.sex);
        r.set(I::STATUS, status);
        r.set(I::PROCESSED, status != -1);
    }

    // The decisions into INTERIM.DBF, the staged records in record order (each post writes its
    // record where the last one ended), then the pupils of the year added. In natural order, a
    // move to a record reads it alone, without finding its place in an index; the table is left
    // in the order it had.
    void writeMatches() {
        // Record number 0 is sorted as the highest possible number, so additions come last: 7, 0,
        // 3 becomes 3, 7, 0. The stable sort keeps the added pupils among themselves in PUPIL_ID
        // order, the order in which pass 5 met them.
        std::stable_sort(matches_.begin(), matches_.end(), [](const Match &a, const Match &b) {
            return (a.recno == 0 ? UINT32_MAX : a.recno) < (b.recno == 0 ? UINT32_MAX : b.recno);
        });
        const std::string order = interim_.order();
        interim_.setOrder("");
        // One filler for every record: it finds each field's place once.
        core::CursorRecord r(interim_);
        for (const Match &m : matches_) {
            if (m.recno == 0) {
                interim_.append();
            } else {
                interim_.goTo(m.recno);
                interim_.edit();
            }
            core::EditGuard unfinished(interim_);
            fillMatch(r, *m.pupil, m.status);
            interim_.post();
        }
        interim_.setOrder(order);
    }

    core::TableComponent &interim_, &pupils_, &year_;
    MatchRules rules_;
    std::vector<FilePupil> pupilsList_;
    std::map<std::string, std::vector<std::size_t>> byUpn_;
    std::map<double, std::size_t> byId_;
    std::map<double, std::pair<std::uint32_t, bool>> yearRows_;  // PUPIL_ID -> recno, taken
    std::vector<StagedRow> staged_;
    std::vector<Match> matches_;
};

// The report's sections that call for attention before the user confirms the matches.
std::vector<int> attentionSections(const MatchOutcome &o) {
    std::vector<int> sections;
    if (o.unmatchedYear) sections.push_back(1);
    if (o.fresh) sections.push_back(2);
    if (o.notInYear) sections.push_back(3);
    if (o.differing) sections.push_back(6);
    return sections;
}

}  // namespace

// Sections 1 and 3 give two indented lines, one for each. An empty list would leave nothing after
// the colon; reportDoubtfulMatches asks for this text only when attention is set, which implies at
// least one section.
std::string matchConfirmationText(const std::string &s, const std::vector<int> &sections) {
    std::string t = "Potentially serious mismatches of UPN were found between " + s + " and " + "TARLO" + " and were " +
                    "displayed via the UPN Matching Report to allow you to determine " +
                    "any actions required to reconcile UPNs between " + s + " and " + "TARLO" + ".\r\r" +
                    "In particular, your attention was drawn to the following Sections of the UPN Matching Report:";
    for (int n : sections) t += "\r\tSection " + std::to_string(n);
    t += std::string("\r\r") + "If any actions are required to reconcile UPNs between " + s + " and " + "TARLO" +
         " please cancel this import " + "by pressing the 'Cancel' button now, then take the actions " +
         "required to reconcile UPNs between " + s + " and " + "TARLO" + " before attempting to refresh pupil data in " +
         "TARLO" + " from " + s + " again." + "\r\r" +
         "If you are certain that there are no issues relating to the matching of UPNs between " + s + " and " +
         "TARLO" + ", please tick the checkbox to confirm you wish to proceed " +
         "with this refresh of pupil data in " + "TARLO" + ", then click 'OK'";
    return t;
}

bool confirmShownMatches(PupilMatchServices &services, const std::string &source, const std::vector<int> &sections) {
    validation::MatchUpnConfirmation dialog;
    dialog.meIntro = matchConfirmationText(source, sections);
    dialog.chkConfirmCaption = "I wish to update pupil data in TARLO based on the UPN matches previously "
                               "displayed, which I confirm are correct";
    // With no confirm service the answer is false, which the caller treats as a refusal, so
    // doubtful matches are not accepted unasked.
    return services.confirm && services.confirm->confirmMatches(dialog);
}

// Runs the matching and leaves both pupil tables without a filter. The marks are returned and not
// written, so the caller can still give up before the pupil tables are marked; the staged table
// has been changed by then.
MatchMarks matchStagedPupils(ui::UserInterface &ui, core::TableComponent &interim, core::TableComponent &pupils,
                             core::TableComponent &year, const MatchRules &rules) {
    MatchMarks marks = Matcher(interim, pupils, year, rules).run(ui.progress());
    pupils.clearFilter();
    year.clearFilter();
    return marks;
}

// Takes both tables already open. For each it passes on the records found marked when the matching
// began and those the matching took, both in record order.
void writeMatchMarks(core::TableComponent &pupils, core::TableComponent &year, const MatchMarks &marks) {
    validation::writeRecordMarks(pupils, P::TO_PRINT.name, marks.pupilsMarked, marks.pupilsTaken);
    validation::writeRecordMarks(year, fields::Year::TO_PRINT.name, marks.yearMarked, marks.yearTaken);
}

void writeMatchMarks(const PupilImportParts &parts, bool rollForward, const MatchMarks &marks) {
    if (marks.unchanged()) return;
    ExclusiveTable pupils(parts.dmPupilData.taPupils);
    // Must pick the same table as VerifyUpnMatching, since the marks are record numbers of the
    // table it matched against: last year's for a roll forward, otherwise this year's.
    ExclusiveTable year(rollForward ? parts.dmPupilData.taMinus(1) : parts.dmPupilData.taMinus0Edit);
    writeMatchMarks(*pupils, *year, marks);
}

// Counts, over the staged pupils with an NC year, how many have another year than their date of
// birth gives, and how many differ from the year group held. The comparison with the age goes by
// place in the lookup list, not by text, so the order of that list matters. With compareHeld
// false, no record of the year table is read and nothing is added to held or differing.
NcYearCounts countNcYears(const core::LookupLists &lookups, int effectiveYear, core::TableComponent &interim,
                          core::TableComponent &year, bool compareHeld) {
    const std::vector<std::string> &list = lookups.NcYearComboItems;
    NcYearCounts c;
    year.clearFilter();
    year.setOrder("PUPIL_ID");
    // The year group each pupil of the year holds, from one walk in PUPIL_ID order: the first
    // record of an identifier is the one a seek would find.
    std::unordered_map<double, std::string> yearGroups;
    if (compareHeld) {
        const Positions at{year};
        const int id = at(fields::Year::PUPIL_ID.name), group = at(fields::Year::YEAR_GRP.name);
        const int decimals = year.fields()[static_cast<std::size_t>(group)].decimals;
        // Among records of one identifier the tag puts the lowest record number first.
        walkInRecordOrder(year, "PUPIL_ID", [&] {
            yearGroups.try_emplace(year.field(id).asNumber(),
                                   core::valueText(year.field(group), decimals, core::LogicalText::Word));
        });
    }
    interim.clearFilter();
    std::unordered_map<std::string, std::string> ncYearOf;
    const Positions at{interim};
    const int ncAt = at(I::NC_YEAR.name), dobAt = at(I::DOB.name), idAt = at(I::PUPIL_ID.name);
    walkInRecordOrder(interim, "", [&] {
        const std::string nc = textAt(interim, ncAt);
        // A record without an NC year counts nowhere, not even in staged. fillMatch sets no NC
        // year in the records it adds for unmatched pupils of the year.
        if (nc.empty()) return;
        ++c.staged;
        const int n = core::listIndexOfName(list, nc, '\t');
        // The year that the date of birth gives for effectiveYear is looked up in the same list,
        // so that the two places can be compared. Equal places count as neither higher nor lower.
        const int chronological =
            core::listIndexOfName(list, core::DobToNcYear(interim.field(dobAt).asDate(), effectiveYear), '\t');
        if (chronological > n) ++c.higher;
        if (chronological < n) ++c.lower;
        if (!compareHeld) return;
        const double id = interim.field(idAt).asNumber();
        // A staged pupil without an identifier is matched to nobody. Its 0 is not looked up, or it
        // could meet a year record whose own identifier is 0.
        const auto held = id > 0 ? yearGroups.find(id) : yearGroups.end();
        if (held != yearGroups.end()) {
            ++c.held;
            // A year has a few year groups: each one's NC year is looked up once.
            auto ncOf = ncYearOf.find(held->second);
            if (ncOf == ncYearOf.end())
                ncOf = ncYearOf.emplace(held->second, core::YearGroupToNcYear(lookups.NcYears, core::trimmed(held->second)))
                           .first;
            if (nc != ncOf->second) ++c.differing;
        }
    });
    return c;
}

// Works out which UPNs the pupils would hold after the import and returns the message to show, or
// an empty text when there is no conflict. Two matched pupils who swap UPNs are none: with pupil 1
// going from A to B and pupil 2 from B to A, each UPN ends with one holder. It must run after the
// matching, whose STATUS, PUPIL_ID and TARLO fields it reads.
std::string upnConflictsAfterMatching(core::TableComponent &interim, core::TableComponent &pupils,
                                      const std::string &source) {
    struct Holder {
        double id = 0;  // 0: a staged pupil new to TARLO
        std::string surname, forename, upn, formerUpn;
        bool staged = false;
        bool changes = false;  // a matched pupil whose UPN becomes the staged one
        std::string tarloSurname, tarloForename, tarloUpn;
    };
    // A staged pupil with a UPN, as the first walk reads it: its details are read only when its
    // UPN is one a matched pupil would take.
    struct StagedUpn {
        std::uint32_t recno = 0;
        std::string upn;
        bool changes = false;
    };
    std::vector<StagedUpn> stagedUpns;
    // The pupils that a staged record is matched to, whether or not that record has a UPN; the
    // walk over Pupils leaves them out.
    std::vector<double> mergedIds;
    const std::string stagedOrder = interim.order();
    interim.clearFilter();
    const Positions at{interim};
    const int statusAt = at(I::STATUS.name), idAt = at(I::PUPIL_ID.name), upnAt = at(I::UPN.name),
              formerAt = at(I::FORMER_UPN.name), surnameAt = at(I::SURNAME.name), forenameAt = at(I::FORENAME.name),
              tarloSurnameAt = at(I::TARLO_SNM.name), tarloForenameAt = at(I::TARLO_FNM.name),
              tarloUpnAt = at(I::TARLO_UPN.name);
    bool anyChanges = false;
    walkInRecordOrder(interim, stagedOrder, [&] {
        const int status = static_cast<int>(interim.field(statusAt).asNumber());
        // A pupil of the year that nothing matched is listed with its own UPN below.
        if (status < 0) return;
        // Status 0 stands for a pupil new to TARLO, so whatever PUPIL_ID holds is ignored and the
        // identifier is taken as 0.
        const double id = status > 0 ? interim.field(idAt).asNumber() : 0;
        std::string upn = textAt(interim, upnAt);
        bool changes = false;
        if (id != 0) {
            mergedIds.push_back(id);
            const std::string tarloUpn = textAt(interim, tarloUpnAt);
            // A difference in letter case alone is not a change. The plain comparison comes first
            // and saves the folding when the texts are identical.
            changes = upn != tarloUpn && folded(upn) != folded(tarloUpn);
        }
        anyChanges |= changes;
        if (!upn.empty()) stagedUpns.push_back({interim.recno(), std::move(upn), changes});
    });
    // Only a UPN that a matched pupil takes can end up held twice.
    if (!anyChanges) return {};
    std::set<std::string> taken;
    for (const StagedUpn &u : stagedUpns)
        if (u.changes) taken.insert(folded(u.upn));

    // The holders of those UPNs: the staged pupils in record order, then the pupils of TARLO.
    std::map<std::string, std::vector<Holder>> byUpn;
    for (const StagedUpn &u : stagedUpns) {
        std::string key = folded(u.upn);
        if (!taken.count(key)) continue;
        interim.goTo(u.recno);
        Holder h;
        h.staged = true;
        h.id = static_cast<int>(interim.field(statusAt).asNumber()) > 0 ? interim.field(idAt).asNumber() : 0;
        h.upn = u.upn;
        h.formerUpn = textAt(interim, formerAt);
        h.surname = textAt(interim, surnameAt);
        h.forename = textAt(interim, forenameAt);
        h.tarloSurname = textAt(interim, tarloSurnameAt);
        h.tarloForename = textAt(interim, tarloForenameAt);
        h.tarloUpn = textAt(interim, tarloUpnAt);
        h.changes = u.changes;
        byUpn[std::move(key)].push_back(std::move(h));
    }
    // The pupils no staged pupil is matched to keep their UPNs.
    const std::set<double> merged(mergedIds.begin(), mergedIds.end());
    const std::string pupilsOrder = pupils.order();
    pupils.clearFilter();
    const Positions pupilAt{pupils};
    const int pupilIdAt = pupilAt(P::PUPIL_ID.name), pupilUpnAt = pupilAt(P::UPN.name),
              pupilSurnameAt = pupilAt(P::SURNAME.name), pupilForenameAt = pupilAt(P::FORENAME.name);
    walkInRecordOrder(pupils, pupilsOrder, [&] {
        Holder h;
        h.upn = textAt(pupils, pupilUpnAt);
        if (h.upn.empty()) return;
        std::string key = folded(h.upn);
        if (!taken.count(key)) return;
        h.id = pupils.field(pupilIdAt).asNumber();
        // A matched pupil is already listed through its staged record, with the UPN it will have.
        // Listing its held UPN as well would count the pupil twice, or report a UPN it is about to
        // give up.
        if (merged.count(h.id)) return;
        h.surname = textAt(pupils, pupilSurnameAt);
        h.forename = textAt(pupils, pupilForenameAt);
        byUpn[std::move(key)].push_back(std::move(h));
    });

    std::string lines;
    for (const auto &[key, holders] : byUpn) {
        const bool caused = std::any_of(holders.begin(), holders.end(), [](const Holder &h) { return h.changes; });
        // A single holder is the normal outcome of a change. With pupil 12 going from A to B while
        // the unmatched pupil 15 holds B, the key B has two holders and is reported.
        if (!caused || holders.size() < 2) continue;
        lines += "\r    UPN " + holders.front().upn + ":";
        for (const Holder &h : holders) {
            // This test has to come first: a pupil that changes is staged as well, and would
            // otherwise get the shorter line without its match.
            if (h.changes)
                lines += "\r        " + h.surname + ", " + h.forename + " in " + source +
                         (h.formerUpn.empty() ? std::string() : " (former UPN " + h.formerUpn + ")") +
                         ", matched to " + h.tarloSurname + ", " + h.tarloForename + " (UPN " + h.tarloUpn +
                         ") in TARLO, who would take this UPN";
            else if (h.staged)
                lines += "\r        " + h.surname + ", " + h.forename + " in " + source;
            else
                lines += "\r        " + h.surname + ", " + h.forename + " in TARLO, who keeps this UPN";
        }
    }
    if (lines.empty()) return {};
    return "The import of pupil data from " + source +
           " cannot proceed, because the pupils would be matched so that two pupils in TARLO would hold one UPN:\r" +
           lines + "\r\r" +
           "No data has been changed. Please correct the UPN or former UPN of these pupils, in " + source +
           " or in TARLO, before importing pupil data again.";
}

namespace {

// The judgement of one matching, over the staged pupils that count.
struct SchoolMatchReview {
    MatchOutcome outcome;
    // allExact starts true and stays so when no record counts, which is why the caller tests
    // anyShown with it. belowFour covers every status under 4, including the -1 of an unmatched
    // pupil of the year.
    bool anyShown = false, allExact = true, belowFour = false;
};

SchoolMatchReview reviewSchoolMatch(core::TableComponent &interim, bool refresh) {
    SchoolMatchReview r;
    MatchOutcome &o = r.outcome;
    interim.clearFilter();
    for (bool on = interim.first(); on; on = interim.next()) {
        const int status = core::integerField(interim, I::STATUS.name);
        // The same rule as the filter that reportDoubtfulMatches sets for the report. The two have
        // to stay in step, or the warnings would speak of pupils that the report does not show.
        if (!eligible(status, interim.field(I::DOL.name).asDate())) continue;
        r.anyShown = true;
        r.allExact = r.allExact && status == 5;
        // The pupils added with status -1 are not in the exported data, so they are kept out of
        // the total that the warnings quote as eligible pupils.
        if (status != -1) ++o.eligible;
        if (status == 5) ++o.exact;
        o.unmatchedYear = o.unmatchedYear || status == -1;
        o.fresh = o.fresh || status == 0;
        o.notInYear = o.notInYear || status == 1;
        o.differing = o.differing || status == 4;
        r.belowFour = r.belowFour || status < 4;
    }
    const bool s1 = o.unmatchedYear, s0 = o.fresh, sIn = o.notInYear, s4 = o.differing;
    // In a refresh, unmatched pupils of the year raise attention just together with new pupils,
    // and the caller refuses the import for them in any case; in the other modes they raise it
    // alone. A pupil not in the year, or new pupils together with differing details, raise it in
    // every mode. New pupils alone do not.
    o.attention = refresh ? ((s1 && s0) || (s0 && s4) || sIn) : (s1 || (s0 && s4) || sIn);
    return r;
}

// What the steps of the school's matching stage share: the run, what it asks through, and the
// words of its messages (the source, this academic year "Y", the one before "P", the next "N" and
// the one before that "Y2").
struct MatchStage {
    // Keeps references to its arguments, which must therefore outlive the stage, and reads the
    // source's text, so run.source must be set.
    MatchStage(const PupilImportParts &parts, ui::UserInterface &ui, PupilMatchServices &services,
               const PupilImportRun &run)
        : parts(parts), ui(ui), services(services), run(run), s(run.source->text), Y(parts.years.yearText()),
          P(parts.years.yearText(-1)), N(parts.years.yearText(1)), Y2(parts.years.yearText(-2)) {}

    void tellAboutYearX();
    bool reportDoubtfulMatches();
    bool confirmAcademicYear(const NcYearCounts &counts);

    void preview(std::string_view report, std::string_view parameter) const {
        // A missing preview service skips the report without an error, and the questions that
        // follow are still asked.
        if (services.previewReport) services.previewReport(report, parameter);
    }
    bool yesNo(const std::string &text, int help) const {
        return ui.ask(MessageKind::Confirmation, text, Button::Yes | Button::No, Button::None, help) == Button::Yes;
    }

    const PupilImportParts &parts;
    ui::UserInterface &ui;
    PupilMatchServices &services;
    const PupilImportRun &run;
    const std::string s, Y, P, N, Y2;
};

// A pupil with a 'Year taught in' of X is told how its year group is given.
void MatchStage::tellAboutYearX() {
    if (!run.ncYearXUsed) return;
    ui.inform(MessageKind::Information,
              "TARLO has detected one or more pupils with a 'Year taught in' value of 'X' in the data to be "
              "imported.\r\rTARLO requires all pupils to be assigned to a year group for analysis purposes.\r\r"
              "When creating new pupil records in TARLO by the import of data from " +
                  s + ", " + "TARLO" + " will assign each pupil with " + "a 'Year taught in' code of 'X' a year " +
                  "group value in TARLO " + "equivalent to their chronological year group; you will be able to " +
                  "change these default year group settings in " + "TARLO" + " should you " + "need to do so." +
                  "\r\r" + "When refreshing pupil records in TARLO from " + s + ", the year " +
                  "group value previously recorded in TARLO will not be changed.");
}

// The matching's report, when any staged pupil that counts is not matched exactly: the warnings it
// calls for, the report, then the refusal (a refresh that leaves a pupil of the year unmatched) or
// the user's word.
bool MatchStage::reportDoubtfulMatches() {
    core::TableComponent &interim = parts.dmImport.taInterim;
    const bool refresh = run.mode == PupilImportMode::Refresh;
    const SchoolMatchReview review = reviewSchoolMatch(interim, refresh);
    const MatchOutcome &o = review.outcome;
    // With no counted pupil at all, allExact is true but anyShown is false, so the code goes on
    // and the user still has to answer the question at the end.
    if (review.anyShown && review.allExact) return true;
    const bool belowFour = review.belowFour, s1 = o.unmatchedYear;
    const std::string counts = "Whilst " + std::to_string(o.exact) + " out of " + std::to_string(o.eligible) +
                               " eligible pupils in the data exported from " + s + " can be exactly matched " +
                               "against pupil records in " + "TARLO" + ", there are pupil records in ";
    // This test comes first because unmatched pupils of the year also make belowFour true, and a
    // refresh needs the text that says it cannot proceed.
    if (refresh && s1) {
        std::string t = counts + "TARLO that cannot be definitively matched against pupils in the data " +
                        "exported from " + s + " and your import or refresh of data " + "cannot proceed." +
                        "\r\r" + "A report will now be generated to allow you to determine why these " +
                        "pupils in " + "TARLO" + " cannot be matched against any pupil in the data " +
                        "exported from " + s + ", and to determine what course of action is " +
                        "required to allow your refresh of pupil data to complete.";
        t += o.attention ? std::string("\r\r") + "Please check all sections of this report carefully, then " +
                               "ensure you take the appropriate actions for each of the pupils appearing in " +
                               "Section 1 of the report, and also take actions where necessary for any " +
                               "pupils appearing in Sections 2, 3 or 6 of this report, before " +
                               "attempting to refresh pupil data in TARLO again."
                         : std::string("\r\r") + "Please check all sections of this report carefully, then " +
                               "ensure you take the appropriate actions for each of the pupils appearing in " +
                               "Section 1 of the report before attempting to refresh pupil data in TARLO again.";
        ui.inform(MessageKind::Warning, t, kHelp);
    } else if (belowFour) {
        // Reached for new pupils, pupils not in the year and matches by former UPN, and outside a
        // refresh also for unmatched pupils of the year. If differing details (status 4) are the
        // sole finding, neither text is shown, but the report step and the question below still
        // follow.
        std::string t = counts + "the data exported from " + s + " that cannot be exactly matched against " +
                        "records in " + "TARLO" + "." + "\r\r" +
                        "A report will now be generated to allow you to either verify that these mismatches " +
                        "of pupil data between " + "TARLO" + " and your school MIS are correct and " +
                        "reflect normal situations such as new admissions to your school, changes of " +
                        "UPN or changes to basic pupil data such as Surname, Forename, Gender or " +
                        "Date of Birth, or to determine what course of action is required to " +
                        "allow your refresh of pupil data to complete.";
        t += o.attention ? std::string("\r\r") + "Please check all sections of this report carefully, then " +
                               "ensure you take the appropriate actions for any of the pupils appearing in " +
                               "Sections 1, 2, 3 or 6 of this report, before " +
                               "attempting to refresh pupil data in TARLO again."
                         : std::string("\r\r") + "Please check all sections of this report carefully to ensure "
                                                 "that all " +
                               "pupils have been correctly matched based on UPN and Former UPN prior " +
                               "prior to refreshing pupil data in " + "TARLO" + ".";
        ui.inform(MessageKind::Warning, t, kHelp);
    }
    // A refresh with unmatched pupils of the year but no new ones can have attention false, so s1
    // is tested as well.
    if (o.attention || s1) {
        ui.inform(MessageKind::Warning,
                  "TARLO has detected that there are discrepancies between the UPNs in " + s + " and " +
                      "TARLO" + " that may " + "require resolution before pupil data in " + "TARLO" +
                      " is updated " + "from " + s + "." + "\r\r" +
                      "You are strongly recommended to print the UPN Matching Report that is " +
                      "about to be displayed, to allow you to identify what actions are " +
                      "required to reconcile UPNs between " + s + " and " + "TARLO",
                  kHelp);
    }
    // The report (and the decision) whenever a warning was due.
    interim.setFilter(".not.( ((STATUS=0).or.(STATUS=1)) .and. (DTOS(DOL)<>SPACE(8)) )");
    interim.setOrder("STATUS_NAM");
    MatchUpnShown shown{std::string(modeText(run.mode)), s, readMatchedPupils(interim)};
    interim.first();
    if (services.previewMatchReport) services.previewMatchReport("MatchUpnReport", shown);
    interim.clearFilter();
    // The refusal waits until after the report step, because the report is where the user finds
    // out which pupils are meant.
    if (refresh && s1) {
        ui.inform(MessageKind::Error,
                  "The import of pupil data from " + s + " cannot proceed " +
                      "because there are existing pupil records in TARLO for the current academic " +
                      "year that cannot be definitively matched against records in the data " +
                      "exported from " + s + ", which should include pupils on roll and " +
                      "all leavers during this academic year." + "\r\r" +
                      (o.attention ? std::string("Please ensure that you take the appropriate action for "
                                                 "each of the ") +
                                         "pupils appearing in Section 1 of the UPN Matching Report, and also "
                                         "take " +
                                         "actions where necessary for any pupils appearing in Sections 2, 3 "
                                         "or 6 of " +
                                         "the UPN Matching Report  before attempting to " +
                                         "refresh pupil data in TARLO again."
                                   : std::string("Please ensure that you take the appropriate action for "
                                                 "each of the ") +
                                         "pupils appearing in Section 1 of the UPN Matching Report before "
                                         "attempting to " +
                                         "refresh pupil data in TARLO again."),
                  kHelp);
        return false;
    }
    // When attention is set, the tick-box dialog that names the sections concerned takes the place
    // of the plain question. Declining either one stops the import.
    if (o.attention) {
        if (!confirmShownMatches(services, s, attentionSections(o))) return false;
    } else if (!yesNo("You should only proceed with the import of pupil data from " + s +
                          " if no issues were reported on the previous report." + "\r\r" +
                          "Are you sure that the matching of pupil records in TARLO against pupil " +
                          "records in the data exported from " + s + " was correct and " +
                          "that you wish to proceed with importing this data?.",
                      kHelp))
        return false;
    return true;
}

// The NC years of the staged pupils against their ages and the year groups held: the summary before
// the data report, the report, and the questions about the academic year the data belong to.
bool MatchStage::confirmAcademicYear(const NcYearCounts &c) {
    core::TableComponent &interim = parts.dmImport.taInterim;
    const bool refresh = run.mode == PupilImportMode::Refresh;
    const bool rollForward = run.mode == PupilImportMode::RollForward;
    const int n = c.staged, h = c.higher, l = c.lower, m = c.held, d = c.differing;
    // Each of the three warnings adds a paragraph to the summary and a question after the report.
    // The year table counted against is this year's in a refresh and last year's in a roll
    // forward, so differing year groups are the warning sign in the first and equal ones in the
    // second.
    const bool ages = c.agesWarning();
    const bool changed = refresh && c.heldWarning();
    const bool same = rollForward && c.sameWarning();
    std::string summary = "A report showing the data exported from " + s + " that " + "will be imported into " +
                          "TARLO" + " will now be displayed." + "\r\r" +
                          "Please check this report carefully and verify that the data that has " +
                          "been exported from " + s + " is correct and relates to the " + P + "/" + Y +
                          " academic year.";
    if (ages)
        summary += "\r\rFor the majority of the pupils exported from " + s + " who are currently on roll, the 'NC " +
                   "Year taught in' value recorded in " + s + " is " + (2 * h > n ? "higher than" : "lower than") +
                   " the Chronological Year value for the pupil for the academic year " + P + "/" + Y +
                   ".  Please verify that the NC Year values exported from " + s + " that " +
                   "are shown on the report are correct and that the data exported from " + s +
                   " relates to the academic year " + P + "/" + Y + ".";
    if (changed)
        summary += "\r\rFor " + std::to_string(d) + " of the " + std::to_string(m) + " pupils in " + "TARLO" +
                   " who remain on roll, " + "the 'NC Year taught in' value recorded in the data exported from " + s +
                   " is different to the current NC Year value recorded in " + "TARLO" + ".  Please " +
                   "verify that these changes of NC Year are correct, and that the data " + "exported from " + s +
                   " relates to the academic year " + P + "/" + Y + ".";
    // A pupil normally moves up a year, so here the equal year groups are counted: with 120 held
    // and 5 differing, the text speaks of 115 of the 120.
    if (same)
        summary += "\r\rFor " + std::to_string(m - d) + " of the " + std::to_string(m) + " pupils who were on roll in " +
                   Y2 + "/" + P + " in " + "TARLO" + " and who are included in " + "the data exported from " + s +
                   ", " + "the 'NC Year taught in' value recorded in the data exported from " + s +
                   " is the same as the NC Year value recorded in " + "TARLO" + " for the " + "academic year " + Y2 +
                   "/" + P + ".  Please " + "verify that the data exported from " + s +
                   " relates to the academic year " + P + "/" + Y + ".";
    if (run.ncYearXUsed)
        summary += "\r\rFor pupils whose 'Year taught in' " + std::string("value recorded in ") + s + " was 'X', a " +
                   "TARLO" + " year group " +
                   "value, required for use in analysis, will have been assigned based on the " +
                   "pupil's chronological year group." + "\r\r" + "Please check carefully that the year groups to " +
                   "which pupils have been assigned in " + "TARLO" + " are correct; if changes are " +
                   "required, you will be able to modify year group values in TARLO via the 'Basic " +
                   "pupil data' tab of the main data entry screen, accessible via the menu " +
                   "option Data | TARLO assessment data, or by clicking the first button on the " +
                   "toolbar below the main menu.";
    ui.inform(ages || changed || same || run.ncYearXUsed ? MessageKind::Warning : MessageKind::Information, summary, 0);

    // Pupils of the year added by the matching did not come from the source, so they are kept out
    // of a report about the exported data.
    interim.setFilter(".not.(STATUS=-1)");
    interim.setOrder("NAME");
    interim.first();
    preview("BasicRep", run.source->kind);

    if (!yesNo(run.mode == PupilImportMode::Extract
                   ? "Do you wish to proceed with importing the data just displayed into TARLO?"
                   : "Do you wish to proceed with using the data just displayed to refresh the pupil data held in TARLO?",
               0))
        return false;

    const std::string T = run.ncYearXUsed ? std::string(" and that appropriate ") + "TARLO" + " year groups " +
                                                "have been assigned to pupils whose 'Year taught in' in " + s + " is 'X'"
                                          : std::string();
    const std::string relates = "\r\rAre you sure the pupil data exported from " + s + " relates to the " +
                                "academic year " + P + "/" + Y + T + "?";
    // Collects the answers instead of returning at the first no. yesNo stands to the right of the
    // assignment and so is called each time: with ages and changed both due, the second question
    // comes even after a no to the first.
    bool notSure = false;
    if (ages)
        notSure |= !yesNo(std::to_string(h + l) + " out of " + std::to_string(n) +
                              " pupils currently on roll in the data exported from " + s + " have " +
                              "NC Year values in " + s + " that do not match their " +
                              "Chronological Year values, based on date of birth, for the academic year " + P + "/" +
                              Y + "." + relates,
                          0);
    if (changed)
        notSure |= !yesNo(std::to_string(d) + " out of the " + std::to_string(m) + " pupils in " + "TARLO" +
                              " who remain on roll " + "have different NC Year Group values in the data exported from " +
                              s + " compared to the NC Year Group values recorded in " + "TARLO" + " when pupil " +
                              "data was last imported or refreshed from " + s + "." + relates,
                          0);
    if (same)
        notSure |= !yesNo(std::to_string(m - d) + " of the " + std::to_string(m) + " pupils who were on roll in " + Y2 +
                              "/" + P + " in " + "TARLO" + " and who are included in " + "the data exported from " +
                              s + ", " + "have the same NC Year Group value in the data exported from " + s +
                              " as is recorded in " + "TARLO" + " for the " + "academic year " + Y2 + "/" + P + "." +
                              relates,
                          0);
    // One no is enough to stop. The advice is worded for a refresh or a roll forward, so an
    // Extract ends without it.
    if (notSure) {
        if (run.mode != PupilImportMode::Extract)
            ui.inform(MessageKind::Warning,
                      "TARLO " + Y + (refresh ? " is designed to " : " is only designed to ") +
                          "record and analyse current and historic assessment data for pupils " +
                          "on-roll in your school " + "during the academic year " + P + "/" + Y + "." + "\r\r" +
                          (refresh ? "- if the data exported from " : "- if the data in ") + s +
                          " relates to an academic year prior to " + P + "/" + Y + ", then either " + s +
                          " must be rolled " + "forward to the academic year " + P + "/" + Y +
                          " before you can create " + "pupil records in " + "TARLO" + " " + P + "/" + Y +
                          ", or you " + "must select an 'effective date' within the academic year " + P + "/" + Y +
                          " when running the " + "TARLO" + " pupil data " +
                          "export report in your school MIS\r" + "\r" + "- if the data in " + s +
                          " relates to the academic year " + Y + "/" + N + ", you will not be able to import this " +
                          "data " + "until your " + "TARLO" + " system has been upgraded to " + "TARLO" + " " + Y +
                          "/" + N,
                      0);
        return false;
    }
    // Asked even when no warning was due, so no import gets through this stage without a yes to
    // it.
    return yesNo("Are you certain that the pupil data exported from " + s + " relates to the academic year " + P +
                     "/" + Y + ", " + "and that you wish to proceed with importing this data?",
                 0);
}

}  // namespace

// True means that the user accepted the academic year and, outside an Extract, the matching. The
// staged table may have been changed even when the answer is false, while the marks of the pupil
// tables are left for the caller to write.
bool VerifyUpnMatching(const PupilImportParts &parts, ui::UserInterface &ui, PupilMatchServices &services,
                       const PupilImportRun &run, MatchMarks &marks) {
    marks = {};
    const bool rollForward = run.mode == PupilImportMode::RollForward;
    core::TableComponent &interim = parts.dmImport.taInterim;
    ExclusiveTable pupils(parts.dmPupilData.taPupils);
    // Both table objects live until the function returns, so they span the dialogs as well. A roll
    // forward compares with last year's rows, on which the warning about unchanged year groups
    // relies.
    ExclusiveTable year(rollForward ? parts.dmPupilData.taMinus(1) : parts.dmPupilData.taMinus0Edit);
    MatchStage stage(parts, ui, services, run);
    stage.tellAboutYearX();
    if (run.mode != PupilImportMode::Extract) {
        ui.progress().setStatus("Verifying matching of records by UPN");
        marks = matchStagedPupils(ui, interim, *pupils, *year);
        // Checked ahead of the report and its questions, because a UPN held twice cannot be
        // confirmed away: the run ends with the message.
        if (const std::string conflicts = upnConflictsAfterMatching(interim, *pupils, stage.s); !conflicts.empty()) {
            ui.inform(MessageKind::Error, conflicts, kHelp);
            return false;
        }
        if (!stage.reportDoubtfulMatches()) return false;
    }
    // NC years against the pupils' ages (every mode) and against the year before.
    return stage.confirmAcademicYear(countNcYears(parts.lookups, parts.years.EffectiveYear, interim, *year,
                                                  run.mode != PupilImportMode::Extract));
}

}  // namespace tarlo::imports::pupils
