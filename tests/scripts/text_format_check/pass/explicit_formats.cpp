// reported:
// Labels whose format is set where they are made, markup said to be the app's own, tooltips from
// the catalogue or escaped: nothing here is reported.
#include <QLabel>

void Card::build(const CustomerModel &customer)
{
    auto *name = new QLabel(customer.name(), this);
    name->setObjectName(QStringLiteral("name"));
    name->setTextFormat(Qt::PlainText);
    m_rows[index] = new QLabel(this);
    m_rows[index]->setTextFormat(Qt::PlainText);
    QLabel *phone =
        new QLabel(customer.phone());
    phone->setTextFormat(Qt::PlainText);
    // A literal naming QLabel is no label: "QLabel label(" and "new QLabel" in a style sheet.
    setStyleSheet(QStringLiteral("QLabel { color: red; } new QLabel"));
    if (customer.isNew()) {
        m_badge = new QLabel(this);
        m_badge->setTextFormat(Qt::PlainText);
    }
}

void fill(QLabel **out, QWidget *parent)
{
    *out = new QLabel(parent);
    (*out)->setTextFormat(Qt::PlainText);
}

Header::Header(const QString &title, QWidget *parent)
    : QFrame(parent), m_back(new QToolButton(this)), m_title(new QLabel(title, this)), m_layout{}
{
    m_title->setTextFormat(Qt::PlainText);
}

void Notice::build(const NotificationModel &notice, bool open)
{
    // The app's own markup: a glyph in the icon font beside an escaped stored text.
    m_body->setTextFormat(Qt::RichText);
    m_body->setText(QStringLiteral("<span>%1</span> %2").arg(glyph, notice.body().toHtmlEscaped()));
    m_row->setToolTip(Texts::report(l));
    m_row->setToolTip(Texts::reportTitle.pick(arabic));
    m_row->setToolTip(open ? Texts::report(l) : Texts::archive(l));
    m_row->setToolTip(plainToolTip(notice.title()));
    m_row->setToolTip(QString());
}

class Badge : public QLabel
{
public:
    explicit Badge(QWidget *parent);
};

Badge::Badge(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}
