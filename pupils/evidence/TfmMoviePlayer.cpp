/*
 * Plays a sound or video file with Qt Multimedia and places the picture by hand on a black stage.
 * The constructor builds the controls, connects the signals and only then sets the source;
 * playback starts in showEvent, after size and speed are back at their defaults. Size choices,
 * window resizes and newly read metadata all end in placeVideo, and slider and Reset both end in
 * tbSpeedChange. A player error goes through mediaError, which closes the dialog.
 */
#include "pupils/evidence/TfmMoviePlayer.h"

#include <QAction>
#include <QActionGroup>
#include <QAudioOutput>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaMetaData>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QAudioDevice>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

#include "pupils/evidence/ImageViewerLayout.h"
#include "pupils/evidence/EvidenceMedia.h"

namespace tarlo::pupils::evidence {

namespace {

// A sound output without a device makes this Qt's FFmpeg back end crash in its audio thread:
// without one the player shows pictures only.
bool hasAudioOutput() { return !QMediaDevices::defaultAudioOutput().isNull(); }

}  // namespace

TfmMoviePlayer::TfmMoviePlayer(const QString &path, const QString &caption, QWidget *parent) : QDialog(parent) {
    // Has to precede the first media object, as Qt Multimedia loads its back end once, on first
    // use.
    chooseMediaBackend();
    setObjectName(QStringLiteral("fmMoviePlayer"));
    setProperty("helpContext", 5210);
    setWindowTitle(caption);
    setMinimumSize(560, 465);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("paTop"));
    auto *rows = new QVBoxLayout(top);
    rows->setContentsMargins(4, 4, 4, 4);
    auto *row = new QHBoxLayout;
    auto *speedRow = new QHBoxLayout;
    rows->addLayout(row);
    rows->addLayout(speedRow);
    auto *group = new QActionGroup(this);
    const char *const captions[] = {"Default size", "Half size", "Double size", "Fit to size"};
    const char *const names[] = {"acDefaultSize", "acHalfSize", "acDoubleSize", "acFitToSize"};
    // The loop index doubles as the Display value, so both text arrays must keep the enum's order:
    // Default, Half, Double, Fit.
    for (int i = 0; i < 4; ++i) {
        auto *a = new QAction(QString::fromLatin1(captions[i]), this);
        a->setObjectName(QString::fromLatin1(names[i]));
        a->setCheckable(true);
        group->addAction(a);
        sizeActions_[i] = a;
        auto *b = new QToolButton(top);
        b->setDefaultAction(a);
        row->addWidget(b);
        connect(a, &QAction::triggered, this, [this, i] { setDisplay(static_cast<Display>(i)); });
    }
    row->addStretch(1);
    speedRow->addWidget(new QLabel(QStringLiteral("x1/4 speed"), top));
    tbSpeed_ = new QSlider(Qt::Horizontal, top);
    tbSpeed_->setObjectName(QStringLiteral("tbSpeed"));
    tbSpeed_->setRange(0, 1000);
    tbSpeed_->setValue(kSpeedReset);
    tbSpeed_->setMinimumWidth(120);
    speedRow->addWidget(tbSpeed_, 1);
    speedRow->addWidget(new QLabel(QStringLiteral("2x speed"), top));
    sbResetSpeed_ = new QToolButton(top);
    sbResetSpeed_->setObjectName(QStringLiteral("sbResetSpeed"));
    sbResetSpeed_->setText(QStringLiteral("Reset"));
    speedRow->addWidget(sbResetSpeed_);
    layout->addWidget(top);

    stage_ = new QWidget(this);
    stage_->setObjectName(QStringLiteral("paVideo"));
    stage_->setAutoFillBackground(true);
    QPalette pal = stage_->palette();
    pal.setColor(QPalette::Window, Qt::black);
    stage_->setPalette(pal);
    layout->addWidget(stage_, 1);
    video_ = new QVideoWidget(stage_);
    video_->setObjectName(QStringLiteral("ActiveMovie1"));

    player_ = new QMediaPlayer(this);
    if (hasAudioOutput()) {
        audio_ = new QAudioOutput(this);
        player_->setAudioOutput(audio_);
    }
    player_->setVideoOutput(video_);
    connect(tbSpeed_, &QSlider::valueChanged, this, &TfmMoviePlayer::tbSpeedChange);
    connect(sbResetSpeed_, &QToolButton::clicked, this, &TfmMoviePlayer::sbResetSpeedClick);
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error e, const QString &text) {
        if (e != QMediaPlayer::NoError) mediaError(static_cast<unsigned>(e), text);
    });
    // The resolution is known only after the file has been read, so the picture is placed again
    // then.
    connect(player_, &QMediaPlayer::metaDataChanged, this, [this] { placeVideo(); });
    player_->setSource(QUrl::fromLocalFile(path));
}

// Stops playback while the outputs, deleted later as child objects, still exist.
TfmMoviePlayer::~TfmMoviePlayer() { player_->stop(); }

// Showing the dialog again clears an earlier error. setChecked emits no triggered signal, so
// setDisplay is called as well.
void TfmMoviePlayer::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    error_ = false;
    sizeActions_[0]->setChecked(true);
    setDisplay(Display::Default);
    sbResetSpeedClick();
    player_->play();
}

void TfmMoviePlayer::tbSpeedChange(int position) {
    player_->setPlaybackRate(playbackRate(position));
    sbResetSpeed_->setEnabled(position != kSpeedReset);
}

void TfmMoviePlayer::sbResetSpeedClick() {
    // setValue signals only a changed position, so the direct call covers a slider already at the
    // reset value and disables Reset there too. When the slider does move, tbSpeedChange runs
    // twice with the same result.
    tbSpeed_->setValue(kSpeedReset);
    tbSpeedChange(kSpeedReset);
}

void TfmMoviePlayer::mediaError(unsigned code, const QString &message) {
    // The flag is set before the box, so errorFlag() is already true while the message is up.
    // Without showError the dialog closes with no message.
    error_ = true;
    if (showError) showError(mediaErrorText(code, message.toStdString()));
    reject();
}

void TfmMoviePlayer::setDisplay(Display display) {
    display_ = display;
    placeVideo();
}

void TfmMoviePlayer::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    placeVideo();
}

// Without a usable resolution, as with sound only or before the metadata arrives, 320 x 240 stands
// in. The picture is centred: 640 x 480 at half size on a 560 x 400 stage is 320 x 240 at (120,
// 80). Double size gives 1280 x 960 at (-360, -280), so the stage cuts off opposite sides equally.
void TfmMoviePlayer::placeVideo() {
    QSize native = player_->metaData().value(QMediaMetaData::Resolution).toSize();
    if (!native.isValid() || native.isEmpty()) native = QSize(320, 240);
    QSize size = native;
    switch (display_) {
    case Display::Default: break;
    case Display::Half: size = native / 2; break;
    case Display::Double: size = native * 2; break;
    case Display::Fit: size = native.scaled(stage_->size(), Qt::KeepAspectRatio); break;
    }
    video_->setGeometry(
        QRect(QPoint((stage_->width() - size.width()) / 2, (stage_->height() - size.height()) / 2), size));
}

}  // namespace tarlo::pupils::evidence
