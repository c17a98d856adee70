#pragma once

#include <QPlainTextEdit>
#include <cstdint>

// The multi-line contact-number field: typed characters go through
// DigitFilter, a digit of another script typed as the same digit 0 to 9, and
// the text never grows past its maximum length, whether typed or pasted.
class NumberEdit : public QPlainTextEdit
{
    Q_OBJECT
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
public:
    explicit NumberEdit(QWidget* parent = nullptr);

    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length);

    // The key code a typed text stands for, as the filter sees it: Latin-1
    // characters keep their code; others have no code page value and count as '?'.
    static std::int16_t keyCode(const QString& typed);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // A Persian or Devanagari keyboard, or a Japanese input method, types the
    // digits of its own script; the number takes each as the digit 0 to 9 it
    // stands for (U+0663 ARABIC-INDIC DIGIT THREE as '3'), which the filter
    // lets through and which every number is kept and searched in.
    static QString withAsciiDigits(const QString& text);
    void enforceMaxLength();

    int m_maxLength = 32767;
};
