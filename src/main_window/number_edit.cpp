/*
 * Keeps the contact-number field to characters DigitFilter accepts, with other scripts' digits
 * turned into 0 to 9, and within its maximum length. Typed keys and input-method text holding such
 * digits are rewritten and passed on again. Pasted text is cut to the room left. enforceMaxLength
 * runs after every change as the last check, trimming the text and keeping the cursor inside what
 * stays.
 */
#include "main_window/number_edit.h"

#include "contacts/digit_filter.h"
#include "data/contact_columns.h"
#include "data/text_fold.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

NumberEdit::NumberEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    // Every change, from any source, is trimmed afterwards.
    connect(this, &QPlainTextEdit::textChanged, this, &NumberEdit::enforceMaxLength);
}

void NumberEdit::setMaxLength(int length)
{
    m_maxLength = length;
    // A smaller maximum trims the text already in the field at once.
    enforceMaxLength();
}

std::int16_t NumberEdit::keyCode(const QString& typed)
{
    // Callers pass non-empty text, since at(0) is read unchecked. For example, 'é' (U+00E9) keeps
    // 233, while U+0663 gives '?'.
    const char16_t unit = typed.at(0).unicode();
    return unit < 256 ? static_cast<std::int16_t>(unit) : std::int16_t{'?'};
}

QString NumberEdit::withAsciiDigits(const QString& text)
{
    QString ascii;
    ascii.reserve(text.size());
    // Works on code points, so a character stored as a surrogate pair is mapped as one.
    for (const uint point : text.toUcs4()) {
        const char32_t character = norvane::unifiedDigit(point);
        ascii.append(QString::fromUcs4(&character, 1));
    }
    return ascii;
}

void NumberEdit::keyPressEvent(QKeyEvent* event)
{
    // Shortcuts (copy, paste, cut, undo) and keys that type nothing are not characters.
    const bool typesCharacter = !event->text().isEmpty() &&
                                !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                                event->text().at(0).unicode() >= 32;
    if (const QString ascii = withAsciiDigits(event->text());
        typesCharacter && ascii != event->text()) {
        // The rewritten event goes through this method again, so the filter and length checks
        // still apply; its acceptance is copied back.
        QKeyEvent typedDigits(event->type(), event->key(), event->modifiers(), ascii,
                              event->isAutoRepeat(), static_cast<quint16>(event->count()));
        keyPressEvent(&typedDigits);
        event->setAccepted(typedDigits.isAccepted());
        return;
    }
    // A character the filter rejects is accepted here so that it goes nowhere else.
    if (typesCharacter && DigitFilter(keyCode(event->text())) == 0) {
        event->accept();
        return;
    }
    // At the maximum, a typed character is dropped unless it replaces a selection.
    if (typesCharacter && toPlainText().size() >= m_maxLength && !textCursor().hasSelection()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// An input method's text passes as before (the filter lets the characters of
// double-byte code pages through), its digits made the digits 0 to 9.
void NumberEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString ascii = withAsciiDigits(event->commitString());
    if (ascii == event->commitString()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // Keeps the preedit and its attributes and replaces only the committed text.
    QInputMethodEvent typedDigits(event->preeditString(), event->attributes());
    typedDigits.setCommitString(ascii, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&typedDigits);
    event->setAccepted(typedDigits.isAccepted());
}

void NumberEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasText()) {
        return;
    }
    const int selected = textCursor().selectedText().size();
    // The selection counts as room because the paste replaces it: a maximum of 10, 8 characters
    // and 3 selected give 5.
    const int room = m_maxLength - static_cast<int>(toPlainText().size()) + selected;
    if (room > 0) {
        const QString text = source->text();
        textCursor().insertText(text.left(norvane::wholeUnitsWithin(text, room)));
    }
}

// Catches any way text can arrive (typing over a selection, drops, setPlainText).
void NumberEdit::enforceMaxLength()
{
    const QString text = toPlainText();
    if (text.size() <= m_maxLength) {
        return;
    }
    const int keep = static_cast<int>(norvane::wholeUnitsWithin(text, m_maxLength));
    QTextCursor cursor = textCursor();
    // Taken before setPlainText moves the cursor, and clamped so it stays inside the trimmed text.
    const int position = std::min(cursor.position(), keep);
    setPlainText(text.left(keep));
    cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
}
