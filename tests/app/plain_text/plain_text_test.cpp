// What other people wrote, in the cards, tiles and bubbles that show it: a customer's name on the
// shop's request tile and client card, a message in either side's bubble, a shop's name on the
// customer's shop card. Each shows the text as written: a picture named in it is not drawn (a tall
// file here; /dev/zero or a share elsewhere) and nested tables are not laid out, so drawing it
// costs what plain letters as long cost.
#include "test_environment.h"
#include "wait.h"

#include "core/theme/app_theme.h"
#include "data/models/credit_request_model.h"
#include "data/models/message_model.h"
#include "data/models/shop_customer_model.h"
#include "data/models/shop_model.h"
#include "presentation/screens/customer/customer_chat_bubble.h"
#include "presentation/screens/customer/customer_shop_card.h"
#include "presentation/screens/shop/clients_app_card.h"
#include "presentation/screens/shop/clients_request_tile.h"
#include "presentation/screens/shop/shop_chat_bubble.h"
#include "presentation/widgets/common/plain_tool_tip.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The text without the direction marks and isolates a label puts around stored text.
QString bare(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{2066}-\\x{2069}]")));
}

// Laid out as markup, eight levels already take a second or more here, and each two levels more
// four times as long (the notice seen had 66); shown as written, they cost what letters cost.
constexpr int kLevels = 8;

// Tables nested `levels` deep around one letter.
QString nestedTables(int levels)
{
    return QStringLiteral("<table><tr><td>").repeated(levels) + QStringLiteral("x") +
           QStringLiteral("</td></tr></table>").repeated(levels);
}

MessageModel messageOf(const QString &content)
{
    MessageModel::Fields m;
    m.id = QStringLiteral("m-1");
    m.shopId = QStringLiteral("s-1");
    m.customerId = QStringLiteral("c-1");
    m.senderId = QStringLiteral("c-1");
    m.content = content;
    m.createdAt = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
    return MessageModel(m);
}

struct Case
{
    const char *what;
    // The widget showing `text` where another person's text goes.
    std::function<QWidget *(const QString &text)> make;
};

const Case kCases[] = {
    {"the shop's request tile, a customer's name",
     [](const QString &text) -> QWidget * {
         CreditRequestModel::Fields r;
         r.id = QStringLiteral("r-1");
         r.customerId = QStringLiteral("c-1");
         r.customerName = text;
         return new PendingRequestTile(CreditRequestModel(r));
     }},
    {"the shop's client card, a customer's name",
     [](const QString &text) -> QWidget * {
         ShopCustomerModel::Fields c;
         c.id = QStringLiteral("m-1");
         c.customerId = QStringLiteral("c-1");
         c.name = text;
         return new AppClientCard(ShopCustomerModel(c), false);
     }},
    {"the shop's chat bubble, a customer's message",
     [](const QString &text) -> QWidget * {
         return new ShopChatBubble(messageOf(text), false, [](QString) {}, {});
     }},
    {"the customer's chat bubble, a shop's message",
     [](const QString &text) -> QWidget * { return new CustomerChatBubble(messageOf(text), false, 360); }},
    {"the customer's shop card, a shop's name",
     [](const QString &text) -> QWidget * {
         ShopModel::Fields s;
         s.id = QStringLiteral("s-1");
         s.shopName = text;
         CustomerShopCard::State state;
         state.shop = ShopModel(s);
         return new CustomerShopCard(state);
     }},
};

class PlainTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool themed = (AppTheme::apply(*qApp), true);
        Q_UNUSED(themed);
        ASSERT_TRUE(dir.isValid());
        QImage tall(20, 600, QImage::Format_RGB32);
        tall.fill(Qt::red);
        ASSERT_TRUE(tall.save(dir.filePath(QStringLiteral("tall.png"))));
        // A customer's name that names a picture, one that shows when drawn.
        picture = QStringLiteral("<img src=\"%1\">").arg(dir.filePath(QStringLiteral("tall.png")));
    }

    // Milliseconds to build `text` into the case's widget, lay it out 440 px wide and draw it.
    static qint64 drawn(const Case &c, const QString &text, std::unique_ptr<QWidget> *kept = nullptr)
    {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QWidget> widget(c.make(text));
        widget->resize(440, 10);
        widget->resize(440, widget->hasHeightForWidth() ? widget->heightForWidth(440) : widget->sizeHint().height());
        widget->show();
        widget->grab();
        const qint64 elapsed = timer.elapsed();
        if (kept)
            *kept = std::move(widget);
        return elapsed;
    }

    testsupport::TestEnvironment environment;
    QTemporaryDir dir;
    QString picture;
};

TEST_F(PlainTextTest, MarkupShowsAsWrittenInEveryLabelThatShowsIt)
{
    for (const Case &c : kCases) {
        for (const QString &text : {picture, nestedTables(kLevels)}) {
            SCOPED_TRACE(std::string(c.what) + ": " + text.left(30).toStdString());
            std::unique_ptr<QWidget> widget;
            drawn(c, text, &widget);
            int showing = 0;
            for (const QLabel *label : widget->findChildren<QLabel *>()) {
                if (!bare(label->text()).contains(text.left(12)))
                    continue;
                ++showing;
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
                if (text == picture)
                    EXPECT_LT(label->sizeHint().height(), 200) << "the picture is not drawn";
            }
            EXPECT_GE(showing, 1) << "the text is shown, literally";
            if (text == picture)
                EXPECT_LT(widget->height(), 400) << "nothing in the widget draws the picture";
        }
    }
}

TEST_F(PlainTextTest, MarkupCostsWhatPlainLettersCostAndTheEventLoopAnswers)
{
    const QString tables = nestedTables(kLevels);
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        // The bystander: letters as many, drawn by the same widget first.
        const qint64 baseline = drawn(c, QString(tables.size(), u'b'));
        const qint64 hostile = drawn(c, tables);
        EXPECT_LE(hostile, 4 * baseline + 100) << "baseline " << baseline << " ms";
        QElapsedTimer answer;
        answer.start();
        bool answered = false;
        QTimer::singleShot(0, qApp, [&] { answered = true; });
        ASSERT_TRUE(testsupport::waitFor([&] { return answered; }, 1000));
        EXPECT_LT(answer.elapsed(), 100);
    }
}

// A tooltip guesses its format as a label does: a text that would be read as markup is escaped, one
// that would not is left as written, so the app's own tooltips read as before.
TEST_F(PlainTextTest, ATooltipShowsWhatPeopleWroteAsWritten)
{
    for (const QString &text : {picture, nestedTables(kLevels), QStringLiteral("<b>gras</b> & co")}) {
        SCOPED_TRACE(text.toStdString());
        const QString tip = plainToolTip(text);
        ASSERT_TRUE(Qt::mightBeRichText(tip));
        QTextDocument shown;
        shown.setHtml(tip);
        EXPECT_EQ(shown.toPlainText().trimmed(), text);
        EXPECT_FALSE(tip.contains(QStringLiteral("<img"))) << "nothing of it is a tag";
    }
    for (const QString &text : {QStringLiteral("Bonjour, vous avez du lait ?"), QStringLiteral("a < b & c"),
                                QStringLiteral("طباعة الفاتورة")}) {
        EXPECT_EQ(plainToolTip(text), text);
        EXPECT_FALSE(Qt::mightBeRichText(plainToolTip(text)));
    }
}

} // namespace
