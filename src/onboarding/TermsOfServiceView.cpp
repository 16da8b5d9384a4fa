/*
 * Supplies the fixed text of the Terms of Service and passes it to LegalTextSheet, which builds
 * the labels and handles colours and closing. The class adds no state or behaviour of its own
 * beyond its title, object name and sections. Its contact section comes from LegalContact, as the
 * Privacy Policy's does, so web address and date are edited once for both texts, while each names
 * its own mail address.
 */
#include "onboarding/TermsOfServiceView.h"

#include "onboarding/LegalContact.h"

namespace vantile {

// The two empty braces stand for the introduction and the footer, by their position in Content.
// Both become empty strings, for which the base creates no label. The temporary Content lasts only
// until the base constructor returns, which is enough because the base copies the text into labels
// and keeps no reference to it.
TermsOfServiceView::TermsOfServiceView(QWidget* parent)
    : LegalTextSheet({QStringLiteral("Terms of Service"), {}, sections(), {}}, parent)
{
    // Set after the base constructor has run, so it overrides the general name given there.
    setObjectName(QStringLiteral("termsOfService"));
}

// Builds a new list on each call and needs no sheet, so the text can be read or compared on its
// own. The base shows the list as it stands, without sorting or numbering it.
std::vector<LegalSection> TermsOfServiceView::sections()
{
    // Some sections refer to others, so moving or removing one can break the text elsewhere.
    // Section 4 points back to the licence of section 2, and section 10 lists sections 4 and 7 to
    // 9 by number. Sections 5 and 10 rely on the Privacy Policy, whose first section must go on
    // naming the storage folders. Within a body, an empty line separates paragraphs and "• "
    // starts a list item; these characters are the only formatting.
    return {
        {QStringLiteral("1. Acceptance of Terms"),
         QStringLiteral("These terms govern your use of Vantile, a terminal multiplexer made by Keldrin. By installing "
                        "or using Vantile you agree to them. If you do not agree, do not install or use it.")},
        {QStringLiteral("2. License Grant"),
         QStringLiteral("Keldrin grants you a personal, non-exclusive, non-transferable licence to install and use "
                        "Vantile on computers that you own or control.\n\n"
                        "You may not:\n"
                        "• sell, rent or sublicense Vantile;\n"
                        "• remove or alter its copyright notices;\n"
                        "• present a modified copy as the original.")},
        {QStringLiteral("3. User Responsibilities"),
         QStringLiteral("Vantile runs real shells on your computer with your own permissions. Every command typed or "
                        "pasted into a pane runs as if you had typed it in any other terminal.\n\n"
                        "You are responsible for:\n"
                        "• the commands you run and the programs you start;\n"
                        "• the files you import and where you save your exports;\n"
                        "• keeping backups of the data you care about.")},
        {QStringLiteral("4. Intellectual Property"),
         QStringLiteral("Vantile, its name, icon and design belong to Keldrin. These terms give you no right to them "
                        "beyond the licence above. Your files, commands, notes and the output of your programs stay "
                        "yours.")},
        {QStringLiteral("5. Privacy"),
         QStringLiteral("Vantile runs locally and makes no network connections of its own; it has no accounts and no "
                        "telemetry. What it keeps, and where, is described in the Privacy Policy, which is part of "
                        "these terms.")},
        {QStringLiteral("6. Third-Party Services"),
         QStringLiteral("Vantile uses no online services. The shells and programs you run in it, and the web page "
                        "that the Help menu opens in your browser, are governed by their own licences and terms, not "
                        "by these.")},
        {QStringLiteral("7. Disclaimer of Warranties"),
         QStringLiteral("Vantile is provided \"as is\" and \"as available\", without warranty of any kind, express or "
                        "implied, including merchantability, fitness for a particular purpose and non-infringement, "
                        "to the extent the law allows.")},
        {QStringLiteral("8. Limitation of Liability"),
         QStringLiteral("To the extent the law allows, Keldrin is not liable for indirect, incidental or "
                        "consequential damages, or for lost data or profits, arising from the use of Vantile or of "
                        "the programs run in it. Nothing in these terms limits liability that cannot be limited by "
                        "law.")},
        {QStringLiteral("9. Indemnification"),
         QStringLiteral("You agree to hold Keldrin harmless from claims that arise from your breach of these terms or "
                        "from commands and programs that you run with Vantile.")},
        {QStringLiteral("10. Termination"),
         QStringLiteral("You may stop using Vantile at any time by removing it. To remove what it stored as well, "
                        "delete the folders named in the Privacy Policy. The licence ends if you break these terms; "
                        "sections 4 and 7 to 9 survive its end.")},
        {QStringLiteral("11. Changes to Terms"),
         QStringLiteral("Keldrin may change these terms with a new version of Vantile. The terms shown by the version "
                        "you use are the ones that apply to it.")},
        {QStringLiteral("12. Governing Law"),
         QStringLiteral("These terms are governed by the laws of the place where Keldrin has its seat, without regard "
                        "to conflict-of-law rules. Mandatory consumer protections of the place where you live remain "
                        "unaffected.")},
        {QStringLiteral("13. Contact"),
         LegalContact::section(QStringLiteral("Questions about these terms:"), LegalContact::legalMail())},
    };
}

} // namespace vantile
