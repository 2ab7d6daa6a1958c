/*
 * Shows a compiled help file in a window with contents, index and search tabs beside a page
 * browser. One QHelpEngine feeds all of them; setHelpFile registers the file with it and must
 * succeed before pages can be found. Links from the tabs and requests by topic, context or keyword
 * end in openPage, which loads the page, marks it in the contents and brings the window forward.
 * Contents and search index are built in the background, so signal handlers finish the work that
 * depends on them.
 */
#include "help/TfmHelpViewer.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpContentWidget>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarlo::help {

HelpBrowser::HelpBrowser(QHelpEngine *engine, QWidget *parent) : QTextBrowser(parent), engine_(engine) {
    // The browser must not follow links itself: the handler below keeps help pages and relative
    // links in this window and hands web addresses to the desktop's browser. Links with other
    // schemes are ignored.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (url.scheme() == QLatin1String("qthelp"))
            setSource(url);
        else if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
            QDesktopServices::openUrl(url);
        else if (url.isRelative())
            setSource(source().resolved(url));
    });
}

QVariant HelpBrowser::loadResource(int type, const QUrl &name) {
    // Pictures and the style sheet are named relative to their page.
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    // Help pages and their pictures live inside the engine's collection, which QTextBrowser cannot
    // read by itself.
    if (url.scheme() == QLatin1String("qthelp")) return engine_->fileData(url);
    return QTextBrowser::loadResource(type, name);
}

TfmHelpViewer::TfmHelpViewer(const QString &workFolder, QWidget *parent)
    : QWidget(parent, Qt::Window),
      engine_(new QHelpEngine(QDir(workFolder).filePath(QStringLiteral("TarloHelp.qhc")), this)) {
    setObjectName(QStringLiteral("TfmHelpViewer"));
    setWindowTitle(tr("TARLO Help"));
    resize(960, 640);
    // Registering and unregistering a help file changes the collection file in the working folder,
    // so it must be writable.
    engine_->setReadOnly(false);
    engine_->setupData();

    // The tabs are later selected by number: 0 is Contents, 1 is Index and 2 is Search. Adding
    // them in another order would break ShowTableOfContents, ShowHelp and showSearch.
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));

    auto *contents = engine_->contentWidget();
    contents->setObjectName(QStringLiteral("Contents"));
    // Long topic titles read whole: the list scrolls sideways rather than cutting them short.
    contents->setTextElideMode(Qt::ElideNone);
    contents->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    contents->header()->setStretchLastSection(false);
    contents->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tabs_->addTab(contents, tr("Contents"));

    auto *indexPage = new QWidget(tabs_);
    indexPage->setObjectName(QStringLiteral("Index"));
    auto *indexColumn = new QVBoxLayout(indexPage);
    indexColumn->addWidget(new QLabel(tr("Type in the keyword to find:"), indexPage));
    indexFilter_ = new QLineEdit(indexPage);
    indexFilter_->setObjectName(QStringLiteral("edIndexKeyword"));
    indexColumn->addWidget(indexFilter_);
    indexColumn->addWidget(engine_->indexWidget());
    tabs_->addTab(indexPage, tr("Index"));

    auto *searchPage = new QWidget(tabs_);
    searchPage->setObjectName(QStringLiteral("Search"));
    auto *searchColumn = new QVBoxLayout(searchPage);
    searchColumn->addWidget(engine_->searchEngine()->queryWidget());
    searchColumn->addWidget(engine_->searchEngine()->resultWidget(), 1);
    tabs_->addTab(searchPage, tr("Search"));

    browser_ = new HelpBrowser(engine_, this);
    browser_->setObjectName(QStringLiteral("browser"));

    auto *split = new QSplitter(this);
    split->addWidget(tabs_);
    split->addWidget(browser_);
    // Extra width goes to the page, while the tabs keep theirs when the window grows.
    split->setStretchFactor(1, 1);
    split->setSizes({340, 620});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split, 1);
    // A window of its own beside the program: it closes like one, by its button, Escape or Ctrl+W.
    auto *close = new QPushButton(tr("&Close"), this);
    close->setObjectName(QStringLiteral("btClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(contents, &QHelpContentWidget::linkActivated, this, &TfmHelpViewer::openPage);
    // The contents are read in the background: the current page is marked once they are there.
    connect(engine_->contentModel(), &QHelpContentModel::contentsCreated, this, [this] {
        engine_->contentWidget()->expandToDepth(0);
        // A page opened before the contents were ready could not be marked by openPage, so the
        // marking is repeated here.
        const QModelIndex at = engine_->contentWidget()->indexOf(browser_->source());
        if (at.isValid()) engine_->contentWidget()->setCurrentIndex(at);
    });
    connect(indexFilter_, &QLineEdit::textChanged, this,
            [this](const QString &text) { engine_->indexWidget()->filterIndices(text); });
    connect(indexFilter_, &QLineEdit::returnPressed, engine_->indexWidget(), &QHelpIndexWidget::activateCurrentItem);
    connect(engine_->indexWidget(), &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink &link, const QString &) { openPage(link.url); });
    // A keyword that leads to several pages opens the first one without asking.
    connect(engine_->indexWidget(), &QHelpIndexWidget::documentsActivated, this,
            [this](const QList<QHelpLink> &links, const QString &) {
                if (!links.isEmpty()) openPage(links.first().url);
            });
    auto *search = engine_->searchEngine();
    connect(search->queryWidget(), &QHelpSearchQueryWidget::search, this,
            [search] { search->search(search->queryWidget()->searchInput()); });
    connect(search->resultWidget(), &QHelpSearchResultWidget::requestShowLink, this, &TfmHelpViewer::openPage);
    // These two handlers keep a late finish from counting as the new index. setHelpFile sets
    // reindexRequested_, and the start of a run clears it. If an earlier run finishes while the
    // flag is still set, its signal is ignored; the requested run then starts, finishes with the
    // flag cleared, and searchReady_ becomes true.
    connect(search, &QHelpSearchEngine::indexingStarted, this, [this] {
        searchReady_ = false;
        reindexRequested_ = false;
    });
    connect(search, &QHelpSearchEngine::indexingFinished, this, [this] {
        if (reindexRequested_) return;
        searchReady_ = true;
        emit searchIndexReady();
    });
}

void TfmHelpViewer::keyPressEvent(QKeyEvent *event) {
    // Keys the focused control leaves come here: Escape and Ctrl+W close the window.
    const QKeyCombination key = event->keyCombination();
    if (key == QKeyCombination(Qt::Key_Escape) || key == QKeyCombination(Qt::ControlModifier, Qt::Key_W) ||
        event->matches(QKeySequence::Close)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfmHelpViewer::setHelpFile(const QString &helpFile) {
    // Both checks come before the collection is touched, so a missing file or one without a
    // readable namespace leaves the current help in place.
    const QFileInfo info(helpFile);
    if (!info.isFile()) return false;
    const QString ns = QHelpEngineCore::namespaceName(info.absoluteFilePath());
    if (ns.isEmpty()) return false;
    // Re-registered every time: a help file refreshed at start-up keeps its namespace, and the
    // collection would otherwise go on reading the old one.
    if (engine_->registeredDocumentations().contains(ns)) engine_->unregisterDocumentation(ns);
    if (!engine_->registerDocumentation(info.absoluteFilePath())) return false;
    // The absolute path is kept, and callers compare against it to decide whether a file has to be
    // loaded.
    helpFile_ = info.absoluteFilePath();
    namespace_ = ns;
    // Contents and index are rebuilt from the new registration; contentsCreated then fires and
    // marks the current page.
    engine_->setupData();
    searchReady_ = false;
    reindexRequested_ = true;
    engine_->searchEngine()->reindexDocumentation();
    return true;
}

// Relies on the help file having a virtual folder "doc" with an index.html in it, and on
// namespace_, which is empty until setHelpFile has succeeded.
QUrl TfmHelpViewer::contentsPage() const { return QUrl(QStringLiteral("qthelp://%1/doc/index.html").arg(namespace_)); }

bool TfmHelpViewer::DisplayTopic(const QString &topic) {
    const QUrl url(QStringLiteral("qthelp://%1/doc/%2").arg(namespace_, topic));
    // An unknown topic is found out before anything changes, so the page on show stays and the
    // caller gets false.
    if (engine_->fileData(url).isEmpty()) return false;
    openPage(url);
    return true;
}

QUrl TfmHelpViewer::pageForContext(int context) const {
    if (context <= 0) return {};
    // Contexts are stored in the help file as identifiers in decimal text: 4870 is looked up as
    // "4870". An unknown number gives an empty address, just as 0 or a negative one does.
    const QList<QHelpLink> links = engine_->documentsForIdentifier(QString::number(context));
    return links.isEmpty() ? QUrl() : links.first().url;
}

void TfmHelpViewer::DisplayHelpByContext(int context, const QString &helpFile) {
    if (!helpFile.isEmpty() && helpFile != helpFile_ && QFileInfo(helpFile).isFile()) setHelpFile(helpFile);
    const QUrl page = pageForContext(context);
    // A context without a page still gets an answer, namely the contents page.
    if (page.isValid())
        openPage(page);
    else
        ShowTableOfContents();
}

void TfmHelpViewer::ShowHelp(const QString &keyword) {
    tabs_->setCurrentIndex(1);
    indexFilter_->setText(keyword);
    // setText filters through textChanged only when the text differs from what is there, so the
    // filter is also applied directly.
    engine_->indexWidget()->filterIndices(keyword);
    const QList<QHelpLink> links = engine_->documentsForKeyword(keyword);
    if (!links.isEmpty()) openPage(links.first().url);
    indexFilter_->setFocus();
}

void TfmHelpViewer::ShowTableOfContents() {
    tabs_->setCurrentIndex(0);
    openPage(contentsPage());
}

void TfmHelpViewer::showSearch(const QString &words) {
    tabs_->setCurrentIndex(2);
    if (browser_->source().isEmpty()) openPage(contentsPage());
    auto *search = engine_->searchEngine();
    if (!words.isEmpty()) {
        // The words are put in the query box as well, so the user sees what was searched for and
        // can refine it.
        search->queryWidget()->setSearchInput(words);
        search->search(words);
    }
    search->queryWidget()->setFocus();
}

QUrl TfmHelpViewer::currentPage() const { return browser_->source(); }

// Gives the object name "Contents", "Index" or "Search", which stays the same when the tab titles
// are translated.
QString TfmHelpViewer::currentTab() const { return tabs_->currentWidget()->objectName(); }

void TfmHelpViewer::openPage(const QUrl &url) {
    browser_->setSource(url);
    const QModelIndex at = engine_->contentWidget()->indexOf(url);
    // The index is invalid while the contents are still loading or when they do not list the page;
    // the old selection then stays.
    if (at.isValid()) engine_->contentWidget()->setCurrentIndex(at);
    // Showing alone would not bring an already open window out from behind others, so it is also
    // raised and activated.
    QWidget::show();
    raise();
    activateWindow();
}

}  // namespace tarlo::help
