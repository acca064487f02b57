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
