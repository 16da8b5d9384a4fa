#pragma once

#include "onboarding/LegalTextSheet.h"

namespace vantile {

// The Terms of Service sheet: thirteen numbered sections.
class TermsOfServiceView final : public LegalTextSheet {
    Q_OBJECT
public:
    explicit TermsOfServiceView(QWidget* parent = nullptr);
    static std::vector<LegalSection> sections();
};

} // namespace vantile
