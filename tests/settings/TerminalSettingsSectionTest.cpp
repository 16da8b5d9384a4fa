/*
 * Drives the terminal section of the settings dialog with real clicks, keys and drags, and follows
 * each change from the control into the settings store, the session defaults and the defaults
 * file. The fixture launches an app state on given stored values, notes the file's write count and
 * bytes, and opens a dialog over that state's stores. The tests then compare three views of a
 * value: what the control shows, what the store holds and what is on disk. Several of them also
 * count file writes, since a run of steps must reach the file as one write. The last test carries
 * the Alt toggle through to a terminal pane's output bytes.
 */
#include "settings/TerminalSettingsSection.h"
#include "settings/TerminalSizeEditor.h"

#include "common/TestSupport.h"
#include "input/OptionAsMetaToggle.h"
#include "input/TerminalCellMetrics.h"
#include "input/TerminalFocusRouter.h"
#include "input/TerminalInputView.h"
#include "input/TerminalInputWidget.h"
#include "model/AppStateFixture.h"
#include "model/QtColor.h"
#include "model/TerminalSettingsStore.h"
#include "platform/SerialQueue.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "sessions/PTYSession.h"
#include "settings/ColorWell.h"
#include "settings/SettingsDialog.h"
#include "settings/SettingsRowParts.h"
#include "settings/SettingsView.h"
#include "widgets/SymbolButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

namespace vantile {
namespace {

class TerminalSettingsSectionTest : public AppStateTest {
protected:
    // The QPointer does not own the dialog, and the dialog works on stores of m_state. Deleting it
    // in the destructor body takes it down before the members go; if a test deleted it already,
    // the pointer is null and the delete does nothing.
    ~TerminalSettingsSectionTest() override { delete m_dialog.data(); }

    // Launches a state on `stored`, then shows a dialog over it and returns the section, which
    // belongs to the dialog. It replaces m_state without closing an earlier dialog, so a test that
    // calls it in a loop deletes m_dialog first.
    TerminalSettingsSection* open(QJsonObject stored = {})
    {
        m_state = launch(std::move(stored));
        QCoreApplication::processEvents();
        // The baseline is taken after a turn of the event loop, so that writes the launch has put
        // off to that turn are not counted against the dialog.
        m_writesBeforeOpening = defaults().writeCount();
        m_fileBeforeOpening = fileBytes(path());
        m_dialog = new SettingsDialog(SettingsView::Stores::of(*m_state), Qt::NonModal);
        m_dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dialog.data()));
        auto* section = m_dialog->findChild<TerminalSettingsSection*>();
        EXPECT_NE(section, nullptr);
        return section;
    }
    TerminalSettingsStore& terminal() { return m_state->terminalSettings(); }
    // The colour a well paints in its middle.
    static QColor shown(ColorWell* well)
    {
        // The grabbed image is measured in device pixels, the widget in logical ones. For a well
        // 40 wide at a ratio of 2 the middle is 20 * 2 = 40 in an image 80 wide.
        return well->grab().toImage().pixelColor(well->width() / 2 * well->devicePixelRatio(),
                                                 well->height() / 2 * well->devicePixelRatio());
    }
    static void click(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
    }

    std::shared_ptr<AppState> m_state;
    QPointer<SettingsDialog> m_dialog;
    int m_writesBeforeOpening = 0;
    QByteArray m_fileBeforeOpening;
};

// The title of a setting row, empty for a row without one.
QString rowTitle(QLayout* row)
{
    // Goes depth first through nested layouts and returns the first title found. The label is
    // looked for below an item's widget, so a widget that is itself the title does not count;
    // spacers have neither widget nor layout and are passed over.
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* item = row->itemAt(i);
        if (item->widget())
            if (auto* title = item->widget()->findChild<QLabel*>(QStringLiteral("settingRowTitle")))
                return title->text();
        if (item->layout())
            if (QString title = rowTitle(item->layout()); !title.isEmpty())
                return title;
    }
    return {};
}

TEST_F(TerminalSettingsSectionTest, TheColumnHoldsItsRowsInOrderAndTheAltToggleComesLast)
{
    TerminalSettingsSection* section = open();
    // Turns the column into a list of words so that one comparison covers both content and order.
    // A widget that is neither the size editor nor a hint is listed as a divider, so an unexpected
    // widget shows up as one divider too many.
    QStringList items;
    for (int i = 0; i < section->column()->count(); ++i) {
        QLayoutItem* item = section->column()->itemAt(i);
        if (item->layout())
            items << rowTitle(item->layout());
        else if (item->widget() == section->sizeEditor())
            items << QStringLiteral("size editor");
        else if (QLabel* hint = hintLineLabel(item->widget()))
            items << hint->text();
        else
            items << QStringLiteral("divider");
    }
    const QStringList expected = {
        "Font Family",
        "Font Size",
        "", // the slider
        "", // the preview
        "divider",
        "Default Text Color",
        "Only applies to non-ANSI text. Terminal output with ANSI color codes (errors, prompts, etc.) uses its own "
        "colors.",
        "divider",
        "Background Color",
        "Leave empty to use the default adaptive background that follows Light/Dark mode.",
        "divider",
        "size editor",
    };
    EXPECT_EQ(items, expected) << items.join(QLatin1Char('|')).toStdString();
    // The Alt toggle is the section's last row, under the column.
    OptionAsMetaToggle* toggle = section->optionAsMetaToggle();
    // The toggle is not an item of the column, so the list above cannot show its place; its
    // position is compared with the column's lower edge instead.
    EXPECT_GT(toggle->y(), section->column()->geometry().bottom());
    EXPECT_EQ(toggle->checkBox()->text(), "Use Alt as Meta key");
}

TEST_F(TerminalSettingsSectionTest, TheFontListOffersTheFiveNamesThenTheInstalledMonospacedFamilies)
{
    TerminalSettingsSection* section = open();
    QComboBox* picker = section->fontPicker();
    EXPECT_EQ(picker->width(), 140);
    // These names are offered whether or not the machine has the fonts. That is why the loop also
    // checks the family each one resolves to, which QFontInfo reports and which can differ from
    // the name asked for.
    const QStringList five = {"SF Mono", "Menlo", "Monaco", "Courier New", "Andale Mono"};
    for (int i = 0; i < five.size(); ++i) {
        SCOPED_TRACE(five[i].toStdString());
        EXPECT_EQ(picker->itemText(i), five[i]);
        EXPECT_EQ(picker->itemData(i).toString(), five[i]);
        // Beside it, the family the panes draw it with here, unless the same.
        const QString drawn = QFontInfo(TerminalCellMetrics::font(five[i], 12)).family();
        EXPECT_EQ(picker->itemData(i, TerminalSettingsSection::kDrawnFamilyRole).toString(),
                  drawn == five[i] ? QString() : drawn);
    }
    // The first name stands for the system's monospaced font, so its drawn family is the one
    // Fonts::system resolves to.
    EXPECT_EQ(picker->itemData(0, TerminalSettingsSection::kDrawnFamilyRole).toString(),
              QFontInfo(Fonts::system(12, FontWeight::Regular, FontDesign::Monospaced)).family());

    QStringList rest;
    // Starts at index 6: the five names fill 0 to 4, and the entry at 5, between the two groups,
    // is left out of the comparison.
    for (int i = five.size() + 1; i < picker->count(); ++i)
        rest << picker->itemText(i);
    QStringList expected;
    // Rebuilds the expected list straight from the font database: fixed pitch, not private, able
    // to write Latin and not one of the five names. Sorting ignores case, so a lower-case family
    // does not land after all the capitalised ones.
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family) && !five.contains(family)
            && QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin))
            expected << family;
    expected.removeDuplicates();
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(rest, expected);
    ASSERT_FALSE(rest.isEmpty()) << "no monospaced family installed";
    // Fontconfig reports the colour-emoji font as fixed-pitch; it draws no text.
    EXPECT_FALSE(rest.contains(QStringLiteral("Noto Color Emoji")));

    // The stored default is selected; the chip is drawn as a pane draws it.
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_EQ(section->fontNameChip()->text(), "SF Mono");
    EXPECT_EQ(QFontInfo(section->fontNameChip()->font()).family(),
              QFontInfo(TerminalCellMetrics::font("SF Mono", 10)).family());

    // A choice of the user's is stored and reaches the sessions; an installed
    // family is stored by its own name.
    picker->setFocus();
    // Down on the closed, focused picker moves from index 0 to 1 and counts as a choice by the
    // user, which setting the index from code would not.
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(terminal().terminalFontName(), "Menlo");
    EXPECT_EQ(m_state->sessionManager().defaultFontName(), "Menlo");
    EXPECT_EQ(onDisk().value("terminalFontName"), "Menlo");
    EXPECT_EQ(section->fontNameChip()->text(), "Menlo");
    // The last family drawn as itself (fontconfig lists aliases such as
    // "Monospace" too).
    int real = picker->count() - 1;
    // Walks back from the end past aliases, whose resolved family has another name. If none
    // qualifies it stops at index 5, the entry between the groups, and the assertion below ends
    // the test there.
    while (real > five.size() && QFontInfo(QFont(picker->itemText(real))).family() != picker->itemText(real))
        --real;
    ASSERT_GT(real, five.size());
    // setCurrentIndex alone does not emit activated, which Qt keeps for choices by the user, so
    // the signal is raised by hand.
    picker->setCurrentIndex(real);
    emit picker->activated(real);
    EXPECT_EQ(QString::fromStdString(terminal().terminalFontName()), picker->itemText(real));
    EXPECT_EQ(QFontInfo(section->fontNameChip()->font()).family(), picker->itemText(real));
}

// Whatever a hand-edited file holds, the settings show a sane size, never
// convert the stored one, and opening them writes nothing.
TEST_F(TerminalSettingsSectionTest, OpeningTheSettingsShowsStoredValuesClampedAndWritesNothing)
{
    // The chip and the slider work in whole points while the preview keeps the fraction: a stored
    // 12.5 shows as 12, 12 and 12.5. Numbers outside 8 to 24 are shown at the nearer bound, so
    // 24.9 gives 24, and a text in place of a number gives the default of 12.
    const struct {
        QJsonValue stored;
        const char* chip;
        int slider;
        double preview;
    } cases[] = {
        {12.5, "12", 12, 12.5}, {1e300, "24", 24, 24}, {-1e300, "8", 8, 8},
        {3, "8", 8, 8},         {24.9, "24", 24, 24},  {"large", "12", 12, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QJsonDocument(QJsonArray{c.stored}).toJson(QJsonDocument::Compact).toStdString());
        TerminalSettingsSection* section = open(
            {{"terminalFontSize", c.stored}, {"terminalFontName", "Hack"}, {"terminalTextColorHex", "nonsense"}});
        EXPECT_EQ(section->fontSizeValue()->text(), c.chip);
        EXPECT_EQ(section->fontSizeSlider()->value(), c.slider);
        EXPECT_DOUBLE_EQ(Fonts::points(section->previewPrompt()->font()), c.preview);
        EXPECT_DOUBLE_EQ(Fonts::points(section->previewCommand()->font()), c.preview);
        // The stored name is one the picker does not offer; the preview is then drawn in the
        // family that the default name resolves to, while the chip below still spells out the
        // stored name.
        EXPECT_EQ(QFontInfo(section->previewCommand()->font()).family(),
                  QFontInfo(TerminalCellMetrics::font("SF Mono", 12)).family());
        // A name outside the list selects nothing and is shown as stored.
        EXPECT_EQ(section->fontPicker()->currentIndex(), -1);
        EXPECT_EQ(section->fontNameChip()->text(), "Hack");
        // An unreadable colour shows white.
        EXPECT_EQ(shown(section->textColorWell()), QColor(Qt::white));

        // The dialog is closed and the event loop turned before the counts are compared, so a
        // write made on closing or put off to the next turn is caught too. Closing also has to
        // come before the next case, whose open() replaces the state.
        delete m_dialog.data();
        QCoreApplication::processEvents();
        EXPECT_EQ(defaults().writeCount(), m_writesBeforeOpening);
        EXPECT_EQ(fileBytes(path()), m_fileBeforeOpening);
    }
}

TEST_F(TerminalSettingsSectionTest, TheSliderStopsAt8And24AndWritesEveryStepInOneFileWritePerTurn)
{
    TerminalSettingsSection* section = open();
    QSlider* slider = section->fontSizeSlider();
    slider->setFocus();
    std::vector<double> written;
    QObject::connect(&terminal(), &TerminalSettingsStore::terminalFontSizeWritten, section,
                     [&] { written.push_back(terminal().terminalFontSize()); });
    const int writesBefore = defaults().writeCount();
    QTest::keyClick(slider, Qt::Key_Home);
    QTest::keyClick(slider, Qt::Key_Left);
    // Home goes from 12 to 8 in one write. Left at the lower bound changes nothing, so it must not
    // add a second one.
    EXPECT_EQ(written, std::vector<double>({8}));
    EXPECT_EQ(section->fontSizeValue()->text(), "8");
    for (int step = 0; step < 20; ++step)
        QTest::keyClick(slider, Qt::Key_Right);
    // Of the 20 steps, 16 lead from 8 to 24 and the last four meet the upper bound. Together with
    // the 8 written by Home that makes 17.
    EXPECT_EQ(written.size(), 17u);
    EXPECT_EQ(written.back(), 24);
    EXPECT_EQ(section->fontSizeValue()->text(), "24");
    EXPECT_DOUBLE_EQ(Fonts::points(section->previewPrompt()->font()), 24);
    EXPECT_EQ(m_state->sessionManager().defaultFontSize(), 24);
    // Every step is in the store at once; the file is written once for them.
    EXPECT_EQ(defaults().doubleValue("terminalFontSize"), 24);
    EXPECT_EQ(onDisk().value("terminalFontSize"), 24);
    // Seventeen writes to the store make one write of the file, because no turn of the event loop
    // was taken between the steps.
    EXPECT_EQ(defaults().writeCount(), writesBefore + 1);

    // A change made elsewhere shows at once and is not written back.
    terminal().setTerminalFontSize(10);
    // Drops what the setter itself announced, so that the list records just what the reset causes.
    written.clear();
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(section->fontSizeValue()->text(), "10");
    m_state->settingsBackup().resetAllSettings();
    EXPECT_EQ(slider->value(), 12);
    // One entry and not two: the slider moves from 10 to 12 along with the store, and that
    // movement must not be written back as a second change.
    EXPECT_EQ(written, std::vector<double>({12}));
}

// A drag writes every step into the store at once and the file once.
TEST_F(TerminalSettingsSectionTest, ADragOfTheSliderOrTheColourFieldWritesTheFileOnceAtTheEnd)
{
    TerminalSettingsSection* section = open();
    QSlider* slider = section->fontSizeSlider();
    // The style is asked where the handle sits, since a press on the groove beside it would not
    // start a drag of the handle. The option repeats the slider's range and value, from which the
    // style works out that place.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = option.sliderValue = slider->value();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const int writesBefore = defaults().writeCount();
    QTest::mousePress(slider, Qt::LeftButton, {}, handle.center());
    std::vector<double> seen;
    // Ten moves, 20 to 200 pixels right of the handle's middle. Each event names the left button
    // as held, which makes it part of the drag. The event turn after each move gives a deferred
    // write its chance to run, so the unchanged count below shows that the drag holds the file
    // back.
    for (int dx = 20; dx <= 200; dx += 20) {
        QMouseEvent move(QEvent::MouseMove, QPointF(handle.center() + QPoint(dx, 0)),
                         QPointF(slider->mapToGlobal(handle.center() + QPoint(dx, 0))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
        QCoreApplication::processEvents();
        seen.push_back(terminal().terminalFontSize());
        EXPECT_EQ(defaults().doubleValue("terminalFontSize"), seen.back());
    }
    EXPECT_GT(seen.back(), 12);
    EXPECT_EQ(defaults().writeCount(), writesBefore);
    // Released where the last move ended, so the release adds no step of its own and the file must
    // hold the last value seen.
    QTest::mouseRelease(slider, Qt::LeftButton, {}, handle.center() + QPoint(200, 0));
    EXPECT_EQ(onDisk().value("terminalFontSize"), seen.back());
    EXPECT_EQ(defaults().writeCount(), writesBefore + 1);

    // The colour dialog's field, dragged.
    click(section->textColorWell());
    QWidget* field = nullptr;
    // The field is a class private to Qt's colour dialog, so it can be found by class name but not
    // by type. Matching the end of the name also accepts one with a namespace in front.
    for (QWidget* child : section->textColorWell()->dialog()->findChildren<QWidget*>())
        if (QByteArray(child->metaObject()->className()).endsWith("QColorPicker"))
            field = child;
    ASSERT_NE(field, nullptr);
    QTest::mousePress(field, Qt::LeftButton, {}, QPoint(2, 10));
    for (int x = 10; x < field->width(); x += 30) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), QPointF(field->mapToGlobal(QPoint(x, 10))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &move);
        QCoreApplication::processEvents();
    }
    const std::string dragged = terminal().terminalTextColorHex();
    // The text colour starts as #FFFFFF, so any other value shows that the drag reached the store.
    EXPECT_NE(dragged, "#FFFFFF");
    EXPECT_EQ(defaults().writeCount(), writesBefore + 1);
    // The button goes up at another x than the last move, yet the file must hold the colour of
    // that move: letting go ends the drag and picks nothing.
    QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(field->width() - 2, 10));
    EXPECT_EQ(onDisk().value("terminalTextColorHex"), QString::fromStdString(dragged));
    // One write from the slider's drag and one from this one.
    EXPECT_EQ(defaults().writeCount(), writesBefore + 2);
}

// A code typed into the dialog's field, key by key: nothing is stored while
// it is a prefix the dialog could read as a short code ("#1a2" is #11AA22),
// the field keeps what was typed, and the whole code is stored as typed.
TEST_F(TerminalSettingsSectionTest, ACodeTypedIntoTheColourFieldIsStoredOnceWholeAndAsTyped)
{
    struct Case {
        const char* well;
        const char* typed;
        const char* stored;
    };
    // "#000" and "#fff" already name the whole code's colour: the dialog
    // announces nothing when the code is completed.
    for (const Case& c : {Case{"text", "#1a2b3c", "#1A2B3C"}, Case{"text", "#cc3300", "#CC3300"},
                          Case{"text", "#000000", "#000000"}, Case{"background", "#1A2B3C", "#1A2B3C"},
                          Case{"background", "#000080", "#000080"}, Case{"background", "#ffffff", "#FFFFFF"}}) {
        SCOPED_TRACE(std::string(c.well) + " " + c.typed);
        // The dialog of the case before works on the old state's stores, so it has to go before
        // open() puts a new state in place.
        delete m_dialog.data();
        TerminalSettingsSection* section = open();
        const bool text = std::string_view(c.well) == "text";
        ColorWell* well = text ? section->textColorWell() : section->backgroundColorWell();
        const auto stored = [&] { return text ? terminal().terminalTextColorHex() : terminal().terminalBgColorHex(); };
        // What the store holds before the first key; for the background of a fresh launch this is
        // the value that means no colour was picked.
        const std::string before = stored();
        click(well);
        QLineEdit* field = well->hexField();
        ASSERT_NE(field, nullptr);
        field->setFocus();
        // With the old code selected the first key replaces it; otherwise the typed characters
        // would be added to it.
        field->selectAll();
        const QString typed = QString::fromLatin1(c.typed);
        // Looks at the field and the store after each key. With #1a2b3c the fourth key leaves
        // #1a2, a valid short code, and the store must still hold the old value; the seventh
        // completes the code and ends the waiting.
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            QTest::keyClick(field, typed.at(length - 1).toLatin1());
            QCoreApplication::processEvents();
            EXPECT_EQ(field->text(), typed.left(length)) << "the field keeps what was typed";
            if (length < typed.size()) {
                EXPECT_EQ(stored(), before) << "after " << typed.left(length).toStdString();
            }
        }
        // The digits are those typed, while letters are stored in capitals: #1a2b3c becomes
        // #1A2B3C.
        EXPECT_EQ(stored(), c.stored);
        EXPECT_EQ(onDisk().value(text ? "terminalTextColorHex" : "terminalBgColorHex").toString(),
                  QString::fromLatin1(c.stored));
        // QColor::name() gives small letters, hence the lowered copy of what was typed.
        EXPECT_EQ(shown(well).name(), typed.toLower());
    }
}

// A short code counts once the field is left with it.
TEST_F(TerminalSettingsSectionTest, AShortCodeInTheColourFieldIsStoredOnReturn)
{
    TerminalSettingsSection* section = open();
    click(section->textColorWell());
    QLineEdit* field = section->textColorWell()->hexField();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("#c30"));
    // Four characters could still be the start of a longer code, so the default stays until
    // Return.
    EXPECT_EQ(terminal().terminalTextColorHex(), "#FFFFFF");
    QTest::keyClick(field, Qt::Key_Return);
    // A short code doubles each digit: c, 3 and 0 become CC, 33 and 00.
    EXPECT_EQ(terminal().terminalTextColorHex(), "#CC3300");
}

TEST_F(TerminalSettingsSectionTest, TheBackgroundResetComesWithAPickedColourAndGoesWithItsReset)
{
    TerminalSettingsSection* section = open();
    ColorWell* well = section->backgroundColorWell();
    SymbolButton* reset = section->backgroundResetButton();
    // isHidden() asks for the button's own state, whatever its parents' visibility is.
    EXPECT_TRUE(reset->isHidden());
    EXPECT_EQ(reset->accessibleName(), "Reset to default adaptive background");
    EXPECT_TRUE(reset->toolTip().contains("Reset to default adaptive background"));
    // Empty: the well shows the background the panes use.
    const Color adaptive = AppTheme::isLightMode() ? AppTheme::lightTerminalBg : AppTheme::darkTerminalBg;
    EXPECT_EQ(shown(well), toQColor(adaptive));

    click(well);
    QColorDialog* dialog = well->dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // Qt's own dialog is required here, because the tests reach into its child widgets and a
    // native one would have none to find.
    EXPECT_TRUE(dialog->testOption(QColorDialog::DontUseNativeDialog));
    EXPECT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_EQ(dialog->currentColor(), toQColor(adaptive));
    // Every colour the dialog moves through is written.
    dialog->setCurrentColor(QColor(0x12, 0x34, 0xab));
    EXPECT_EQ(terminal().terminalBgColorHex(), "#1234AB");
    // The picked colour must reach the theme as well, not just the store.
    EXPECT_EQ(AppTheme::userTerminalBgOverride(), Color::fromHex("#1234AB"));
    dialog->setCurrentColor(QColor(0x0a, 0x0b, 0x0c));
    EXPECT_EQ(onDisk().value("terminalBgColorHex"), "#0A0B0C");
    EXPECT_FALSE(reset->isHidden());
    EXPECT_EQ(shown(well), QColor(0x0a, 0x0b, 0x0c));

    // The colour dialog stays open through the reset, so the well and the dialog both have to
    // return to the adaptive colour.
    click(reset);
    EXPECT_EQ(terminal().terminalBgColorHex(), "");
    EXPECT_EQ(onDisk().value("terminalBgColorHex"), "");
    EXPECT_TRUE(reset->isHidden());
    EXPECT_EQ(shown(well), toQColor(adaptive));
    // The open dialog follows the reset without writing it back.
    EXPECT_EQ(dialog->currentColor(), toQColor(adaptive));
    EXPECT_EQ(terminal().terminalBgColorHex(), "");
}

TEST_F(TerminalSettingsSectionTest, TheTextColourHasNoResetAndItsDefaultShowsWhite)
{
    TerminalSettingsSection* section = open();
    ColorWell* well = section->textColorWell();
    EXPECT_EQ(terminal().terminalTextColorHex(), "#FFFFFF");
    EXPECT_EQ(shown(well), QColor(Qt::white));
    // The only reset of the colour rows is the background's (the size
    // editor below has its own buttons).
    const auto buttons = section->findChildren<SymbolButton*>();
    EXPECT_EQ(std::count_if(buttons.begin(), buttons.end(),
                            [&](SymbolButton* b) { return !section->sizeEditor()->isAncestorOf(b); }),
              1);

    click(well);
    well->dialog()->setCurrentColor(QColor(0xff, 0x80, 0x00));
    EXPECT_EQ(terminal().terminalTextColorHex(), "#FF8000");
    EXPECT_EQ(m_state->sessionManager().defaultTextColorHex(), "#FF8000");
    // A change made elsewhere shows at once.
    terminal().setTerminalTextColorHex("#00ff00");
    EXPECT_EQ(shown(well), QColor(0, 255, 0));
    EXPECT_EQ(well->dialog()->currentColor(), QColor(0, 255, 0));
    // The small letters are the check: codes stored through the well come out in capitals, so
    // #00FF00 here would mean that the well had written the change back.
    EXPECT_EQ(terminal().terminalTextColorHex(), "#00ff00");
}

// Alt+B through a pane's real input view, with the toggle of the settings.
TEST_F(TerminalSettingsSectionTest, TheAltToggleIsOnWhenAbsentAndSwitchingItOffMakesAltBTypeB)
{
    TerminalSettingsSection* section = open();
    QCheckBox* box = section->optionAsMetaToggle()->checkBox();
    EXPECT_TRUE(box->isChecked());
    // The box shows its default without storing it, so the key appears in the file once the user
    // switches.
    EXPECT_FALSE(defaults().contains(TerminalInputWidget::kOptionAsMetaKey));

    // The router is shared by the whole process; it is reset before and after so that no pane of
    // another test takes the focus and this one leaves none behind.
    TerminalFocusRouter::shared().resetForTesting();
    QWidget window;
    window.resize(400, 300);
    PTYSession::Options options;
    // No shell is started; what the pane sends is caught by the sink below.
    options.autoSpawn = false;
    auto session = PTYSession::create(options);
    session->outputRoad().setModelSize(24, 80);
    std::mutex lock;
    std::string written;
    // The sink can run on the session's write queue while the test reads on its own thread, so
    // both sides take the lock.
    session->shell().setWriteSink([&](std::string_view bytes, bool) {
        std::lock_guard guard(lock);
        written += bytes;
    });
    TerminalInputView bridge;
    bridge.session = session;
    bridge.paneID = QUuid::createUuid();
    // The pane reads the same defaults the dialog writes to, which is how the toggle takes effect
    // in it.
    bridge.defaults = &defaults();
    bridge.gridGeometry = std::make_shared<TerminalGridGeometryBox>();
    TerminalInputWidget* pane = bridge.createWidget(&window);
    pane->resize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The pane has to be the active one and hold the focus before keys are sent to it.
    TerminalFocusRouter::shared().setActivePaneID(bridge.paneID);
    TerminalFocusRouter::shared().focus(bridge.paneID);
    QCoreApplication::processEvents();
    const auto typed = [&] {
        // An empty block run in sync on the serial queue returns after the writes queued before
        // it. The exchange then empties the buffer, so each call yields just the bytes since the
        // last one.
        session->shell().writeQueue().sync([] {});
        std::lock_guard guard(lock);
        return std::exchange(written, std::string());
    };

    QTest::sendKeyEvent(QTest::Click, pane, Qt::Key_B, QStringLiteral("b"), Qt::AltModifier);
    // The text is split in two because a hex escape takes in all hex digits after it: written in
    // one piece, the b would become part of the number. Alt+B as Meta sends escape, then b.
    EXPECT_EQ(typed(),
              "\x1b"
              "b");
    click(box);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(defaults().boolValue(TerminalInputWidget::kOptionAsMetaKey), false);
    QTest::sendKeyEvent(QTest::Click, pane, Qt::Key_B, QStringLiteral("b"), Qt::AltModifier);
    // The same pane and the same key, with no rebuild in between: the switch works on a pane that
    // is already open.
    EXPECT_EQ(typed(), "b");
    EXPECT_EQ(onDisk().value(TerminalInputWidget::kOptionAsMetaKey), false);
    TerminalFocusRouter::shared().resetForTesting();
}

} // namespace
} // namespace vantile
