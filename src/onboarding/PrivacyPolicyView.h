#pragma once

#include "onboarding/LegalTextSheet.h"

namespace vantile {

// The Privacy Policy sheet: an introduction, nine numbered sections and the
// copyright line.
class PrivacyPolicyView final : public LegalTextSheet {
    Q_OBJECT
public:
    explicit PrivacyPolicyView(QWidget* parent = nullptr);
    static QString introduction();
    static std::vector<LegalSection> sections();
    // The product owner's copyright line; the About tab shows the same.
    static QString copyrightNotice();
};

} // namespace vantile
