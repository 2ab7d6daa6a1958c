#pragma once
// Shared fixtures of the benchmarks: a scratch folder and a year-table row generator.

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace tarlo::bench {

class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tarlo-bench-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string &name) const { return (std::filesystem::path(path_) / name).string(); }

private:
    std::string path_;
};

// One pupil's row of a year table, reproducible from its number.
struct YearRow {
    bool onRoll, selected, toPrint, tgt1Verified;
    int yearGroup;
    std::string school, cls, surname, forename;
    int results[26];
    double pupilId;

    static YearRow make(int i) {
        std::minstd_rand rng(static_cast<unsigned>(i) * 2654435761u + 1);
        static const char *names[] = {"SMITH", "JONES", "TAYLOR", "BROWN", "WILLIAMS", "WILSON", "Nguyễn", "Łucja"};
        YearRow r;
        r.onRoll = rng() % 10 != 0;
        r.selected = rng() % 3 != 0;
        r.toPrint = false;
        r.tgt1Verified = rng() % 2 == 0;
        r.yearGroup = static_cast<int>(rng() % 14) + 1;
        r.school = "999" + std::to_string(1000 + i % 40);
        r.cls = std::to_string(r.yearGroup) + "A";
        r.surname = names[rng() % 8] + std::to_string(i % 997);
        r.forename = names[rng() % 8];
        for (int &res : r.results) res = static_cast<int>(rng() % 60);
        r.pupilId = i + 1;
        return r;
    }
};

// The rows are made once, outside the timed work, so that both sides time only their writing.
inline const std::vector<YearRow> &yearRows(int count) {
    static std::vector<YearRow> rows;
    if (static_cast<int>(rows.size()) != count) {
        rows.clear();
        rows.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) rows.push_back(YearRow::make(i));
    }
    return rows;
}

}  // namespace tarlo::bench
