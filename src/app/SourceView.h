// The view in the middle of the main frame: shows the source picture scaled to
// fit, lets the user drag the selection, and rebuilds the phone image.
//
// Ownership: the view owns the source picture and the phone image; the output
// panel holds a second, non-owning reference to the phone image, which the
// view keeps up to date (and clears before it frees the picture).
#pragma once

#include "image/Dib.h"

#include <QImage>
#include <QWidget>

#include <string>

class CSourceView : public QWidget {
    Q_OBJECT
  public:
    explicit CSourceView(QWidget* parent = nullptr);
    ~CSourceView() override;

    // Takes ownership of the picture (null is allowed and leaves the view
    // empty); a picture of another depth is widened to 24 bits. Lays it out,
    // selects all of it and rebuilds the phone image. True when the view then
    // has a source picture.
    bool SetPicture(HDIB picture);
    // Reads a file into the source picture; on failure the view is left empty
    // and the last phone image stays. True when the view has a picture.
    bool OpenPictureFile(const char* path);
    // Makes `picture` the source picture without freeing the one it replaces
    // and keeps the layout and the selection: the brightness/contrast dialog
    // owns the pictures it swaps in and out while it runs. Null is ignored.
    void ExchangeSourcePicture(HDIB picture);

    // Picture rectangle and display scale from the client size.
    void LayoutPicture();
    // Selection = the whole picture rectangle.
    void ResetSelection() { m_rcSelection = m_rcPicture; }
    // The selection to store for a drag from (x0, y0) to (x1, y1).
    RECT ConstrainSelection(int x0, int y0, int x1, int y1) const;
    // Rebuilds the phone image from the selection and hands it to the panel.
    // With an empty selection the previous phone image stays.
    void MakePhoneImage();

    // Command routing: the view answers the ratio lock (ID_RATIO_LOCK).
    bool OnCmdMsg(int id);
    bool OnUpdateCmdUI(int id, bool* enabled, bool* checked) const;

    HDIB SourcePicture() const { return m_hSource; }
    HDIB PhoneImage() const { return m_hPhone; }
    const RECT& PictureRect() const { return m_rcPicture; }
    double DisplayScale() const { return m_dScale; }
    const RECT& Selection() const { return m_rcSelection; }
    bool IsDragging() const { return m_bDragging; }
    bool RatioLock() const { return m_bRatioLock; }
    void SetRatioLock(bool on) { m_bRatioLock = on; }
    const std::string& PluginFolder() const { return m_strPluginFolder; }

  signals:
    // After each rebuild that replaced the phone image: the new phone image,
    // the selection at the same size before reduction, and the JPEG quality
    // the phone image is saved with (0 for PNG). Both pictures stay the
    // view's and live only during the call, so connect directly.
    void phoneImageReplaced(HDIB phoneImage, HDIB fullColourPhoneImage, int jpegQuality);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    void FreeSource();
    void FreePhoneImage();
    void AfterNewPicture();
    // Asks for a repaint of the band's outline only.
    void UpdateBand(const RECT& band);

    HDIB m_hSource = nullptr;
    HDIB m_hPhone = nullptr;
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

extern CSourceView* g_pSourceView;
