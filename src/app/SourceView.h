// The view in the middle of the main frame: shows the source picture scaled to
// fit and lets the user drag the selection. It builds nothing itself: it says
// when the phone image needs rebuilding, and the frame has that done.
//
// Ownership: the view owns the source picture. It lets go of one through the
// release function the frame gives it, since a rebuild may still be reading it.
#pragma once

#include "image/Dib.h"
#include "phone/PhoneConversion.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

class CSourceView : public QWidget {
    Q_OBJECT
  public:
    explicit CSourceView(QWidget* parent = nullptr);
    ~CSourceView() override;

    // Takes ownership of the picture (null is allowed and leaves the view
    // empty); a picture of another depth is widened to 24 bits. Lays it out,
    // selects all of it and asks for a rebuild. True when the view then has a
    // source picture.
    bool SetPicture(HDIB picture);
    // The same with the display-sized copy made beforehand (MakeDisplayImage
    // at the size PictureRectFor gives), so that the first paint of a large
    // picture does not scale it on the window's thread.
    bool SetPicture(HDIB picture, const QImage& display);
    // The same, then selects `selection` instead of the whole picture when
    // the picture is laid out at `pictureRect`, the rectangle the selection
    // was made on (an undo brings a picture back with its selection).
    bool SetPicture(HDIB picture, const QImage& display, const RECT& pictureRect,
                    const RECT& selection);
    // Where a picture of pw x ph goes in a view of `viewSize`: centred 1:1
    // when it fits inside the 10-pixel margin, else fitted to it.
    static RECT PictureRectFor(QSize viewSize, int pw, int ph, double* scale);
    // Reads a file into the source picture; on failure the view is left empty
    // and the last phone image stays. True when the view has a picture.
    bool OpenPictureFile(const char* path);
    // Makes `picture` the source picture without freeing the one it replaces
    // and keeps the layout and the selection: the brightness/contrast dialog
    // owns the pictures it swaps in and out while it runs. Null is ignored.
    // `display` is its display-sized copy when one was made beforehand.
    void ExchangeSourcePicture(HDIB picture, const QImage& display = QImage());

    // Picture rectangle and display scale from the client size.
    void LayoutPicture();
    // Selection = the whole picture rectangle.
    void ResetSelection() { m_rcSelection = m_rcPicture; }
    // The selection to store for a drag from (x0, y0) to (x1, y1).
    RECT ConstrainSelection(int x0, int y0, int x1, int y1) const;
    // What a rebuild reads: the source picture (not owned by the copy) and
    // the selection on it.
    SourceLayout Layout() const;
    // The target size the ratio lock keeps; 0 x 0 locks nothing.
    void SetTargetSize(int width, int height) {
        m_nTargetWidth = width;
        m_nTargetHeight = height;
    }
    // How the view lets go of a source picture it owned; FreeDib until set.
    void SetPictureRelease(std::function<void(HDIB)> release) { m_release = std::move(release); }

    HDIB SourcePicture() const { return m_hSource; }
    // The display-sized copy of the source picture; null until a paint or a
    // worker has made one for the current size.
    QImage DisplayImage() const { return m_bDisplayStale ? QImage() : m_imgDisplay; }
    const RECT& PictureRect() const { return m_rcPicture; }
    double DisplayScale() const { return m_dScale; }
    const RECT& Selection() const { return m_rcSelection; }
    bool IsDragging() const { return m_bDragging; }
    bool RatioLock() const { return m_bRatioLock; }
    void SetRatioLock(bool on) { m_bRatioLock = on; }
    const std::string& PluginFolder() const { return m_strPluginFolder; }

  signals:
    // The phone image no longer matches the picture or the selection: after a
    // new picture and after a drag that made a rectangle.
    void rebuildRequested();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    void FreeSource();
    // Lays out, selects `selection` when given and valid (else all) and asks
    // for a rebuild.
    void AfterNewPicture(const RECT* pictureRect = nullptr, const RECT* selection = nullptr);
    // Takes a display copy made elsewhere when it fits the picture rectangle;
    // otherwise the next paint makes one.
    void UseDisplayImage(const QImage& display);
    // Asks for a repaint of the band's outline only.
    void UpdateBand(const RECT& band);

    HDIB m_hSource = nullptr;
    std::function<void(HDIB)> m_release;
    int m_nTargetWidth = 0;
    int m_nTargetHeight = 0;
    RECT m_rcPicture{};
    double m_dScale = 1.0;
    bool m_bDragging = false;
    int m_nAnchorX = 0;
    int m_nAnchorY = 0;
    RECT m_rcSelection{};
    // The selection when the button went down: a press that makes no
    // rectangle gives it back, so later rebuilds still have something to cut.
    RECT m_rcSelectionBeforeDrag{};
    bool m_bRatioLock = false;
    std::string m_strPluginFolder;

    // The band currently shown while dragging.
    RECT m_rcBand{};
    bool m_bBandShown = false;

    // The source picture at the size of the picture rectangle, so that a paint
    // never rescales the full picture; rebuilt after a new picture or a resize.
    QImage m_imgDisplay;
    bool m_bDisplayStale = true;
};
