#pragma once
// A pupil worked out by hand: effective year 2011, year group 5, category of need ignored.
// Reading P4 (2009), P5 (2010), P6 (2011), current-year target P6 (an unverified automatic one),
// year-ahead target P7; Writing P5 (2009), P6 (2010), current-year target P6 typed in. Fitted
// "ANY" Reading rows for year groups 3-6 with the 50th percentile (and mean) at 4, 5, 6 and 7.5.
// The level, aspect and subject tables are the shipped ones.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/conversions/LookupLoad.h"
#include "core/dbf/cursor/Cursor.h"
#include "progress/ProgressTable.h"
#include "tests/core/conversions/ReferenceData.h"
#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::progress::test {

inline constexpr int kP4 = 7, kP5 = 8, kP6 = 9, kP7 = 10;

class ProgressFixture : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dbf::test::TempDir dir;
        using core::test::readReferenceCsv;
        core::test::writeTable(dir.file("PData.dbf"), "PData.dbf", readReferenceCsv("PData.csv"));
        core::test::writeTable(dir.file("PAspects.dbf"), "PAspects.dbf", readReferenceCsv("PAspects.csv"));
        core::test::writeTable(dir.file("PSubjects.dbf"), "PSubjects.dbf", readReferenceCsv("PSubjects.csv"));
        dbf::Cursor pdata, aspects, subjects;
        pdata.open(dir.file("PData.dbf"));
        aspects.open(dir.file("PAspects.dbf"));
        subjects.open(dir.file("PSubjects.dbf"));
        levels_ = new core::LevelTable(core::loadLevelTable(pdata));
        subjects_ = new core::SubjectTable(core::loadSubjects(aspects, subjects));
    }
    static void TearDownTestSuite() {
        delete levels_;
        delete subjects_;
        levels_ = nullptr;
        subjects_ = nullptr;
    }

    void SetUp() override {
        codes2 = {{"READING", kP4}, {"WRITING", kP5}};
        codes1 = {{"READING", kP5}, {"WRITING", kP6}};
        codes0 = {{"READING", kP6}, {"READ_T1", kP6}, {"READ_T2", kP7}, {"WRITE_T1", kP6}};
        const double means[] = {4, 5, 6, 7.5};
        for (int yg = 3; yg <= 6; ++yg) {
            const double m = means[yg - 3];
            core::FittedPercentiles f;
            f.pct5 = m - 1.5, f.pct25 = m - 0.5, f.pct50 = m, f.pct75 = m + 0.5, f.pct95 = m + 1.5;
            f.mean = m;
            f.stdDev = 1;
            fitted[core::fittedPercentileKey("ANY  ", "READING", yg)] = f;
        }
    }

    ProgressSources sources() const {
        ProgressSources s;
        s.levels = levels_;
        s.subjects = subjects_;
        s.fitted = [this](const std::string &key) -> std::optional<core::FittedPercentiles> {
            auto it = fitted.find(key);
            if (it == fitted.end()) return std::nullopt;
            return it->second;
        };
        s.basisNeedKey = "ANY  ";
        s.basisNeedIgnored = true;
        s.effectiveYear = 2011;
        s.currentTargetsOn = true;
        s.yearAheadTargetsOn = true;
        return s;
    }

    static PupilProgressRecord::Codes codesOf(const std::map<std::string, int, std::less<>> &codes) {
        return [&codes](std::string_view field) {
            auto it = codes.find(field);
            return it == codes.end() ? 0 : it->second;
        };
    }

    PupilProgressRecord pupil() const {
        PupilProgressRecord p;
        p.minus2 = codesOf(codes2);
        p.minus1 = codesOf(codes1);
        p.minus0 = codesOf(codes0);
        p.yearGroup = 5;
        p.forename = "Ann";
        p.surname = "Example";
        p.autoTargets1[0] = true;  // Reading's current-year target came from the generation
        return p;
    }

    std::map<std::string, int, std::less<>> codes2, codes1, codes0;
    std::map<std::string, core::FittedPercentiles> fitted;
    static inline core::LevelTable *levels_ = nullptr;
    static inline core::SubjectTable *subjects_ = nullptr;
};

}  // namespace tarlo::progress::test
