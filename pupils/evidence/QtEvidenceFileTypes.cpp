/*
 * Decides whether a file may be opened by comparing two MIME type names, one found from its
 * content and one from its extension. openable() insists on an existing file and fetches both
 * names; openableTypes() then checks the name's type against the permitted list and accepts the
 * pair if they agree or form one of the listed near matches. Every other pair is refused.
 */
#include "pupils/evidence/QtEvidenceFileTypes.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace tarlo::pupils::evidence {

namespace {

// Searching backwards from position 0 can match only at the start of the text.
bool startsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

bool media(const std::string &t) { return startsWith(t, "audio/") || startsWith(t, "video/"); }

bool officeDocument(const std::string &t) {
    static const char *const kNames[] = {"application/msword", "application/vnd.ms-excel",
                                         "application/vnd.ms-powerpoint", "application/rtf"};
    for (const char *n : kNames)
        if (t == n) return true;
    // The closing dot makes these prefixes cover families of subtypes; the plain names are
    // compared whole above.
    return startsWith(t, "application/vnd.openxmlformats-officedocument.") ||
           startsWith(t, "application/vnd.oasis.opendocument.") || startsWith(t, "application/vnd.ms-word.") ||
           startsWith(t, "application/vnd.ms-excel.") || startsWith(t, "application/vnd.ms-powerpoint.");
}

// The types a name may give.
bool allowedName(const std::string &t) {
    return startsWith(t, "image/") || media(t) || t == "application/pdf" || t == "text/plain" || t == "text/rtf" ||
           t == "text/csv" || officeDocument(t);
}

}  // namespace

bool openableTypes(const std::string &byContent, const std::string &byName) {
    // Agreement alone is not enough: two names of a type outside the list are refused here, before
    // they are compared.
    if (!allowedName(byName)) return false;
    // An empty file has no content to judge, so its name decides.
    if (byContent == byName || byContent == "application/x-zerosize") return true;
    // Readers of the kind of the name.
    if (startsWith(byContent, "image/") && startsWith(byName, "image/")) return true;
    // Containers are often shared, so audio content under a video name passes, and the reverse.
    if (media(byContent) && media(byName)) return true;
    // Sound and video whose content the type database does not recognise go to media players.
    if (byContent == "application/octet-stream" && media(byName)) return true;
    // Content cannot tell a CSV file from plain text, so text/plain found under a text/csv name is
    // accepted.
    if ((byContent == "text/plain" || byContent == "text/rtf" || byContent == "application/rtf") &&
        (byName == "text/plain" || byName == "text/csv" || byName == "text/rtf" || byName == "application/rtf"))
        return true;
    // Office and OpenDocument files are ZIP or compound-document containers inside.
    if (officeDocument(byName) &&
        (officeDocument(byContent) || byContent == "application/zip" || byContent == "application/x-ole-storage"))
        return true;
    return false;
}

bool QtEvidenceFileTypes::openable(const std::string &path) {
    const QString file = QString::fromStdString(path);
    if (!QFileInfo(file).isFile()) return false;
    static const QMimeDatabase db;
    const std::string byContent = db.mimeTypeForFile(file, QMimeDatabase::MatchContent).name().toStdString();
    const std::string byName = db.mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toStdString();
    return openableTypes(byContent, byName);
}

}  // namespace tarlo::pupils::evidence
