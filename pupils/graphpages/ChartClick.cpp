/*
 * Turns a clicked chart item into a subject and that subject into menu entries. aspectSubject and
 * codeSubject look up a caption and context numbers by list position, and clickMenuItems then
 * builds the menu from the result. Lookups outside a list give an empty text or 0 instead of
 * failing.
 */
#include "pupils/graphpages/ChartClick.h"

#include <cstdlib>

#include "core/LookupLists.h"

namespace tarlo::pupils {

namespace {

// An index outside the list gives 0, and so does text that does not start with a number, because
// atoi returns 0 for it.
int contextAt(const core::StringList &list, int i) {
    if (i < 0 || i >= static_cast<int>(list.size())) return 0;
    return std::atoi(list[static_cast<std::size_t>(i)].c_str());
}

std::string textAt(const core::StringList &list, int i) {
    if (i < 0 || i >= static_cast<int>(list.size())) return {};
    return list[static_cast<std::size_t>(i)];
}

}  // namespace

// With an evidence year and subject exemplars the menu has six entries. With neither it has three:
// help, a separator and the Early Development exemplars.
std::vector<ClickMenuItem> clickMenuItems(const ChartClick &click) {
    using K = ClickMenuItem::Kind;
    std::vector<ClickMenuItem> items;
    const std::string &name = click.subject.caption;
    if (click.evidence) {
        items.push_back({K::Evidence, "Evidence for " + click.evidence->yearText + " for '" + name + "'", 0});
        items.push_back({K::Separator, {}, 0});
    }
    items.push_back({K::Help, "Help for '" + name + "'", click.subject.helpContext});
    items.push_back({K::Separator, {}, 0});
    items.push_back({K::Exemplars, "Exemplars for Early Development", kEarlyDevelopmentExemplars});
    if (click.subject.exemplarContext != 0)
        items.push_back({K::Exemplars, "Exemplars for '" + name + "'", click.subject.exemplarContext});
    return items;
}

ChartClickSubject aspectSubject(const core::LookupLists &lookups, int aspectIndex) {
    ChartClickSubject s;
    s.aspectIndex = aspectIndex;
    s.caption = textAt(lookups.AspectCodes, aspectIndex);
    s.helpContext = contextAt(lookups.AspectHelpContexts, aspectIndex);
    s.exemplarContext = contextAt(lookups.AspectExemplarHelpContexts, aspectIndex);
    return s;
}

std::optional<ChartClickSubject> codeSubject(const core::LookupLists &lookups, const std::string &code) {
    // The subject groups in the order of the group lists.
    const auto &groups = lookups.Subjects.groups;
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (core::sameListName(groups[g].code, code)) {
            // The position of the matching group also indexes the abbreviation and context lists,
            // so all of them must keep the same order. The first match wins.
            const int group = static_cast<int>(g);
            ChartClickSubject s;
            s.groupIndex = group;
            s.caption = textAt(lookups.SubjectGroupAbbreviations, group);
            s.helpContext = contextAt(lookups.SubjectGroupHelpContexts, group);
            s.exemplarContext = contextAt(lookups.SubjectGroupExemplarHelpContexts, group);
            return s;
        }
    const auto &aspects = lookups.Subjects.aspects;
    for (std::size_t i = 0; i < aspects.size(); ++i)
        if (core::sameListName(aspects[i].resultField, code)) return aspectSubject(lookups, static_cast<int>(i));
    return std::nullopt;
}

}  // namespace tarlo::pupils
