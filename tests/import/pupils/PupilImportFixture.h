#pragma once
// A started school demo tree (2011: the academic year 2010/2011) for the school pupil import,
// the user's answers scripted, with helpers that write a CSV pupil file from the file's published
// column list and read tables back.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "core/dbf/cursor/Cursor.h"
#include "import/pupils/CsvPupilFile.h"
#include "import/pupils/PupilImportParts.h"
#include "shell/startup/MainFormStartup.h"
#include "tests/shell/StartupTestSupport.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tests/validation/ValidationFixture.h"
#include "validation/Validate.h"
#include "validation/ValidationContext.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::imports::pupils::test {

namespace fs = std::filesystem;
using tarlo::test::ScriptedUserInterface;

// One line of a school CSV pupil file by column name; columns not given are empty.
using CsvPupil = std::map<std::string, std::string>;

inline std::string csvLine(const std::vector<std::string> &cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) line += ",";
        const std::string &c = cells[i];
        line += c.find_first_of(",\"") == std::string::npos ? c : "\"" + c + "\"";
    }
    return line + "\r\n";
}

// A pupil on roll in Y05 of the school's 2010/2011 with every required value.
inline CsvPupil onRoll(const std::string &upn, const std::string &surname, const std::string &forename) {
    return {{"UPN", upn},         {"SURNAME", surname}, {"FORENAME", forename}, {"GENDER", "F"},
            {"DOB", "2000-10-04"}, {"DOA", "2005-09-01"}, {"NCYEAR", "5"},        {"FSM", "0"},
            {"INCARE", "0"},       {"ETHNICITY", "WBRI"}, {"FIRSTLANG", "ENG"},   {"SENSTATUS", "S"},
            {"CLASS", "5B"},       {"PLASCNEED1", "MLD"}};
}

// Scripted answers, or, once `byText` is set, answers chosen by the message's text (the import's
// questions vary with the data): the first rule whose text the message contains decides, else
// Yes for a question and OK for a notice.
class AnsweringUi : public ScriptedUserInterface {
public:
    std::vector<std::pair<std::string, ui::Button>> byText;
    bool answerByText = false;
    std::string file;  // the file dialog's answer while answering by text
    std::optional<ui::FileAnswer> chooseFile(const ui::FileChoice &choice) override {
        if (!answerByText) return ScriptedUserInterface::chooseFile(choice);
        fileTitles.push_back(choice.title);
        return ui::FileAnswer{file, 1};
    }
    std::vector<std::string> fileTitles;
    ui::Button message(const ui::Message &m) override {
        if (!answerByText) return ScriptedUserInterface::message(m);
        ui::Button b = m.buttons.has(ui::Button::Yes) ? ui::Button::Yes : ui::Button::Ok;
        for (const auto &[part, answer] : byText)
            if (m.text.find(part) != std::string::npos) {
                b = answer;
                break;
            }
        if (m.buttons.has(ui::Button::Yes)) answer(b);
        return ScriptedUserInterface::message(m);
    }
};

struct PupilImportTree {
    // `beforeStart` changes the tree's files before the program starts on it (an older tree).
    explicit PupilImportTree(mkdemo::InstallType type = mkdemo::InstallType::School, int pupils = 0,
                             const std::function<void(shell::test::StartupTree &)> &beforeStart = {})
        : tree(type, pupils, true), ctx(tree.app()) {
        if (beforeStart) beforeStart(tree);
        startup = std::make_unique<shell::MainFormStartup>(ctx, startupUi, tree.startupOptions());
        if (!startup->FormCreate()) ADD_FAILURE() << "the demo tree did not start";
        errorView.onShow = [this](validation::ErrorList &l) {
            errorLists.push_back(l.lines);
            errorView.answer(ui::Button::Ok);
        };
        errorList.setView(&errorView);
    }

    std::string data(const std::string &relative) const { return tree.data(relative); }
    std::string file(const std::string &name) const { return tree.box.at(name); }

    // A CSV file of these pupils with the mainstream school's header, or any header given.
    std::string writeCsv(const std::vector<CsvPupil> &pupils, std::vector<std::string> header = {},
                         const std::string &name = "pupils.csv") {
        if (header.empty()) header = csvPupilColumns(false);
        std::string text = csvLine(header);
        for (const CsvPupil &p : pupils) {
            std::vector<std::string> cells;
            for (const std::string &h : header) {
                const auto it = p.find(h);
                cells.push_back(it == p.end() ? "" : it->second);
            }
            text += csvLine(cells);
        }
        const std::string path = file(name);
        shell::test::writeBytes(path, text);
        return path;
    }

    // The validation as the program runs it, its list closed with Continue.
    bool validate(validation::ValidationDataSet &data, std::string_view mode, const core::ImportRun *run = nullptr) {
        validation::ValidationServices services{validation::validationParts(ctx), ui, errorList, run};
        return validation::ValidatePupilData(services, data, mode);
    }

    // Rows of a table of the tree, each field's stored text trimmed, through the engine.
    std::vector<std::map<std::string, std::string>> rows(const std::string &relative) {
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = ctx.tablePassword();
        o.naturalOrder = true;
        c.open(data(relative), o);
        std::vector<std::map<std::string, std::string>> out;
        for (c.first(); !c.eof(); c.next()) {
            std::map<std::string, std::string> row;
            for (int i = 0; i < static_cast<int>(c.fields().size()); ++i) {
                std::string s(c.record().stored(i));
                s.erase(s.find_last_not_of(' ') + 1);
                s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
                row[c.fields()[static_cast<std::size_t>(i)].name] = s;
            }
            out.push_back(std::move(row));
        }
        return out;
    }

    shell::test::StartupTree tree;
    core::AppContext ctx;
    ScriptedUserInterface startupUi;
    AnsweringUi ui;
    std::unique_ptr<shell::MainFormStartup> startup;
    validation::test::ScriptedErrorListView errorView;
    validation::ErrorList errorList{ctx.years, ctx.dmImport, ui};
    std::vector<std::vector<std::string>> errorLists;
};

}  // namespace tarlo::imports::pupils::test
