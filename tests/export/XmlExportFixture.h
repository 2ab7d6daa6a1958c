#pragma once
// The results-file exports' tree: a started school demo tree whose program folder holds the
// shipped AM7 aspect definitions, the export's services scripted, and pupils made into KS1, KS2
// and KS3 pupils with the levels a test gives them.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/conversions/LevelTable.h"
#include "export/formats/FormatsContext.h"
#include "export/formats/XmlResultsExport.h"
#include "tests/export/ExportFixture.h"
#include "tests/settings/SettingsFixture.h"
#include "TarloTestPaths.h"

namespace tarlo::exports::test {

using shell::test::text;

inline std::string fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Am7Tree : ExportTree {
    explicit Am7Tree(int pupils = 8) : ExportTree(pupils) {
        // The program folder with the shipped aspect definitions.
        ctx.folders.AppDirectory = tree.app();
        for (const char *inc : {kTarloAspectsFile, kKsAspectsFile})
            fs::copy_file(std::string(TARLO_SOURCE_DIR) + "/data/am7/" + inc, tree.app() + "/" + inc,
                          fs::copy_options::overwrite_existing);
        ctx.folders.ExportFolder.clear();
        fs::create_directories(ctx.folders.SavedReportsFolder);
    }
    XmlResultsServices xmlServices(double now) {
        XmlResultsServices s;
        static_cast<ExporterServices &>(s) = services(now);
        s.configureMainMenus = [this] { ++menusConfigured; };
        s.beforeWrite = beforeWrite;
        s.newGuid = newGuid;
        s.previewReport = [this] { ++previews; };
        return s;
    }
    std::string runXml(std::string_view kind, double now) {
        XmlResultsExport e(xmlResultsParts(ctx), ui, xmlServices(now));
        e.ExportXmlResults(kind);
        return e.writtenFile();
    }
    std::string siteSetting(const std::string &field) {
        return readTable(ctx.dmSettings.taSiteSettings.filePath(), kPassword).at(0).at(field);
    }
    // The files of the folder that an export could have left (its own or a temporary one).
    std::vector<std::string> resultsFiles(const std::string &folder) {
        std::vector<std::string> out;
        for (const std::string &n : filesIn(folder))
            if (n.find(".XML") != std::string::npos || n.find(".xml") != std::string::npos) out.push_back(n);
        return out;
    }
    // (UPN, aspect id, level, date) of every level of the selected pupils on roll, as the year
    // tables hold them, for years 0..history back.
    std::vector<std::string> expectedResults(int history, const std::function<std::string(int n)> &date) {
        std::map<std::string, std::string> upn;
        for (const Row &r : readTable(pupils(), kPassword)) upn[r.at("PUPIL_ID")] = r.at("UPN");
        std::set<std::string> chosen;
        for (const Row &r : readTable(year(2011), kPassword))
            if (r.at("SELECTED") == "T" && r.at("ON_ROLL") == "T") chosen.insert(r.at("PUPIL_ID"));
        std::vector<std::string> out;
        for (int n = 0; n <= history; ++n) {
            if (!fs::exists(year(2011 - n))) continue;
            for (const Row &r : readTable(year(2011 - n), kPassword)) {
                if (!chosen.count(r.at("PUPIL_ID"))) continue;
                for (const std::string &field : ctx.aspects.AspectResultFields) {
                    const std::string &code = r.at(field);
                    const std::string name =
                        core::LevelNameOfCode(ctx.lookups.Levels, code.empty() ? 0 : std::stoi(code));
                    if (!name.empty())
                        out.push_back(upn[r.at("PUPIL_ID")] + "|" + am7AspectId(field) + "|" + name + "|" + date(n));
                }
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // The last message box since the last look; empty when none was shown.
    std::string lastMessage() {
        const std::vector<std::string> all = messages();
        return all.empty() ? std::string() : all.back();
    }

    std::function<bool(std::uint64_t)> beforeWrite;
    std::function<std::optional<std::string>()> newGuid;
    int previews = 0;
};

// The level code of a level name of the installed scheme.
inline int levelCode(const core::AppContext &ctx, const std::string &name) {
    const auto &names = ctx.lookups.Levels.levelNames();
    for (std::size_t i = 1; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    ADD_FAILURE() << "no level " << name;
    return 0;
}

struct KeyStagePupil {
    int yearGroup;
    std::map<std::string, std::string> levels;  // result field: level name
    std::string surname;
};

// The first selected pupils on roll become these pupils (every other aspect 0); every other
// pupil leaves the key-stage year groups. Their PUPIL_IDs, in order.
inline std::vector<std::string> makeKeyStagePupils(Am7Tree &t, const std::vector<KeyStagePupil> &pupils) {
    std::vector<std::string> ids;
    for (const Row &r : readTable(t.year(2011), kPassword))
        if (r.at("SELECTED") == "T" && r.at("ON_ROLL") == "T" && ids.size() < pupils.size())
            ids.push_back(r.at("PUPIL_ID"));
    EXPECT_EQ(ids.size(), pupils.size());
    settings::test::updateRows(t.year(2011), [](const dbf::Cursor &) { return true; },
                               {{"SELECTED", shell::test::logical(false)}});
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::map<std::string, dbf::Value> values{{"YEAR_GRP", shell::test::number(pupils[i].yearGroup)},
                                                 {"SELECTED", shell::test::logical(true)}};
        for (const std::string &field : t.ctx.aspects.AspectResultFields) values[field] = shell::test::number(0);
        for (const auto &[field, name] : pupils[i].levels)
            values[field] = shell::test::number(levelCode(t.ctx, name));
        if (!pupils[i].surname.empty()) values["SURNAME"] = text(pupils[i].surname);
        const std::string id = ids[i];
        const auto mine = [&](const dbf::Cursor &c) { return c.field("PUPIL_ID").asNumber() == std::stod(id); };
        settings::test::updateRows(t.year(2011), mine, values);
        // Born in January of a year that puts the pupil in that year group in 2010/11.
        settings::test::updateRows(t.pupils(), mine,
                                   {{"DOB", dbf::Value::date(dbf::Date::fromYmd(2006 - pupils[i].yearGroup, 1, 15))}});
    }
    return ids;
}

// A KS1, a KS2 and a KS3 pupil: the KS2 pupil has no levels at all.
inline std::vector<KeyStagePupil> threeKeyStages() {
    return {{2,
             {{"READING", "2a"}, {"WRITING", "3c"}, {"SPEAKING", "2b"}, {"LISTENING", "2c"}, {"NUMBER", "2a"},
              {"USING", "2b"}, {"SHAPE", "2c"}, {"DATA", "4c"}, {"SCIENQRY", "3c"}, {"MFL", "2c"}},
             "Nowak-\xC5\x81ucja"},
            {6, {}, ""},
            {9, {{"READING", "5c"}, {"ART", "P5"}, {"MFL", "4c"}}, ""}};
}


}  // namespace tarlo::exports::test
