/*
 * Checks what a language switch does to live widgets and to Qt's own texts. Greeting plays the
 * part of a screen: it re-picks its text on a LanguageChange event and records what the locale
 * reported at that moment. The first test drives a Locale of its own, while the other two share
 * the process-wide instance(), so both set the language they start from and the second puts the
 * static translations path back.
 */
#include "kit/ui_locale.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A view that re-picks its text on a language switch, as screens do.
class Greeting : public QLabel
{
public:
    // This first retranslate() is not counted, so `retranslations` counts language events alone.
    explicit Greeting(const kit::Locale *locale) : m_locale(locale) { retranslate(); }
    int retranslations = 0;
    QString languageSeen; // what the locale said while the view re-picked its text

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange) {
            ++retranslations;
            languageSeen = m_locale->language();
            retranslate();
        }
        QLabel::changeEvent(event);
    }

private:
    void retranslate()
    {
        // The text follows the default QLocale and not m_locale, so it comes out right only if the
        // switch has set that default before the event arrives.
        setText(QLocale().language() == QLocale::Arabic ? QStringLiteral("مرحبا")
                                                        : QStringLiteral("Bonjour"));
    }
    const kit::Locale *m_locale;
};

TEST(Locale, SwitchRelaysEveryViewRightToLeftForArabic)
{
    kit::Locale locale;
    QWidget window;
    window.resize(480, 100);
    auto *row = new QHBoxLayout(&window);
    auto *first = new Greeting(&locale);
    auto *second = new QLabel(QStringLiteral("2"));
    row->addWidget(first);
    row->addWidget(second);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    int changed = 0;
    QObject view;
    locale.languageRx().subscribe(&view, [&] { ++changed; });

    locale.setLanguage(QStringLiteral("ar"));
    EXPECT_EQ(locale.language(), "ar");
    EXPECT_TRUE(locale.isRightToLeft());
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(first->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(first->text(), QStringLiteral("مرحبا"));
    EXPECT_EQ(first->languageSeen, "ar") << "the new language is stored before views hear of it";
    // The layout would otherwise be redone later from the event loop; activate() forces the
    // geometry that x() reads.
    window.layout()->activate();
    EXPECT_GT(first->x(), second->x()) << "the first item of a row sits on the right";

    locale.setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(first->text(), QStringLiteral("Bonjour"));
    window.layout()->activate();
    EXPECT_LT(first->x(), second->x());

    locale.setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(first->retranslations, 2) << "the same language again changes nothing";
    EXPECT_EQ(changed, 2);
}

} // namespace

namespace {

// Qt's own texts (standard buttons, the file and print dialogs) follow the interface language.
TEST(Locale, QtsOwnTranslationsFollowTheLanguage)
{
    kit::Locale &locale = kit::Locale::instance();
    // French comes twice, so the way back from Arabic is checked as well as the way there.
    const struct
    {
        const char *language;
        QString yes;
        QString cancel;
    } cases[] = {
        {"fr", QStringLiteral("&Oui"), QStringLiteral("Annuler")},
        {"ar", QStringLiteral("&نعم"), QStringLiteral("ألغِ")},
        {"fr", QStringLiteral("&Oui"), QStringLiteral("Annuler")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        locale.setLanguage(QString::fromLatin1(c.language));
        EXPECT_TRUE(locale.qtTranslationFile().endsWith(QStringLiteral("qtbase_%1.qm").arg(c.language)))
            << locale.qtTranslationFile().toStdString();
        // translate() returns the source text when no translator knows it, so a file that failed
        // to load would show up here as "&Yes".
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), c.yes);
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), c.cancel)
            << "the previous language's translator is gone";
    }

    // Without Qt's files the interface still switches, in Qt's English.
    kit::Locale::setQtTranslationsPath(QStringLiteral("/nonexistent"));
    // The loop ended on fr, so ar is a real change and makes the locale look in the new path.
    locale.setLanguage(QStringLiteral("ar"));
    EXPECT_TRUE(locale.qtTranslationFile().isEmpty());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Yes");
    kit::Locale::setQtTranslationsPath({});
    locale.setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Oui");
}

// The translator's own LanguageChange is not delivered a second time after the kit's.
TEST(Locale, ViewsHearOfASwitchOnce)
{
    kit::Locale &locale = kit::Locale::instance();
    // Set before the view exists, so the switch to fr below is a real change and the one event the
    // view counts.
    locale.setLanguage(QStringLiteral("ar"));
    QWidget window;
    auto *greeting = new Greeting(&locale);
    auto *row = new QHBoxLayout(&window);
    row->addWidget(greeting);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    locale.setLanguage(QStringLiteral("fr"));
    // A second LanguageChange would arrive as a posted event; the second pass delivers what the
    // first one may have posted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(greeting->retranslations, 1);
    EXPECT_EQ(greeting->text(), "Bonjour");
}

} // namespace
