#pragma once

#include <QFont>
#include <algorithm>
#include <span>
#include <variant>
#include <vector>

#include "core/Colour.h"
#include "widgets/Controls.h"
#include "widgets/Dialogs.h"
#include "widgets/Form.h"
#include "widgets/Image.h"
#include "widgets/ScrollBox.h"

namespace corview {

// A form described as data: one row per component, in the order of creation. A later control
// lies in front of an earlier one where they overlap. An image row belongs to the scroll box
// of the row before it; a control that is not aligned to the top is anchored to the bottom.

enum Look : unsigned {
  kPlain = 0,
  kBold = 1u << 0,
  kBlueText = 1u << 1,
  kRightAligned = 1u << 2,  // labels: the right edge stays put
  kBlackFace = 1u << 3,     // panels
  kRedFace = 1u << 4,       // panels
  kNoBevel = 1u << 5,       // panels; raised otherwise
  kAlignTop = 1u << 6,
  kSaveDialog = 1u << 7,  // file dialogs; an open dialog otherwise
};

inline constexpr int kNoTab = -1;

template <class F>
struct ComponentRow {
  std::variant<ScrollBox * F::*, Image * F::*, Button * F::*, Label * F::*, Panel * F::*,
               EditField * F::*, CheckBox * F::*, FileDialog * F::*, ColorDialog * F::*>
      field;
  int left, top, width, height;
  const char* caption;  // Windows-1252; the text of an edit field
  unsigned look;
  int tab;
};

namespace form_detail {

inline void Place(QWidget* control, int left, int top, int width, int height, unsigned look) {
  control->setGeometry(left, top, width, height);
  if (look & kBold) {
    QFont font = control->font();
    font.setBold(true);
    control->setFont(font);
  }
}

}  // namespace form_detail

// Creates every component of `rows` as a child of `form`, stores it in its field and sets the
// tab order. `form` must have its designed client size.
template <class F>
void BuildForm(F& form, std::span<const ComponentRow<F>> rows) {
  ScrollBox* last_box = nullptr;
  std::vector<std::pair<int, QWidget*>> tab_order;
  for (const ComponentRow<F>& row : rows) {
    QWidget* control = nullptr;
    std::visit(
        [&](auto field) {
          using T = std::remove_pointer_t<std::remove_reference_t<decltype(form.*field)>>;
          if constexpr (std::is_same_v<T, FileDialog>) {
            form.*field = new FileDialog(
                &form, row.look & kSaveDialog ? FileDialogKind::kSave : FileDialogKind::kOpen);
          } else if constexpr (std::is_same_v<T, ColorDialog>) {
            form.*field = new ColorDialog(&form);
          } else if constexpr (std::is_same_v<T, Image>) {
            T* image = new Image(*last_box);
            image->SetWidth(row.width);
            image->SetHeight(row.height);
            form.*field = image;
          } else {
            T* c = new T(&form);
            form.*field = c;
            control = c;
            form_detail::Place(c, row.left, row.top, row.width, row.height, row.look);
            if constexpr (std::is_same_v<T, ScrollBox>) last_box = c;
            if constexpr (std::is_same_v<T, Label>) {
              c->SetRightAligned(row.look & kRightAligned);
              if (row.look & kBlueText) c->SetTextColor(0xFF0000);
            }
            if constexpr (std::is_same_v<T, Panel>) {
              if (row.look & kBlackFace) c->SetColor(0x000000);
              if (row.look & kRedFace) c->SetColor(kRed);
              c->SetBevel(row.look & kNoBevel ? Panel::Bevel::kNone : Panel::Bevel::kRaised);
            }
            if constexpr (std::is_same_v<T, EditField>) {
              c->SetText(row.caption);
            } else if constexpr (requires { c->SetCaption(row.caption); }) {
              c->SetCaption(row.caption);
            }
          }
        },
        row.field);
    if (control == nullptr) continue;
    if (row.look & kAlignTop) {
      form.AlignTop(control);
    } else {
      form.AnchorBottom(control);
    }
    if (row.tab != kNoTab) tab_order.emplace_back(row.tab, control);
  }
  std::sort(tab_order.begin(), tab_order.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < tab_order.size(); ++i) {
    QWidget::setTabOrder(tab_order[i - 1].second, tab_order[i].second);
  }
}

}  // namespace corview
