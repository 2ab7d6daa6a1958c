// What a generated tree holds: settings rows that each installation type's start-up accepts,
// accounts that belong to the installation, and pupils whose results, targets, needs and audit
// rows agree with each other and with the level table.

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <map>
#include <set>

#include "tests/tools/mkdemo/DemoSupport.h"
#include "core/security/PasswordHash.h"

namespace tarlo::mkdemo {
namespace {

using dbf::Date;
using test::readTable;
using test::Rows;
using test::smallTree;
using test::TempDir;

// Writes small demo trees into temporary folders and reads their tables back to check that they
// are consistent. One group of tests compares the settings, schools and accounts of each
// installation type with a row of expected values, then covers a tree without users and the text
// of TARLO.INI. The other group builds lookups from the level table and the pupil register, then
// walks the year tables from oldest to newest, comparing each record with its audit history and
// with earlier results. Every test writes its tree before reading it, and the options that wrote
// the tree are also the ones used to read it.
struct SettingsCase {
    const char *name;
    InstallType type;
    const char *systemType;
    bool hq, vorn, vornUser;
    const char *leaNumber;
    const char *schoolNumber;  // SiteSettings
    const char *schoolType;
    const char *userInstallation;  // USERS.SCHOOL_NUM
    std::set<std::string> roles;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is reported by its name
// instead of as a dump of the struct's bytes.
void PrintTo(const SettingsCase &c, std::ostream *os) { *os << c.name; }

// Holds no state. The plain TESTs below that share this name do not use the fixture: instantiation
// puts "Types/" before the parameterised suite's name, so the two remain separate suites.
class InstallationSettings : public ::testing::TestWithParam<SettingsCase> {};

// Takes the iteration count and salt out of the stored record, derives a new record from the
// candidate password with them, and compares the two strings. A record with another prefix or too
// short a salt counts as no match.
bool passwordMatches(const std::string &record, const std::string &password) {
    // $pbkdf2-sha256$i=N$salt$hash
    const std::string prefix = "$pbkdf2-sha256$i=";
    // Searching backwards from position 0 can only match at the very start, so this is a
    // starts-with test.
    if (record.rfind(prefix, 0) != 0) return false;
    // The prefix is 17 characters long. With "i=1000" the digits start at 17, the next '$' is at
    // 21 and saltAt is 22, so the count below is taken as 22 - 1 - 17 = 4 characters.
    const std::size_t saltAt = record.find('$', prefix.size()) + 1;
    const std::size_t hashAt = record.find('$', saltAt) + 1;
    const int iterations = std::stoi(record.substr(prefix.size(), saltAt - 1 - prefix.size()));
    // The padding is put back because EVP_DecodeBlock works on groups of four characters: a
    // 16-byte salt is 22 characters of unpadded base64, and two '=' make it 24.
    std::string salt64 = record.substr(saltAt, hashAt - 1 - saltAt);
    while (salt64.size() % 4) salt64 += '=';
    // EVP_DecodeBlock counts padding as decoded bytes, so 24 characters give 18, the last two of
    // them zero. That is why the test below is for at least 16 and only the first 16 are copied.
    // Malformed input returns -1 and fails the same test.
    unsigned char decoded[64];
    const int n = EVP_DecodeBlock(decoded, reinterpret_cast<const unsigned char *>(salt64.data()),
                                  static_cast<int>(salt64.size()));
    if (n < 16) return false;
    std::array<std::uint8_t, 16> salt{};
    std::copy(decoded, decoded + 16, salt.begin());
    // Comparing whole records also checks the way the salt and count are written, not just the
    // hash.
    return security::passwordRecord(password, salt, iterations) == record;
}

// Runs once for each SettingsCase. The order is settings rows first, then schools against
// authorities, then accounts.
TEST_P(InstallationSettings, HoldWhatStartUpRequires) {
    const SettingsCase &c = GetParam();
    TempDir dir;
    DemoOptions o = smallTree(dir.path(), c.type, 8, 3);
    // Has to be set before writing; the test without users below leaves it alone and expects an
    // empty USERS.DBF.
    o.users = true;
    writeDemoTree(o);

    const Rows local = readTable(o, "Data/SET/LocalSettings.dbf");
    const Rows system = readTable(o, "Data/SET/SystemSettings.dbf");
    const Rows site = readTable(o, "Data/SET/SiteSettings.dbf");
    const Rows global = readTable(o, "Data/SET/GlobalSettings.dbf");
    // These are assertions that stop the test, because the checks below read row 0 of each table.
    ASSERT_EQ(local.size(), 1u);
    ASSERT_EQ(system.size(), 1u);
    ASSERT_EQ(site.size(), 1u);
    ASSERT_EQ(global.size(), 1u);

    EXPECT_EQ(local.text(0, "SYS_TYPE"), c.systemType);
    EXPECT_EQ(system.logical(0, "HQ_VERSION"), c.hq);
    EXPECT_EQ(system.logical(0, "VORN"), c.vorn);
    EXPECT_EQ(system.logical(0, "VORN_USER"), c.vornUser);
    EXPECT_EQ(system.text(0, "LEA_NUM"), c.leaNumber);
    EXPECT_FALSE(system.text(0, "LEA").empty());
    EXPECT_EQ(system.text(0, "TEST_YEAR"), "2011");
    const double scheme = system.number(0, "SCHEME_NUM");
    EXPECT_TRUE(scheme >= 1 && scheme <= 5);
    // The two numbers sit in different tables, LocalSettings and SystemSettings, so a change to
    // how one is written must be made to the other too.
    EXPECT_EQ(local.number(0, "OLD_SCHNUM"), scheme) << "no scoring-scheme conversion pending";
    // A deadline before 1 May of the system year would be replaced at start-up.
    EXPECT_GE(system.at(0, "DEADLINE").asDate().julian, Date::fromYmd(2011, 5, 1).julian);
    EXPECT_TRUE(system.logical(0, "TARGETS1") && site.logical(0, "TARGETS1"));
    EXPECT_EQ(site.text(0, "SCHOOL_NUM"), c.schoolNumber);
    EXPECT_EQ(site.text(0, "SCHL_TYPE"), c.schoolType);
    EXPECT_EQ(site.text(0, "LOWHISTYR"), "2008");
    EXPECT_EQ(local.number(0, "LOW_PCTL"), -5);
    EXPECT_EQ(local.number(0, "HIGH_PCTL"), 5);
    EXPECT_FALSE(global.text(0, "CTF_VER").empty());

    // The school's own row, and for LA and Vorn modules the schools of their LAs only.
    const Rows schools = readTable(o, "Data/LKP/Schools.dbf");
    const Rows auths = readTable(o, "Data/LKP/Auths.dbf");
    // The authorities whose schools may appear. For Vorn these are the rows whose VORN_ID is the
    // installation's own number, 900; for the other types each row of Auths counts, so the check
    // then only demands a known authority.
    std::set<std::string> las;
    for (std::size_t i = 0; i < auths.size(); ++i)
        if (!c.vorn || auths.text(i, "VORN_ID") == c.leaNumber) las.insert(auths.text(i, "LEA_NUM"));
    if (c.vorn) {
        EXPECT_EQ(las.size(), 4u);
    }
    bool ownSchool = false;
    for (std::size_t i = 0; i < schools.size(); ++i) {
        ownSchool |= schools.text(i, "SCHOOL_NUM") == c.schoolNumber;
        // A school number begins with its authority's three digits: 9991234 belongs to 999.
        EXPECT_TRUE(las.count(schools.text(i, "SCHOOL_NUM").substr(0, 3))) << schools.text(i, "SCHOOL_NUM");
    }
    // Headquarters types (LA and Vorn) must not find a school row of their own, and the other
    // types must.
    EXPECT_EQ(ownSchool, !c.hq);

    const Rows users = readTable(o, "Data/SET/USERS.DBF");
    const Rows counter = readTable(o, "Data/SET/Counter.dbf");
    // Sets, so that several accounts may share a role, while a repeated USER_ID makes ids smaller
    // than the table and fails the size comparison below.
    std::set<std::string> roles, ids;
    for (std::size_t i = 0; i < users.size(); ++i) {
        SCOPED_TRACE(users.text(i, "USER_NAME"));
        roles.insert(users.text(i, "ROLE"));
        ids.insert(users.text(i, "USER_ID"));
        EXPECT_EQ(users.text(i, "SCHOOL_NUM"), c.userInstallation);
        EXPECT_EQ(users.text(i, "SYS_TYPE"), c.systemType);
        EXPECT_TRUE(users.logical(i, "LIVE"));
        EXPECT_FALSE(users.logical(i, "CHANGE_PWD"));
        EXPECT_TRUE(passwordMatches(users.text(i, "PASSWORD"), kDemoUserPassword));
        // A different password must be refused; without this, a passwordMatches that accepted
        // anything would go unnoticed.
        EXPECT_FALSE(passwordMatches(users.text(i, "PASSWORD"), "TARLODEMO"));
    }
    // Equality works both ways: each expected role has at least one account, and no account has a
    // role outside the list.
    EXPECT_EQ(roles, c.roles);
    EXPECT_EQ(ids.size(), users.size());
    // The counter stands at the number of accounts written, not one past it; with no accounts it
    // is 0.
    EXPECT_EQ(counter.number(0, "NEXT_USER"), static_cast<double>(users.size()));
    EXPECT_FALSE(site.logical(0, "NEW_USER"));
}

// Used as it stands by the school case only. The others spell out a smaller set: classroom has no
// Administrator, LA and Vorn have no Teacher, and guest has neither.
const std::set<std::string> kAllRoles = {"System manager", "Administrator", "Teacher", "Guest"};

// The last argument names the tests after the cases, as in "HoldWhatStartUpRequires/school".
// GoogleTest needs these names to be unique and made of letters, digits and underscores, so keep
// to that when adding a case.
INSTANTIATE_TEST_SUITE_P(Types, InstallationSettings,
                         ::testing::Values(SettingsCase{"school", InstallType::School, "MAIN", false, false, false,
                                                        "999", "9991234", "Special school", "9991234", kAllRoles},
                                           SettingsCase{"classroom",
                                                        InstallType::Classroom,
                                                        "CLASSROOM",
                                                        false,
                                                        false,
                                                        false,
                                                        "999",
                                                        "9991234",
                                                        "Special school",
                                                        "9991234",
                                                        {"System manager", "Teacher", "Guest"}},
                                           SettingsCase{"guest",
                                                        InstallType::Guest,
                                                        "GUEST",
                                                        false,
                                                        false,
                                                        false,
                                                        "999",
                                                        "9991234",
                                                        "Special school",
                                                        "9991234",
                                                        {"System manager", "Guest"}},
                                           SettingsCase{"la",
                                                        InstallType::La,
                                                        "MAIN",
                                                        true,
                                                        false,
                                                        true,
                                                        "999",
                                                        "",
                                                        "",
                                                        "999LLLL",
                                                        {"System manager", "Administrator", "Guest"}},
                                           SettingsCase{"vorn",
                                                        InstallType::Vorn,
                                                        "MAIN",
                                                        true,
                                                        true,
                                                        false,
                                                        "900",
                                                        "",
                                                        "",
                                                        "900VORN",
                                                        {"System manager", "Administrator", "Guest"}}),
                         [](const auto &info) { return std::string(info.param.name); });

// The counterpart of the accounts check above: with no users written, NEW_USER is set and the user
// counter is still 0.
TEST(InstallationSettings, WithoutUsersTheTreeAwaitsItsFirstSystemManager) {
    TempDir dir;
    const DemoOptions o = smallTree(dir.path(), InstallType::School, 5, 0);
    writeDemoTree(o);
    EXPECT_EQ(readTable(o, "Data/SET/USERS.DBF").size(), 0u);
    EXPECT_TRUE(readTable(o, "Data/SET/SiteSettings.dbf").logical(0, "NEW_USER"));
    EXPECT_EQ(readTable(o, "Data/SET/Counter.dbf").number(0, "NEXT_USER"), 0);
}

// The default table password leaves no entry in the file, whereas an empty password is written as
// an entry with nothing after the equals sign, so the two stay distinguishable.
TEST(InstallationSettings, TarloIniNamesTheTreeAndAnyOtherPassword) {
    struct Case {
        std::string_view password;
        const char *ini;
    };
    const Case cases[] = {
        {kDefaultTablePassword, "[TARLO]\nData Directory=.\nData Returns Address=tarlo.returns@example.org\n"},
        {"", "[TARLO]\nData Directory=.\nTable Password=\nData Returns Address=tarlo.returns@example.org\n"},
        {"Sesame 42",
         "[TARLO]\nData Directory=.\nTable Password=Sesame 42\nData Returns Address=tarlo.returns@example.org\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password);
        // A new folder for each case, so that no file of the previous tree can satisfy the checks.
        TempDir dir;
        DemoOptions o = smallTree(dir.path(), InstallType::Guest, 3, 0);
        o.password = c.password;
        writeDemoTree(o);
        // Compared as raw bytes, so line endings and the order of the entries matter as well as
        // the values.
        const std::vector<unsigned char> ini = dbf::test::readBytes(dir.file("TARLO.INI"));
        EXPECT_EQ(std::string(ini.begin(), ini.end()), c.ini);
        // Reading a value back through the same options shows that the tables can still be opened
        // under this case's password.
        EXPECT_EQ(readTable(o, "Data/SET/LocalSettings.dbf").text(0, "SYS_TYPE"), "GUEST");
    }
}

// ---- pupils and their history ---------------------------------------------------------------

struct LevelTable {
    // Result fields are keyed by their plain name, target fields by their name with "_T1" or "_T2"
    // added; the pupil test tells them apart by that suffix.
    std::map<std::string, std::set<int>> codesOfField;  // result or target field -> valid codes
    std::map<int, double> score;
};

// Gathers the permitted codes of each aspect from PData. The aspect's TYPE picks the logical
// column that marks a level as belonging to its scale: PSD, NC_ONLY, or FULL for anything else.
LevelTable levelTable(const DemoOptions &o) {
    const Rows pdata = readTable(o, "Data/LKP/PData.dbf");
    const Rows aspects = readTable(o, "Data/LKP/PAspects.dbf");
    LevelTable t;
    for (std::size_t a = 0; a < aspects.size(); ++a) {
        const std::string scale = aspects.text(a, "TYPE");
        // Zero means that nothing is entered, so it is valid on each scale.
        std::set<int> codes = {0};
        for (std::size_t r = 0; r < pdata.size(); ++r) {
            // Filled before the scale is tested, so score covers each PData row whatever its
            // scale. Later aspects merely store the same values again.
            t.score[static_cast<int>(pdata.number(r, "PKEY"))] = pdata.number(r, "PSCORE");
            if (pdata.logical(r, scale == "PSD" ? "PSD" : scale == "NC_ONLY" ? "NC_ONLY" : "FULL"))
                codes.insert(static_cast<int>(pdata.number(r, "PKEY")));
        }
        // An aspect's result and both its targets are on one scale and share one set of codes.
        t.codesOfField[aspects.text(a, "RES_FNM")] = codes;
        t.codesOfField[aspects.text(a, "TGT_FNM") + "_T1"] = codes;
        t.codesOfField[aspects.text(a, "TGT_FNM") + "_T2"] = codes;
    }
    return t;
}

class PupilData : public ::testing::TestWithParam<InstallType> {};

// Builds lookups from the register, checks each year table against them and against that year's
// history, and finally compares what the years used with the register and the class list.
TEST_P(PupilData, AgreesWithTheLevelTableThePupilRegisterAndTheAudit) {
    TempDir dir;
    const DemoOptions o = smallTree(dir.path(), GetParam(), 60, 3);
    writeDemoTree(o);
    const LevelTable levels = levelTable(o);
    const Rows pupils = readTable(o, "Data/PPD/Pupils.dbf");
    const Rows methods = readTable(o, "Data/LKP/Methods.dbf");
    std::map<std::string, int> method;
    for (std::size_t i = 0; i < methods.size(); ++i)
        method[methods.text(i, "AUDIT_TYPE")] = static_cast<int>(methods.number(i, "METHOD_ID"));

    // PUPIL_ID to row in Pupils.dbf, which the year loop uses to reach a pupil's date of birth and
    // school.
    std::map<double, std::size_t> pupilRow;
    std::set<std::string> upns;
    double lastId = 0;
    for (std::size_t i = 0; i < pupils.size(); ++i) {
        const double id = pupils.number(i, "PUPIL_ID");
        EXPECT_TRUE(pupilRow.emplace(id, i).second) << "PUPIL_ID " << id << " twice";
        lastId = std::max(lastId, id);
        if (GetParam() == InstallType::Vorn) {
            // The Vorn export's identifiers: LA number, dash, the LA's pupil number; no names.
            EXPECT_EQ(pupils.text(i, "SURNAME"),
                      pupils.text(i, "LEA_NUM") + "-" + std::to_string(static_cast<long long>(id)));
            // Three digits of LA number, a dash and eight digits of pupil number make 12. The cast
            // above matters because std::to_string of a double would append six decimals.
            EXPECT_EQ(pupils.text(i, "SURNAME").size(), 12u);
            EXPECT_TRUE(pupils.text(i, "FORENAME").empty());
            EXPECT_TRUE(pupils.text(i, "UPN").empty());
        } else {
            const std::string upn = pupils.text(i, "UPN");
            EXPECT_EQ(upn.size(), 13u);
            EXPECT_TRUE(upns.insert(upn).second) << upn;
            EXPECT_FALSE(pupils.text(i, "FORENAME").empty());
        }
        const Date doa = pupils.at(i, "DOA").asDate(), dol = pupils.at(i, "DOL").asDate();
        EXPECT_FALSE(doa.isBlank());
        // DOL may be blank; when it is filled it must be strictly later than DOA.
        if (!dol.isBlank()) {
            EXPECT_GT(dol.julian, doa.julian);
        }
    }
    EXPECT_EQ(pupils.size(), 60u);
    // The counter holds the highest PUPIL_ID in use, not the one after it.
    EXPECT_EQ(readTable(o, "Data/PPD/PupilCounter.dbf").number(0, "NXTPUPILID"), lastId);

    std::set<double> pupilsWithRecords;
    std::set<std::tuple<std::string, std::string, std::string>> classesUsed;
    // Lives outside the year loop so that a result can be compared with one from an earlier year,
    // which is why the years must be walked in ascending order.
    std::map<std::pair<double, std::string>, std::pair<int, int>> lastResult;  // (pupil, field) -> (year, code)
    // Both ends are included: 2011 with three years of history reads the four tables 2008 to 2011.
    for (int year = o.year - o.historyYears; year <= o.year; ++year) {
        SCOPED_TRACE(year);
        const Rows table = readTable(o, "Data/PPD/" + std::to_string(year) + ".dbf");
        const Rows history = readTable(o, "Data/AUD/History_" + std::to_string(year) + ".dbf");
        if (GetParam() == InstallType::Vorn) {
            EXPECT_EQ(history.size(), 0u) << "a Vorn module imports without an audit method";
        }

        // The newest history row of each pupil and field.
        std::map<std::pair<double, std::string>, std::pair<double, std::size_t>> newest;
        for (std::size_t h = 0; h < history.size(); ++h) {
            auto key = std::make_pair(history.number(h, "PUPIL_ID"), history.text(h, "SUBJECT"));
            auto it = newest.find(key);
            // The comparison is strict, so of two rows with the same timestamp the one read first
            // is kept.
            if (it == newest.end() || history.number(h, "TIMESTAMP") > it->second.first)
                newest[key] = {history.number(h, "TIMESTAMP"), h};
        }
        // Counts the newest history rows that were matched to a field of this year's table, for
        // the comparison after the loop.
        std::size_t audited = 0;
        for (std::size_t r = 0; r < table.size(); ++r) {
            const double id = table.number(r, "PUPIL_ID");
            // Must stop the test: pupilRow[id] below would insert an unknown pupil as row 0 and
            // compare the record with the wrong person.
            ASSERT_TRUE(pupilRow.count(id)) << "year record of an unknown pupil " << id;
            pupilsWithRecords.insert(id);
            const std::size_t p = pupilRow[id];
            // Same order of parts as the class list read at the end, with the year as text, so
            // that the two sets can be compared directly.
            classesUsed.insert({table.text(r, "SCHOOL_NUM"), table.text(r, "CLASS"), std::to_string(year)});
            // The year group fits the date of birth: year group g ends the year the pupil turns g + 5.
            const int yg = static_cast<int>(table.number(r, "YEAR_GRP"));
            // For year group 6 in 2011 the limits are 1 September 1999 and 31 August 2000, which
            // are the pupils who turn 11 in that school year.
            const Date dob = pupils.at(p, "DOB").asDate();
            EXPECT_GE(dob.julian, Date::fromYmd(year - yg - 6, 9, 1).julian);
            EXPECT_LE(dob.julian, Date::fromYmd(year - yg - 5, 8, 31).julian);
            EXPECT_EQ(table.text(r, "SCHOOL_NUM"), pupils.text(p, "SCHOOL_NUM"));
            const std::string other1 = table.text(r, "OTHERNEED1"), other2 = table.text(r, "OTHERNEED2");
            // The two needs may be equal only when both are "None".
            EXPECT_TRUE(other1 != other2 || other1 == "None") << other1;
            EXPECT_NE(table.text(r, "PROVISION"), "");

            bool anyAutoUnverified = false, anyTarget1 = false;
            for (const auto &[field, codes] : levels.codesOfField) {
                const int code = static_cast<int>(table.number(r, field));
                // The length is tested first because size() - 3 is unsigned and would wrap round
                // for a shorter name, making compare throw.
                const bool target1 = field.size() > 3 && field.compare(field.size() - 3, 3, "_T1") == 0;
                anyTarget1 |= target1 && code;
                EXPECT_TRUE(codes.count(code)) << field << " holds " << code << ", not a code of its scale";
                // From here a field is held against its newest audit row. The row's NEW_VALUE must
                // be the code now in the table, and for a first target its method tells whether
                // the value still stands as generated.
                auto audit = newest.find({id, field});
                if (audit != newest.end()) {
                    ++audited;
                    EXPECT_EQ(history.number(audit->second.second, "NEW_VALUE"), code) << field;
                    if (target1)
                        anyAutoUnverified |=
                            history.number(audit->second.second, "METHOD_ID") == method["AUD_AutoTargets"];
                } else if (code && o.schoolLevel() && field.find("_T") == std::string::npos) {
                    // Only results need a history row, and only where schoolLevel() holds; a
                    // target without one is accepted.
                    ADD_FAILURE() << "result " << field << " of pupil " << id << " has no history row";
                }
                // Progress is judged by score, not by code, and an equal score passes. An empty
                // result leaves the earlier entry in place, so a result of 2010 is compared with
                // that of 2008 when 2009 has none.
                if (field.find("_T") == std::string::npos && code) {
                    auto before = lastResult.find({id, field});
                    if (before != lastResult.end()) {
                        EXPECT_GE(levels.score.at(code), levels.score.at(before->second.second))
                            << field << " fell from " << before->second.first;
                    }
                    lastResult[{id, field}] = {year, code};
                }
            }
            // Targets count as verified when set by hand or confirmed after their generation.
            if (o.schoolLevel()) {
                // One first target whose newest row is still the automatic one makes the whole
                // record unverified, and a record with no first target is unverified too.
                EXPECT_EQ(table.logical(r, "TGT1_VERFD"), anyTarget1 && !anyAutoUnverified);
            }
        }
        // A pupil or field found only in the history is never matched above, which leaves the
        // count short.
        EXPECT_EQ(audited, newest.size()) << "history rows of pupils or fields the year table does not hold";
    }
    // Comparing sizes is enough, since each ID in the set was already found in the register.
    EXPECT_EQ(pupilsWithRecords.size(), pupils.size()) << "every pupil has a year record";

    const Rows classes = readTable(o, "Data/PPD/Classes.dbf");
    std::set<std::tuple<std::string, std::string, std::string>> listed;
    for (std::size_t i = 0; i < classes.size(); ++i)
        listed.insert({classes.text(i, "SCHOOL_NUM"), classes.text(i, "CLASS"), classes.text(i, "YEAR")});
    // Works both ways: a class in use must be listed for its school and year, and a listed class
    // must have a pupil.
    EXPECT_EQ(listed, classesUsed);
}

TEST(PupilData, EachYearUsesTheCensusCodesOfItsTime) {
    TempDir dir;
    DemoOptions o = smallTree(dir.path(), InstallType::School, 80, 3);
    // Moves the tree so that its years, 2013 to 2016, fall on both sides of the change of codes
    // between 2014 and 2015.
    o.year = 2016;
    writeDemoTree(o);
    const std::set<std::string> to2014 = {"PMLD", "SLD", "MLD", "ASD",  "BESD", "HI",
                                          "MSI",  "OTH", "PD",  "SLCN", "SPLD", "VI"};
    const std::set<std::string> from2015 = {"PMLD", "SLD",  "MLD",  "ASD",  "HI", "MSI", "OTH",
                                            "PD",   "SEMH", "SLCN", "SPLD", "VI", "NSA"};
    for (int year = 2013; year <= 2016; ++year) {
        SCOPED_TRACE(year);
        const Rows table = readTable(o, "Data/PPD/" + std::to_string(year) + ".dbf");
        // An empty table would let the loop below pass without checking anything.
        ASSERT_GT(table.size(), 0u);
        const std::set<std::string> &needs = year <= 2014 ? to2014 : from2015;
        const std::set<std::string> statuses =
            year <= 2014 ? std::set<std::string>{"N", "A", "P", "S"} : std::set<std::string>{"N", "K", "E"};
        for (std::size_t r = 0; r < table.size(); ++r) {
            for (const char *field : {"PLASCNEED1", "PLASCNEED2", "PLASCNEED3"}) {
                const std::string code = table.text(r, field);
                // A need may be blank, but the status below has no such exception and must be one
                // of the year's codes.
                EXPECT_TRUE(code.empty() || needs.count(code)) << field << " " << code;
            }
            EXPECT_TRUE(statuses.count(table.text(r, "SEN_STATUS"))) << table.text(r, "SEN_STATUS");
            if (year < 2014) {
                EXPECT_FALSE(table.logical(r, "PUPPREM4")) << "three pupil premium types until 2013";
            }
        }
    }
}

TEST(PupilData, SomeKeyStage4PupilsHaveGcseGrades) {
    TempDir dir;
    const DemoOptions o = smallTree(dir.path(), InstallType::School, 120, 2);
    writeDemoTree(o);
    const Rows year = readTable(o, "Data/PPD/" + std::to_string(o.year) + ".dbf");
    // Year groups come from the latest year's table, so the GCSE checks below judge a pupil by the
    // current year, not by an earlier one.
    std::map<double, int> yearGroups;
    for (std::size_t r = 0; r < year.size(); ++r)
        yearGroups[year.number(r, "PUPIL_ID")] = static_cast<int>(year.number(r, "YEAR_GRP"));
    const Rows gcse = readTable(o, "Data/PPD/Gcse.dbf");
    ASSERT_GT(gcse.size(), 0u);
    const std::set<std::string> grades = {"G", "F", "E", "D", "C", "B", "A", "A*"};
    std::set<double> pupils;
    for (std::size_t r = 0; r < gcse.size(); ++r) {
        const double id = gcse.number(r, "PUPIL_ID");
        EXPECT_TRUE(pupils.insert(id).second) << "one row per pupil";
        // Stops here for an unknown pupil, because at() on the next line would throw.
        ASSERT_TRUE(yearGroups.count(id)) << id;
        const int group = yearGroups.at(id);
        EXPECT_GE(group, 10) << "only Key Stage 4 pupils";
        for (const char *field : {"ENG_PRED", "MATHS_PRED"})
            EXPECT_TRUE(grades.count(gcse.text(r, field))) << field << " " << gcse.text(r, field);
        // Predictions are required of each listed pupil, but results only from year group 12 up;
        // in groups 10 and 11 the field must be blank.
        for (const char *field : {"ENG_RES", "MATHS_RES"}) {
            const std::string result = gcse.text(r, field);
            if (group >= 12)
                EXPECT_TRUE(grades.count(result)) << field << " " << result;
            else
                EXPECT_EQ(result, "") << "no result before the exams";
        }
    }
}

// Classroom and Guest trees are not run through this test. The names come from typeName, which
// must give a different valid test name for each type.
INSTANTIATE_TEST_SUITE_P(Types, PupilData, ::testing::Values(InstallType::School, InstallType::La, InstallType::Vorn),
                         [](const auto &info) { return typeName(info.param); });

}  // namespace
}  // namespace tarlo::mkdemo
