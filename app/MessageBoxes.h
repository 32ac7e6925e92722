#pragma once
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

#include "platform/MessageService.h"

class QDialog;
class QWidget;

namespace vorel {

// A modal message box over owner, as the engine's message service asks for it: the caption and
// text as given (CR LF line breaks shown as lines), the icon from the type's icon bits (the
// exclamation for BoxType::iconExclamation), OK or Yes/No buttons. Returns Answer::ok,
// Answer::yes or Answer::no.
// While a ServiceOverride<MessageService> lives, every box goes there instead of the screen.
// While the box is open, *openBox (when given) points to it, so that the caller can close it
// with done(QMessageBox::No) once its question no longer stands; it then answers Answer::no.
Answer ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   BoxType type, QPointer<QDialog>* openBox = nullptr);

// text with every line wider than width (as widthOf measures it) broken where a reader expects a
// line to break: by the Unicode line-breaking rules (at a space, which then goes; between Japanese
// characters; before an opening and after a closing bracket), and after a '/' of a path; never
// before a character that may not start a line (、。）」 small kana ー), and never inside a
// Japanese phrase (hiragana keep to the word before them; a run of katakana or of kanji is one
// word). A stretch without such a place stays whole however wide it is.
QString BreakLongLines(const QString& text, const std::function<int(const QString&)>& widthOf,
                       int width);
// Whether the character at text[at] may not begin a line: it keeps to the one before it.
bool MayNotStartALine(const QString& text, qsizetype at);

}  // namespace vorel
