#pragma once
// A School tree of the 2011 effective year with one history year, both target sets on, and five
// pupils of year group 5 in classes 4A and 4B whose Reading (and one pupil's Interacting) results
// of 2010 and 2011 show every record test one way or the other:
//
//   pupil        sex class sel.  READING 2010 -> 2011    INTERACT 2010 -> 2011
//   1 Able Ann   F   4B    T     P4 -> P7 (+3.0)
//   2 Bell Bo    M   4B    T     P2ii -> P5 (+2.5)
//   3 Cole Cy    M   4A    T     no 2010 record -> P8
//   4 Dunn Di    F   4A    T     P7 -> P7                P10 -> P9
//   5 Egan Ed    U   4A    F     P6 -> P6
//
// Percentiles.dbf has the one row ANY/READING/5 with PCT_5 2.00 and PCT_95 7.00. The tables are
// open as the report selection opens them; `reported` records the pupils a report form would
// read, in the order it reads them.

#include <filesystem>
#include <string>
#include <vector>

#include "core/conversions/LookupLoad.h"
#include "reports/groupreport/GroupReportContext.h"
#include "reports/groupreport/GroupReportIndex.h"
#include "reports/groupreport/RepSpec.h"
#include "tests/core/dbf/support/TempDir.h"
#include "tests/pupils/PupilListWorld.h"

namespace tarlo::reports::groupreport::test {

using core::test::num;
using core::test::txt;

inline constexpr int kP2ii = 4, kP4 = 7, kP5 = 8, kP6 = 9, kP7 = 10, kP8 = 11, kP9 = 12, kP10 = 13;

class RepSpecWorld : public pupils::test::PupilListWorld {
public:
    RepSpecWorld() {
        loadLevelsAndSubjects();
        ctx.years.HistoryYearCount = 1;
        ctx.analysis.BasisNeedSetting = 0;
        ctx.lookups.SchoolClasses = {"4A", "4B"};
        ctx.lookups.SchoolNcYears = {"Y05"};
        ctx.lookups.SchoolKeyStages = {"KS1", "KS2"};
        ctx.lookups.PupilPremiumFilter = "PUPPREM1.or.PUPPREM2.or.PUPPREM3.or.PUPPREM4";
        ctx.lookups.PupilPremiumFilterText = "PUPPREM1 or PUPPREM2 or PUPPREM3 or PUPPREM4";
        ctx.folders.TempFolder = ctx.dmPupilData.databasePath() + "../Temp";
        std::filesystem::create_directories(ctx.folders.TempFolder);

        struct Row {
            double id;
            const char *surname, *forename, *sex, *klass;
            bool selected;
            int reading2010, reading2011, interact2010, interact2011;
        };
        const Row rows[] = {
            {1, "ABLE", "Ann", "F", "4B", true, kP4, kP7, 0, 0},
            {2, "BELL", "Bo", "M", "4B", true, kP2ii, kP5, 0, 0},
            {3, "COLE", "Cy", "M", "4A", true, -1, kP8, 0, 0},
            {4, "DUNN", "Di", "F", "4A", true, kP7, kP7, kP10, kP9},
            {5, "EGAN", "Ed", "U", "4A", false, kP6, kP6, 0, 0},
        };
        for (const Row &r : rows) {
            add({r.id, r.surname, r.forename, r.klass, 5, r.selected});
            setCodes(0, r.id, {{"READING", r.reading2011}, {"INTERACT", r.interact2011}});
            if (r.reading2010 >= 0)
                addYearRecord(1, r.id,
                              {{"READING", num(r.reading2010)},
                               {"INTERACT", num(r.interact2010)},
                               {"YEAR_GRP", num(4)},
                               {"SCHOOL_NUM", txt("9991234")}});
            append(ctx.dmPupilData.taPupils, {{"PUPIL_ID", num(r.id)},
                                              {"SCHOOL_NUM", txt("9991234")},
                                              {"SURNAME", txt(r.surname)},
                                              {"FORENAME", txt(r.forename)},
                                              {"SEX", txt(r.sex)}});
        }
        ctx.dmComparative.taPercentiles.createTable();
        append(ctx.dmComparative.taPercentiles, {{"MAIN_NEED", txt("ANY")},
                                                 {"SUBJECT", txt("READING")},
                                                 {"YEAR", num(5)},
                                                 {"PCT_5", num(2.0)},
                                                 {"PCT_95", num(7.0)}});
        openReportTables();
    }

    // The pupils' year records carry their codes in fields set after the record is made.
    void setCodes(int slot, double id, const std::vector<std::pair<std::string, int>> &codes) {
        dbf::Cursor c;
        c.open(ctx.dmPupilData.taMinus(slot).filePath(), options());
        for (c.first(); !c.eof(); c.next()) {
            if (c.field("PUPIL_ID").asNumber() != id) continue;
            c.edit();
            for (const auto &[field, code] : codes) c.setField(field, num(code));
            c.post();
        }
        c.close();
    }

    void setClass(double id, const std::string &klass) {
        dbf::Cursor c;
        c.open(ctx.dmPupilData.taMinus0.filePath(), options());
        for (c.first(); !c.eof(); c.next()) {
            if (c.field("PUPIL_ID").asNumber() != id) continue;
            c.edit();
            c.setField("CLASS", txt(klass));
            c.post();
        }
        c.close();
    }

    void openReportTables() {
        openCurrentYear();
        core::TableComponent &pupils = ctx.dmPupilData.taPupilsLookupLists;
        pupils.open();
        pupils.setOrder("PUPIL_ID");
        ctx.dmComparative.taPercentiles.open();
        ctx.dmComparative.taPercentiles.setOrder("NEEDSUBJYR");
    }

    RepSpecServices services() {
        RepSpecServices s;
        s.runReport = [this](const std::string &name, const std::string &subject, const GroupReportRequest &request) {
            reportName = name;
            reportSubject = subject;
            ++reports;
            indexFileWhileReporting = std::filesystem::exists(indexPath());
            reported = listedIds();
            reportRequest = request;
            if (reportThrows) throw std::runtime_error("the report form failed");
        };
        s.validate = [this](const std::string &, const GroupReportRequest &request) {
            validatedRequest = request;
            return validates;
        };
        return s;
    }

    std::string indexPath() const { return ctx.folders.TempFolder + "/" + kIndexFileName; }

    // The shown position of a kind's node.
    static int shownIndexOf(const RepSpec &window, int kind) {
        const auto &nodes = window.reportNodes();
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].kind == kind) return static_cast<int>(i);
        return -1;
    }

    static int indexOf(const std::vector<std::string> &items, const std::string &text) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == text) return static_cast<int>(i);
        return -1;
    }

    RepSpecChoices choices;
    std::vector<int> reported;
    std::string reportName, reportSubject;
    // What the report and the validation before it were handed.
    GroupReportRequest reportRequest, validatedRequest;
    int reports = 0;
    bool indexFileWhileReporting = false;
    bool reportThrows = false;
    bool validates = true;

private:
    void loadLevelsAndSubjects() {
        dbf::test::TempDir dir;
        using core::test::readReferenceCsv;
        core::test::writeTable(dir.file("PData.dbf"), "PData.dbf", readReferenceCsv("PData.csv"));
        core::test::writeTable(dir.file("PAspects.dbf"), "PAspects.dbf", readReferenceCsv("PAspects.csv"));
        core::test::writeTable(dir.file("PSubjects.dbf"), "PSubjects.dbf", readReferenceCsv("PSubjects.csv"));
        dbf::Cursor pdata, aspects, subjects;
        pdata.open(dir.file("PData.dbf"));
        aspects.open(dir.file("PAspects.dbf"));
        subjects.open(dir.file("PSubjects.dbf"));
        ctx.lookups.Levels = core::loadLevelTable(pdata);
        ctx.lookups.Subjects = core::loadSubjects(aspects, subjects);
    }
};

}  // namespace tarlo::reports::groupreport::test
