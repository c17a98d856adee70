#include "widgets/one_line_input.h"

#include "data/contact_columns.h"

#include <algorithm>

namespace {

bool hasLineBreak(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), norvane::isLineBreak);
}

bool isLoneSurrogate(const QString& text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isHighSurrogate()) {
        return at + 1 == text.size() || !text[at + 1].isLowSurrogate();
    }
    return c.isLowSurrogate() && (at == 0 || !text[at - 1].isHighSurrogate());
}

// The field's maximum length cuts what is typed or pasted by UTF-16 units,
// and may keep the first half of a character outside the Basic Multilingual
// Plane (an emoji, say). A stored value never holds such a half, so every
// one the field holds came from the cut, and goes.
void dropLoneSurrogates(QString& input, int& pos)
{
    for (qsizetype at = input.size() - 1; at >= 0; --at) {
        if (isLoneSurrogate(input, at)) {
            input.remove(at, 1);
            if (pos > at) {
                --pos;
            }
        }
    }
}

} // namespace

OneLineInput::OneLineInput(QLineEdit* field, QString joiner)
    : QValidator(field), m_joiner(std::move(joiner)), m_shown(field->text())
{
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { m_shown = text; });
    field->setValidator(this);
}

QValidator::State OneLineInput::validate(QString& input, int& pos) const
{
    dropLoneSurrogates(input, pos);
    if (!hasLineBreak(input)) {
        return Acceptable;
    }
    // What was inserted ends at the caret, where a paste or a drop leaves it,
    // when the text after the caret was there before; otherwise (an undo, say) it
    // ends where the text stops being the same as before, read from the end.
    qsizetype insertedEnd = std::clamp<qsizetype>(pos, 0, input.size());
    if (!m_shown.endsWith(QStringView(input).sliced(insertedEnd))) {
        qsizetype sameAtEnd = 0;
        const qsizetype most = std::min(input.size(), m_shown.size());
        while (sameAtEnd < most &&
               input[input.size() - 1 - sameAtEnd] == m_shown[m_shown.size() - 1 - sameAtEnd]) {
            ++sameAtEnd;
        }
        insertedEnd = input.size() - sameAtEnd;
    }
    // It begins where the text stops being the same as before, read from
    // the beginning.
    const qsizetype most = std::min(insertedEnd, m_shown.size() - (input.size() - insertedEnd));
    qsizetype same = 0;
    while (same < most && input[same] == m_shown[same]) {
        ++same;
    }
    const QString line = norvane::onOneLine(input.sliced(same, insertedEnd - same), m_joiner);
    if (pos >= insertedEnd) {
        pos -= static_cast<int>(insertedEnd - same - line.size());
    } else if (pos > same) {
        pos = static_cast<int>(same + line.size());
    }
    input.replace(same, insertedEnd - same, line);
    return Acceptable;
}

void OneLineInput::setTextAsStored(QLineEdit* field, const QString& text)
{
    const QValidator* const filter = field->validator();
    field->setValidator(nullptr);
    field->setText(text);
    field->setValidator(filter);
}
