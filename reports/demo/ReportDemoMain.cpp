// tarlo-report-demo: renders the demonstration pupil list over a data tree's newest year table
// to PDF, and optionally shows it in the preview window or saves pictures of the preview at
// each zoom.
//
//   tarlo-report-demo [--tree DIR] [--out FILE.pdf] [--group CLASS|SCHOOL_NUM] [--preview]
//                     [--screens DIR]
//
// DIR holds TARLO.INI (its "Data Directory" is the data root) or is the data root itself.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>
#include <iostream>
#include <string>

#include "core/DataPaths.h"
#include "core/GlobalVariables.h"
#include "core/IniFile.h"
#include "core/dbf/cursor/Cursor.h"
#include "platform/qt/QtUserInterface.h"
#include "reports/demo/DemoReport.h"
#include "reports/document/ReportLayout.h"
#include "reports/qt/QtReportPreview.h"
#include "reports/render/PdfExporter.h"

using namespace tarlo;

namespace {

const char *const kUsage =
    "usage: tarlo-report-demo [--tree DIR] [--out FILE.pdf] [--group CLASS|SCHOOL_NUM] [--preview] [--screens DIR]\n";

// The newest year table of the tree ("2011.dbf" in Data/PPD, any case).
QString newestYearTable(const QString &root) {
    // Both spellings of the folder are tried, since a file system may tell upper case from lower.
    QDir ppd(root + "/Data/PPD");
    if (!ppd.exists()) ppd = QDir(root + "/data/ppd");
    QString best;
    for (const QString &f : ppd.entryList(QDir::Files)) {
        // Only names of exactly four digits and the extension count, so "2011.DBF" passes and
        // "2011old.dbf" does not.
        if (!QRegularExpression("^\\d{4}\\.dbf$", QRegularExpression::CaseInsensitiveOption).match(f).hasMatch())
            continue;
        // Years of four digits sort as text in the same order as numbers, so "2011" beats "2010"
        // without conversion.
        if (best.isEmpty() || f.left(4) > best.left(4)) best = f;
    }
    return best.isEmpty() ? QString() : ppd.filePath(best);
}

}  // namespace

// Returns 0 when the work is done, 1 when there is no year table or an exception was caught, and 2
// for a wrong command line.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QString tree = "demo/school", out = "tarlo-report-demo.pdf", screens;
    std::string group = "CLASS";
    bool preview = false;
    // Taken from the application object rather than argv, because Qt removes the options it
    // handles itself; the first entry is the program's name.
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Steps i on to the option's value, so the loop does not read that value as an option. An
        // option that comes last without its value prints the usage and ends the program with 2.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size()) {
                std::cerr << kUsage;
                std::exit(2);
            }
            return args[++i];
        };
        if (a == "--tree")
            tree = value();
        else if (a == "--out")
            out = value();
        else if (a == "--group")
            group = value().toStdString();
        else if (a == "--preview")
            preview = true;
        else if (a == "--screens")
            screens = value();
        else {
            std::cerr << kUsage;
            return 2;
        }
    }
    // The group is used as a field name and also picks the index below, so any other value is
    // refused before a file is touched.
    if (group != "CLASS" && group != "SCHOOL_NUM") {
        std::cerr << kUsage;
        return 2;
    }

    // Without a TARLO.INI the tree is itself the data root and the default password applies.
    QString root = tree;
    std::string password(core::kDefaultTablePassword);
    const QString ini = QDir(tree).filePath("TARLO.INI");
    if (QFileInfo::exists(ini)) {
        const core::IniFile f = core::IniFile::load(ini.toStdString());
        const std::string dataDir = f.readString("TARLO", "Data Directory");
        // A relative data directory is taken from the tree, and an absolute one is used as it
        // stands: "data1" under "demo/school" becomes the full path of demo/school/data1.
        if (!dataDir.empty()) root = QDir(tree).absoluteFilePath(QString::fromStdString(dataDir));
        password = core::tablePasswordOf(f);
    }
    const QString table = newestYearTable(root);
    if (table.isEmpty()) {
        std::cerr << "tarlo-report-demo: no year table under " << root.toStdString() << "/Data/PPD\n";
        return 1;
    }

    try {
        dbf::Cursor pupils;
        // Shared and read-only, so the demonstration changes nothing in the table and other
        // programs can keep it open.
        pupils.open(table.toStdString(), {.mode = dbf::OpenMode::Shared, .readOnly = true, .password = password});
        // The order has to bring each group's rows together, as the report starts a group when the
        // field's value changes. School groups therefore go by the SCHNAMEPUP order instead of
        // CLASS.
        pupils.setOrder(group == "CLASS" ? "CLASS" : "SCHNAMEPUP");
        reports::DemoReportOptions options;
        options.groupField = group;
        // Classes each start a new page, while schools follow one another on the same page.
        options.pagePerGroup = group == "CLASS";
        // The base name of the table is its year, so "2011.dbf" gives the title "Tarlo 2011" and
        // also the footer's year below.
        options.systemTitle = "Tarlo " + QFileInfo(table).baseName().toStdString();
        options.footer.userForename = "Report";
        options.footer.userSurname = "Demonstration";
        options.footer.systemYear =
            core::Year::fromText(QFileInfo(table).baseName().toStdString()).value_or(core::Year());
        options.footer.versionText = reports::programVersionText();
        auto report = reports::makeDemoReport(pupils, options);

        reports::ReportPages pages(*report, reports::RenderTarget::File);
        int written = 0;
        // The callback keeps the last number it is given, which the message below prints as the
        // page count.
        reports::PdfExporter().write(pages, out.toStdString(), {report->title, [&](int n) { written = n; }});
        std::cout << "Wrote " << written << " pages to " << out.toStdString() << "\n";

        // The window's objects are made only when pictures or a preview were asked for; a plain
        // run ends with the PDF.
        if (!screens.isEmpty() || preview) {
            qt::QtUserInterface ui;
            reports::PreviewOptions po;
            po.savedReportsFolder = (root + "/Saved reports").toStdString();
            if (!screens.isEmpty()) {
                // The folder must exist before the pictures are saved, since saving a pixmap does
                // not create one.
                QDir().mkpath(screens);
                reports::QtReportPreview window(*report, ui, po);
                window.resize(1280, 900);
                if (window.start()) {
                    // Generation is completed before the first picture, so that the pages, and the
                    // page count used for the last one, are there.
                    window.finishGeneration();
                    const std::pair<reports::ZoomMode, const char *> zooms[] = {{reports::ZoomMode::Fit, "fit"},
                                                                                {reports::ZoomMode::Hundred, "100"},
                                                                                {reports::ZoomMode::Width, "width"}};
                    for (const auto &[mode, name] : zooms) {
                        window.setZoom(mode);
                        const QString file = QDir(screens).filePath(QString("preview-%1.png").arg(name));
                        window.grab().save(file);
                        std::cout << "Saved " << file.toStdString() << "\n";
                    }
                    // The zoom is put back to Fit because the loop ended on Width, and the whole
                    // last page is wanted.
                    window.goToPage(window.pageCount());
                    window.setZoom(reports::ZoomMode::Fit);
                    window.grab().save(QDir(screens).filePath("preview-last-page.png"));
                }
            }
            // This comes after the picture window has gone out of scope, so one run can do both,
            // with the pictures saved before the user gets the preview.
            if (preview) reports::previewReport(*report, ui, po);
        }
    } catch (const std::exception &e) {
        // Failures in opening, ordering or rendering that are thrown as standard exceptions end
        // here with their message and code 1.
        std::cerr << "tarlo-report-demo: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
