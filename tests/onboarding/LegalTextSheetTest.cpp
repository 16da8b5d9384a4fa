/*
 * Checks the two legal texts and the sheet that shows them. Text tests work on Content values
 * assembled from the views' static functions, so they need no window; layout, closing and colour
 * tests put real sheets on screen through shown(). The wording tests compare literal phrases, so
 * an edit to the policy or terms can require a matching edit here. The colour test switches the
 * process-wide theme and puts it back to dark at the end.
 */
#include "onboarding/LegalTextSheet.h"
#include "onboarding/PrivacyPolicyView.h"
#include "onboarding/TermsOfServiceView.h"

#include "model/QtColor.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/PlainText.h"
#include "theme/AppTheme.h"
#include "widgets/SymbolButton.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vantile {
namespace {

// Joins every part a reader sees, title and footer included, so that one search covers the whole
// text. The line breaks keep a phrase from matching across two parts.
QString allText(const LegalTextSheet::Content& content)
{
    QString text = content.title + "\n" + content.introduction + "\n" + content.footer;
    for (const LegalSection& section : content.sections)
        text += "\n" + section.title + "\n" + section.body;
    return text;
}

// The terms have neither introduction nor footer; both stay empty, and allText() then just adds
// blank lines.
LegalTextSheet::Content terms()
{
    return {QStringLiteral("Terms of Service"), {}, TermsOfServiceView::sections(), {}};
}

LegalTextSheet::Content privacy()
{
    return {QStringLiteral("Privacy Policy"), PrivacyPolicyView::introduction(), PrivacyPolicyView::sections(),
            PrivacyPolicyView::copyrightNotice()};
}

// Takes the sheet over, shows it and hands it back once its window is exposed, so that geometry
// and pixels can be read.
std::unique_ptr<LegalTextSheet> shown(std::unique_ptr<LegalTextSheet> sheet)
{
    // The unique_ptr owns the sheet. If closing deleted it as well, later checks would read a
    // destroyed object and the pointer would delete it a second time.
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    sheet->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    return sheet;
}

TEST(LegalTextSheetTest, SectionsAreNumberedInOrder)
{
    const QStringList termsTitles{"1. Acceptance of Terms",
                                  "2. License Grant",
                                  "3. User Responsibilities",
                                  "4. Intellectual Property",
                                  "5. Privacy",
                                  "6. Third-Party Services",
                                  "7. Disclaimer of Warranties",
                                  "8. Limitation of Liability",
                                  "9. Indemnification",
                                  "10. Termination",
                                  "11. Changes to Terms",
                                  "12. Governing Law",
                                  "13. Contact"};
    const QStringList privacyTitles{"1. Information We Collect",
                                    "2. How We Use Your Information",
                                    "3. Third-Party Services",
                                    "4. Data Storage & Security",
                                    "5. Data Retention",
                                    "6. Your Rights",
                                    "7. Children's Privacy",
                                    "8. Changes to This Policy",
                                    "9. Contact Us"};
    TermsOfServiceView termsView;
    EXPECT_EQ(termsView.windowTitle(), QStringLiteral("Terms of Service"));
    EXPECT_EQ(termsView.sectionTitles(), termsTitles);
    PrivacyPolicyView privacyView;
    EXPECT_EQ(privacyView.windowTitle(), QStringLiteral("Privacy Policy"));
    EXPECT_EQ(privacyView.sectionTitles(), privacyTitles);
    QStringList shownTexts;
    // Collects the texts of all labels at any depth, because introduction and notice are looked
    // for as complete label texts, wherever the sheet places them.
    for (const QLabel* label : privacyView.findChildren<QLabel*>())
        shownTexts << label->text();
    EXPECT_TRUE(shownTexts.contains(PrivacyPolicyView::introduction()));
    EXPECT_TRUE(shownTexts.contains(PrivacyPolicyView::copyrightNotice()));
    EXPECT_TRUE(PrivacyPolicyView::copyrightNotice().contains(QStringLiteral("Keldrin")));
}

TEST(LegalTextSheetTest, TheTextsTellWhatThisProgramDoes)
{
    const QString privacyText = allText(privacy());
    // Each phrase must occur word for word. The paths among them are promises to the user about
    // where data is kept, so moving a file means changing the policy and this list together.
    for (const char* fact :
         {"makes no network connections", "no accounts", "no telemetry",
          "configuration folder (~/.config/com.keldrin.vantile/defaults.json)",
          "note, calendar events and recent commands",
          "cache folder (~/.cache/com.vantile.sessionrestore.json), read and deleted at the next "
          "launch",
          "data folder (~/.local/share/com.keldrin.vantile)", "only where you choose", "local system log"}) {
        EXPECT_TRUE(privacyText.contains(QString::fromUtf8(fact))) << fact;
    }
    for (const auto& content : {terms(), privacy()}) {
        SCOPED_TRACE(content.title.toStdString());
        const QString text = allText(content);
        EXPECT_FALSE(text.contains(QStringLiteral("macOS")));
        EXPECT_FALSE(text.contains(QStringLiteral("Apple")));
        // Every address is on the reserved example domain of the contact page.
        const QRegularExpression address(QStringLiteral(R"((?:@|https?://)([A-Za-z0-9.-]+[A-Za-z0-9]))"));
        // Counted so that the loop cannot pass by finding nothing: a text without any address
        // would satisfy the host check but fails the minimum of two below. The pattern captures
        // the host alone and must end in a letter or digit, which leaves a sentence's closing full
        // stop out of the comparison.
        int addresses = 0;
        for (auto it = address.globalMatch(text); it.hasNext(); ++addresses)
            EXPECT_EQ(it.next().captured(1), QStringLiteral("vantile.example.com"));
        EXPECT_GE(addresses, 2);
        for (const LegalSection& section : content.sections) {
            // Plain text: paragraphs by empty lines and "• " items, no markup.
            EXPECT_FALSE(section.body.contains(QRegularExpression(QStringLiteral("<[a-z/]|\\*\\*|^#"))))
                << section.title.toStdString();
            // A line that starts with a bullet must have a space after it; other lines pass
            // unchecked.
            for (const QString& line : section.body.split('\n'))
                EXPECT_TRUE(!line.startsWith(QStringLiteral("•")) || line.startsWith(QStringLiteral("• ")));
        }
    }
}

TEST(LegalTextSheetTest, TheSheetKeepsItsSizeAndItsHeaderWhileTheTextScrolls)
{
    // One extra line and three thousand: the sheet must stay 540 by 500 in both cases, with the
    // surplus going to the scroll area.
    for (const int lines : {1, 3000}) {
        SCOPED_TRACE(lines);
        LegalTextSheet::Content content = terms();
        content.sections.push_back({QStringLiteral("14. Long"), QStringLiteral("line\n").repeated(lines)});
        auto sheet = shown(std::make_unique<LegalTextSheet>(content));
        EXPECT_EQ(sheet->size(), QSize(540, 500));
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        // Remembered before scrolling and compared afterwards. If the header were part of the
        // scrolled content, it would move away with the text.
        const QRect header = sheet->headerBar()->geometry();
        EXPECT_EQ(header.top(), 0);
        QScrollBar* bar = sheet->scrollArea()->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0) << "the sections scroll";
        bar->setValue(bar->maximum());
        // Lets pending layout and scroll events run, so that a header moved by them would be
        // noticed.
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet->headerBar()->geometry(), header);
        EXPECT_TRUE(sheet->headerBar()->isVisible());
        // QRect::bottom() is the last row inside the rectangle (top + height - 1), so a scroll
        // area directly beneath the header starts one above this value.
        EXPECT_GE(sheet->scrollArea()->geometry().top(), header.bottom());
    }
}

TEST(LegalTextSheetTest, TheCloseButtonClosesTheSheet)
{
    auto sheet = shown(std::make_unique<PrivacyPolicyView>());
    EXPECT_EQ(sheet->closeButton()->toolTip(), plainToolTip(QStringLiteral("Close")));
    EXPECT_EQ(sheet->closeButton()->accessibleName(), QStringLiteral("Close"));
    // Counts the signal as well as checking visibility: a close path that finished the dialog
    // twice would still hide it, but would give 2 here.
    int finished = 0;
    QObject::connect(sheet.get(), &QDialog::finished, [&finished] { ++finished; });
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton, {}, sheet->closeButton()->rect().center());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(finished, 1);
}

TEST(LegalTextSheetTest, BodiesAreShownAsTyped)
{
    // Mixes HTML tags, an ampersand, a blank line and Markdown stars, so that either kind of
    // interpretation would alter what is shown.
    const QString markup = QStringLiteral("<b>bold</b> & <i>x</i>\n\n• **item**");
    LegalTextSheet sheet({QStringLiteral("<b>T</b>"),
                          QStringLiteral("<i>intro</i>"),
                          {{QStringLiteral("1. <u>One</u>"), markup}},
                          QStringLiteral("<s>f</s>")});
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(sheet.sectionBodies().size(), 1u);
    const QLabel* body = sheet.sectionBodies().front();
    EXPECT_EQ(body->text(), markup);
    // The format is checked on every label because a QLabel left at its default, Qt::AutoText,
    // guesses from the content and would render these tags.
    for (const QLabel* label : sheet.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    // As plain text the tags take room; read as markup they would vanish.
    QLabel rich;
    // Both labels take the body's font, so the difference in width comes from the tags alone.
    rich.setTextFormat(Qt::RichText);
    rich.setFont(body->font());
    rich.setText(QStringLiteral("<b>bold</b>"));
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(body->font());
    plain.setText(QStringLiteral("<b>bold</b>"));
    EXPECT_GT(plain.sizeHint().width(), rich.sizeHint().width());
}

TEST(LegalTextSheetTest, ColoursFollowTheAppearance)
{
    for (const bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        // The mode is set before the notification, so whoever reacts to it reads the new colours.
        // The sheet is created after both and must pick them up by itself.
        AppTheme::setLightMode(light);
        AppearanceNotifier::shared().notify(AppearanceNotifier::Change::Appearance);
        auto sheet = shown(std::make_unique<TermsOfServiceView>());
        const QImage image = sheet->grab().toImage();
        // Two spots without text: near the top left corner for the header, near the bottom left
        // edge for the text area. They are widget coordinates used as image pixels, which agree at
        // a device pixel ratio of 1.
        EXPECT_EQ(image.pixelColor(2, 2).rgb(),
                  toQColor(light ? AppTheme::lightCardBackground : AppTheme::darkCardBackground).rgb())
            << "the header bar";
        EXPECT_EQ(image.pixelColor(4, sheet->height() - 4).rgb(),
                  toQColor(light ? AppTheme::lightBackground : AppTheme::darkBackground).rgb())
            << "the text's background";
        // Without a name this takes the first label found in the sheet, whose text must use the
        // primary text colour.
        const QLabel* title = sheet->findChild<QLabel*>();
        EXPECT_EQ(title->palette().color(QPalette::WindowText).rgb(), toQColor(AppTheme::textPrimary()).rgb());
    }
    // Theme mode is shared by the whole process, so later tests are left with dark mode whatever
    // the loop ended on.
    AppTheme::setLightMode(false);
    AppearanceNotifier::shared().notify(AppearanceNotifier::Change::Appearance);
}

} // namespace
} // namespace vantile
