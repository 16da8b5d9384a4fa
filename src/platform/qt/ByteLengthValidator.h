#pragma once

#include <QValidator>

#include <cstddef>

namespace vantile {

// Refuses an edit (a key, a paste, a drop) that would make a field's text
// longer than `maxBytes` in UTF-8, the form it is stored in. A text set by
// the program is not checked.
class ByteLengthValidator final : public QValidator {
public:
    ByteLengthValidator(std::size_t maxBytes, QObject* parent);
    State validate(QString& input, int& position) const override;

private:
    std::size_t m_maxBytes;
};

} // namespace vantile
