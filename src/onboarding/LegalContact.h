#pragma once

#include <QString>

namespace vantile::LegalContact {

// Where the legal texts send questions: the reserved example domain of the
// Help menu's contact page, until there is a real one.
inline QString web()
{
    return QStringLiteral("https://vantile.example.com/contact");
}
inline QString legalMail()
{
    return QStringLiteral("legal@vantile.example.com");
}
inline QString privacyMail()
{
    return QStringLiteral("privacy@vantile.example.com");
}
inline QString lastUpdated()
{
    return QStringLiteral("December 15, 2026");
}

// The body of a text's contact section: where to write, and the date.
inline QString section(const QString& question, const QString& mail)
{
    return question + QStringLiteral("\n\n• E-mail: ") + mail + QStringLiteral("\n• Web: ") + web()
        + QStringLiteral("\n\nLast updated: ") + lastUpdated();
}

} // namespace vantile::LegalContact
