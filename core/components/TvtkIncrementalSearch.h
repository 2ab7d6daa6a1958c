#pragma once
// TvtkIncrementalSearch: a search box over a data source. Each key that changes the text finds
// the first record whose search field begins with it; the rest of the found value shows
// highlighted and the text turns red when nothing matches (IncrementalSearchLogic has the rules).

#include <QLineEdit>

#include "core/components/logic/IncrementalSearchLogic.h"

namespace tarlo::components {

// The keyboard's virtual-key code of a Qt key, as the release rule counts keys.
int virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

class TvtkIncrementalSearch : public QLineEdit {
    Q_OBJECT
public:
    // The no-data-source warnings go to `ui`.
    explicit TvtkIncrementalSearch(ui::UserInterface &ui, QWidget *parent = nullptr);

    void setDataSource(DataSource *source) { logic_.setDataSource(source); }
    void setSearchField(const std::string &field) { logic_.searchField = field; }
    void setShowMatchText(bool on) { logic_.showMatchText = on; }
    void setCaseSensitivity(CaseSensitivity c) { logic_.caseSensitivity = c; }
    // Upper-case character entry.
    void setUpperCaseEntry(bool on) { logic_.upperCaseEntry = on; }
    void setCustomSearch(decltype(IncrementalSearchLogic::onPerformCustomSearch) search) {
        logic_.onPerformCustomSearch = std::move(search);
    }

    IncrementalSearchLogic &logic() { return logic_; }
    void syncFromLogic();

signals:
    void afterSearch(bool found);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void syncToLogic();

    IncrementalSearchLogic logic_;
};

}  // namespace tarlo::components
