#pragma once
// Writes a new file of one catalogue table: the DBF file row by row through the record store,
// opened exclusively, then its structural index built in one pass from the catalogue's tags. The
// fields the tags read are gathered as the rows are added, so the index is built from memory
// rather than from the rows read back (and decrypted) once per pass.
// Rows are filled through RecordFiller's typed fields, then added with append().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/store/Table.h"
#include "core/modules/RecordFiller.h"

namespace tarlo::dbf {
class GatheredFields;
}

namespace tarlo::core {

class TableWriter final : public RecordFiller {
public:
    // Replaces the file and any index beside it. Logical fields of each new row start false.
    TableWriter(const TableDecl &table, const std::string &path, const std::string &password);
    ~TableWriter();
    TableWriter(const TableWriter &) = delete;
    TableWriter &operator=(const TableWriter &) = delete;

    // Before the first row: finish() builds only the named tags; the others are left to be built
    // when something first reads them (a working table's next reader uses one or two of its
    // orders), and only the fields the named tags read are gathered.
    void buildOnly(const std::vector<std::string_view> &tags);

    // Every field in declaration order, as a reference table's rows are read.
    void setAll(const std::vector<dbf::Value> &values);
    // Adds the row being filled and starts the next.
    void append();
    // Closes the table and builds its index; the writer is spent.
    void finish();

    std::uint32_t rows() const { return rows_; }

private:
    void store(std::string_view name, int index, const dbf::Value &v) override;
    void storeText(std::string_view name, int index, std::string_view text) override;
    void startRow();

    std::string path_, password_;
    dbf::store::CommitLevel commit_ = dbf::store::CommitLevel::None;
    std::optional<dbf::store::Table> file_;
    std::optional<dbf::store::Record> row_;
    std::vector<std::uint8_t> blankRow_;  // a new row's bytes: blank, logical fields false
    std::unique_ptr<dbf::GatheredFields> gathered_;
    std::optional<std::vector<std::string>> buildOnly_;  // none: every tag
    std::uint32_t rows_ = 0;
};

}  // namespace tarlo::core
