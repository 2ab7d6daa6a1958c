#pragma once
// The window of the XML file viewers over XmlFileViewer: the load button and file label, one
// grid per record set in its group box, and the button that removes or restores the sorts.

#include <QDialog>

#include <memory>
#include <vector>

#include "import/viewers/XmlFileViewer.h"

class QLabel;
class QPushButton;
class QTableView;

namespace tarlo::imports {

class ViewerTableModel;

class QtXmlFileViewer : public QDialog {
    Q_OBJECT
public:
    QtXmlFileViewer(const ViewerConfig &config, ui::UserInterface &ui, const std::string &mappingFolder,
                    QWidget *parent = nullptr, const std::string &iniFolder = {});
    ~QtXmlFileViewer() override;

    XmlFileViewer &logic() { return logic_; }
    // Shows the logic's state: rows, current rows, title colours and arrows, captions.
    void refresh();
    // Loads a file as the load button would after its dialog (tests and the e2e run type it).
    bool loadFile(const std::string &path);
    QTableView *grid(std::size_t i) const { return views_.at(i); }
    QLabel *fileLabel() const { return fileLabel_; }
    QPushButton *resetButton() const { return reset_; }
    QPushButton *loadButton() const { return load_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void fitToResults();
    void fitColumns();
    void showLabel();
    CancelCheck cancelCheck();

    XmlFileViewer logic_;
    std::vector<std::unique_ptr<ViewerTableModel>> models_;
    std::vector<QTableView *> views_;
    QLabel *fileLabel_ = nullptr;
    QPushButton *load_ = nullptr;
    QPushButton *reset_ = nullptr;
    bool updating_ = false;
    bool columnsFitted_ = false;
};

// Opens a viewer modally and frees it afterwards. The mapping files lie beside the program, or in
// the installation's folder (`iniFolder`, which holds TARLO.INI) when the program has none.
void showXmlFileViewer(const ViewerConfig &config, ui::UserInterface &ui, const std::string &iniFolder,
                       QWidget *parent);

}  // namespace tarlo::imports
