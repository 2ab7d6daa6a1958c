/*
 * Turns an XML document into nested records as a line-based mapping text directs, and gives a
 * filtered, sorted view of one list of them. The mapping is parsed first; the whole document is
 * then read into a tree of Nodes, the mapping's paths are walked over it, and the texts found are
 * copied into records, so the tree can go afterwards. Sets refer to one another by index, and a
 * record's values and details stand in the order of the mapping's fields and details. A view holds
 * pointers into its list, which must stay alive and unchanged meanwhile.
 */
#include "import/common/XmlRecordSets.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "core/base/Text.h"

namespace tarlo::imports {

namespace {

// Lets the lookups below return a reference even when there is nothing to refer to.
const std::vector<XmlRecord> kNoRecords;

// Empty pieces are kept: "a||b" gives "a", "" and "b", and an empty text gives one empty piece, so
// the result is never empty.
std::vector<std::string> splitAt(std::string_view s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto end = s.find(sep, start);
        out.emplace_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

// Splits at white space with no quoting, so neither a name nor a path in a mapping line, nor a
// condition inside a path, can contain a blank.
std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// The document held as a tree of elements: local names, attributes and the element's own text.
struct Node {
    std::string name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> attributes;
    // Each child is allocated on its own, so its address holds while the vector grows; the parent
    // pointers and the parser's stack of open elements rely on that.
    std::vector<std::unique_ptr<Node>> children;
    const Node *parent = nullptr;
};

// One step of a path: an element's local name (or "." or ".."), with an optional condition on
// one of its child elements: "Type[LanguageType=F]".
struct Step {
    std::string name, whereChild, whereValue;
};

struct Path {
    std::vector<Step> steps;
    std::string attribute;  // the last step was "@name"
    bool anyCase = false;   // written "~...": names in any letter case
};

// A first or only step "@id" leaves no steps before the attribute, so the path then reads the
// attribute of the starting element itself. The split at '/' comes first, which means a
// condition's value cannot contain a slash.
Path pathOf(std::string_view text) {
    Path p;
    if (text.starts_with('~')) {
        p.anyCase = true;
        text.remove_prefix(1);
    }
    for (std::string &w : splitAt(text, '/')) {
        Step step;
        const auto open = w.find('[');
        const auto equals = w.find('=', open == std::string::npos ? w.size() : open);
        // For "Type[LanguageType=F]" open is 4, equals is 17 and the size is 20: the child is the
        // 12 characters from 5, the value the 1 character from 18, and the name is cut to "Type".
        // A condition without '=' or the closing bracket stays in the name, which then matches no
        // element, as XML names hold no brackets.
        if (open != std::string::npos && equals != std::string::npos && w.ends_with(']')) {
            step.whereChild = w.substr(open + 1, equals - open - 1);
            step.whereValue = w.substr(equals + 1, w.size() - equals - 2);
            w.resize(open);
        }
        step.name = std::move(w);
        p.steps.push_back(std::move(step));
    }
    if (!p.steps.empty() && p.steps.back().name.starts_with('@')) {
        p.attribute = p.steps.back().name.substr(1);
        p.steps.pop_back();
    }
    return p;
}

// The mapping's path texts, each parsed once for a whole document rather than once per record.
class Paths {
public:
    const Path &of(std::string_view text) {
        auto it = parsed_.find(text);
        // References into a std::map survive later insertions, so a returned Path stays valid
        // while others are added. The transparent comparison finds a known path without building a
        // string.
        if (it == parsed_.end()) it = parsed_.emplace(std::string(text), pathOf(text)).first;
        return it->second;
    }

private:
    std::map<std::string, Path, std::less<>> parsed_;
};

bool sameName(const std::string &a, std::string_view b, bool anyCase) {
    return anyCase ? core::equalsAsciiNoCase(a, b) : a == b;
}

// One matching child among several is enough. The '~' of a path loosens the names only: the
// condition's value is compared exactly, against the child's text without surrounding blanks.
bool meets(const Node &node, const Step &step, bool anyCase) {
    if (!sameName(node.name, step.name, anyCase)) return false;
    if (step.whereChild.empty()) return true;
    for (const auto &child : node.children)
        if (sameName(child->name, step.whereChild, anyCase) && core::trimmed(child->text) == step.whereValue)
            return true;
    return false;
}

// Walks depth first, so the matches of one path come in document order. `at` is the step still to
// be taken; once all are taken, the node reached is a match, and a path without steps gives `from`
// itself.
void collect(const Node &from, const Path &path, std::size_t at, std::vector<const Node *> &out) {
    if (at == path.steps.size()) {
        out.push_back(&from);
        return;
    }
    const Step &step = path.steps[at];
    if (step.name == ".") return collect(from, path, at + 1, out);
    if (step.name == "..") {
        // The document node above the root element has no parent, so a path climbing past it finds
        // nothing.
        if (from.parent) collect(*from.parent, path, at + 1, out);
        return;
    }
    for (const auto &child : from.children)
        if (meets(*child, step, path.anyCase)) collect(*child, path, at + 1, out);
}

// The records of a set below `from`: those at each alternative path, one alternative after another.
std::vector<const Node *> recordNodes(const Node &from, std::string_view paths, Paths &parsed) {
    std::vector<const Node *> found;
    // The mapping parser drops the slash of a top set's first path only; in "/A/B|/A/C" the second
    // alternative still has its own, which would otherwise make an empty first step.
    for (const std::string &p : splitAt(paths, '|'))
        collect(from, parsed.of(std::string_view(p).substr(p.starts_with('/') ? 1 : 0)), 0, found);
    return found;
}

// The first value a path gives below `record`: an element's text or an attribute's value.
std::optional<std::string> valueAt(const Node &record, const Path &path) {
    std::vector<const Node *> found;
    collect(record, path, 0, found);
    for (const Node *n : found) {
        // The first element found decides, even when its text is empty. With an attribute the
        // search goes on to the next element when this one lacks it, and the value is returned
        // untrimmed.
        if (path.attribute.empty()) return core::trimmed(n->text);
        for (const auto &[name, value] : n->attributes)
            if (sameName(name, path.attribute, path.anyCase)) return value;
    }
    return std::nullopt;
}

// Fills one value for each field, empty when no path matches, so a field's index is always valid
// in `values`. Then it calls itself for each detail set, with paths relative to this node; this
// ends because a set can only name a master declared before it.
XmlRecord recordOf(const Node &node, const RecordMapping &mapping, int set, Paths &parsed) {
    const RecordSetMapping &s = mapping.sets()[static_cast<std::size_t>(set)];
    XmlRecord r;
    r.values.reserve(s.fields.size());
    for (const auto &f : s.fields) {
        std::optional<std::string> v;
        // The next alternative is tried only when this one finds nothing; an element that is
        // present but empty counts as found and stops the search.
        for (const auto &p : f.paths)
            if ((v = valueAt(node, parsed.of(p)))) break;
        r.values.push_back(v.value_or(std::string()));
    }
    for (int detail : s.details) {
        const std::vector<const Node *> found =
            recordNodes(node, mapping.sets()[static_cast<std::size_t>(detail)].path, parsed);
        auto &rows = r.details.emplace_back();
        rows.reserve(found.size());
        for (const Node *n : found) rows.push_back(recordOf(*n, mapping, detail, parsed));
    }
    return r;
}

std::string positionText(const QXmlStreamReader &xml) {
    return " (line " + std::to_string(xml.lineNumber()) + ", column " + std::to_string(xml.columnNumber()) + ")";
}

}  // namespace

int RecordSetMapping::fieldIndex(std::string_view field) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (core::equalsAsciiNoCase(fields[i].name, field)) return static_cast<int>(i);
    return -1;
}

// Ignores ASCII letter case, as does the check for duplicates in parse, so at most one set can
// match.
int RecordMapping::setIndex(std::string_view name) const {
    for (std::size_t i = 0; i < sets_.size(); ++i)
        if (core::equalsAsciiNoCase(sets_[i].name, name)) return static_cast<int>(i);
    return -1;
}

RecordMapping RecordMapping::parse(std::string_view text, const std::string &fileName) {
    RecordMapping m;
    int lineNo = 0;
    std::size_t start = 0;
    // The bound is inclusive so that text after the last line break is read too. For "a\nb" (size
    // 3) start goes 0, 2, 4 and the loop ends; an empty text makes one pass and then fails for
    // having no set.
    while (start <= text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        const std::string line = core::trimmed(std::string(text.substr(start, end - start)));
        start = end + 1;
        ++lineNo;
        const auto bad = [&](const std::string &why) {
            return ImportError("The mapping file '" + fileName + "' cannot be read at line " + std::to_string(lineNo) +
                               ": " + why + ".");
        };
        if (line.empty() || line.starts_with('#') || line == "\r") continue;
        auto w = words(line);
        if (w.empty()) continue;
        if (w[0] == "set") {
            RecordSetMapping s;
            if (w.size() == 3 && w[2].starts_with('/')) {
                s.name = w[1];
                s.path = w[2].substr(1);
            } else if (w.size() == 5 && w[2] == "in") {
                s.name = w[1];
                // Looks among the sets stored so far, and this one is not yet stored, so a set can
                // be neither its own master nor part of a circle.
                s.master = m.setIndex(w[3]);
                if (s.master < 0) throw bad("the master set '" + w[3] + "' is not declared above");
                s.path = w[4];
            } else {
                throw bad("a set is 'set NAME /PATH' or 'set NAME in MASTER PATH'");
            }
            if (m.setIndex(s.name) >= 0) throw bad("the set '" + s.name + "' is declared twice");
            m.sets_.push_back(std::move(s));
            // Done after the push, when the new set has its index. Its position in the master's
            // list is also the position of its rows in each master record, which detailsOf relies
            // on.
            if (m.sets_.back().master >= 0)
                m.sets_[static_cast<std::size_t>(m.sets_.back().master)].details.push_back(static_cast<int>(m.sets_.size() - 1));
        } else if (w[0] == "field") {
            // A field belongs to the set declared last, so the order of lines in the mapping
            // matters.
            if (m.sets_.empty()) throw bad("a field comes before any set");
            if (w.size() < 3 || w.size() > 4) throw bad("a field is 'field NAME PATH [WIDTH]'");
            FieldMapping f;
            f.name = w[1];
            f.paths = splitAt(w[2], '|');
            if (w.size() == 4) {
                f.width = core::integerOf(w[3]);
                if (f.width <= 0) throw bad("the width '" + w[3] + "' is not a positive number");
            }
            if (m.sets_.back().fieldIndex(f.name) >= 0) throw bad("the field '" + f.name + "' is declared twice");
            m.sets_.back().fields.push_back(std::move(f));
        } else {
            throw bad("'" + w[0] + "' is neither 'set' nor 'field'");
        }
    }
    if (m.sets_.empty()) throw ImportError("The mapping file '" + fileName + "' declares no record set.");
    return m;
}

RecordMapping RecordMapping::load(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ImportError("The mapping file '" + path + "' cannot be found.");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parse(text, path);
}

XmlRecordSets XmlRecordSets::read(const std::string &path, std::uint64_t limitMb, const RecordMapping &mapping,
                                  const CancelCheck &cancel, const XmlDocumentRules &rules) {
    checkImportFile(path, limitMb);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ImportError("The file '" + path + "' cannot be opened for reading - process aborted.");
    // One read of the whole file (checkImportFile has bounded its size); a stream that cannot
    // tell its size is read as it comes.
    std::string bytes;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0 && in) {
        bytes.resize(static_cast<std::size_t>(size));
        in.read(bytes.data(), size);
        // Keeps only what was really read, should the file have become shorter since its size was
        // taken; the append below picks up whatever follows.
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        in.clear();
    }
    bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return parse(bytes, mapping, cancel, rules);
}

XmlRecordSets XmlRecordSets::parse(std::string_view bytes, const RecordMapping &mapping, const CancelCheck &cancel,
                                   const XmlDocumentRules &rules) {
    // The array refers to the caller's bytes without copying them, so they must stay in place
    // until the reading is done.
    QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // Makes name() give the local name without its prefix, which is what mapping paths are
    // compared with.
    xml.setNamespaceProcessing(true);
    xml.setEntityExpansionLimit(4096);
    Node document;
    std::vector<Node *> open{&document};
    std::size_t tokens = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // Asks once every 16384 tokens, which keeps the check cheap in a large document.
        if ((++tokens & 0x3FFF) == 0) throwIfCancelled(cancel);
        switch (token) {
        case QXmlStreamReader::StartElement: {
            auto node = std::make_unique<Node>();
            node->name = xml.name().toString().toStdString();
            for (const auto &a : xml.attributes())
                node->attributes.emplace_back(a.name().toString().toStdString(), a.value().toString().toStdString());
            node->parent = open.back();
            Node *raw = node.get();
            open.back()->children.push_back(std::move(node));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::DTD:
            // Refused where it is read, before any entity it declares is met.
            if (!rules.refuseDtdIn.empty())
                throw ImportError("A document type declaration is not accepted in " + rules.refuseDtdIn +
                                  positionText(xml) + ".");
            break;
        case QXmlStreamReader::Characters:
            // Text can arrive in several pieces, around child elements for instance, so it is
            // appended. With only the document node open there is no element to own it.
            if (open.size() > 1) open.back()->text += xml.text().toString().toStdString();
            break;
        default:
            break;  // references to entities the file does not declare stay unresolved: nothing is fetched
        }
    }
    // An error also ends the loop above, so this must come before the tree is used; otherwise a
    // broken file would pass as a shorter one.
    if (xml.hasError()) throw ImportError(xml.errorString().toStdString() + positionText(xml));
    if (document.children.empty()) throw ImportError("The file holds no XML element.");

    XmlRecordSets result;
    result.rootName_ = document.children.front()->name;
    // The result keeps its own copy, so the caller's mapping need not outlive it.
    result.mapping_ = std::make_shared<RecordMapping>(mapping);
    // Every set gets a slot so that indexes agree with the mapping; those of detail sets stay
    // empty, their rows being held by the master records.
    result.top_.resize(mapping.sets().size());
    Paths parsed;
    for (std::size_t s = 0; s < mapping.sets().size(); ++s) {
        const auto &set = mapping.sets()[s];
        if (set.master >= 0) continue;
        // Starts at the node above the root, so the first step of a top set's path names the root
        // element.
        for (const Node *n : recordNodes(document, set.path, parsed))
            result.top_[s].push_back(recordOf(*n, mapping, static_cast<int>(s), parsed));
    }
    return result;
}

const std::vector<XmlRecord> &XmlRecordSets::top(int set) const {
    return set >= 0 && static_cast<std::size_t>(set) < top_.size() ? top_[static_cast<std::size_t>(set)] : kNoRecords;
}

// `master` must be a record of the set's own master, since only the position among that master's
// details is used to pick the rows. A top set or an unknown index gives an empty list.
const std::vector<XmlRecord> &XmlRecordSets::detailsOf(const XmlRecord &master, int set) const {
    const auto &sets = mapping_->sets();
    if (set < 0 || static_cast<std::size_t>(set) >= sets.size()) return kNoRecords;
    const int m = sets[static_cast<std::size_t>(set)].master;
    if (m < 0) return kNoRecords;
    const auto &details = sets[static_cast<std::size_t>(m)].details;
    const auto at = std::find(details.begin(), details.end(), set) - details.begin();
    return static_cast<std::size_t>(at) < master.details.size() ? master.details[static_cast<std::size_t>(at)] : kNoRecords;
}

void RecordSetView::setRecords(const std::vector<XmlRecord> *records) {
    records_ = records;
    refresh();
}

// Replaces the earlier conditions, and an empty list shows all records again. A record must meet
// every condition, with values compared exactly.
void RecordSetView::setFilter(std::vector<std::pair<std::string, std::string>> conditions) {
    filter_.clear();
    for (auto &[field, value] : conditions) {
        const int i = set_->fieldIndex(field);
        if (i < 0) throw ImportError("The filter names the field '" + field + "', which the set does not have.");
        filter_.emplace_back(i, std::move(value));
    }
    refresh();
}

// The name is a field's name and a six-character ending: "Name__IdxD" sorts by "Name", descending.
// A name with another ending or an unknown field returns false and leaves the present order as it
// was.
bool RecordSetView::setIndexName(const std::string &name) {
    const bool asc = name.ends_with("__IdxA"), desc = name.ends_with("__IdxD");
    if (!asc && !desc) return false;
    if (set_->fieldIndex(std::string_view(name).substr(0, name.size() - 6)) < 0) return false;
    index_ = name;
    refresh();
    return true;
}

void RecordSetView::clearIndex() {
    index_.clear();
    refresh();
}

std::optional<std::pair<int, bool>> RecordSetView::sortField() const {
    if (index_.empty()) return std::nullopt;
    return std::make_pair(set_->fieldIndex(std::string_view(index_).substr(0, index_.size() - 6)),
                          index_.ends_with("__IdxD"));
}

// Rebuilds the rows from the records each time, so clearing the index brings back document order.
// Without records the view is empty.
void RecordSetView::refresh() {
    rows_.clear();
    if (!records_) return;
    for (const auto &r : *records_) {
        bool keep = true;
        for (const auto &[field, value] : filter_)
            if (r.values[static_cast<std::size_t>(field)] != value) keep = false;
        if (keep) rows_.push_back(&r);
    }
    if (const auto sort = sortField()) {
        const auto [field, descending] = *sort;
        const auto f = static_cast<std::size_t>(field);
        // Values are compared as text, so "10" comes before "9". Descending order swaps the
        // operands instead of negating the result, which keeps the comparison strict and leaves
        // equal rows in document order both ways.
        std::stable_sort(rows_.begin(), rows_.end(), [f, d = descending](const XmlRecord *a, const XmlRecord *b) {
            return d ? b->values[f] < a->values[f] : a->values[f] < b->values[f];
        });
    }
}

}  // namespace tarlo::imports
