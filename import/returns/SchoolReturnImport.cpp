/*
 * Merges one school's return archive into the LA's tables. The importer's steps hand their work on
 * through members: read opens the unpacked tables, validate checks those same tables, match turns
 * them into matched_ and closes them, and write goes back to the unpacked files with matched_ as
 * its guide. An laId of 0 in matched_ means a pupil new to the LA until write gives it an id. The
 * matching and the search for UPN conflicts are free functions over plain identities and touch no
 * table.
 */
#include "import/returns/SchoolReturnImport.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "core/catalogue/TableFields.h"
#include "core/GlobalVariables.h"
#include "core/base/CursorReading.h"
#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmSchoolDataReturns.h"
#include "core/ui/UserInterface.h"
#include "import/returns/ImportDirDlg.h"
#include "import/common/ImportRunner.h"
#include "import/returns/ReturnMerge.h"
#include "validation/ValidationChecks.h"
#include "validation/ValidationDataSet.h"
#include "core/base/UnicodeCompose.h"

namespace tarlo::imports::returns {

using ui::Button;
using ui::MessageKind;

namespace {

// Decides between the "same" and "differing" statuses of a match. Letter case is ignored, so SMITH
// and Smith agree, and the dates are compared as their DTOS text. The UPNs are left out, because
// the match itself was made on them.
bool sameIdentity(const PupilIdentity &a, const PupilIdentity &b) {
    return core::equalsIgnoringCase(a.surname, b.surname) && core::equalsIgnoringCase(a.forename, b.forename) &&
           a.dob.toDtos() == b.dob.toDtos() && core::equalsIgnoringCase(a.sex, b.sex);
}

// Fills up with blanks on the right and never cuts: "AB" at width 4 gives "AB" and two blanks,
// while a longer text comes back whole. The size test keeps the unsigned subtraction from wrapping
// round.
std::string padded(const std::string &s, std::size_t width) { return s + std::string(s.size() < width ? width - s.size() : 0, ' '); }

// The order FUPN_UPN: former UPN, then UPN.
std::string fupnUpnKey(const PupilIdentity &p) { return padded(p.formerUpn, 13) + padded(p.upn, 13); }

// The one-line form of a pupil shared by the confirmation and the conflict message, so that the
// two sides of a match can be compared by eye.
std::string identityLine(const PupilIdentity &p) {
    return p.upn + "  " + p.surname + ", " + p.forename + ", " + core::ukDateText(p.dob) + ", " + p.sex;
}

// Reads the cursor's current row, whether it stands on the return's pupils or the LA's, so both
// sides are trimmed and composed alike before they are compared.
PupilIdentity identityOf(const dbf::Cursor &c) {
    namespace P = fields::Pupils;
    PupilIdentity p;
    p.pupilId = c.field(P::PUPIL_ID.name).asNumber();
    // Trimming turns a UPN stored as blanks into an empty string, which the matching relies on to
    // recognise a pupil without one.
    p.upn = core::rightTrimmedText(c, P::UPN.name);
    p.formerUpn = core::rightTrimmedText(c, P::FORMER_UPN.name);
    // Composed, as the live names are, whatever form the return holds them in.
    p.surname = core::composedText(core::rightTrimmedText(c, P::SURNAME.name));
    p.forename = core::composedText(core::rightTrimmedText(c, P::FORENAME.name));
    p.sex = core::rightTrimmedText(c, P::SEX.name);
    p.dob = c.field(P::DOB.name).asDate();
    return p;
}

class SchoolReturnImporter : public ReturnImporter {
public:
    // The file name's first seven characters are the school's number, which the base class is told
    // to look up in the LA's schools. The before and after texts belong to the message for a
    // number that is not found there.
    SchoolReturnImporter(const ReturnParts &parts, ui::UserInterface &ui, const ReturnImportServices &services)
        : ReturnImporter(parts, ui, services,
                         {.prefixLength = 7,
                          .table = &parts.lookupTables.taSchools,
                          .keyField = "SCHOOL_NUM",
                          .nameField = "NAME",
                          .before = "The DfE number in TARLO data return file to be imported,\r\r",
                          .after = "\r\r does not match any school for this LA"}) {
        format_.sourceWords = "TARLO data return";
        format_.fileWords = "TARLO data return file";
        format_.validationMode = "LeaImport";
        format_.backupType = "BCK_SCHL_RETURN";
        format_.auditMethod = "AUD_ImportSchool";
        format_.helpContext = kSchoolReturnHelpContext;
        texts_.returnWords = "TARLO data return";
        texts_.folderMode = kSchoolReturnMode;
        texts_.noFile = "There are no TARLO data return files in this directory";
        texts_.severalFiles = "There is more than one TARLO data return file in this directory - please choose the "
                              "file that you wish to import";
        texts_.sameNameAndStamp =
            "A TARLO school data return file with the same name and timestamp has already been imported.";
        texts_.sameStamp = "A TARLO school data return file with the same timestamp has already been imported (and "
                           "may be the same file renamed).";
        texts_.helpContext = kSchoolReturnHelpContext;
    }

    // Goes from the cheapest check to the dearest: the expected files are present, the layout is
    // new enough, the tables open together, and the rows belong to the school. An ImportError at
    // any of these points comes before the LA's tables are written.
    void read(ImportRunState &run) override {
        unpack(run.path);
        const int year = parts_.years.EffectiveYear;
        const std::string current = returnYearFile(prefix_, year), pupils = returnPupilFile(prefix_);
        // The name of the current-year file is built from the effective year, so an archive
        // renamed from another year fails here although its own name looks right.
        if (unpacked_->file(current).empty()) throw ImportError(contentsText());
        if (unpacked_->file(pupils).empty())
            throw ImportError(notAReturnText(fileName_, "it has no pupil table (" + pupils + ")"));
        try {
            // The current-year table is first opened by itself to look for a column that older
            // exports lack. That way an old export gets its own explanation rather than the
            // general one for unreadable tables. The cursor is closed before ReturnTables opens
            // the return's files.
            dbf::Cursor alone;
            openStagedReturnFile(alone, parts_.returns, unpacked_->file(current));
            if (alone.schema().indexOf("PUPPREM1") < 0) throw ImportError(olderVersionText());
            alone.close();
            tables_ = std::make_unique<ReturnTables>(parts_, *unpacked_, prefix_, year);
        } catch (const dbf::DbfError &e) {
            throw ImportError(notAReturnText(fileName_, std::string("its tables cannot be read (") + e.what() + ")"));
        }
        // Every pupil of the return and every current-year row is of the school the name gives.
        if (!tables_->rowsAllOf(fields::Year::SCHOOL_NUM.name, prefix_, run.counts.read))
            throw ImportError(notAReturnText(
                fileName_, "it holds pupils of another school than DfE " + prefix_ + ", the school its name gives"));
        // This comes before validate, so that the validation sees the blanked values and does not
        // meet the unknown ones.
        blankUnknownLearningDifficulties();
        run.counts.staged = tables_->pupils().count();
    }

    const std::vector<MatchedReturnPupil> &matched() const { return matched_; }

private:
    std::string named() const override { return "DfE " + prefix_ + ", " + name_; }

    // Without a validation service the step passes. Otherwise the service's answer decides whether
    // the import goes on.
    bool validate() override {
        ui_.progress().setStatus("Validating TARLO data return");
        if (!services_.validate) return true;
        validation::RecordListDataSet data = tables_->currentYearDataSet();
        return services_.validate(data, "LeaImport");
    }

    // Steps 11 and 12, with the confirmation of the matches whose identity differs.
    bool match() override {
        ui_.progress().setStatus("Matching pupils by UPN");
        // Both sides are copied into memory, so the matching needs no open cursor and can compare
        // every pupil with every other in whatever order it likes.
        std::vector<PupilIdentity> school, la;
        core::TableComponent &returned = tables_->pupils();
        returned.setOrder({});
        for (bool on = returned.first(); on && !returned.eof(); on = returned.next()) school.push_back(identityOf(returned));
        {
            // The block ends the use of the LA's pupil table as soon as its identities are copied,
            // before any message waits for the user.
            core::OpenedTable pupils(parts_.pupilData.taPupils);
            pupils->setOrder({});
            for (bool on = pupils->first(); on && !pupils->eof(); on = pupils->next()) la.push_back(identityOf(*pupils));
        }
        matched_ = matchReturnPupils(school, la);
        // Conflicts are looked for before the user is asked anything, since no answer could make
        // such a merge acceptable. The staged tables are closed first, as the message may stand
        // for a long time.
        if (const std::vector<UpnConflict> conflicts = upnConflictsAfterMerge(matched_, la); !conflicts.empty()) {
            tables_.reset();
            ui_.inform(MessageKind::Error, conflictText(conflicts), kSchoolReturnHelpContext);
            return false;
        }
        std::string differing;
        // Statuses 3 and 1 are the matches whose identity differs. Those with 4 or 2 agree, and 0
        // is a new pupil with no LA record to set beside it.
        for (const MatchedReturnPupil &m : matched_)
            if (m.status == 3 || m.status == 1)
                differing += "Return:  " + identityLine(m.school) + "\rLA:        " + identityLine(m.la) + "\r\r";
        // The return's tables are read again from their files by the merge; the restore point
        // closes every module.
        tables_.reset();
        if (differing.empty()) return true;
        // Only Yes lets the import go on; the comparison makes any other answer a refusal.
        return ui_.ask(MessageKind::Confirmation,
                       "The following pupils in the TARLO data return for DfE " + prefix_ + ", " + name_ +
                           " match pupils held by the LA by UPN or former UPN, but their names, dates of birth or "
                           "sexes differ:\r\r" +
                           differing +
                           "If you continue, the LA's records of these pupils will be updated from the return.\r\r"
                           "Do you wish to continue with this import?",
                       Button::Yes | Button::No, Button::None, kSchoolReturnHelpContext) == Button::Yes;
    }

    // Steps 13 to 16.
    void write(ImportRunState &run) override {
        ui::Progress &progress = ui_.progress();
        progress.setStatus("Importing TARLO data return");
        progress.SetProgressPosition(0);
        // New ids in the order of former UPN and UPN.
        std::vector<MatchedReturnPupil *> fresh;
        for (MatchedReturnPupil &m : matched_)
            if (m.laId == 0) fresh.push_back(&m);
        std::stable_sort(fresh.begin(), fresh.end(), [](const MatchedReturnPupil *a, const MatchedReturnPupil *b) {
            return fupnUpnKey(a->school) < fupnUpnKey(b->school);
        });
        int first = 0;
        // The counter is taken whether or not a pupil is new: it stands one above the last id
        // given, or one above its value when none was.
        if (!parts_.allocatePupilIds(static_cast<int>(fresh.size()), first))
            throw std::runtime_error("the pupil counter could not be taken");
        // The block of ids is handed out without gaps: with first at 501 and three new pupils,
        // they get 501, 502 and 503 in the sorted order.
        for (std::size_t i = 0; i < fresh.size(); ++i) fresh[i]->laId = first + static_cast<int>(i);

        // The return's rows carry the school's own pupil ids, which mean nothing in the LA's
        // tables. This map leads from each of them to the LA's id, for matched and new pupils
        // alike.
        std::map<double, double> laIds;
        for (const MatchedReturnPupil &m : matched_) laIds[m.school.pupilId] = m.laId;
        MergeTables live(parts_);
        ReturnMerge merge(live, laIds, services_.bulk.beforeRecord);
        // The pupil records go first, and the year tables that refer to the same pupils follow.
        merge.pupils(unpacked_->file(returnPupilFile(prefix_)));
        // Slot 0 is the effective year and each further slot is one year earlier: with 2012 in
        // force, slot 2 looks for the return's file of 2010.
        for (int n = 0; n < kReturnSlots; ++n) {
            progress.SetProgressPosition(n * 100 / kReturnSlots);
            const std::string file = unpacked_->file(returnYearFile(prefix_, parts_.years.EffectiveYear - n));
            core::TableComponent *target = live.year(n);
            if (file.empty() || !target) continue;  // a year the return or the LA does not have
            merge.year(file, *target, true);
        }
        live.commit();
        // The class list is derived from the merged current-year rows, so it can be rebuilt only
        // once they are in place.
        rebuildClasses(live.year(0));
        run.counts.written = matched_.size();
        progress.SetProgressPosition(100);
    }

    // Changes the staged copy of the current-year table, not the LA's data. The names are gathered
    // on the way and shown in one message at the end, and nothing is shown when every value is
    // known.
    void blankUnknownLearningDifficulties() {
        core::TableComponent &year = tables_->currentYear();
        validation::TableDataSet data(year);
        std::string names;
        // With no index in force the walk follows the record order, so editing a row cannot move
        // it within the walk.
        year.setOrder({});
        for (bool on = year.first(); on && !year.eof(); on = year.next()) {
            if (validation::IsValidLearningDifficulty(data, parts_.lookups)) continue;
            // The line for the message is made before the edit, while the row still holds the
            // value that is about to be blanked.
            names += "\r" + core::rightTrimmedText(year, fields::Year::SURNAME.name) + ", " +
                     core::rightTrimmedText(year, fields::Year::FORENAME.name) + " (" +
                     core::rightTrimmedText(year, fields::Year::LEARN_DIFF.name) + ")";
            year.edit();
            core::EditGuard unfinished(year);
            core::CursorRecord(year).set(fields::Year::LEARN_DIFF, "");
            year.post();
        }
        if (!names.empty())
            ui_.inform(MessageKind::Information,
                       "The degree of learning difficulty given for these pupils in the TARLO data return for DfE " +
                           prefix_ + ", " + name_ +
                           " is not one that TARLO recognises; they will be imported with no degree of learning "
                           "difficulty:\r" +
                           names,
                       kSchoolReturnHelpContext);
    }

    // Replaces this school's class list for the effective year with the class names its pupils now
    // have. Other schools and other years are kept by the scope below. Without a current-year
    // table the list is left as it was.
    void rebuildClasses(core::TableComponent *current) {
        if (!current) return;
        core::TableComponent &classes = parts_.pupilData.taClassList;
        if (!classes.isOpen()) classes.open();
        classes.setOrder("CLASS");
        // The index key is of fixed width, school number then year, so both parts must be padded
        // to their field widths to find the rows. The same key as top and bottom of the scope
        // picks out exactly this school and year.
        const std::string key = padded(prefix_, 7) + padded(parts_.years.yearText(), 4);
        // The record numbers are collected first and the rows deleted afterwards, so the walk does
        // not depend on rows that are vanishing under it.
        std::vector<std::uint32_t> old;
        classes.setScope(std::string_view(key), std::string_view(key));
        for (bool on = classes.first(); on && !classes.eof(); on = classes.next()) old.push_back(classes.recno());
        classes.clearScope();
        for (std::uint32_t recno : old) {
            classes.goTo(recno);
            classes.deleteRecord();
        }
        // A set gives one row per class however many pupils share it: pupils in 3A, 3B and 3A lead
        // to two rows. Pupils with a blank class add none.
        std::set<std::string> names;
        current->setOrder({});
        // The LA's year table holds the pupils of many schools, so each row's school is compared
        // before its class is taken.
        for (bool on = current->first(); on && !current->eof(); on = current->next())
            if (core::rightTrimmedText(*current, fields::Year::SCHOOL_NUM.name) == prefix_) {
                const std::string name = core::rightTrimmedText(*current, fields::Year::CLASS.name);
                if (!name.empty()) names.insert(name);
            }
        for (const std::string &name : names) {
            classes.append();
            core::EditGuard unfinished(classes);
            namespace C = fields::ClassList;
            core::CursorRecord row(classes);
            row.set(C::SCHOOL_NUM, prefix_);
            row.set(C::CLASS, name);
            row.set(C::YEAR, parts_.years.yearText());
            classes.post();
        }
    }

    // Lists, UPN by UPN, the return's pupils that would hold it and then the LA's pupils that keep
    // it. It is built before any new ids are given, so an laId of 0 still tells a new pupil from a
    // matched one.
    std::string conflictText(const std::vector<UpnConflict> &conflicts) const {
        std::string list;
        for (const UpnConflict &c : conflicts) {
            list += "UPN " + c.upn + ":\r";
            for (const MatchedReturnPupil &m : c.returned) {
                list += "    Return:  " + identityLine(m.school);
                if (!m.school.formerUpn.empty()) list += ", former UPN " + m.school.formerUpn;
                list += m.laId == 0 ? std::string(" (new to the LA)")
                                    : " (matched to the LA's " + identityLine(m.la) + ")";
                list += "\r";
            }
            for (const PupilIdentity &p : c.held) list += "    LA:        " + identityLine(p) + "\r";
            list += "\r";
        }
        return "The TARLO data return for DfE " + prefix_ + ", " + name_ +
               " cannot be imported: once its pupils are matched to the LA's pupils by UPN and former UPN, more "
               "than one pupil would hold the same UPN at the LA:\r\r" +
               list +
               "Please check the UPNs and former UPNs of these pupils with the school and in the LA's records, "
               "then import the return again.\r\rNo data has been changed.";
    }

    // For an archive whose name fits the effective year while the current-year table that name
    // promises is not inside.
    std::string contentsText() const {
        const std::string y = parts_.years.yearText();
        return "Whilst the name of the zip file you are trying to import for school number " + prefix_ +
               " is in the correct format for an export of TARLO data for " + y +
               " for transfer to the LA, the contents of the zip file are not as expected.  Usually, this occurs "
               "because an older or anonymised data export zip file has been renamed to use the naming format for "
               "a " +
               y +
               " LA transfer file.\r\rPlease ask the school to recreate and resubmit their export of TARLO data for "
               "transfer to the LA.";
    }

    // For a current-year table without the column PUPPREM1, which read takes as the sign of an
    // older export.
    std::string olderVersionText() const {
        const std::string y = parts_.years.yearText();
        return "The export of TARLO data for " + y +
               " for transfer to the LA that you are attempting to import for school number " + prefix_ +
               " was created using an older version of TARLO and cannot be imported into this version.\r\rPlease ask "
               "the school to recreate their export of TARLO data for transfer to the LA once they have updated "
               "their TARLO system to version 1.5.0.0 or above; the export of data for transfer to the LA can be "
               "carried out immediately after the update via the menu option 'Options | Set TARLO effective "
               "year', selecting to run as TARLO " +
               y + ", and running the export of TARLO data for transfer to the LA.";
    }

    std::vector<MatchedReturnPupil> matched_;
};

}  // namespace

// Works in three passes, from the strongest evidence to the weakest, and finishes each pass for
// all pupils before the next. A weak match can therefore never take an LA pupil that another
// return pupil would match more strongly. The result keeps the order of the input; the sorting
// affects just who chooses first.
std::vector<MatchedReturnPupil> matchReturnPupils(const std::vector<PupilIdentity> &school,
                                                  const std::vector<PupilIdentity> &la) {
    std::vector<MatchedReturnPupil> out(school.size());
    // Indexes are sorted instead of the pupils, so out[i] stays the partner of school[i]. Pupils
    // without a former UPN have thirteen leading blanks in their key and so come first.
    std::vector<std::size_t> order(school.size());
    for (std::size_t i = 0; i < school.size(); ++i) {
        out[i].school = school[i];
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return fupnUpnKey(school[a]) < fupnUpnKey(school[b]); });
    // The LA's pupils by UPN, each list in the order of their former UPNs (the order UPN_FUPN).
    std::map<std::string, std::vector<std::size_t>> byUpn;
    for (std::size_t j = 0; j < la.size(); ++j)
        if (!la[j].upn.empty()) byUpn[la[j].upn].push_back(j);
    for (auto &[upn, list] : byUpn)
        std::stable_sort(list.begin(), list.end(),
                         [&](std::size_t a, std::size_t b) { return la[a].formerUpn < la[b].formerUpn; });
    std::vector<bool> taken(la.size(), false);
    // Marks the LA pupil as used and records the match. The caller passes the two statuses of its
    // pass, and the comparison of identities picks one. An LA pupil's id must not be 0, because
    // the later passes read 0 as unmatched.
    const auto claim = [&](MatchedReturnPupil &m, std::size_t j, int same, int differ) {
        taken[j] = true;
        m.la = la[j];
        m.laId = la[j].pupilId;
        m.status = sameIdentity(m.school, la[j]) ? same : differ;
    };
    // Gives the index of the first unclaimed LA pupil with this UPN, or -1. A null formerUpn asks
    // for no check of the former UPN, and an empty one has the same effect, so a pupil without a
    // former UPN can match on the UPN alone in the first pass.
    const auto firstFree = [&](const std::string &upn, const std::string *formerUpn) -> std::ptrdiff_t {
        const auto it = byUpn.find(upn);
        if (upn.empty() || it == byUpn.end()) return -1;
        for (std::size_t j : it->second)
            if (!taken[j] && (!formerUpn || formerUpn->empty() || la[j].formerUpn == *formerUpn))
                return static_cast<std::ptrdiff_t>(j);
        return -1;
    };
    for (std::size_t i : order)  // UPN and former UPN
        if (const auto j = firstFree(out[i].school.upn, &out[i].school.formerUpn); j >= 0)
            claim(out[i], static_cast<std::size_t>(j), 4, 3);
    // Say the return gives UPN B with former UPN A, and the LA still knows the pupil under A. The
    // first pass finds nothing under B, and this one claims the LA's pupil A with status 2, or 1
    // if the identity differs.
    for (std::size_t i : order)  // the former UPN as the LA pupil's UPN
        if (out[i].laId == 0 && !out[i].school.formerUpn.empty())
            if (const auto j = firstFree(out[i].school.formerUpn, nullptr); j >= 0)
                claim(out[i], static_cast<std::size_t>(j), 2, 1);
    // Example: both sides hold UPN B, but the return gives former UPN A and the LA has none. The
    // first pass refused this pair, and without this pass the pupil would be added as a second
    // holder of B.
    for (std::size_t i : order)  // the UPN whatever the former UPNs say: never a second pupil with one UPN
        if (out[i].laId == 0)
            if (const auto j = firstFree(out[i].school.upn, nullptr); j >= 0)
                claim(out[i], static_cast<std::size_t>(j), 4, 3);
    return out;
}

// Works out who would hold each UPN after the merge, without touching a table. Return pupils count
// under the UPN they bring, and LA pupils count under their own unless a return pupil is merged
// into them, since that UPN is then replaced.
std::vector<UpnConflict> upnConflictsAfterMerge(const std::vector<MatchedReturnPupil> &matched,
                                                const std::vector<PupilIdentity> &la) {
    std::map<std::string, UpnConflict> byUpn;
    std::set<double> mergedInto;
    for (const MatchedReturnPupil &m : matched) {
        if (m.laId != 0) mergedInto.insert(m.laId);
        if (!m.school.upn.empty()) byUpn[m.school.upn].returned.push_back(m);
    }
    for (const PupilIdentity &p : la)
        if (!p.upn.empty() && !mergedInto.count(p.pupilId)) byUpn[p.upn].held.push_back(p);
    std::vector<UpnConflict> out;
    // Example: a return pupil with UPN B is matched through former UPN A to LA pupil 7, while LA
    // pupil 9 holds B. Under B stand one returned and one held pupil, which makes two and a
    // conflict. Pupil 7 is not counted under A any more.
    for (auto &[upn, c] : byUpn)
        if (!c.returned.empty() && c.returned.size() + c.held.size() > 1) {
            c.upn = upn;
            out.push_back(std::move(c));
        }
    return out;
}

// LA number 123 gives "123*_TARLODATA2012.zip" for 2012, and "123*_TARLODATA.zip" for 2010, when
// the name carries no year. A number that is empty or not all digits is dropped, and the mask then
// takes any school's file.
std::string schoolReturnMask(const std::string &laNumber, int effectiveYear) {
    const bool whole = !laNumber.empty() && std::all_of(laNumber.begin(), laNumber.end(),
                                                        [](unsigned char c) { return std::isdigit(c); });
    const std::string prefix = whole ? laNumber : std::string();
    return effectiveYear < 2011 ? prefix + "*_TARLODATA.zip"
                                : prefix + "*_TARLODATA" + std::to_string(effectiveYear) + ".zip";
}

bool ImportSchoolDataReturn(const ReturnParts &parts, ui::UserInterface &ui, ImportDirDlg &folders,
                            const ReturnImportServices &services) {
    return SchoolReturnImporter(parts, ui, services)
        .run(folders, schoolReturnMask(parts.installation.LaNumber, parts.years.EffectiveYear));
}

}  // namespace tarlo::imports::returns
