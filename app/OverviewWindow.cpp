#include "app/OverviewWindow.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <span>
#include <utility>

#include "app/Unit1.h"
#include "widgets/Text.h"

namespace corview {
namespace {

constexpr const char* kCaption =
    "\xDC"
    "bersicht";
constexpr const char* kNothingDrawn = "Keine Graphik";
constexpr int kStartWidth = 360;
constexpr int kStartHeight = 360;

std::uint32_t Rgb32(Colour colour) {
  return 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// a * b / c for a view's numbers, which stay below 2^31 each.
std::int64_t Scale(std::int64_t a, std::int64_t b, std::int64_t c) { return a * b / c; }
std::int64_t ScaleUp(std::int64_t a, std::int64_t b, std::int64_t c) { return (a * b + c - 1) / c; }

}  // namespace

OverviewWindow::OverviewWindow(TForm1& form) : QWidget(&form, Qt::Window), form_(form) {
  setWindowTitle(FromAnsi(kCaption));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::PointingHandCursor);
  resize(kStartWidth, kStartHeight);
  // The view moves with the scroll bars and changes size with the main window.
  for (QScrollBar* bar : form_.ScrollBox1->findChildren<QScrollBar*>()) {
    connect(bar, &QScrollBar::valueChanged, this, [this] { ViewChanged(); });
  }
  form_.ScrollBox1->Viewport()->installEventFilter(this);
}

void OverviewWindow::SheetChanged() {
  sheet_changed_ = true;
  update();
}

void OverviewWindow::ViewChanged() { update(); }

bool OverviewWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) ViewChanged();
  return QWidget::eventFilter(watched, event);
}

bool OverviewWindow::Prepare() {
  const Sheet& sheet = form_.Image1->Picture();
  shown_ = Drawn && !sheet.Empty();
  if (!shown_) return false;
  // A change of size that no command reported is a change of the sheet all the same.
  if (sheet_changed_ || sheet.Width() != made_width_ || sheet.Height() != made_height_) {
    overview_.Clear();
    sheet_changed_ = false;
    factor_ = 0;
    made_width_ = sheet.Width();
    made_height_ = sheet.Height();
  }
  const std::int64_t factor =
      FitFactor(sheet.Width(), sheet.Height(), std::max(width(), 1), std::max(height(), 1));
  if (factor == factor_) return true;
  const int image_width = static_cast<int>(ReducedSide(sheet.Width(), factor));
  const int image_height = static_cast<int>(ReducedSide(sheet.Height(), factor));
  image_ = QImage(image_width, image_height, QImage::Format_RGB32);
  const auto put_row = [this](std::int64_t y, std::span<const Colour> row) {
    auto* line = reinterpret_cast<std::uint32_t*>(image_.scanLine(static_cast<int>(y)));
    for (std::size_t x = 0; x < row.size(); ++x) line[x] = Rgb32(row[x]);
  };
  if (factor_ == 0 || !sheet.IsDense()) {
    // The first image of this sheet is read straight from it: less than the index costs. A
    // sheet of points is always read so, in one pass over its points: its index would cost that
    // pass too and spare the next only at factors that are its own blocks.
    ForEachReducedRow(sheet, factor, put_row);
  } else {
    // Another size: from the index, made once for this sheet.
    if (!overview_.Built()) overview_.Build(sheet);
    const std::vector<Colour> reduced = overview_.Reduce(sheet, factor);
    for (int y = 0; y < image_height; ++y) {
      put_row(y, std::span<const Colour>(reduced).subspan(
                     static_cast<std::size_t>(y) * static_cast<std::size_t>(image_width),
                     static_cast<std::size_t>(image_width)));
    }
  }
  factor_ = factor;
  return true;
}

QRect OverviewWindow::ImageRect() const {
  if (!shown_) return {};
  return QRect(QPoint((width() - image_.width()) / 2, (height() - image_.height()) / 2),
               image_.size());
}

QRect OverviewWindow::Frame() const {
  const Image& image = *form_.Image1;
  const Sheet& sheet = image.Picture();
  if (!shown_ || image.Width() <= 0 || image.Height() <= 0) return {};
  // The image shows the sheet stretched to its own size: image pixel X shows sheet column
  // X * W / image width, whatever the factor that made that size.
  const ScrollBox& box = *form_.ScrollBox1;
  const std::int64_t left = box.HorzScrollBar().Position();
  const std::int64_t top = box.VertScrollBar().Position();
  const std::int64_t right = std::min<std::int64_t>(image.Width(), left + box.ClientWidth());
  const std::int64_t bottom = std::min<std::int64_t>(image.Height(), top + box.ClientHeight());
  if (right <= left || bottom <= top) return {};
  const std::int64_t first_column = Scale(left, sheet.Width(), image.Width());
  const std::int64_t last_column = ScaleUp(right, sheet.Width(), image.Width());
  const std::int64_t first_row = Scale(top, sheet.Height(), image.Height());
  const std::int64_t last_row = ScaleUp(bottom, sheet.Height(), image.Height());
  const QPoint origin = ImageRect().topLeft();
  const std::int64_t x0 = first_column / factor_;
  const std::int64_t y0 = first_row / factor_;
  const std::int64_t x1 = ReducedSide(last_column, factor_);
  const std::int64_t y1 = ReducedSide(last_row, factor_);
  return QRect(origin.x() + static_cast<int>(x0), origin.y() + static_cast<int>(y0),
               static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
}

void OverviewWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (!Prepare()) {
    painter.drawText(rect(), Qt::AlignCenter, FromAnsi(kNothingDrawn));
    return;
  }
  const QRect frame = Frame().translated(-ImageRect().topLeft());
  if (frame.isEmpty()) {
    painter.drawImage(ImageRect().topLeft(), image_);
    return;
  }
  // The frame is drawn only over white blocks, so that it never hides a point.
  QImage framed = image_.copy();
  const auto mark = [&framed](int x, int y) {
    auto* pixel = reinterpret_cast<std::uint32_t*>(framed.scanLine(y)) + x;
    if (*pixel == Rgb32(kWhite)) *pixel = Rgb32(0);
  };
  for (int x = frame.left(); x <= frame.right(); ++x) {
    mark(x, frame.top());
    mark(x, frame.bottom());
  }
  for (int y = frame.top(); y <= frame.bottom(); ++y) {
    mark(frame.left(), y);
    mark(frame.right(), y);
  }
  painter.drawImage(ImageRect().topLeft(), framed);
}

void OverviewWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) CentreMainViewAt(event->position().toPoint());
}

void OverviewWindow::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) CentreMainViewAt(event->position().toPoint());
}

void OverviewWindow::CentreMainViewAt(QPoint at) {
  if (!Prepare()) return;
  const Image& image = *form_.Image1;
  const Sheet& sheet = image.Picture();
  const QRect shown = ImageRect();
  // The middle of the clicked block (cut by the sheet's edge), in image pixels.
  const std::int64_t x = std::clamp(at.x() - shown.x(), 0, std::max(shown.width() - 1, 0));
  const std::int64_t y = std::clamp(at.y() - shown.y(), 0, std::max(shown.height() - 1, 0));
  const std::int64_t left = x * factor_;
  const std::int64_t right = std::min<std::int64_t>(left + factor_, sheet.Width());
  const std::int64_t top = y * factor_;
  const std::int64_t bottom = std::min<std::int64_t>(top + factor_, sheet.Height());
  const std::int64_t image_x = (left + right) * image.Width() / (2 * sheet.Width());
  const std::int64_t image_y = (top + bottom) * image.Height() / (2 * sheet.Height());
  ScrollBox& box = *form_.ScrollBox1;
  // The scroll box keeps each position inside its range.
  box.HorzScrollBar().SetPosition(static_cast<int>(image_x - box.ClientWidth() / 2));
  box.VertScrollBar().SetPosition(static_cast<int>(image_y - box.ClientHeight() / 2));
}

void FollowCommands(TForm1& form) {
  // Told when the command ends, however it ends: a failed draw has changed the sheet too.
  class TellWhenDone {
   public:
    TellWhenDone(TForm1& told, bool sheet) : form_(told), sheet_(sheet) {}
    ~TellWhenDone() {
      OverviewWindow* overview = form_.Overview();
      if (overview == nullptr) return;
      if (sheet_) {
        overview->SheetChanged();
      } else {
        overview->ViewChanged();
      }
    }
    TellWhenDone(const TellWhenDone&) = delete;
    TellWhenDone& operator=(const TellWhenDone&) = delete;

   private:
    TForm1& form_;
    bool sheet_;
  };
  const auto follow = [&form](std::function<void()>& handler, bool sheet) {
    handler = [&form, sheet, run = std::move(handler)] {
      const TellWhenDone tell(form, sheet);
      run();
    };
  };
  follow(form.Button2->OnClick, true);  // draw
  follow(form.Button4->OnClick, true);  // clear sheet
  follow(form.Button7->OnClick, true);  // noise removal
  for (std::function<void()>* view :
       {&form.Button1->OnClick, &form.Button5->OnClick, &form.Button6->OnClick,
        &form.Image1->OnClick, &form.Image1->OnContextMenu, &form.OnResize}) {
    follow(*view, false);
  }
}

}  // namespace corview
