/*
 * Keeps a map from action name to guard, handler and optional precondition, and runs a chosen
 * action inside the frame its guard names. An action has to be declared before it can get a
 * handler, and needs a handler before run does anything with it. Wiring mistakes throw
 * std::logic_error, while run reports what became of the user's choice as an Outcome. Names of
 * running busy-marked actions are kept in a separate set, which run both checks and maintains.
 */
#include "core/actions/ActionRegistry.h"

#include <stdexcept>

namespace tarlo::actions {

ActionRegistry::ActionRegistry(core::AuditGlobals &audit, ui::UserInterface &ui, FrameServices services)
    : audit_(audit), ui_(ui), services_(std::move(services)) {}

void ActionRegistry::declare(const std::string &name, ActionGuard guard) {
    // emplace does not replace an existing entry, so the first declaration stays in force when a
    // second one throws.
    if (!entries_.emplace(name, Entry{std::move(guard), {}, {}}).second)
        throw std::logic_error("action declared twice: " + name);
}

ActionRegistry::Entry &ActionRegistry::entry(std::string_view name) {
    const auto it = entries_.find(name);
    if (it == entries_.end()) throw std::logic_error("undeclared action: " + std::string(name));
    return it->second;
}

void ActionRegistry::setHandler(std::string_view name, Handler handler, Precondition precondition) {
    Entry &e = entry(name);
    // Replacing a handler takes a removeHandler first; the entry is unchanged when this throws.
    if (e.handler) throw std::logic_error("action has a handler already: " + std::string(name));
    e.handler = std::move(handler);
    e.precondition = std::move(precondition);
}

void ActionRegistry::removeHandler(std::string_view name) {
    Entry &e = entry(name);
    // The guard stays, so the action remains declared and can be given a handler again.
    e.handler = {};
    e.precondition = {};
}

const ActionGuard *ActionRegistry::guard(std::string_view name) const {
    const auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second.guard;
}

bool ActionRegistry::hasHandler(std::string_view name) const {
    const auto it = entries_.find(name);
    return it != entries_.end() && it->second.handler;
}

std::vector<std::string> ActionRegistry::names() const {
    std::vector<std::string> out;
    for (const auto &[name, e] : entries_) out.push_back(name);
    return out;
}

ActionRegistry::Outcome ActionRegistry::run(std::string_view name) {
    const auto it = entries_.find(name);
    if (it == entries_.end() || !it->second.handler) return Outcome::NoHandler;
    // Copies: a handler may replace the registry's entries while it runs.
    const ActionGuard guard = it->second.guard;
    const Handler handler = it->second.handler;
    const Precondition precondition = it->second.precondition;

    // Catches a second choice made while the first is still inside its handler, for instance from
    // a window that handler shows. Without the busy mark an action may be started again.
    if (guard.busy && running(name)) return Outcome::Busy;
    struct Running {
        std::set<std::string, std::less<>> &set;
        std::string name;  // empty: not marked
        // Unmarks the action on every way out, exceptions included; otherwise one failed run would
        // leave it Busy for good. An empty name means this run set no mark.
        ~Running() {
            if (!name.empty()) set.erase(name);
        }
    } marked{running_, guard.busy ? std::string(name) : std::string()};
    if (guard.busy) running_.insert(marked.name);

    // Runs with the busy mark already set but before any question, wait or lock of the frame.
    if (precondition && !precondition()) return Outcome::Ended;
    bool ran = true;
    switch (guard.frame) {
    case Frame::X: ran = runExclusiveFrame(audit_, ui_, guard, handler, services_); break;
    case Frame::R: ran = runSharedFrame(audit_, guard.auditMethod, handler, services_); break;
    // A delegated frame cannot refuse, so `ran` stays true even if the routine itself gave up.
    case Frame::D: runDelegatedFrame(audit_, guard.auditMethod, handler, services_.closeAll); break;
    case Frame::C: ran = runConfirmedFrame(ui_, handler, services_.closeAll); break;
    case Frame::N:
    case Frame::None: handler(); break;
    }
    return ran ? Outcome::Ran : Outcome::Ended;
}

}  // namespace tarlo::actions
