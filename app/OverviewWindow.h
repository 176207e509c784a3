#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>

#include "core/Overview.h"

namespace corview {

class TForm1;

// "Übersicht": the whole sheet reduced by the smallest block factor that fits the window, no
// point left out, with a frame around the part the main view shows. A click or a drag centres
// the main view on that place. A window of its own beside the main window, which it never
// blocks; it keeps nothing between runs.
//
// The main window tells it what changed; it does the work when it paints: after a change of
// the sheet the reduced image straight from the sheet, after a change of the factor (a resize)
// the image from an index of the sheet made once for it (on a sheet of points again straight
// from the sheet), and after a scroll only the frame.
class OverviewWindow : public QWidget {
 public:
  explicit OverviewWindow(TForm1& form);

  // After every command that may have changed the sheet.
  void SheetChanged();
  // After a change of what the main view shows: factor, scroll position, sizes, `Drawn`.
  void ViewChanged();

  // What it shows, for tests: the block factor of the reduced image (0 while it shows none),
  // where that image lies in the window, and the frame of the main view in the window.
  std::int64_t Factor() const { return shown_ ? factor_ : 0; }
  QRect ImageRect() const;
  QRect Frame() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Brings the index and the reduced image up to date; false when nothing is drawn.
  bool Prepare();
  void CentreMainViewAt(QPoint at);

  TForm1& form_;
  Overview overview_;
  bool sheet_changed_ = true;
  std::int32_t made_width_ = -1;  // the size of the sheet that image_ and overview_ show
  std::int32_t made_height_ = -1;
  bool shown_ = false;
  std::int64_t factor_ = 0;  // of image_
  QImage image_;
};

// Has the overview of `form`, once open, follow every command of the form's handlers: those
// that may change the sheet (draw, clear sheet, noise removal) and those that change the view.
void FollowCommands(TForm1& form);

}  // namespace corview
