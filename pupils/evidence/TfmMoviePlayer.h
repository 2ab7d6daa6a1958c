#pragma once
// `TfmMoviePlayer`: the program's sound and video player, for files no desktop program takes.
// It starts playing when shown; the size actions set the picture's size (default, half, double,
// fit to the window); the speed bar runs from a quarter to about twice the normal rate, Reset
// goes back to normal. A media error is shown (" Error %08x: %s") and closes the player.

#include <functional>

#include <QDialog>

class QAction;
class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QSlider;
class QToolButton;
class QVideoWidget;

namespace tarlo::pupils::evidence {

class TfmMoviePlayer : public QDialog {
    Q_OBJECT
public:
    TfmMoviePlayer(const QString &path, const QString &caption, QWidget *parent = nullptr);
    ~TfmMoviePlayer() override;

    // Shows the error box (the Qt layer's message); tests record it.
    std::function<void(const std::string &)> showError;

    bool errorFlag() const { return error_; }
    QSlider *speed() const { return tbSpeed_; }
    QToolButton *resetButton() const { return sbResetSpeed_; }
    QMediaPlayer *player() const { return player_; }
    QVideoWidget *video() const { return video_; }
    QAction *sizeAction(int index) const { return sizeActions_[index]; }

    void tbSpeedChange(int position);
    void sbResetSpeedClick();
    // A media error: the box, the flag, the player closes.
    void mediaError(unsigned code, const QString &message);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Display { Default, Half, Double, Fit };
    void setDisplay(Display display);
    void placeVideo();

    QMediaPlayer *player_ = nullptr;
    QAudioOutput *audio_ = nullptr;
    QVideoWidget *video_ = nullptr;
    QWidget *stage_ = nullptr;
    QSlider *tbSpeed_ = nullptr;
    QToolButton *sbResetSpeed_ = nullptr;
    QAction *sizeActions_[4] = {};
    Display display_ = Display::Default;
    bool error_ = false;
};

}  // namespace tarlo::pupils::evidence
