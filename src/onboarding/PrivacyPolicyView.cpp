/*
 * Supplies the fixed text of the Privacy Policy and hands it to LegalTextSheet, which does the
 * layout, colouring and closing. The constructor gathers the results of the static functions into
 * one Content value, and the base turns each section into a title label and a body label. Being
 * static, the functions also give out the text without a sheet being created.
 */
#include "onboarding/PrivacyPolicyView.h"

#include "onboarding/LegalContact.h"

namespace vantile {

PrivacyPolicyView::PrivacyPolicyView(QWidget* parent)
    : LegalTextSheet({QStringLiteral("Privacy Policy"), introduction(), sections(), copyrightNotice()}, parent)
{
    // Replaces the object name the base constructor has just set, so lookups by name must use this
    // one.
    setObjectName(QStringLiteral("privacyPolicy"));
}

QString PrivacyPolicyView::copyrightNotice()
{
    // The year is part of the text and does not follow LegalContact::lastUpdated().
    return QStringLiteral("© 2026 Keldrin. All rights reserved.");
}

QString PrivacyPolicyView::introduction()
{
    // Adjacent pieces join into one string with nothing between them, so each piece but the last
    // must keep its trailing space.
    return QStringLiteral("Vantile runs entirely on your computer. It makes no network connections of its own, has no "
                          "accounts and sends no telemetry, so nothing you do in it reaches Keldrin or anyone else. "
                          "This policy lists what Vantile keeps on your computer and where.");
}

std::vector<LegalSection> PrivacyPolicyView::sections()
{
    // Sections appear in this order, and their numbers are typed into the titles, so inserting one
    // means renumbering the rest. Section 5 speaks of "the folders above", meaning the paths in
    // section 1, which must stay ahead of it. Those paths are plain text here, so a change of
    // storage location has to be repeated by hand. The contact section is built by
    // LegalContact::section and ends with the shared date.
    return {
        {QStringLiteral("1. Information We Collect"),
         QStringLiteral("Keldrin collects nothing. Vantile keeps these files for you, on your computer only:\n\n"
                        "• your settings, the note, calendar events and recent commands, in the defaults file of your "
                        "configuration folder (~/.config/com.keldrin.vantile/defaults.json);\n"
                        "• at quit, a snapshot of each pane's recent output, folder and title, in your cache folder "
                        "(~/.cache/com.vantile.sessionrestore.json), read and deleted at the next launch;\n"
                        "• the start-up files that connect your shells to Vantile, in your data folder "
                        "(~/.local/share/com.keldrin.vantile);\n"
                        "• only while you turn it on with VANTILE_MOUSE_DEBUG=1, a trace of mouse events in your "
                        "state folder (~/.local/state/com.keldrin.vantile/logs).\n\n"
                        "Commands that look like they hold a password or a token are not added to recent "
                        "commands.")},
        {QStringLiteral("2. How We Use Your Information"),
         QStringLiteral("Vantile reads these files only to bring back your settings, widgets and panes. Nothing is "
                        "analysed, profiled or shared.")},
        {QStringLiteral("3. Third-Party Services"),
         QStringLiteral("Vantile contains no analytics, advertising or crash-reporting services. The contact page of "
                        "the Help menu opens in your web browser; that site's own policy applies there.")},
        {QStringLiteral("4. Data Storage & Security"),
         QStringLiteral("Every file Vantile writes for itself is readable by your user account alone and is replaced "
                        "in one step, so an interrupted write never leaves it half-written.\n\n"
                        "• Exports of your settings, shortcuts or grid presets go only where you choose to save "
                        "them.\n"
                        "• Diagnostics go to your computer's local system log; nothing leaves the computer.")},
        {QStringLiteral("5. Data Retention"),
         QStringLiteral("Your settings and widget data stay until you change them, reset all settings or delete the "
                        "folders above. The session snapshot lasts only until the next launch.")},
        {QStringLiteral("6. Your Rights"),
         QStringLiteral("All of your data is in files you control. You can read, copy or delete them at any time, "
                        "export every setting to a file of your choice, and return to the factory defaults from the "
                        "settings.")},
        {QStringLiteral("7. Children's Privacy"),
         QStringLiteral("Vantile collects no information from anyone, children included.")},
        {QStringLiteral("8. Changes to This Policy"),
         QStringLiteral("A new version of Vantile may come with a changed policy; the policy shown by the version you "
                        "use is the one that applies to it.")},
        {QStringLiteral("9. Contact Us"),
         LegalContact::section(QStringLiteral("Questions about privacy:"), LegalContact::privacyMail())},
    };
}

} // namespace vantile
