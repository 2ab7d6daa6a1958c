// Build step for the help: `prepare` copies the help pages into the build folder and fills the
// scoring-scheme table and the conversion tables from the reference data, and the CSV pupil files'
// headers and column tables from the tables their readers check (written by tarlo-csv-columns into
// TABLES_DIR); `pdf` renders each guidance document (an ordered list of help pages, see
// data/help/documents.txt) to a PDF file.
//
//   tarlo_make_help prepare SOURCE_DIR OUT_DIR PDATA_CSV TABLES_DIR
//   tarlo_make_help pdf PREPARED_DIR DOCUMENTS_TXT OUT_DIR

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextStream>

#include <cstdio>

namespace {

QString readText(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

bool writeText(const QString &path, const QString &text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

QString escaped(const QString &s) { return s.toHtmlEscaped(); }

// Level, score and the scales each level belongs to, from PData.csv (a header row, then rows).
QString levelTable(const QString &csvPath) {
    const QStringList lines = readText(csvPath).split('\n', Qt::SkipEmptyParts);
    if (lines.isEmpty()) return {};
    const QStringList head = lines.first().trimmed().split(',');
    const int level = head.indexOf("PLEVEL"), score = head.indexOf("PSCORE"), full = head.indexOf("FULL"),
              psd = head.indexOf("PSD"), nc = head.indexOf("NC_ONLY");
    if (level < 0 || score < 0 || full < 0 || psd < 0 || nc < 0) return {};
    QString html = "<table>\n<tr><th>Level</th><th>Score</th><th>Full scale</th><th>PSD</th><th>NC only</th></tr>\n";
    const auto mark = [](const QString &flag) { return flag == "T" ? QStringLiteral("yes") : QString(); };
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList c = lines[i].trimmed().split(',');
        if (c.size() < head.size()) continue;
        html += "<tr><td>" + escaped(c[level]) + "</td><td>" + escaped(c[score]) + "</td><td>" + mark(c[full]) +
                "</td><td>" + mark(c[psd]) + "</td><td>" + mark(c[nc]) + "</td></tr>\n";
    }
    return html + "</table>";
}

// The rows of a reference table (a header row, then rows), each by column name.
QList<QMap<QString, QString>> csvRows(const QString &csvPath) {
    QList<QMap<QString, QString>> rows;
    const QStringList lines = readText(csvPath).split('\n', Qt::SkipEmptyParts);
    if (lines.isEmpty()) return rows;
    const QStringList head = lines.first().trimmed().split(',');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList c = lines[i].trimmed().split(',');
        if (c.size() < head.size()) continue;
        QMap<QString, QString> row;
        for (qsizetype k = 0; k < head.size(); ++k) row[head[k]] = c[k];
        rows.push_back(row);
    }
    return rows;
}

// A conversion table of an external scheme's values and the TARLO levels the imports store for them,
// from the same reference tables the program reads: B Squared scores by score, PIVATS 4 scores by
// their level, PIVATS 5 outcomes by their level key.
QString conversionTable(const QString &reference, const QString &scheme) {
    const auto levels = csvRows(QDir(reference).filePath("PData.csv"));
    const auto levelWhere = [&levels](const QString &field, const QString &value) {
        for (const auto &l : levels)
            if (l.value(field) == value && (field != "PSCORE" || l.value("FULL") == "T")) return l.value("PLEVEL");
        return QString();
    };
    QString head, file, valueField;
    if (scheme == "BSQUARED") {
        head = "B Squared score";
        file = "BSQUAREDXREF.csv";
        valueField = "BSQUARED";
    } else if (scheme == "PIVATS4") {
        head = "PIVATS 4 score";
        file = "PIVATSXREF.csv";
        valueField = "PIVATS";
    } else if (scheme == "PIVATS5") {
        head = "PIVATS 5 outcome";
        file = "PIVATS5OUTCOMEXREF.csv";
        valueField = "PIVATS5";
    } else {
        return {};
    }
    const auto rows = csvRows(QDir(reference).filePath(file));
    if (rows.isEmpty()) return {};
    QString html = "<table>\n<tr><th>" + head + "</th><th>TARLO level</th></tr>\n";
    for (const auto &r : rows) {
        QString level;
        if (scheme == "BSQUARED")
            level = levelWhere("PSCORE", r.value("PSCORE"));
        else if (scheme == "PIVATS4")
            level = r.value("PLEVEL");
        else
            level = levelWhere("PKEY", r.value("PKEY"));
        if (level.isEmpty()) return {};
        html += "<tr><td>" + escaped(r.value(valueField)) + "</td><td>" + escaped(level) + "</td></tr>\n";
    }
    return html + "</table>";
}

// A CSV pupil file's columns as tarlo-csv-columns writes them: name, width, required, virtual
// school only (1/0), rule, separated by tabs. Empty when the file is missing or malformed.
QList<QStringList> csvColumns(const QString &tables, const QString &edition) {
    QList<QStringList> rows;
    const QString text = readText(QDir(tables).filePath("csv-columns-" + edition + ".tsv"));
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts)) {
        const QStringList cells = line.split('\t');
        if (cells.size() != 5) return {};
        rows.push_back(cells);
    }
    return rows;
}

// The header line of the file (`virtualOnly`: the columns only a virtual school's file has), or
// the column table.
QString csvColumnsFilled(const QString &tables, const QString &what, const QString &edition, bool virtualOnly) {
    const auto rows = csvColumns(tables, edition);
    if (rows.isEmpty()) return {};
    if (what == "HEADER") {
        QStringList names;
        for (const auto &r : rows)
            if ((r[3] == "1") == virtualOnly) names << r[0];
        // A blank after each comma lets a long header wrap between names; the header check allows it.
        return names.isEmpty() ? QString() : "<code>" + escaped(names.join(", ")) + "</code>";
    }
    // "While on roll" kept on one line: only the rule column wraps.
    const auto requirement = [](const QString &text) { return escaped(text).replace(' ', "&nbsp;"); };
    QString html = "<table class=\"columns\" width=\"100%\">\n<tr><th width=\"21%\">Column</th>"
                   "<th width=\"12%\">Width</th><th width=\"20%\">Required</th>"
                   "<th width=\"47%\">Allowed values or rule</th></tr>\n";
    for (const auto &r : rows)
        html += "<tr><td>" + escaped(r[0]) + "</td><td>" + escaped(r[1]) + "</td><td>" + requirement(r[2]) +
                "</td><td>" + escaped(r[4]) + "</td></tr>\n";
    return html + "</table>";
}

int prepare(const QString &source, const QString &out, const QString &pdata, const QString &tables) {
    QDir().mkpath(out);
    const QString table = levelTable(pdata);
    if (table.isEmpty()) {
        std::fprintf(stderr, "cannot read the level table %s\n", qPrintable(pdata));
        return 1;
    }
    for (const QString &name : QDir(source).entryList(QDir::Files)) {
        QString text = readText(QDir(source).filePath(name));
        if (name == "scoring-scheme.html") text.replace("<!-- LEVEL-TABLE -->", table);
        static const QRegularExpression conversion("<!-- CONVERSION-TABLE (\\w+) -->");
        for (auto m = conversion.match(text); m.hasMatch(); m = conversion.match(text)) {
            const QString filled = conversionTable(QFileInfo(pdata).absolutePath(), m.captured(1));
            if (filled.isEmpty()) {
                std::fprintf(stderr, "%s: cannot build the conversion table %s\n", qPrintable(name),
                             qPrintable(m.captured(1)));
                return 1;
            }
            text.replace(m.capturedStart(), m.capturedLength(), filled);
        }
        static const QRegularExpression csv("<!-- CSV-(HEADER|COLUMN-TABLE) (\\w+)( virtual)? -->");
        for (auto m = csv.match(text); m.hasMatch(); m = csv.match(text)) {
            const QString filled = csvColumnsFilled(tables, m.captured(1), m.captured(2), !m.captured(3).isEmpty());
            if (filled.isEmpty()) {
                std::fprintf(stderr, "%s: cannot fill %s from %s\n", qPrintable(name), qPrintable(m.captured(0)),
                             qPrintable(tables));
                return 1;
            }
            text.replace(m.capturedStart(), m.capturedLength(), filled);
        }
        if (!writeText(QDir(out).filePath(name), text)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(QDir(out).filePath(name)));
            return 1;
        }
    }
    return 0;
}

QString bodyOf(const QString &page) {
    static const QRegularExpression body("<body>(.*)</body>", QRegularExpression::DotMatchesEverythingOption);
    const auto m = body.match(page);
    return m.hasMatch() ? m.captured(1) : page;
}

int pdf(const QString &prepared, const QString &documents, const QString &out) {
    QDir().mkpath(out);
    const QString css = readText(QDir(prepared).filePath("help.css"));
    for (const QString &line : readText(documents).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith('#')) continue;
        const QStringList parts = line.split('|');
        if (parts.size() != 3) continue;
        const QString title = parts[0].trimmed(), file = parts[1].trimmed();
        QString html = "<h1 style=\"font-size:20pt\">" + escaped(title) + "</h1>";
        for (const QString &page : parts[2].split(' ', Qt::SkipEmptyParts)) {
            const QString text = readText(QDir(prepared).filePath(page));
            if (text.isEmpty()) {
                std::fprintf(stderr, "%s: missing page %s\n", qPrintable(file), qPrintable(page));
                return 1;
            }
            // Links between help pages mean nothing on paper.
            QString body = bodyOf(text);
            body.replace(QRegularExpression("<a href=\"[^\"]*\">"), "").replace("</a>", "");
            html += "<div style=\"page-break-before: always\">" + body + "</div>";
        }
        QPdfWriter writer(QDir(out).filePath(file));
        writer.setTitle(title);
        writer.setCreator("TARLO");
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        writer.setResolution(300);
        QTextDocument doc;
        doc.setDefaultStyleSheet(css);
        doc.setHtml("<html><body>" + html + "</body></html>");
        doc.print(&writer);
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == "prepare") return prepare(args[2], args[3], args[4], args[5]);
    if (args.size() == 5 && args[1] == "pdf") return pdf(args[2], args[3], args[4]);
    std::fprintf(stderr, "usage: tarlo_make_help prepare SOURCE OUT PDATA_CSV TABLES | pdf PREPARED DOCUMENTS OUT\n");
    return 2;
}
