/*
 * Fills a searchable sheet with either offline customers or app clients, a choice fixed at
 * construction. A change of the search text or of either of the controller's lists runs fill(),
 * which works out the rows again, gives the model functions that read them, and switches between
 * the list and the empty note. A click takes the id from the row, closes the sheet with it and
 * then emits it.
 */
#include "presentation/screens/shop/pos_people_sheet.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/bidi.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/lists/people_query.h"
#include "presentation/screens/shop/pos_rows_model.h"
#include "presentation/widgets/common/material_icon.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

namespace {

constexpr char16_t kPosPeopleGlyph = 0xE7FD;

// Takes the kind as an argument because the title is needed for the base class, before m_people is
// set.
QString peopleTitle(PosPeopleSheet::People people)
{
    const AppLocalizations &l = AppLocalizations::current();
    return people == PosPeopleSheet::People::Offline ? Texts::offlineCustomers(l) : Texts::appCustomers(l);
}

// Prefixes the object names of the sheet's parts.
QString peopleName(PosPeopleSheet::People people)
{
    return people == PosPeopleSheet::People::Offline ? QStringLiteral("posOffline")
                                                     : QStringLiteral("posClient");
}

} // namespace

PosPeopleSheet::PosPeopleSheet(ShopController &controller, People people, QWidget *parent)
    : PosSheet(peopleTitle(people), Texts::search(AppLocalizations::current()), parent),
      m_controller(&controller), m_people(people)
{
    const QString name = peopleName(people);
    setObjectName(name + QStringLiteral("Sheet"));
    // Not tickable: a single click is the choice. The model starts without a parent, and
    // makeList() hands it to the list.
    m_model = new PosRowsModel(false);
    m_model->setIcon(MaterialIcon::icon(kPosPeopleGlyph, 22, AppTheme::inkMuted(), AppTheme::inkFaint()));
    m_list = makeList(name + QStringLiteral("List"), m_model);
    m_empty = new QLabel(Texts::noResults(AppLocalizations::current()));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setObjectName(name + QStringLiteral("Empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(AppStyle::text(TextSize::body, AppTheme::inkFaint()) +
                           QStringLiteral(" padding: 24px;"));
    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(m_list, 1);
    bodyColumn->addWidget(m_empty);
    setBody(body);
    // The first fill uses the model, the list and the note, so it must come after all three are
    // made.
    fill();
    // The field's text as it is now: the cleaner may have changed it since this change was announced.
    connect(searchField(), &QLineEdit::textChanged, this, [this] { fill(); });
    // The people are read as the screen opens and kept live: an open sheet follows them.
    controller.clients.subscribe(this, [this] { fill(); });
    // Both lists are followed whichever is shown; a change in the other one only refills the same
    // rows.
    controller.offlineCustomers.subscribe(this, [this] { fill(); });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        // Copied out before closing: an index is good only until the model's next reset.
        const QString id = index.data(Qt::UserRole).toString();
        // An id makes a valid answer, so present() doesn't also emit cancelled().
        closeWith(id);
        emit chosen(id);
    });
}

// By name, with the filter every list of the shop's people uses.
QList<PosPeopleSheet::Row> PosPeopleSheet::matches(const QString &query) const
{
    QList<Row> rows;
    // The pointer turns null if the controller is destroyed first; the sheet then shows no rows.
    if (!m_controller)
        return rows;
    const PeopleQuery people{query, PeopleQuery::Order::ByName};
    if (m_people == People::Offline) {
        // A missing phone becomes an empty string, which fill() draws as a row with the name
        // alone.
        for (const OfflineCustomerModel &c : people.offline(m_controller->offlineCustomers()))
            rows.append({c.id(), c.name(), c.phone().value_or(QString())});
    } else {
        // An app client's name may be missing too, and the id is the customer's.
        for (const ShopCustomerModel &c : people.clients(m_controller->clients()))
            rows.append({c.customerId(), c.name().value_or(QString()), c.phone().value_or(QString())});
    }
    return rows;
}

void PosPeopleSheet::fill()
{
    // The model's functions index m_rows directly, so the new rows and their count must be set
    // together. If a search cuts 5 rows to 2, a model left with the old count would ask for row 4
    // and read past the end.
    m_rows = matches(searchField()->text());
    // The last, empty function is the enabled test: without it every row can be chosen.
    m_model->setSource({int(m_rows.size()),
                        [this](int i) { return m_rows.at(i).id; },
                        [this](int i) {
                            const Row &row = m_rows.at(i);
                            // A right-to-left list would write "+222..." as "...222+".
                            return row.phone.isEmpty()
                                       ? Bidi::isolate(row.name)
                                       : Bidi::isolate(row.name) + QLatin1Char('\n') + Bidi::ltr(row.phone);
                        },
                        {}});
    m_list->setVisible(!m_rows.isEmpty());
    m_empty->setVisible(m_rows.isEmpty());
    // Comes after setSource(), since the height is measured from the model's first row.
    fitHeight(m_list, int(m_rows.size()));
}
