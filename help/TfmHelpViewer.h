#pragma once
// The help window: Contents, Index and Search tabs beside the page, over a Qt Help collection
// that registers the program's help file. The collection and its search index live in the
// computer's working folder, so the program folder is never written.

#include <QString>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

class QHelpEngine;
class QKeyEvent;
class QTabWidget;
class QLineEdit;

namespace tarlo::help {

// A text browser that reads qthelp:// pages from the help engine and opens web links outside.
class HelpBrowser : public QTextBrowser {
public:
    HelpBrowser(QHelpEngine *engine, QWidget *parent);
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QHelpEngine *engine_;
};

class TfmHelpViewer : public QWidget {
    Q_OBJECT
public:
    // `workFolder`: where the collection file and the search index are kept.
    explicit TfmHelpViewer(const QString &workFolder, QWidget *parent = nullptr);

    // Registers the help file in the collection (again when it changed); false when it cannot be
    // read. The search index is built in the background afterwards.
    bool setHelpFile(const QString &helpFile);
    const QString &helpFile() const { return helpFile_; }

    // The page of the help file with this name ("login.html"); false when there is none.
    bool DisplayTopic(const QString &topic);
    // The page of a help context; an unknown context shows the contents. A named file replaces
    // the program's help file when it exists.
    void DisplayHelpByContext(int context, const QString &helpFile = {});
    // The Index tab at a keyword.
    void ShowHelp(const QString &keyword);
    void ShowTableOfContents();
    // The Search tab, searching for `words` when given.
    void showSearch(const QString &words = {});

    // The page of a help context, empty when the context is unknown.
    QUrl pageForContext(int context) const;
    QUrl currentPage() const;
    QString currentTab() const;
    QHelpEngine *engine() const { return engine_; }
    // True once the full-text index is ready.
    bool searchReady() const { return searchReady_; }

signals:
    void searchIndexReady();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openPage(const QUrl &url);
    QUrl contentsPage() const;

    QHelpEngine *engine_;
    QTabWidget *tabs_;
    QLineEdit *indexFilter_;
    HelpBrowser *browser_;
    QString helpFile_;
    QString namespace_;
    bool searchReady_ = false;
    // Set when a help file asks for a new index and cleared when that indexing starts: an
    // earlier run that finishes in between does not make the search ready.
    bool reindexRequested_ = false;
};

}  // namespace tarlo::help
