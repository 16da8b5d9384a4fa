#include "platform/qt/ByteLengthValidator.h"

namespace vantile {

ByteLengthValidator::ByteLengthValidator(std::size_t maxBytes, QObject* parent)
    : QValidator(parent)
    , m_maxBytes(maxBytes)
{
}

QValidator::State ByteLengthValidator::validate(QString& input, int& /*position*/) const
{
    // Three bytes per UTF-16 unit at most: short texts skip the count.
    if (std::size_t(input.size()) * 3 <= m_maxBytes || std::size_t(input.toUtf8().size()) <= m_maxBytes)
        return Acceptable;
    return Invalid;
}

} // namespace vantile
