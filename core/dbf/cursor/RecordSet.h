#pragma once
// A saved set of record numbers (a selection): kept sorted, each number once.

#include <cstdint>
#include <vector>

namespace tarlo::dbf {

class RecordSet {
public:
    RecordSet() = default;
    explicit RecordSet(std::vector<std::uint32_t> recnos);

    bool contains(std::uint32_t recno) const;
    void insert(std::uint32_t recno);
    void remove(std::uint32_t recno);
    void remove(const std::vector<std::uint32_t> &recnos);
    // Keeps only the numbers that `other` holds too.
    void intersect(const RecordSet &other);

    std::size_t size() const { return recnos_.size(); }
    bool empty() const { return recnos_.empty(); }
    const std::vector<std::uint32_t> &recnos() const { return recnos_; }
    bool operator==(const RecordSet &) const = default;

private:
    std::vector<std::uint32_t> recnos_;
};

}  // namespace tarlo::dbf
