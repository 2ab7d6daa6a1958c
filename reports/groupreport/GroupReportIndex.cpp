/*
 * Runs one group report: it checks that there are pupils and history to report on, completes a
 * copy of the window's request, then walks the filtered current-year table once and adds a
 * hand-built key to a temporary index for each pupil that passes the report's test. The report
 * form is then called while that index is the table's order, so the byte order of the keys decides
 * grouping and sequence. PassTables and PercentileRows supply what a test or key needs from other
 * tables. The steps depend on their order: lock, create the index, fill it, select it, unlock,
 * report; a cleanup guard undoes them on each way out.
 */
#include "reports/groupreport/GroupReportIndex.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "core/catalogue/TableFields.h"
#include "core/modules/TdmComparative.h"
#include "core/modules/TdmPupilData.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/conversions/LevelTable.h"
#include "core/conversions/NcYears.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/os/KeptMappings.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableFile.h"
#include "core/ui/UserInterface.h"
#include "reports/groupreport/RecordTests.h"
#include "reports/groupreport/RepSpec.h"

namespace tarlo::reports::groupreport {

namespace {

// Runs the given action when the scope ends, by return or by exception. Exceptions from the action
// are swallowed, because one leaving a destructor during unwinding would end the program. Copying
// is deleted so that the action runs once.
template <class F>
class Finally {
public:
    explicit Finally(F f) : f_(std::move(f)) {}
    ~Finally() {
        try {
            f_();
        } catch (...) {}
    }
    Finally(const Finally &) = delete;
    Finally &operator=(const Finally &) = delete;

private:
    F f_;
};

std::string yearGroupText(const dbf::Cursor &t) {
    return std::to_string(core::integerField(t, tarlo::fields::Year::YEAR_GRP.name));
}

// The other tables a pass reads for each pupil of the current year.
class PassTables {
public:
    // Opens just the tables this pass asks for, as the flags say. With no history years the
    // earlier table is left alone and previousYear() then returns null for each pupil. The
    // register has to be in PUPIL_ID order, since pupil() seeks by that key.
    PassTables(const GroupReportParts &parts, bool previousYear, bool pupils) : parts_(parts) {
        if (previousYear && parts.years.HistoryYearCount > 0) openPreviousYear();
        if (pupils) {
            core::TableComponent &p = parts.pupilData.taPupilsLookupLists;
            if (!p.isOpen()) p.open();
            if (p.order() != "PUPIL_ID") p.setOrder("PUPIL_ID");
            pupils_ = &p;
        }
    }

    // Last year's record of the pupil: the earlier year tables follow the current pupil in the
    // program, so the pass reads that year through a cursor of its own, by seek.
    const dbf::Cursor *previousYear(const std::string &key) {
        // Null covers both no earlier table and no record for this pupil. The pointer is to the
        // one shared cursor, which the next call moves, so read what is needed before seeking
        // another pupil.
        if (!previous_ || !previous_->seek(key)) return nullptr;
        return previous_.get();
    }
    // The pupil's record of the register; null when it has none.
    const dbf::Cursor *pupil(const std::string &key) {
        if (!pupils_ || !pupils_->seek(key)) return nullptr;
        return pupils_;
    }

private:
    // A table without a usable path, or whose file does not exist, counts as having no earlier
    // record: previous_ stays null and the pass goes on. Errors from opening an existing file do
    // reach the caller.
    void openPreviousYear() {
        core::TableComponent &t = parts_.pupilData.taMinus(1);
        std::string path;
        try {
            path = t.filePath();
        } catch (const dbf::DbfError &) {
            return;
        }
        if (!std::filesystem::exists(path)) return;
        previous_ = std::make_unique<dbf::Cursor>(t.name());
        core::openTableFile(*previous_, t, path, {.readOnly = true});
        previous_->setOrder("PUPIL_ID");
    }

    // Held by reference, so the parts must outlive this object.
    const GroupReportParts &parts_;
    std::unique_ptr<dbf::Cursor> previous_;
    core::TableComponent *pupils_ = nullptr;
};

// Percentile rows by need, aspect and year group, sought once each.
class PercentileRows {
public:
    explicit PercentileRows(core::TableComponent &table) : table_(table) {
        if (!table_.isOpen()) table_.open();
        if (table_.order() != "NEEDSUBJYR") table_.setOrder("NEEDSUBJYR");
    }
    // A key that is not in the table is cached as an empty optional, so a missing row costs one
    // seek however many pupils share the key.
    std::optional<PercentileRow> find(const std::string &key) {
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        std::optional<PercentileRow> row;
        if (table_.seek(key))
            row = PercentileRow{table_.field(tarlo::fields::Percentiles::PCT_5.name).asNumber(),
                                table_.field(tarlo::fields::Percentiles::PCT_95.name).asNumber()};
        cache_.emplace(key, row);
        return row;
    }

private:
    core::TableComponent &table_;
    std::map<std::string, std::optional<PercentileRow>> cache_;
};

struct AspectFields {
    std::vector<int> result, target1, target2;
};

// Resolves the field names to numbers once, so that the pass does not look them up for each
// record. Position i stands for the same aspect in all three lists, and the loop stops at
// kAspectCount because the codes are read into arrays of that size.
AspectFields aspectFields(const core::AspectVocabulary &aspects, const dbf::Cursor &t) {
    AspectFields f;
    for (std::size_t i = 0; i < aspects.AspectResultFields.size() && i < core::kAspectCount; ++i) {
        f.result.push_back(t.fieldIndex(aspects.AspectResultFields[i]));
        f.target1.push_back(t.fieldIndex(aspects.AspectTargetPrefixes[i] + "_T1"));
        f.target2.push_back(t.fieldIndex(aspects.AspectTargetPrefixes[i] + "_T2"));
    }
    return f;
}

// Zeroes the output first, so an aspect whose field is absent (a negative number) reads as 0 and
// does not keep the preceding pupil's code.
void readCodes(const dbf::Cursor &t, const std::vector<int> &fields, core::PerAspect<int> &out) {
    out.fill(0);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i] >= 0) out[i] = static_cast<int>(t.field(fields[i]).asNumber());
}

// A pupil without a register record yields blanks of the field's width, so the parts of the key
// that follow stay in the same columns as for other pupils.
std::string fieldRaw(const dbf::Cursor *t, std::string_view field, std::size_t width) {
    if (!t) return std::string(width, ' ');
    return t->field(field).asText();
}

}  // namespace

// Subtracting from 999 makes an ascending index list the highest codes first: code 45 gives "954"
// and code 60 gives "939", which sorts earlier. Padding with blanks keeps this true for short
// numbers, as a blank sorts before a digit: code 950 gives " 49". A code of 0 gives "999" and
// comes last; codes above 999 share "  0". Equal ranks then fall into name order.
std::string rankingKey(int levelCode, const std::string &nameAndId) {
    const int rank = std::clamp(999 - levelCode, 0, 999);
    return core::padLeft(std::to_string(rank), 3) + nameAndId;
}

void RunGroupReport(const GroupReportParts &parts, ui::UserInterface &ui, const RepSpecChoices &choices,
                    const GroupReportRun &run) {
    core::TableComponent &m = parts.pupilData.taMinus0;
    const std::string &name = choices.SelectedReportName;
    const int kind = choices.SelectedReportKind;

    // The count is of the filtered table, so this catches a choice of pupils that matches nobody
    // before anything is locked or created.
    if (m.count() == 0) {
        ui.inform(ui::MessageKind::Warning, kNoPupilRecords);
        return;
    }
    if ((name == "NegativeMovement" || name == "PositiveMovement" || name == "TargetReport") &&
        parts.years.HistoryYearCount == 0) {
        ui.inform(ui::MessageKind::Warning, kNoHistoricData);
        return;
    }
    // A copy, so the grouping of this run does not flow back into the choices the window keeps.
    GroupReportRequest request = choices.request;
    request.includesUnselected = choices.UnselectedExclusion.empty();
    request.groupBySex = run.groupBySex;
    request.pageBreakPerGroup = run.pageBreakPerGroup;
    request.groupIndex = run.groupIndex;
    request.groupCaption = run.groupCaption;
    // A refusal ends the run without a further message here. Validation comes before the lock and
    // the index, so nothing has to be undone, and it sees the group field as chosen, before the
    // ranking report replaces it below.
    if (run.validate && run.validatePupils && !run.validatePupils(name, request)) return;

    // The ranking report groups by the subject it ranks.
    const bool ranking = name == "CurrentRankingReport";
    if (ranking) request.groupField = choices.SelectedSubject;
    const std::string indexPath = parts.folders.TempFolder + "/" + kIndexFileName;
    bool indexOpen = false, locked = false;
    // Whatever happens from here on, the table is left in natural order without the index.
    Finally cleanUp([&] {
        // The report may have closed the table, hence the test. Natural order is selected before
        // the index file is closed, and the file can be deleted after that. The two flags record
        // how far the run got, so that an index not created or a lock not held is not released.
        if (m.isOpen()) {
            m.setOrder("");
            if (indexOpen) m.closeIndexFile(indexPath);
            if (locked) m.unlockTable();
        }
        std::error_code ec;
        dbf::os::letGoOfKeptMappingsOf(indexPath);  // or a kept one would keep the file's space
        std::filesystem::remove(indexPath, ec);
    });
    auto runReport = [&] {
        if (run.runReport) run.runReport(name, choices.SelectedSubject, request);
    };

    // These two kinds need neither lock nor index: the report reads the filtered table in natural
    // order.
    if (kind == 21 || kind == 26) {
        m.setOrder("");
        runReport();
        return;
    }
    if (!m.lockTable()) {
        // Listing the filtered pupils untested would print pupils the report is not about.
        ui.inform(ui::MessageKind::Error, kLockRefused);
        return;
    }
    locked = true;

    const bool analysing = kind == 2 || (kind >= 12 && kind <= 17);
    // Optional so that the progress display can be ended early, before a message or the report
    // form appears, and not at the end of the function.
    std::optional<ui::ProgressScope> progress;
    progress.emplace(ui.progress(),
                     ui::ProgressShow{.caption = "Generating " + run.reportText,
                                      .heading = {},
                                      .status = analysing ? "Analysing data" : "Generating temporary index",
                                      .stepDivisor = 1,
                                      .barVisible = true});
    ui.progress().SetProgressPosition(0);
    m.setOrder("");
    {
        std::error_code ec;
        std::filesystem::remove(indexPath, ec);  // a file left by a program that stopped half-way
    }
    try {
        dbf::TagDef tag;
        tag.name = kIndexTag;
        // Wide enough for the longest key: the sex, a group value, the selected mark, a key stage,
        // then class, surname and forename (names four bytes a character) and the pupil id, some
        // 320 bytes.
        tag.expression = "sxChar(400)";
        // A custom tag starts empty and takes just the keys added by hand below; the expression
        // above merely sets the key's type and length.
        tag.custom = true;
        m.createIndexFile(indexPath, {tag});
        // Set after creation has succeeded, so the cleanup does not try to close an index that was
        // not opened.
        indexOpen = true;
    } catch (const dbf::DbfError &) {
        progress.reset();
        ui.inform(ui::MessageKind::Warning, kIndexCreationFailed);
        return;
    }

    // What the keys and the tests read, worked out once for the pass.
    const RecordTest test = recordTestOfKind(kind);
    const std::string &groupField = request.groupField;
    const std::string &premiumGroup = parts.lookups.PupilPremiumFilterText;
    // Sex, ethnicity and first language are read from the register, so each pupil is looked up
    // there when one of them is in the key. The ranking key uses none of them.
    const bool byPupilsTable = !ranking && (choices.SexKeyField == "SEX" || groupField == "SEX" ||
                                            groupField == "ETHNICITY" || groupField == "FIRST_LANG");
    PassTables tables(parts, test && testReadsPreviousYear(kind), byPupilsTable);
    std::optional<PercentileRows> percentiles;
    if (test && testReadsPercentiles(kind)) percentiles.emplace(parts.comparative.taPercentiles);
    const AspectFields fields = aspectFields(parts.aspects, m);
    // Compiled once and evaluated for each record. An expression left empty here adds nothing to
    // the key.
    std::optional<dbf::expr::Expression> nameAndId, selectedKey, orderKey, premiumKey;
    if (ranking)
        nameAndId = m.compile("UPPER(SURNAME+FORENAME)+STR(PUPIL_ID,8,0)");
    else {
        if (!choices.SelectedKeyExpression.empty()) selectedKey = m.compile(choices.SelectedKeyExpression);
        if (!choices.OrderKeyExpression.empty()) orderKey = m.compile(choices.OrderKeyExpression);
        // The check for an empty text matters: a report without a group field would otherwise
        // match it and be split by premium. Pupils meeting the filter get "A" and so come before
        // the "B" pupils.
        if (!premiumGroup.empty() && groupField == premiumGroup)
            premiumKey = m.compile("IIF(" + parts.lookups.PupilPremiumFilter + ",\"A\",\"B\")");
    }
    // A subject that is not a field of the table gives -1; keyOf then takes code 0, so the pupils
    // all rank 999 and come out by name.
    const int subjectField = ranking ? m.fieldIndex(choices.SelectedSubject) : -1;

    PupilCodes codes;
    RecordTestServices services;
    services.scoreOfCode = [&parts](int code) { return core::ScoreOfCode(parts.lookups.Levels, code); };
    services.learningDifficultyCodes = &parts.lookups.LearningDifficultyCodes;
    services.otherNeedCodes = &parts.aspects.OtherNeedCodes;
    std::string basisKey, yearGroup;
    if (percentiles)
        services.percentile = [&](int aspect) {
            // Reads basisKey and yearGroup by reference; the pass must set both for the current
            // record before it calls the test. The widths must match the NEEDSUBJYR key: the
            // aspect field padded on the right to 10 characters, the year group on the left to 3,
            // so year 7 becomes "  7".
            const std::string key =
                basisKey + core::padRight(parts.aspects.AspectResultFields[aspect], 10) + core::padLeft(yearGroup, 3);
            return percentiles->find(key);
        };

    // Builds the key of the table's current record. The leftmost part weighs most in the sort:
    // sex, then one group value, the selected mark, the order prefix and the order expression.
    // Each part needs a steady width, or the parts after it would be compared out of step; this is
    // why key stage and NC year are padded to 3.
    auto keyOf = [&](const dbf::Cursor *pupil) {
        if (ranking) {
            const int code = subjectField >= 0 ? static_cast<int>(m.field(subjectField).asNumber()) : 0;
            return rankingKey(code, m.evaluate(*nameAndId).asText());
        }
        std::string key;
        if (choices.SexKeyField == "SEX") key += fieldRaw(pupil, "SEX", 1);
        if (groupField == "KEY_STAGE")
            key += core::padRight(core::YearGroupToKeyStage(parts.lookups.NcYears, yearGroupText(m)), 3);
        else if (groupField == "NC_YEAR")
            key += core::padRight(core::YearGroupToNcYear(parts.lookups.NcYears, yearGroupText(m)), 3);
        else if (groupField == "CLASS" || groupField == "LEARN_DIFF" || groupField == "SEN_STATUS")
            key += m.field(groupField).asText();
        else if (premiumKey)
            key += m.evaluate(*premiumKey).asText();
        else if (groupField == "SEX")
            key += fieldRaw(pupil, "SEX", 1);
        else if (groupField == "FSM" || groupField == "IN_CARE")
            key += core::logicalField(m, groupField) ? "A" : "B";
        else if (groupField == "ETHNICITY")
            key += fieldRaw(pupil, "ETHNICITY", 4);
        else if (groupField == "FIRST_LANG")
            key += fieldRaw(pupil, "FIRST_LANG", 3);
        // Placed after the group value and before the order parts, so selected and unselected
        // pupils are separated within each group and not across the whole report.
        if (selectedKey) key += m.evaluate(*selectedKey).asText();
        if (choices.OrderKeyPrefix == "KEY_STAGE")
            key += core::padRight(core::YearGroupToKeyStage(parts.lookups.NcYears, yearGroupText(m)), 3);
        else if (choices.OrderKeyPrefix == "NC_YEAR")
            key += core::padRight(core::YearGroupToNcYear(parts.lookups.NcYears, yearGroupText(m)), 3);
        if (orderKey) key += m.evaluate(*orderKey).asText();
        return key;
    };

    // Refusals are counted and reported together after the pass; the length kept is that of the
    // first refused key.
    std::size_t refused = 0, refusedLength = 0;
    {
        const std::uint32_t n = m.count();
        m.setSequential(true);
        // Sequential reading is switched off when this block ends, also when a record throws, so
        // the report form does not inherit it.
        Finally sequentialOff([&] { m.setSequential(false); });
        std::uint32_t k = 0;
        for (bool on = m.first(); on && !m.eof(); on = m.next()) {
            ++k;
            // The product is taken in 64 bits because a record number times 100 can exceed 32
            // bits. Record 50 of 200 gives 25; the maximum with 1 keeps a count of 0 from dividing
            // by zero.
            ui.progress().SetProgressPosition(static_cast<int>(std::uint64_t(k) * 100 / std::max<std::uint32_t>(n, 1)));
            const std::string pupilKey = core::pupilKey(m.field(tarlo::fields::Year::PUPIL_ID.name).asNumber());
            const dbf::Cursor *pupil = byPupilsTable ? tables.pupil(pupilKey) : nullptr;
            if (test) {
                readCodes(m, fields.result, codes.current);
                readCodes(m, fields.target1, codes.target1);
                readCodes(m, fields.target2, codes.target2);
                if (testReadsNeeds(kind)) {
                    const std::string_view census[] = {tarlo::fields::Year::PLASCNEED1.name,
                                                       tarlo::fields::Year::PLASCNEED2.name,
                                                       tarlo::fields::Year::PLASCNEED3.name};
                    for (int i = 0; i < 3; ++i) codes.needs.census[i] = m.field(census[i]).asText();
                    codes.needs.learnDiff = m.field(tarlo::fields::Year::LEARN_DIFF.name).asText();
                    codes.needs.otherNeed1 = m.field(tarlo::fields::Year::OTHERNEED1.name).asText();
                    codes.needs.otherNeed2 = m.field(tarlo::fields::Year::OTHERNEED2.name).asText();
                }
                // Cleared for each record, so a pupil without an earlier record is tested as
                // having none and not with the codes of the pupil before.
                codes.previous.reset();
                if (testReadsPreviousYear(kind))
                    if (const dbf::Cursor *prev = tables.previousYear(pupilKey)) {
                        codes.previous.emplace();
                        readCodes(*prev, fields.result, *codes.previous);
                    }
                if (percentiles) {
                    // Must come before the test, whose percentile service builds its key from
                    // these two values.
                    basisKey = core::SetBasisNeed(parts.analysis, request.basisNeed, m);
                    yearGroup = yearGroupText(m);
                }
                // A pupil who fails gets no key, and so does not exist for a report reading
                // through the index.
                if (!test(codes, services)) continue;
            }
            const std::string key = keyOf(pupil);
            bool added = false;
            try {
                // A false result and an exception count alike as a refusal, and the pass goes on
                // to the next pupil so that the total is complete.
                added = m.addKey(kIndexTag, key);
            } catch (const dbf::DbfError &) {}
            if (!added) {
                if (refused++ == 0) refusedLength = key.size();
            }
        }
    }
    if (refused > 0) {
        // One message for the pass: a report missing pupils it should list is not produced.
        progress.reset();
        ui.inform(ui::MessageKind::Error, "Key add failed, length =" + std::to_string(refusedLength) + "\r\r" +
                                              std::to_string(refused) +
                                              " pupil records could not be indexed; the report has not been produced.");
        return;
    }
    // From here the table is seen through the new index, so the emptiness test below asks whether
    // any pupil passed, not whether the filter found any.
    m.setOrder(kIndexTag);
    m.first();
    if (m.isEmpty()) {
        progress.reset();
        const std::string message =
            noPupilsPassMessage(name, parts.years.yearText(-1), parts.years.yearText(), parts.years.yearText(1));
        // A report name with no message of its own ends the run silently.
        if (!message.empty()) ui.inform(ui::MessageKind::Information, message);
        return;
    }
    progress.reset();
    // Filling is over, so the lock is released before the report form runs, and the flag is
    // cleared to keep the cleanup from unlocking a second time. The index stays open for the
    // report and is deleted once runReport returns, so the form must have finished with the table
    // by then.
    m.unlockTable();
    locked = false;
    runReport();
}

}  // namespace tarlo::reports::groupreport
