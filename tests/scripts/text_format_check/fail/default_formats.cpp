// reported: 10 11 19 27 31 38 39 44 48 50 52 53 54 58
// Every line listed above is one scripts/text-format-check must report: a label left in the
// default format, markup without a word, a tooltip from stored text.
#include <QLabel>

void Card::build(const CustomerModel &customer)
{
    // Made inline: nothing can set its format.
    auto *row = new QHBoxLayout(this);
    row->addWidget(new QLabel(customer.name()));
    auto *name = new QLabel(customer.name(), this);
    name->setWordWrap(true);
}

void Card::twoBlocks()
{
    // The other label's format, in another block, does not count.
    {
        auto *label = new QLabel(this);
    }
    {
        auto *label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
    }
    // Set before it is made: the old label's, not this one's.
    m_title->setTextFormat(Qt::PlainText);
    m_title = new QLabel(this);
}

Header::Header(const QString &title, QWidget *parent)
    : QFrame(parent), m_title(new QLabel(title, this))
{
    m_title->setWordWrap(true);
}

void Bubble::show(const MessageModel &message)
{
    QLabel byValue(message.content());
    auto owned = std::make_unique<QLabel>();
}

void Notice::build(const NotificationModel &notice)
{
    m_body->setTextFormat(Qt::RichText);
    m_body->setText(notice.body());
    // A comment above another statement says nothing of the markup below it.
    m_body->setWordWrap(true);
    m_body->setTextFormat(Qt::AutoText);
    QTextDocument document;
    document.setHtml(notice.body());
    m_row->setToolTip(Texts::report(l));
    m_row->setToolTip(notice.title());
    m_row->setToolTip(Texts::report(l) + notice.title());
    m_row->setToolTip(open ? Texts::report(l) : notice.title());
    m_row->setToolTip(plainToolTip(notice.title()));
}

class Badge : public QLabel
{
public:
    explicit Badge(QWidget *parent) : QLabel(parent) { setObjectName(QStringLiteral("badge")); }
};
