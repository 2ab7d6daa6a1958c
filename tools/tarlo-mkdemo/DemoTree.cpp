/*
 * Writes a demo or shipped data tree to disk from the options, the reference data and a generated
 * population. Control starts in writeDemoTree, which checks or clears the target folder, loads the
 * reference data, builds the population and hands all three to a TreeWriter. The writer creates
 * the folders, walks the list from treeTables and lets fill choose the rows for each table by
 * module and file name. Folders must exist before tables are opened, and the random table salts
 * follow the order of the list. A shipped tree works with an empty population and skips the steps
 * that need one. Installer tables, when asked for, come last.
 */
#include "tools/tarlo-mkdemo/DemoTree.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "core/catalogue/TableFields.h"
#include "core/dbf/os/Cipher.h"
#include "core/modules/TableWriter.h"
#include "core/security/PasswordHash.h"
#include "tools/tarlo-mkdemo/Population.h"
#include "tools/tarlo-mkdemo/Random.h"
#include "tools/tarlo-mkdemo/ReferenceData.h"

namespace tarlo::mkdemo {

namespace {

namespace fs = std::filesystem;
using core::DataModuleId;
using core::TableWriter;
using dbf::Date;

// The temporary module is answered first because its templates have a folder constant of their
// own. For the others the result of dataFolder is dereferenced unchecked, so a table passed here
// must belong to a module that has a data folder.
std::string folderOf(const core::TableDecl &t) {
    if (t.module == DataModuleId::Temporary) return std::string(core::kWorkingTableTemplateFolder);
    return std::string(*core::dataFolder(t.module));
}

// The pointers refer to string literals, which live as long as the program, so copies of this
// struct can be passed around freely.
struct DemoUser {
    const char *login, *surname, *forename, *role;
};

// The accounts --users writes, kept to the roles the installation's role list offers.
std::vector<DemoUser> demoUsers(InstallType type) {
    // The position in this list is the account's identity: users() numbers the entries from 1,
    // seeds each password salt with that number, and counter() stores the list's size as the last
    // user id given out. Inserting an entry in the middle therefore renumbers the accounts after
    // it and changes their salts.
    std::vector<DemoUser> out = {{"MANAGER", "Manager", "Sam", "System manager"}};
    if (systemType(type) == "MAIN") out.push_back({"ADMIN", "Administrator", "Alex", "Administrator"});
    if (type == InstallType::School || type == InstallType::Classroom)
        out.push_back({"TEACHER", "Teacher", "Terry", "Teacher"});
    out.push_back({"GUEST", "Guest", "Gill", "Guest"});
    return out;
}

// Cuts the eight-digit YYYYMMDD text into its parts and appends the time unchanged, so 1 October
// 2010 with "08:00:00" becomes "2010-10-01T08:00:00".
std::string isoStamp(Date d, const char *time) {
    return d.toDtos().substr(0, 4) + "-" + d.toDtos().substr(4, 2) + "-" + d.toDtos().substr(6, 2) + "T" + time;
}

// Holds references to the options, reference data, population and extras rather than copies, so
// the caller must keep all four alive until write() has returned. Each private method below fills
// one kind of table through the TableWriter it is given; opening and finishing that writer is left
// to write().
class TreeWriter {
public:
    TreeWriter(const DemoOptions &o, const ReferenceData &ref, const Population &pop, const TreeExtras &extras)
        : o_(o), ref_(ref), pop_(pop), extras_(extras) {}

    // Creates the folders, then the tables, then what depends on the kind of tree: the extra level
    // table for a shipped one, the extras and TARLO.INI for the rest. The counts in the summary
    // are taken from the population and the account list, not read back from the files.
    TreeSummary write() {
        const fs::path root(o_.outDir);
        for (const std::string &folder : treeFolders()) fs::create_directories(root / folder);

        // Table salts from the seed, so that equal runs write equal files.
        Random salts = Random::stream(o_.seed, "salt");
        // The callback draws from salts by reference, so salts has to be declared first and
        // outlive the override. Each request advances the same stream, which means that adding or
        // reordering tables changes the salts of the tables after them, even with an equal seed.
        dbf::os::Cipher::SaltOverride saltOverride([&salts] {
            dbf::os::Cipher::Salt salt;
            // Each 64-bit draw fills eight bytes, lowest byte first: 0x0102030405060708 gives 08,
            // 07, 06 and so on up to 01. Shifting rather than copying memory keeps the bytes the
            // same on machines of either byte order. The salt's size must be a multiple of eight,
            // or the inner loop would run past its end.
            for (std::size_t i = 0; i < salt.size(); i += 8) {
                const std::uint64_t v = salts.next();
                for (std::size_t k = 0; k < 8; ++k) salt[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
            }
            return salt;
        });

        TreeSummary summary;
        for (const TreeTable &t : treeTables(o_)) {
            TableWriter w(*t.table, (root / t.relativePath).string(), o_.password);
            // fill may return without appending a row. The writer is still finished and the table
            // counted, which is how the tables that stay empty come to be in the tree.
            fill(w, t);
            w.finish();
            ++summary.tables;
        }
        summary.pupils = pop_.pupils.size();
        // Only the level history is counted here; the rows of the needs history do not enter the
        // figure.
        for (const auto &[year, rows] : pop_.history) summary.historyRows += rows.size();
        summary.users = o_.users ? demoUsers(o_.type).size() : 0;
        if (o_.shipped) {
            // The level table of each scoring scheme the installer can choose; scheme 1 is the one
            // the reference data holds.
            TableWriter w(core::declarationOf<fields::PData::Table>(), (root / "Data/LKP/PData1.dbf").string(),
                          o_.password);
            // The table is opened with the declaration of PData, the same one the reference rows
            // belong to, so the rows fit although the file on disk is called PData1.dbf.
            reference(w, "PData.dbf");
            w.finish();
            ++summary.tables;
        } else {
            // The extras run after the table loop, when each table has been finished and its
            // writer destroyed, so they can work on complete files. An empty callback is skipped.
            if (extras_) extras_(o_);
            writeIni(root);
        }
        return summary;
    }

private:
    bool la() const { return o_.type == InstallType::La; }
    bool vorn() const { return o_.type == InstallType::Vorn; }
    // Must agree with the oldest year treeYears returns, because the settings record it as the
    // lowest history year. With the defaults, 2011 and 5, it is 2006.
    int firstYear() const { return o_.year - o_.historyYears; }

    // Chooses the row source by module first and file name second. For a table kept per year,
    // fileName is the pattern with "{year}" still in it, so the comparisons below use the pattern
    // and the actual year comes from t.year. A name that matches nothing leaves its table empty.
    void fill(TableWriter &w, const TreeTable &t) {
        const std::string_view file = t.table->fileName;
        switch (t.table->module) {
        case DataModuleId::Lookup:
            // This test comes before the school and authority cases because a shipped tree has an
            // empty population; without it Schools.dbf would be written with no rows instead of
            // the reference list.
            if (o_.shipped) return reference(w, file);
            if (file == "Schools.dbf") return schools(w);
            if (file == "Auths.dbf" && vorn()) return authorities(w);
            return reference(w, file);
        case DataModuleId::Comparative: return reference(w, file);
        case DataModuleId::Settings:
            // A shipped tree's settings rows are the installer's to write.
            if (o_.shipped &&
                (file == "SystemSettings.dbf" || file == "SiteSettings.dbf" || file == "LocalSettings.dbf"))
                return;
            if (file == "SystemSettings.dbf") return systemSettings(w);
            if (file == "SiteSettings.dbf") return siteSettings(w);
            if (file == "LocalSettings.dbf") return localSettings(w);
            if (file == "GlobalSettings.dbf") return globalSettings(w);
            if (file == "Counter.dbf") return counter(w);
            if (file == "ExternalData.dbf") return reference(w, file);
            if (file == "USERS.DBF") return users(w);
            return;
        case DataModuleId::PupilData:
            // Year tables are recognised by their declaration, before any name is compared, so a
            // new per-year table in this module would be filled with the yearly pupil columns as
            // well.
            if (t.table->perYear()) return yearTable(w, t.year);
            if (file == "Pupils.dbf") return pupils(w);
            if (file == "PupilCounter.dbf") return pupilCounter(w);
            if (file == "NOTES.DBF") return notes(w);
            if (file == "ADDQUALS.DBF") return qualifications(w);
            if (file == "Gcse.dbf") return gcse(w);
            if (file == "Classes.dbf") return classes(w);
            return;
        case DataModuleId::Audit:
            if (file == "History_{year}.dbf") return history(w, t.year);
            if (file == "NeedsHistory_{year}.dbf") return needsHistory(w, t.year);
            // Goes together with NEXT_COMP in counter(): a shipped tree has no computer row and a
            // counter of 0, another tree has computer 1 and a counter of 1.
            if (file == "Computers.dbf" && !o_.shipped) return computers(w);
            return;
        case DataModuleId::Import:
            // The import wizards' template mapping sets; the staging tables stay empty.
            if (ref_.find(file)) return reference(w, file);
            return;
        default: return;  // working-table templates, the lock table, returns: empty
        }
    }

    // Copies whole rows with setAll, without naming fields, so the writer must have been opened
    // with the declaration the reference rows were read for.
    void reference(TableWriter &w, std::string_view file) {
        for (const std::vector<dbf::Value> &row : ref_.require(file).rows) {
            w.setAll(row);
            w.append();
        }
    }

    void schools(TableWriter &w) {
        for (const SchoolInfo &s : pop_.schools) {
            w.set(fields::Schools::SCHOOL_NUM, s.number);
            w.set(fields::Schools::NAME, s.name);
            w.set(fields::Schools::TYPE, s.type);
            w.set(fields::Schools::MIS_SIMS, s.misSims);
            w.set(fields::Schools::MIS_CTF, s.misCtf);
            w.set(fields::Schools::MIS_NONE, s.misNone);
            w.set(fields::Schools::NEW_USER, s.newUser);
            w.set(fields::Schools::NUM_HIST, s.numHist);
            w.append();
        }
    }

    // A Vorn module lists its member LAs only; other installations keep the shipped list.
    void authorities(TableWriter &w) {
        for (const Authority &a : pop_.authorities) {
            w.set(fields::Auths::LEA_NUM, a.number);
            w.set(fields::Auths::LEA, a.name);
            w.set(fields::Auths::VORN_ID, a.vornId);
            w.append();
        }
    }

    // Dereferences the search result directly, so the population must contain a school whose
    // number equals the school option. siteSettings() asks for it only in school-level
    // installations.
    const SchoolInfo &homeSchool() const {
        return *std::find_if(pop_.schools.begin(), pop_.schools.end(),
                             [&](const SchoolInfo &s) { return s.number == o_.school; });
    }

    void systemSettings(TableWriter &w) {
        // Read for a Vorn tree too, although its own name and number are used there, so the
        // population needs at least one authority whichever type is written.
        const Authority &home = pop_.authorities.front();
        w.set(fields::SystemSettings::HQ_VERSION, la() || vorn());
        w.set(fields::SystemSettings::VORN, vorn());
        // Set for an LA installation whose authority carries a Vorn id. The Vorn installation
        // itself is marked by the field above and has this one false.
        w.set(fields::SystemSettings::VORN_USER, la() && !home.vornId.empty());
        w.set(fields::SystemSettings::TEST_YEAR, std::to_string(o_.year));
        w.set(fields::SystemSettings::DEADLINE, Date::fromYmd(o_.year, 7, 1));
        w.set(fields::SystemSettings::LEA, vorn() ? pop_.vornName : home.name);
        w.set(fields::SystemSettings::LEA_NUM, vorn() ? pop_.vornNumber : home.number);
        w.set(fields::SystemSettings::SCHEME_NUM, 1);
        w.set(fields::SystemSettings::TARGETS1, true);
        w.set(fields::SystemSettings::TARGETS2, true);
        w.set(fields::SystemSettings::AUTOTARGET, true);
        w.set(fields::SystemSettings::EXPTARGETS, true);
        w.append();
    }

    void siteSettings(TableWriter &w) {
        // LA and Vorn trees have no single home school, so the school number, type and MIS fields
        // are left unset in their row.
        if (o_.schoolLevel()) {
            const SchoolInfo &s = homeSchool();
            w.set(fields::SiteSettings::SCHOOL_NUM, s.number);
            w.set(fields::SiteSettings::SCHL_TYPE, s.type);
            w.set(fields::SiteSettings::MIS_SIMS, s.misSims);
            w.set(fields::SiteSettings::MIS_CTF, s.misCtf);
            w.set(fields::SiteSettings::MIS_NONE, s.misNone);
            w.set(fields::SiteSettings::MANUAL, s.misNone);
        }
        // A tree without accounts is new: the first login creates its System manager.
        w.set(fields::SiteSettings::NEW_USER, !o_.users);
        w.set(fields::SiteSettings::TARGETS1, true);
        w.set(fields::SiteSettings::TARGETS2, true);
        w.set(fields::SiteSettings::AUTOTGT1, true);
        w.set(fields::SiteSettings::AUTOTGT2, true);
        // Both stamps fall in the autumn before the effective year's summer: for 2011 they are
        // 2010-10-01T08:00:00 and 2010-10-01T08:05:00, the second set five minutes after the
        // first.
        w.set(fields::SiteSettings::ATGT1_STMP, isoStamp(Date::fromYmd(o_.year - 1, 10, 1), "08:00:00"));
        w.set(fields::SiteSettings::ATGT2_STMP, isoStamp(Date::fromYmd(o_.year - 1, 10, 1), "08:05:00"));
        w.set(fields::SiteSettings::YROF1STUSE, std::to_string(firstYear()));
        w.set(fields::SiteSettings::LOWHISTYR, std::to_string(firstYear()));
        w.append();
    }

    void localSettings(TableWriter &w) {
        w.set(fields::LocalSettings::SYS_TYPE, systemType(o_.type));
        w.set(fields::LocalSettings::LOW_PCTL, -5);
        w.set(fields::LocalSettings::HIGH_PCTL, 5);
        w.set(fields::LocalSettings::DE_TABPREF, "Vertical");
        w.set(fields::LocalSettings::OLD_SCHNUM, 1);  // the installed scheme: no conversion pending
        w.append();
    }

    void globalSettings(TableWriter &w) {
        w.set(fields::GlobalSettings::CTF_VER, "11.0");
        w.set(fields::GlobalSettings::KSARA_DATE, Date::fromYmd(o_.year, 5, 1));
        w.set(fields::GlobalSettings::KSEXP_DATE, Date::fromYmd(o_.year, 6, 1));
        w.append();
    }

    // Each counter holds the last number given out.
    void counter(TableWriter &w) {
        w.set(fields::Counter::NEXT_ID, 0);
        w.set(fields::Counter::NEXT_CTF, 0);
        // The template mapping sets the tree ships hold the first two import-set ids.
        w.set(fields::Counter::NEXT_IMP, 2);
        // Has to match the ids users() hands out, which run from 1 to the size of the same list.
        // Three accounts give 3, and a tree without accounts gives 0.
        w.set(fields::Counter::NEXT_USER, static_cast<double>(o_.users ? demoUsers(o_.type).size() : 0));
        w.set(fields::Counter::NEXT_COMP, o_.shipped ? 0 : 1);
        w.append();
    }

    void users(TableWriter &w) {
        if (!o_.users) return;
        // The installation code the accounts belong to: the Vorn number followed by "VORN", the LA
        // number followed by "LLLL" (999LLLL with the default LA), or the plain school number.
        const std::string installation = vorn() ? pop_.vornNumber + "VORN" : la() ? o_.la + "LLLL" : o_.school;
        int id = 0;
        for (const DemoUser &u : demoUsers(o_.type)) {
            ++id;
            // Each account has a stream of its own, keyed by its id, so its password salt does not
            // depend on how many random numbers the tables or the other accounts have drawn. All
            // accounts share one password, and the salts are what make their records differ.
            Random rng = Random::stream(o_.seed, "user", static_cast<std::uint64_t>(id));
            std::array<std::uint8_t, 16> salt{};
            for (std::uint8_t &b : salt) b = static_cast<std::uint8_t>(rng.next());
            std::string email = std::string(u.forename) + "." + u.surname + "@example.org";
            std::transform(email.begin(), email.end(), email.begin(), [](unsigned char c) { return std::tolower(c); });
            w.set(fields::Users::USER_ID, std::to_string(id));
            w.set(fields::Users::USER_NAME, u.login);
            w.set(fields::Users::SURNAME, u.surname);
            w.set(fields::Users::FORENAME, u.forename);
            // Adding the id to 100 keeps the last part three digits long: account 1 gets 01632
            // 960101.
            w.set(fields::Users::TELEPHONE, "01632 960" + std::to_string(100 + id));
            w.set(fields::Users::EMAIL, email);
            w.set(fields::Users::ROLE, u.role);
            w.set(fields::Users::PASSWORD, security::passwordRecord(kDemoUserPassword, salt));
            w.set(fields::Users::LIVE, true);
            w.set(fields::Users::SCHOOL_NUM, installation);
            w.set(fields::Users::SYS_TYPE, systemType(o_.type));
            w.append();
        }
    }

    // Writes one row for each pupil who has a record for the year and skips the others, so the row
    // count can differ between years and from Pupils.dbf. The rows are joined to the pupil by
    // PUPIL_ID.
    void yearTable(TableWriter &w, int year) {
        for (const Pupil &p : pop_.pupils) {
            auto r = std::find_if(p.years.begin(), p.years.end(), [&](const YearRecord &y) { return y.year == year; });
            if (r == p.years.end()) continue;
            w.set(fields::Year::ON_ROLL, r->onRoll);
            w.set(fields::Year::SELECTED, r->onRoll);
            w.set(fields::Year::YEAR_GRP, r->yearGroup);
            w.set(fields::Year::LEA_NUM, p.la);
            w.set(fields::Year::SCHOOL_NUM, p.school);
            w.set(fields::Year::CLASS, r->cls);
            w.set(fields::Year::SEN_STATUS, r->senStatus);
            w.set(fields::Year::FSM, r->fsm);
            w.set(fields::Year::IN_CARE, r->inCare);
            w.set(fields::Year::PLASCNEED1, r->censusNeeds[0]);
            w.set(fields::Year::PLASCNEED2, r->censusNeeds[1]);
            w.set(fields::Year::PLASCNEED3, r->censusNeeds[2]);
            w.set(fields::Year::LEARN_DIFF, r->learnDiff);
            w.set(fields::Year::OTHERNEED1, r->otherNeeds[0]);
            w.set(fields::Year::OTHERNEED2, r->otherNeeds[1]);
            w.set(fields::Year::PROVISION, r->provision);
            w.set(fields::Year::ASSESSED, r->assessed);
            // The results and both target lists of a year record run parallel to pop_.aspects:
            // index a means the same aspect in all of them. Each must hold at least as many
            // entries as there are aspects, since the access is unchecked.
            for (std::size_t a = 0; a < pop_.aspects.size(); ++a) {
                const Aspect &aspect = pop_.aspects[a];
                // The aspect fields are named by the aspect table, not by code.
                w.setByName(aspect.resultField, dbf::Value::number(r->results[a]));
                // The two target columns share a stem and differ in the suffix, so a stem X
                // addresses X_T1 and X_T2. Both must exist in the year table's declaration.
                w.setByName(aspect.targetStem + "_T1", dbf::Value::number(r->targets1[a]));
                w.setByName(aspect.targetStem + "_T2", dbf::Value::number(r->targets2[a]));
            }
            w.set(fields::Year::TGT1_VERFD, r->targets1Verified);
            w.set(fields::Year::TGT2_VERFD, r->targets2Verified);
            w.set(fields::Year::SURNAME, p.surname);
            w.set(fields::Year::FORENAME, p.forename);
            w.set(fields::Year::PUPIL_ID, p.id);
            if (!vorn()) {  // the Vorn export leaves the premium flags out
                w.set(fields::Year::PUPPREM1, r->premium[0]);
                w.set(fields::Year::PUPPREM2, r->premium[1]);
                w.set(fields::Year::PUPPREM3, r->premium[2]);
                w.set(fields::Year::PUPPREM4, r->premium[3]);
            }
            w.append();
        }
    }

    // Takes the id, names, LA and school from the same Pupil objects as yearTable(), which keeps
    // the copies of these values in the year tables in step with this one.
    void pupils(TableWriter &w) {
        for (const Pupil &p : pop_.pupils) {
            w.set(fields::Pupils::LEA_NUM, p.la);
            w.set(fields::Pupils::SCHOOL_NUM, p.school);
            w.set(fields::Pupils::UPN, p.upn);
            w.set(fields::Pupils::ADNO, p.adno);
            w.set(fields::Pupils::SURNAME, p.surname);
            w.set(fields::Pupils::FORENAME, p.forename);
            w.set(fields::Pupils::SEX, p.sex);
            w.set(fields::Pupils::DOB, p.dob);
            w.set(fields::Pupils::FIRST_LANG, p.firstLang);
            w.set(fields::Pupils::ETHNICITY, p.ethnicity);
            w.set(fields::Pupils::POSTCODE, p.postcode);
            w.set(fields::Pupils::DOA, p.doa);
            w.set(fields::Pupils::DOL, p.dol);
            w.set(fields::Pupils::PUPIL_ID, p.id);
            w.set(fields::Pupils::FORMER_UPN, p.formerUpn);
            w.append();
        }
    }

    // Writes its single row even when there are no pupils. Despite the field's name, the value is
    // the last id in use, following the same convention as counter().
    void pupilCounter(TableWriter &w) {
        w.set(fields::PupilCounter::NXTPUPILID, pop_.lastPupilId);
        w.append();
    }

    void notes(TableWriter &w) {
        for (const Note &n : pop_.notes) {
            w.set(fields::Notes::CREATED, n.created);
            w.set(fields::Notes::UPDATED, n.updated);
            w.set(fields::Notes::INDEX_DATE, n.indexDate);
            w.set(fields::Notes::NOTE, n.text);
            w.set(fields::Notes::PUPIL_ID, n.pupilId);
            w.append();
        }
    }

    void qualifications(TableWriter &w) {
        for (const Qualification &q : pop_.qualifications) {
            w.set(fields::AddQuals::ACAD_YEAR, q.academicYear);
            w.set(fields::AddQuals::QUAL_NCYR, q.ncYear);
            w.set(fields::AddQuals::QUAL_TYPE, q.type);
            w.set(fields::AddQuals::NQF_LEVEL, q.nqfLevel);
            w.set(fields::AddQuals::PUPIL_ID, q.pupilId);
            w.append();
        }
    }

    void gcse(TableWriter &w) {
        for (const GcseGrades &g : pop_.gcse) {
            w.set(fields::Gcse::PUPIL_ID, g.pupilId);
            w.set(fields::Gcse::ENG_PRED, g.englishPredicted);
            w.set(fields::Gcse::ENG_RES, g.englishResult);
            w.set(fields::Gcse::MATHS_PRED, g.mathsPredicted);
            w.set(fields::Gcse::MATHS_RES, g.mathsResult);
            w.append();
        }
    }

    void classes(TableWriter &w) {
        for (const ClassEntry &c : pop_.classes) {
            w.set(fields::ClassList::SCHOOL_NUM, c.school);
            w.set(fields::ClassList::CLASS, c.cls);
            w.set(fields::ClassList::YEAR, std::to_string(c.year));
            w.append();
        }
    }

    void history(TableWriter &w, int year) {
        namespace H = fields::History;
        // find is used rather than operator[] because the population is const and a year without
        // entries is normal; its table then stays empty.
        auto rows = pop_.history.find(year);
        if (rows == pop_.history.end()) return;
        for (const AuditRow &r : rows->second) {
            w.set(H::PUPIL_ID, r.pupilId);
            w.set(H::TIMESTAMP, r.stamp);
            w.set(H::USER_ID, pop_.historyUserId);
            w.set(H::METHOD_ID, r.method);
            w.set(H::COMP_ID, kDemoComputer);
            w.set(H::SUBJECT, r.field);
            w.set(H::OLD_VALUE, r.oldLevel);
            w.set(H::NEW_VALUE, r.newLevel);
            w.append();
        }
    }

    // Works as history() does, but from a separate map and with the old and new need in place of
    // the levels. Both tables name the same user and computer.
    void needsHistory(TableWriter &w, int year) {
        namespace N = fields::TarloNeedsHistory;
        auto rows = pop_.needsHistory.find(year);
        if (rows == pop_.needsHistory.end()) return;
        for (const AuditRow &r : rows->second) {
            w.set(N::PUPIL_ID, r.pupilId);
            w.set(N::TIMESTAMP, r.stamp);
            w.set(N::USER_ID, pop_.historyUserId);
            w.set(N::METHOD_ID, r.method);
            w.set(N::COMP_ID, kDemoComputer);
            w.set(N::NEED, r.field);
            w.set(N::OLD_VALUE, r.oldNeed);
            w.set(N::NEW_VALUE, r.newNeed);
            w.append();
        }
    }

    // The computer the demo history was written on; a real computer registers as the next one.
    void computers(TableWriter &w) {
        w.set(fields::Computers::COMP_ID, kDemoComputer);
        w.set(fields::Computers::COMPUTER, "DEMO-PC");
        w.set(fields::Computers::MACHINE_ID, std::string(32, '0'));
        w.append();
    }

    // RETURNS_TO of the customer's row of the installer's settings; empty when it has none.
    std::string returnsAddress() const {
        const ReferenceTable *all = ref_.find("AllSystemSettings.dbf");
        if (!all) return {};
        // Chooses the same number that systemSettings() stores as LEA_NUM, so the address belongs
        // to the customer the tree is made for. The first matching row wins.
        const std::string code = vorn() ? pop_.vornNumber : pop_.authorities.front().number;
        for (std::size_t i = 0; i < all->rows.size(); ++i)
            if (all->text(i, fields::AllSystemSettings::LEA_NUM.name) == code)
                return all->text(i, fields::AllSystemSettings::RETURNS_TO.name);
        return {};
    }

    void writeIni(const fs::path &root) {
        // Binary mode keeps the line ends as "\n" on Windows too, so the file has the same bytes
        // on each platform, and trunc replaces an existing one.
        std::ofstream ini(root / "TARLO.INI", std::ios::binary | std::ios::trunc);
        ini << "[TARLO]\n";
        ini << "Data Directory=.\n";  // the folder of TARLO.INI itself
        if (o_.password != kDefaultTablePassword) ini << "Table Password=" << o_.password << "\n";
        // The data-returns address of the customer, as the installer writes it from its package.
        if (const std::string address = returnsAddress(); !address.empty())
            ini << "Data Returns Address=" << address << "\n";
        // A failed open or write leaves the stream in a failed state, so this one check after the
        // flush also catches errors from the lines above.
        if (!ini.flush()) throw DemoError("Cannot write " + (root / "TARLO.INI").string());
    }

    // Shared by the computer row and both history tables, so that COMP_ID in the history refers to
    // a computer that exists. counter() writes the same number as a literal 1, so the two must be
    // changed together.
    static constexpr int kDemoComputer = 1;
    const DemoOptions &o_;
    const ReferenceData &ref_;
    const Population &pop_;
    const TreeExtras &extras_;
};

// A directory iterator equal to the default-constructed one is already at its end, meaning there
// are no entries; "." and ".." are not reported. A path that is not a folder gives false.
bool isEmptyFolder(const fs::path &p) {
    std::error_code ec;
    return fs::is_directory(p, ec) && fs::directory_iterator(p, ec) == fs::directory_iterator();
}

}  // namespace

// Copies the three installer tables row by row from the reference data and adds Til.dbf, which is
// finished without a row. It needs no population, so it works for shipped and demo trees alike.
void writeInstallerTables(const std::string &folder, const ReferenceData &reference, const std::string &password) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The error code is tested, not the return value, because create_directories also returns
    // false when the folder is already there.
    if (ec) throw DemoError("Cannot create " + folder + ": " + ec.message());
    for (const char *file : {"AllSystemSettings.dbf", "AllSchools.dbf", "AllAuths.dbf"}) {
        const ReferenceTable &table = reference.require(file);
        TableWriter w(*table.table, (fs::path(folder) / file).string(), password);
        for (const std::vector<dbf::Value> &row : table.rows) {
            w.setAll(row);
            w.append();
        }
        w.finish();
    }
    TableWriter til(core::declarationOf<fields::Til::Table>(), (fs::path(folder) / "Til.dbf").string(), password);
    til.finish();
}

// Lists the effective year first and then goes back, both ends included: 2011 with five history
// years gives 2011, 2010, 2009, 2008, 2007 and 2006, six tables in all.
std::vector<int> treeYears(const DemoOptions &options) {
    std::vector<int> years;
    for (int y = options.year; y >= options.year - options.historyYears; --y) years.push_back(y);
    return years;
}

// Paths are relative to the tree's root. The writer creates directories from this list and nowhere
// else, so a folder that folderOf can return has to appear here.
std::vector<std::string> treeFolders() {
    return {"Data/PPD",      "Data/SDR", "Data/SET", "Data/CMP", "Data/IMP",   "Data/LKP",
            "Data/AUD",      "Data/LCK", "Data/TMP", "Evidence", "Thumbnails", "Backups",
            "Saved reports", "Inbox",    "Outbox",   "Archive",  "Support"};
}

// Expands the catalogue into the files of this tree, in catalogue order. A per-year table yields
// one entry for each year of treeYears, another table a single entry with year 0. The entries
// point into the catalogue's declarations and do not own them.
std::vector<TreeTable> treeTables(const DemoOptions &options) {
    std::vector<TreeTable> out;
    for (const core::TableDecl &t : core::allTables()) {
        // Installer tables have their own folder and are written by writeInstallerTables; runtime
        // copies are not part of the tree. The test comes before folderOf, so neither kind is
        // asked for a folder.
        if (t.module == DataModuleId::Installer || t.flags.runtimeCopy) continue;
        const std::string folder = folderOf(t);
        if (!t.perYear()) {
            out.push_back({&t, folder + "/" + std::string(t.fileName), 0});
            continue;
        }
        for (int year : treeYears(options)) out.push_back({&t, folder + "/" + t.fileNameFor(year), year});
    }
    return out;
}

std::string referenceFolder(const DemoOptions &options) {
    return options.dataDir.empty() ? std::string(TARLO_REFERENCE_DIR) : options.dataDir;
}

// A target that does not exist yet or is an empty folder is accepted as it is; a plain file is
// refused, and a folder with content needs the force option. These checks come before anything is
// loaded or written, so a refusal leaves the disk unchanged.
TreeSummary writeDemoTree(const DemoOptions &options, const TreeExtras &extras) {
    const fs::path root(options.outDir);
    std::error_code ec;
    if (fs::exists(root, ec) && !fs::is_directory(root, ec)) throw DemoError(options.outDir + " is not a folder");
    if (fs::exists(root, ec) && !isEmptyFolder(root)) {
        if (!options.force) throw DemoError(options.outDir + " is not empty; use --force to write a new tree into it");
        // Only what a tree of ours holds goes; anything else in the folder stays.
        fs::remove(root / "TARLO.INI", ec);
        fs::remove_all(root / "Data", ec);
        fs::remove_all(root / "Evidence", ec);
        fs::remove_all(root / "Thumbnails", ec);
        if (ec) throw DemoError("Cannot remove the old tables in " + options.outDir + ": " + ec.message());
    }
    const ReferenceData reference = ReferenceData::load(referenceFolder(options));
    // With the empty population a shipped tree's pupil, note, class and history loops have nothing
    // to write, so those tables come out with their structure alone. Both locals outlive the
    // TreeWriter, which refers to them.
    const Population population = options.shipped ? Population{} : buildPopulation(options, reference);
    TreeSummary summary = TreeWriter(options, reference, population, extras).write();
    if (!options.installerTablesDir.empty())
        writeInstallerTables(options.installerTablesDir, reference, options.password);
    return summary;
}

}  // namespace tarlo::mkdemo
