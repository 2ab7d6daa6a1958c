#include "reports/defs/BasicRepPupils.h"

#include <optional>

#include <map>

#include "core/analysis/AnalysisServices.h"
#include "core/audit/AutoTargets.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/Calculate.h"
#include "core/modules/PupilKey.h"
#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/conversions/NcYears.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmComparative.h"
#include "core/modules/TdmPupilData.h"
#include "core/table/ReportTable.h"

namespace tarlo::reports {

namespace {

std::string senAbbreviation(const core::LookupLists &l, const std::string &code) {
    for (const std::string &e : l.SenStatusAbbreviations)
        if (e.size() > code.size() && e.compare(0, code.size(), code) == 0 && e[code.size()] == '=')
            return e.substr(code.size() + 1);
    return {};
}

dbf::Date dateOf(const dbf::Value &v) { return v.isBlank() || v.type() != dbf::ValueType::Date ? dbf::Date() : v.asDate(); }

// A field of the record, its calculated and looked-up ones too (FULLNAME, SEX, DOB ...).
dbf::Value valueOf(core::TableComponent &t, std::string_view field) {
    if (t.schema().indexOf(field) >= 0) return t.field(field);
    for (const core::DerivedFieldDecl &d : t.decl().derived) {
        if (d.name != field) continue;
        if (d.kind == core::DerivedKind::Lookup) return t.lookupField(field);
        return dbf::Value::text(t.calcField(field));
    }
    return {};
}

// The grouping field's value: a field of the record, or an expression over it.
std::string groupValue(core::TableComponent &t, const std::string &grouping, std::optional<dbf::expr::Expression> &compiled) {
    if (t.schema().indexOf(grouping) < 0) {
        bool derived = false;
        for (const core::DerivedFieldDecl &d : t.decl().derived) derived = derived || d.name == grouping;
        if (!derived) {
            if (!compiled) compiled = t.compile(grouping);
            return table::Cell::fromValue(t.evaluate(*compiled)).display();
        }
    }
    return table::Cell::fromValue(valueOf(t, grouping)).display();
}

bool isOneOf(std::string_view v, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (v == n) return true;
    return false;
}

// The pupil's record in another table of the report: the data set itself, a detail table that
// follows it, or one sought by pupil number. None when the pupil has no record there.
const core::TableComponent *pupilIn(core::TableComponent *t, core::TableComponent &self) {
    if (!t) return nullptr;
    if (t == &self) return t;
    if (!t->isOpen()) return nullptr;
    const double id = self.field(fields::Year::PUPIL_ID.name).asNumber();
    if (t->master() == &self) {
        if (t->eof() || t->isEmpty() || t->field("PUPIL_ID").asNumber() != id) return nullptr;
        return t;
    }
    if (t->order() != "PUPIL_ID") t->setOrder("PUPIL_ID");
    return t->seek(core::pupilKey(id)) ? t : nullptr;
}

int codeOf(const core::TableComponent *t, std::string_view field) {
    if (!t || !t->isOpen() || t->schema().indexOf(field) < 0) return 0;
    const dbf::Value v = t->field(field);
    return v.isBlank() ? 0 : static_cast<int>(v.asNumber());
}

// Percentile rows by need, aspect and year group, sought once each.
class Percentiles {
public:
    explicit Percentiles(core::TableComponent &t) : table_(t) {}
    std::optional<std::pair<double, double>> find(const std::string &key) {
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        std::optional<std::pair<double, double>> row;
        if (table_.isOpen()) {
            if (table_.order() != "NEEDSUBJYR") table_.setOrder("NEEDSUBJYR");
            if (table_.seek(key))
                row = std::make_pair(table_.field(fields::Percentiles::PCT_5.name).asNumber(),
                                     table_.field(fields::Percentiles::PCT_95.name).asNumber());
        }
        cache_.emplace(key, row);
        return row;
    }

private:
    core::TableComponent &table_;
    std::map<std::string, std::optional<std::pair<double, double>>> cache_;
};

// The aspects of the pupil the data set stands on.
void readAspects(const BasicRepParts &parts, const BasicRepRequest &r, const BasicRepData &d,
                 const BasicRepChecks &checks, Percentiles &percentiles, BasicRepAspects &a) {
    core::TableComponent &self = *d.dataSet;
    const std::string &n = r.name;
    const auto &fields = parts.aspects.AspectResultFields;
    const auto &prefixes = parts.aspects.AspectTargetPrefixes;
    const int count = std::min<int>(core::kAspectCount, int(std::min(fields.size(), prefixes.size())));
    const core::TableComponent *last = pupilIn(d.lastYear, self);
    for (int i = 0; i < count; ++i) {
        const std::size_t k = std::size_t(i);
        a.result[k] = codeOf(&self, fields[k]);
        a.target1[k] = codeOf(&self, prefixes[k] + "_T1");
        a.target2[k] = codeOf(&self, prefixes[k] + "_T2");
        a.lastResult[k] = codeOf(last, fields[k]);
    }
    const bool errorList = isErrorListName(n);
    const core::TableComponent *year = pupilIn(d.yearTable, self);
    a.inYearTable = year != nullptr;
    if (year) {
        for (int kind = 0; kind < 3; ++kind)
            for (int i = 0; i < count; ++i) {
                const std::size_t k = std::size_t(i);
                const std::string f = kind == 0 ? fields[k] : prefixes[k] + (kind == 1 ? "_T1" : "_T2");
                a.yearCode[std::size_t(kind)][k] = codeOf(year, f);
                if (!errorList) continue;
                const std::string stored =
                    year->schema().indexOf(f) >= 0 ? core::trimmed(table::Cell::fromValue(year->field(f)).display()) : std::string();
                a.yearStored[std::size_t(kind)][k] = stored;
                a.yearCodeValid[std::size_t(kind)][k] = !checks.validCode || checks.validCode(i, stored);
            }
        if (errorList) {
            // The checks read the year table's record of the pupil, which it now stands on.
            const int kind = errorListKind(n);
            a.yearValid[std::size_t(kind)] = !checks.valid || checks.valid(kind);
            a.yearComplete[std::size_t(kind)] = !checks.complete || checks.complete(kind);
        }
    }
    // Generated targets nobody has verified, of the current year table's pupils.
    const bool findFlags =
        isOneOf(n, {"ClassList", "ExportReport", "UnverifiedTargets"}) || (n == "DataReport" && d.yearTable == d.dataSet);
    if (findFlags && d.dataSet == &parts.pupilData.taMinus0) {
        a.autoTargetsLooked = true;
        if (r.currentTargetsOn && !parts.targets.AutoTargets1Stamp.empty())
            a.autoTarget1 = core::FindAutoTargetFlags(parts.autoTargets(), 1);
        if (r.yearAheadTargetsOn && !parts.targets.AutoTargets2Stamp.empty())
            a.autoTarget2 = core::FindAutoTargetFlags(parts.autoTargets(), 2);
    }
    if (n == "95thPercentileReport" || n == "5thPercentileReport") {
        const std::string need = core::SetBasisNeed(parts.analysis, r.basisNeed, self);
        const std::string yearGroup = core::padLeft(std::to_string(codeOf(&self, "YEAR_GRP")), 3);
        for (int i = 0; i < count; ++i)
            a.percentiles[std::size_t(i)] = percentiles.find(need + core::padRight(fields[std::size_t(i)], 10) + yearGroup);
    }
}

// The averages of the subject groups of the pupil the data set stands on.
void readSubjectAverages(const BasicRepParts &parts, const BasicRepData &d, BasicRepSubjectAverages &out) {
    core::TableComponent &self = *d.dataSet;
    const core::TableComponent *last = pupilIn(d.lastYear, self);
    // The groups by their codes ("LL" .. "ALL", SUBJ_NAME): the seven first are the columns. The
    // averages look a group up by its code, never by its display name.
    const auto &groups = parts.lookups.SubjectGroupNames;
    using K = core::AspectValueKind;
    for (std::size_t k = 0; k < 7; ++k) {
        const std::string group = k < groups.size() ? groups[k] : std::string();
        auto average = [&](const core::TableComponent *t, K kind) {
            if (!t) return BasicRepAverage{};
            const core::AspectScoreSum s =
                core::AverageAspectScore(parts.lookups.Levels, parts.lookups.Subjects, *t, kind, group);
            return BasicRepAverage{s.count, s.average};
        };
        out.lastResult[k] = average(last, K::Result);
        out.target[k] = average(&self, K::CurrentTarget);
        out.result[k] = average(&self, K::Result);
    }
}

}  // namespace

bool isPLevelName(std::string_view n) {
    return isErrorListName(n) ||
           isOneOf(n, {"ClassList", "UnverifiedTargets", "DataReport", "ExportReport", "RestoreReport",
                       "BaselineResults", "NegativeMovement", "PositiveMovement", "NegativeTargetThisYear",
                       "PositiveTargetThisYear", "NegativeTargetYearPlus2", "PositiveTargetYearPlus2",
                       "TargetProgressReport", "95thPercentileReport", "5thPercentileReport", "CurrentRankingReport"});
}

int errorListKind(std::string_view n) {
    if (isOneOf(n, {"InvalidScores", "IncompleteScores"})) return 0;
    if (isOneOf(n, {"InvalidTargets", "IncompleteTargets"})) return 1;
    return 2;
}

std::vector<BasicRepPupil> readBasicRepPupils(const BasicRepParts &parts, const BasicRepRequest &r,
                                              const BasicRepData &d, const BasicRepChecks &checks) {
    std::vector<BasicRepPupil> out;
    if (!d.dataSet || !d.dataSet->isOpen()) return out;
    core::TableComponent &t = *d.dataSet;
    auto text = [&t](std::string_view field) { return table::Cell::fromValue(valueOf(t, field)).display(); };
    auto flag = [&t](std::string_view field) {
        const dbf::Value v = valueOf(t, field);
        return v.type() == dbf::ValueType::Logical && v.asLogical();
    };
    const std::string grouping = r.groupField;
    std::optional<dbf::expr::Expression> compiled;
    const bool pLevel = isPLevelName(r.name) || r.name == "TargetReport";
    const bool subjectGroups = r.name == "SubjectTargetReport";
    Percentiles percentiles(parts.comparative.taPercentiles);
    if (t.isEmpty()) return out;
    for (t.first(); !t.eof(); t.next()) {
        BasicRepPupil p;
        p.sex = core::trimmed(text("SEX"));
        if (!grouping.empty()) {
            p.groupKey = groupValue(t, grouping, compiled);
            p.groupHeading = core::GroupHeadingText(parts.groupHeadings(), *d.dataSet, grouping, false, r.name);
        }
        p.selected = flag("SELECTED");
        p.schoolNumber = core::trimmed(text("SCHOOL_NUM"));

        p.fullname = text("FULLNAME");
        p.listName = d.interim ? text("SURNAME") + ", " + text("FORENAME") : p.fullname;
        p.provision = text("PROVISION").substr(0, 1);
        // The analysis of subject groups reads an earlier year's own NC year.
        const bool ownNcYear = subjectGroups ? !d.currentYearTable : d.interim;
        p.ncYear = ownNcYear ? text("NC_YEAR") : core::YearGroupToNcYear(parts.lookups.NcYears, text("YEAR_GRP"));
        p.cls = text("CLASS");
        p.adno = text("ADNO");
        p.sexCode = text("SEX");
        p.sen = senAbbreviation(parts.lookups, core::trimmed(text("SEN_STATUS")));
        for (int i = 0; i < 3; ++i) p.plascNeeds[std::size_t(i)] = text("PLASCNEED" + std::to_string(i + 1));
        p.firstLanguage = text("FIRST_LANG");
        p.ethnicity = text("ETHNICITY");
        // The import's staging table names the degree of learning difficulty LEARNDIFF.
        p.learnDiff = d.interim && text("LEARN_DIFF").empty() ? text("LEARNDIFF") : text("LEARN_DIFF");
        p.otherNeed1 = text("OTHERNEED1");
        p.otherNeed2 = text("OTHERNEED2");
        p.dob = dateOf(valueOf(t, "DOB"));
        p.doa = dateOf(valueOf(t, "DOA"));
        p.dol = dateOf(valueOf(t, "DOL"));
        p.arrivalUnknown = p.doa.isBlank() || p.doa < dbf::Date::fromYmd(1990, 12, 31);
        p.freeSchoolMeals = flag("FSM");
        p.inCare = flag("IN_CARE");
        for (int i = 0; i < 4; ++i) p.premium[std::size_t(i)] = flag("PUPPREM" + std::to_string(i + 1));
        if (pLevel) readAspects(parts, r, d, checks, percentiles, p.aspects);
        if (subjectGroups) readSubjectAverages(parts, d, p.subjects);
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace tarlo::reports
