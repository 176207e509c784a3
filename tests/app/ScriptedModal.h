#pragma once

#include <QApplication>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "widgets/Modal.h"

namespace corview {

// Answers the program's dialogs from a script and keeps what they showed. A dialog without a
// scripted answer is cancelled (a message box with only OK is confirmed).
class ScriptedModal final : public ModalSeam {
 public:
  ScriptedModal() { SetModal(this); }
  ~ScriptedModal() override { SetModal(nullptr); }
  ScriptedModal(const ScriptedModal&) = delete;
  ScriptedModal& operator=(const ScriptedModal&) = delete;

  std::deque<MessageAnswer> message_answers;
  std::deque<std::optional<std::string>> file_answers;
  std::deque<std::optional<Colour>> colour_answers;

  std::vector<MessageRequest> messages;
  // Per message: whether the wait cursor was up while it showed.
  std::vector<bool> waiting;
  std::vector<FileRequest> files;
  std::vector<Colour> colour_presets;

  MessageAnswer ShowMessage(QWidget*, const MessageRequest& request) override {
    messages.push_back(request);
    const QCursor* cursor = QApplication::overrideCursor();
    waiting.push_back(cursor != nullptr && cursor->shape() == Qt::WaitCursor);
    if (message_answers.empty()) {
      return request.buttons == MessageButtons::kOk      ? MessageAnswer::kOk
             : request.buttons == MessageButtons::kYesNo ? MessageAnswer::kNo
                                                         : MessageAnswer::kCancel;
    }
    const MessageAnswer answer = message_answers.front();
    message_answers.pop_front();
    return answer;
  }

  std::optional<std::string> ChooseFile(QWidget*, const FileRequest& request) override {
    files.push_back(request);
    if (file_answers.empty()) return std::nullopt;
    std::optional<std::string> answer = file_answers.front();
    file_answers.pop_front();
    return answer;
  }

  std::optional<Colour> ChooseColour(QWidget*, Colour preset) override {
    colour_presets.push_back(preset);
    if (colour_answers.empty()) return std::nullopt;
    const std::optional<Colour> answer = colour_answers.front();
    colour_answers.pop_front();
    return answer;
  }

  // The text of the only message shown, or "" when none was; "(n messages)" otherwise.
  std::string OnlyMessage() const {
    if (messages.empty()) return "";
    if (messages.size() > 1) return "(" + std::to_string(messages.size()) + " messages)";
    return messages.front().text;
  }
};

}  // namespace corview
