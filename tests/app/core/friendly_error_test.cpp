/*
 * Checks how a failure becomes the sentence shown to the user. A failure is built either from a
 * typed exception, from a known refusal code or from text alone, then passed to friendlyError or,
 * for order screens, to orderRefusalText. The result is compared with the exact French or Arabic
 * wording. The tests keep two routes apart: a refusal is recognised by the shape it arrives in,
 * while other failures are read from the words in their text. The wording depends on a
 * process-wide locale source, so the tests hold a LanguageGuard in scope while they ask for a
 * message.
 */
#include "data/backend/edge_function_exception.h"
#include "data/models/json_reader.h"
#include "language_guard.h"
#include "presentation/errors/friendly_error.h"
#include "supabase/errors.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <stdexcept>

namespace {

// Kept as UTF-16 arrays so that the tables below can store them as plain pointers; the QString
// forms beneath serve the direct comparisons.
const char16_t kNetworkText[] = u"Pas de connexion Internet. Vérifiez votre connexion et réessayez.";
const char16_t kGeneralText[] = u"Une erreur est survenue, réessayez.";
// Built at start-up from the array above it, which is a constant and so is ready whatever the
// order of initialisation.
const QString kNetwork = QString::fromUtf16(kNetworkText);
const QString kGeneral = QString::fromUtf16(kGeneralText);

// A failure's text as the backend or the client writes it, and the message it gives in French.
struct TextCase
{
    // UTF-8, because textFailure decodes it as such.
    const char *text;
    // Must end in a zero character: QString::fromUtf16 is called without a length and reads up to
    // it.
    const char16_t *message;
};

// A failure known only by its text: nothing in it is read as a refusal.
Failure textFailure(const char *text)
{
    // Only the text is filled in. The refusal keeps its default, so the message has nothing but
    // the words to go by.
    Failure failure;
    failure.text = QString::fromUtf8(text);
    return failure;
}

// Shorthand for the text-only route. Even a text that spells a refusal code goes through here
// without becoming that refusal.
QString messageFor(const char *text)
{
    return friendlyError(textFailure(text));
}

// A refusal in each shape it reaches the app in.
Failure edge(const char *code, int status)
{
    // The code and the HTTP status travel as separate values here, unlike the text form
    // "EdgeFunctionException(429): rate_limited", which a later test expects to stay a general
    // error.
    return Failure::of(EdgeFunctionException(QString::fromUtf8(code), status));
}

// The message carries the code and the state says what kind of database error it is. The tables
// vary the state, for example KR001, P0001, PT423 and 23514, since it is part of what makes the
// error a refusal.
Failure backend(const char *message, const char *state)
{
    // Stands for both details and hint, so that nothing but message and state differs between
    // rows; the status is fixed at 400 for the same reason.
    const QJsonValue none(QJsonValue::Null);
    return Failure::of(
        supabase::PostgrestException(QString::fromUtf8(message), QString::fromUtf8(state), none, none, 400));
}

Failure bare(const char *code)
{
    // Goes through refusalFromCode with no exception around it, so such a row checks the code
    // lookup and the wording, not the unpacking of an exception.
    return Failure::refused(refusalFromCode(QString::fromUtf8(code)));
}

// One row of the refusal table: a ready-made failure and the French sentence expected for it.
struct RefusalCase
{
    // Held by value: the exceptions the rows are built from are temporaries, gone once the table
    // is initialised.
    Failure failure;
    const char16_t *message;
};

// Covers the wording of refusals outside the order screens. A new refusal needs a row here, in the
// shape the app receives it in; use more than one row when the same code can come by different
// routes, as account_locked does with status 423 from a function and state PT423 from the
// database.
TEST(FriendlyError, RefusalsSayTheirOwnText)
{
    // Must be alive while the messages are asked for, because friendlyError picks the language
    // when it is called.
    LanguageGuard fr(QStringLiteral("fr"));
    // Some rows pin more than a sentence. Out_of_stock counts as a refusal under both KR001 and
    // P0001. With state 23514 the code is the tail of a constraint name:
    // "products_stock_invalid_quantity" gives the same text as the bare code invalid_quantity, and
    // "users_name_input_too_long" the same as input_too_long. Wrong_code and invalid_code share
    // one sentence, but pin_incorrect (a wrong PIN) and pin_invalid (not six digits) must stay
    // distinct.
    const RefusalCase cases[] = {
        {edge("user_not_found", 404), u"Ce nom d'utilisateur n'existe pas"},
        {edge("username_exists", 409), u"Nom d'utilisateur déjà pris"},
        {edge("username_invalid", 400), u"Nom d'utilisateur invalide (3–20 lettres/chiffres)"},
        {edge("username_cooldown", 429),
         u"Le nom d'utilisateur ne peut être changé qu'une fois tous les 2 mois"},
        {edge("username_same", 400), u"C'est déjà votre nom d'utilisateur actuel"},
        {edge("pin_incorrect", 401), u"Code PIN incorrect"},
        {edge("wrong_code", 400), u"Code incorrect, réessayez"},
        {edge("invalid_code", 400), u"Code incorrect, réessayez"},
        {edge("code_expired", 400), u"Code expiré, demandez-en un nouveau"},
        {edge("too_many_attempts", 400), u"Trop de tentatives, demandez un nouveau code"},
        {edge("no_code", 400), u"Aucun code actif, demandez-en un"},
        {edge("no_email", 400), u"Aucun e-mail sur le compte — récupération impossible"},
        {edge("email_invalid", 400), u"E-mail invalide"},
        {edge("email_in_use", 409), u"Cet e-mail est déjà utilisé par un autre compte"},
        {edge("email_change_too_soon", 429), u"L'e-mail ne peut être changé qu'une fois tous les 7 jours"},
        {edge("rate_limited", 429), u"Trop de tentatives, patientez un instant et réessayez"},
        {edge("send_failed", 502), u"Échec de l'envoi de l'e-mail, réessayez plus tard"},
        {edge("account_banned", 403), u"Ce compte a été suspendu. Contactez le support."},
        {bare("phone_exists"), u"Ce numéro est déjà enregistré, connectez-vous"},
        {edge("pin_invalid", 400), u"Le code PIN doit comporter 6 chiffres"},
        {backend("conversation_blocked", "KR001"), u"L'administrateur a suspendu cette conversation"},
        {edge("account_locked", 423), u"Compte bloqué, réessayez dans 15 min"},
        {backend("account_locked", "PT423"), u"Compte bloqué, réessayez dans 15 min"},
        {backend("out_of_stock", "KR001"), u"Stock insuffisant"},
        {backend("out_of_stock", "P0001"), u"Stock insuffisant"},
        {backend("credit_not_allowed", "KR001"), u"Le carnet de crédit n'est pas ouvert pour ce compte"},
        {backend("credit_limit", "KR001"), u"Vous avez dépassé le plafond de crédit"},
        {backend("credit_expired", "KR001"), u"Le carnet de dette a expiré"},
        {backend("debt_banned", "KR001"), u"Ce produit ne peut pas être acheté à crédit"},
        {backend("shop_unavailable", "KR001"), u"Cette boutique n'est pas disponible actuellement"},
        {backend("expiry_in_past", "KR001"), u"La date d'expiration doit être dans le futur"},
        {backend("already_rated", "KR001"), u"Déjà noté — la note ne peut pas être modifiée"},
        {backend("expired", "KR001"), u"Un des produits a expiré"},
        {backend("has_debt", "KR001"), u"Impossible tant qu’une dette est due"},
        {bare("has_pending_orders"), u"Des commandes en cours — terminez-les d’abord"},
        {bare("has_pending_payments"), u"Des paiements en attente — traitez-les d’abord"},
        {bare("pending_credit_orders"),
         u"Impossible de fermer le carnet : des commandes à crédit/partielles sont en attente"},
        {bare("balance_negative"), u"Le montant dépasse la dette due"},
        {bare("credit_needs_customer"), u"Choisissez un client pour la vente à crédit"},
        {bare("not_member"), u"Adhésion non valide pour cette opération"},
        {bare("already_resolved"), u"Cette demande a déjà été traitée"},
        {bare("invalid_amount"), u"Montant invalide"},
        {bare("invalid_quantity"), u"Quantité invalide"},
        {backend("new row for relation \"products\" violates check constraint "
                 "\"products_stock_invalid_quantity\"",
                 "23514"),
         u"Quantité invalide"},
        {bare("duplicate_report"), u"Vous avez déjà signalé cela"},
        {Failure::of(supabase::FunctionException(
             403, QJsonObject{{QStringLiteral("error"), QStringLiteral("unauthorized")}},
             QStringLiteral("Forbidden"))),
         u"Vous n'avez pas la permission pour cette opération"},
        {bare("order_finalized"), u"Cette commande est déjà finalisée"},
        {bare("pin_required"), u"Saisissez votre code d'origine pour continuer"},
        {bare("staff_pin_same_as_owner"), u"Le code employé doit différer de votre code d'origine"},
        {bare("shop_only"), u"Fonction réservée aux boutiques"},
        {Failure::of(supabase::StorageException(QStringLiteral("invalid_bank"), QStringLiteral("400"),
                                                QStringLiteral("invalid_bank"))),
         u"Banque inconnue"},
        {backend("amount_changed", "KR001"), u"Le client a modifié le montant — revoyez le reçu"},
        {backend("balance_changed", "KR001"),
         u"La dette du client est désormais inférieure au reçu — refusez-le pour que le client soit prévenu"},
        {backend("new row for relation \"users\" violates check constraint \"users_name_input_too_long\"",
                 "23514"),
         u"Texte ou liste trop long — raccourcissez-le"},
        {backend("input_too_long", "KR001"), u"Texte ou liste trop long — raccourcissez-le"},
        {backend("name_required", "KR001"), u"Le nom est obligatoire et ne peut pas être vide"},
        {backend("invalid_phone", "KR001"), u"Numéro de téléphone invalide"},
        {backend("invalid_url", "KR001"), u"Adresse d’image non acceptée"},
        {backend("invalid_unit", "KR001"), u"Unité de vente inconnue"},
        {bare("shop_closed"), u"Le magasin est fermé, impossible d'accepter des commandes"},
        {bare("product_missing"), u"Un produit n'est plus disponible, commande impossible"},
        {bare("USERNAME_INVALID"),
         u"Nom d'utilisateur invalide (3–20 lettres/chiffres)"}, // case does not matter
    };
    // A mismatch prints the refusal's code, which shows whether the row was recognised as the
    // wrong refusal or merely worded differently.
    for (const auto &c : cases)
        EXPECT_EQ(friendlyError(c.failure), QString::fromUtf16(c.message))
            << refusalCode(c.failure.refusal).toStdString();
}

// Covers failures with no refusal in them, where the wording is chosen by matching words in the
// text. Several rows hold words of two kinds and so fix which one wins.
TEST(FriendlyError, OtherFailuresAreReadFromTheirWords)
{
    LanguageGuard fr(QStringLiteral("fr"));
    // Network words come first: "user_not_found while offline" is a connection problem, not an
    // unknown user. The sign-in error holding both "Too many requests" and
    // "over_request_rate_limit" gives the "later" sentence, not the ten-minute one kept for
    // otp_rate_limit. "invalid_image_type" shows that "invalid" alone selects nothing, and an
    // empty text falls back to the general message.
    const TextCase cases[] = {
        {"NetworkException(message: network error: Connection refused)", kNetworkText},
        {"NetworkException(message: network error: operation timed out)", kNetworkText},
        {"SocketException: Failed host lookup: 'x.supabase.co'", kNetworkText},
        {"device is offline", kNetworkText},
        {"ENETUNREACH", kNetworkText},
        {"PostgrestException(message: out_of_stock, details: network glitch)", kNetworkText},
        {"user_not_found while offline", kNetworkText},
        {"firebase: invalid-verification-code", u"Code de vérification incorrect"},
        {"otp_invalid", u"Code de vérification incorrect"},
        {"The OTP is invalid", u"Code de vérification incorrect"},
        {"wrong_pin", u"Code PIN incorrect"},
        {"Invalid PIN", u"Code PIN incorrect"},
        {"invalid_pin", u"Code PIN incorrect"},
        {"pin_locked", u"Compte bloqué, réessayez dans 15 min"},
        {"invalid-phone-number", u"Numéro de téléphone invalide"},
        {"Invalid format", u"Numéro de téléphone invalide"},
        {"must be E.164", u"Numéro de téléphone invalide"},
        {"otp_rate_limit", u"Limite dépassée, attendez 10 minutes"},
        {"too-many-requests", u"Trop de tentatives, réessayez plus tard"},
        {"AuthException(message: Too many requests, statusCode: 429, code: over_request_rate_limit)",
         u"Trop de tentatives, réessayez plus tard"},
        {"session-expired", u"Code expiré, demandez un nouveau code"},
        {"Session expired", u"Code expiré, demandez un nouveau code"},
        {"AuthException(message: invalid_credentials, statusCode: 400)", u"Code ou mot de passe incorrect"},
        {"", kGeneralText},
        {"invalid_image_type", kGeneralText},
        {"PostgrestException(message: something_new, code: KR001, details: null, hint: null)", kGeneralText},
    };
    // Prints the input text on failure, since many rows expect the same sentence and the message
    // alone would not tell them apart.
    for (const auto &c : cases)
        EXPECT_EQ(messageFor(c.text), QString::fromUtf16(c.message)) << c.text;
}

// Guards against matching refusal codes by searching the text, which would turn unrelated database
// errors into confident but false statements to the user.
TEST(FriendlyError, NoTextIsReadAsARefusal)
{
    // Only a refusal's own shape is a refusal: a text that is a code, or holds one, or is the text
    // form of a refused call, is some other failure.
    LanguageGuard fr(QStringLiteral("fr"));
    // The texts cover a code on its own, the printed form of a real refusal, and codes buried in
    // longer names: "has_debt_history" contains has_debt, and "batch expired" contains expired.
    // "offline_debts_not_member_fkey" has both a network word and a code, yet must match neither.
    for (const char *text :
         {"out_of_stock", "has_debt", "EdgeFunctionException(429): rate_limited",
          "PostgrestException(message: already_rated, code: KR001, details: null, hint: null)",
          "offline_debts_not_member_fkey", "has_debt_history", "credit_limit_check", "batch expired",
          "PostgrestException(message: column orders.credit_limit does "
          "not exist, code: 42703, details: null, hint: null)",
          "PostgrestException(message: has_debt, code: 42703, details: null, hint: null)"})
        EXPECT_EQ(messageFor(text), kGeneral) << text;
}

// Fixes where a network word begins and ends. Table and column names in this app contain
// "offline", so a plain substring search would report database errors as a lost connection.
TEST(FriendlyError, NetworkWordsMatchOnlyAsWordsOfTheirOwn)
{
    LanguageGuard fr(QStringLiteral("fr"));
    // Brackets, a full stop, a hyphen and the ends of the text all close a word, and letter case
    // is ignored: "OFFLINE-mode" matches.
    for (const char *text : {"offline", "(offline)", "Device offline.", "OFFLINE-mode",
                             "NetworkException(message: network error: Host 127.0.0.1 not found)",
                             "ClientException: Failed to fetch", "Connection timed out"})
        EXPECT_EQ(messageFor(text), kNetwork) << text;
    // An underscore, a letter or a digit next to the word makes it part of a longer one, so
    // "is_offline", "networking" and "offline2" do not match.
    for (const char *text : {"offline_customer_id", "offlinecustomer", "is_offline", "offline2", "networking",
                             "unreachable_shop"})
        EXPECT_EQ(messageFor(text), kGeneral) << text;
}

// The same word rule on a realistic error, whose message, constraint name and details all mention
// "offline" followed by an underscore.
TEST(FriendlyError, ForeignKeyErrorNamingAnOfflineColumnIsNoNetworkFailure)
{
    LanguageGuard fr(QStringLiteral("fr"));
    // PostgREST's answer when an offline debt names a customer that does not exist.
    const supabase::PostgrestException foreignKey(
        QStringLiteral("insert or update on table \"offline_debts\" violates foreign key constraint "
                       "\"offline_debts_offline_customer_id_fkey\""),
        QStringLiteral("23503"),
        QStringLiteral("Key (offline_customer_id)=(7c0f2a4e-0000-4000-8000-000000000001) is not present in "
                       "table \"offline_customers\"."),
        QJsonValue(), 409);
    // Tries the printed text alone first, then the exception itself below, because the two take
    // different routes and either could pick up the word.
    EXPECT_EQ(messageFor(foreignKey.what()), kGeneral) << foreignKey.what();
    EXPECT_EQ(friendlyError(foreignKey), QStringLiteral("Une erreur est survenue, réessayez."));

    // The counterpart: a real connection error must still get the network sentence, so the rule
    // above cannot be met by ignoring network failures altogether.
    const supabase::NetworkException offline(QStringLiteral("Network unreachable"));
    EXPECT_EQ(friendlyError(offline),
              QStringLiteral("Pas de connexion Internet. Vérifiez votre connexion et réessayez."));
}

// Puts the same failures through different locales. French is the text for a locale that is
// neither Arabic nor French, while having no locale at all gives Arabic.
TEST(FriendlyError, MessageFollowsTheInterfaceLanguage)
{
    // Built once, before a language is set, and reused in the blocks below: the exception must not
    // carry wording fixed at construction.
    const EdgeFunctionException notFound(QStringLiteral("user_not_found"), 404);
    {
        LanguageGuard fr(QStringLiteral("fr"));
        EXPECT_EQ(friendlyError(notFound), QStringLiteral("Ce nom d'utilisateur n'existe pas"));
        EXPECT_EQ(messageFor("wrong_pin"), QStringLiteral("Code PIN incorrect"));
        EXPECT_EQ(messageFor("???"), QStringLiteral("Une erreur est survenue, réessayez."));
    }
    {
        // English has no wording of its own here and gets the French one, not the Arabic used when
        // no locale is set.
        LanguageGuard other(QStringLiteral("en_US"));
        EXPECT_EQ(friendlyError(notFound), QStringLiteral("Ce nom d'utilisateur n'existe pas"));
    }
    {
        LanguageGuard none(std::nullopt);
        EXPECT_EQ(friendlyError(notFound), QStringLiteral("اسم المستخدم غير مسجّل"));
        // The refusal PinIncorrect and the text "wrong_pin" read the same in French but differ in
        // Arabic, as the next check shows. They are two separate entries and must not be merged.
        EXPECT_EQ(friendlyError(Failure::refused(Refusal::PinIncorrect)),
                  QStringLiteral("الرمز السري غير صحيح"));
        EXPECT_EQ(messageFor("wrong_pin"), QStringLiteral("رمز PIN غير صحيح"));
        EXPECT_EQ(messageFor("offline"),
                  QStringLiteral("لا يوجد اتصال بالإنترنت، تحقق من اتصالك ثم حاول مجدداً"));
        // A failure with neither refusal nor text still yields a sentence to show.
        EXPECT_EQ(friendlyError(Failure()), QStringLiteral("حدث خطأ، حاول مرة أخرى"));
    }
    {
        // The country part is ignored. With "Session expired" in the earlier table, the lower-case
        // text here also shows that these words match in either case.
        LanguageGuard ar(QStringLiteral("ar_MR"));
        EXPECT_EQ(messageFor("session expired"), QStringLiteral("انتهت صلاحية الرمز، اطلب رمزاً جديداً"));
    }
}

// Order screens have their own wording for some refusals and otherwise fall back to
// friendlyError's. Out of stock, for instance, mentions the order being processed here but is just
// "Stock insuffisant" elsewhere.
TEST(FriendlyError, OrderScreensWordTheRefusalsOfAnOrder)
{
    // refusal (or a failure's text); Arabic; French
    const struct
    {
        // Shared by both languages: the same object is worded twice in the loop, so wording it
        // must not change it.
        Failure failure;
        const char16_t *arabic;
        const char16_t *french;
    } cases[] = {
        {Failure::refused(Refusal::ShopClosed), u"المتجر مغلق حالياً، لا يمكن قبول الطلبات",
         u"Le magasin est fermé, impossible d'accepter des commandes"},
        {Failure::refused(Refusal::OutOfStock), u"عذراً، نفد المخزون أثناء معالجة الطلب",
         u"Désolé, rupture de stock pendant le traitement"},
        {Failure::refused(Refusal::CreditNotAllowed), u"الدين غير مفعّل لك في هذا المتجر",
         u"Le crédit n'est pas activé pour vous dans ce magasin"},
        {Failure::refused(Refusal::CreditLimit), u"تجاوزت حد الدين المسموح", u"Limite de crédit dépassée"},
        {Failure::refused(Refusal::CreditExpired), u"انتهت صلاحية الدين", u"Crédit expiré"},
        {Failure::refused(Refusal::DebtBanned), u"هذا المنتج غير قابل للشراء بالدين",
         u"Ce produit n'est pas achetable à crédit"},
        {Failure::refused(Refusal::ProductMissing), u"أحد المنتجات لم يعد متوفراً، تعذّر إتمام الطلب",
         u"Un produit n'est plus disponible, commande impossible"},
        // anything else is the general vocabulary
        {Failure::refused(Refusal::NotMember), u"العضوية في المتجر غير صالحة لهذه العملية",
         u"Adhésion non valide pour cette opération"},
        {textFailure("network error"), u"لا يوجد اتصال بالإنترنت، تحقق من اتصالك ثم حاول مجدداً",
         u"Pas de connexion Internet. Vérifiez votre connexion et réessayez."},
    };
    // The Arabic guard sits in its own block so that it has restored the previous source before
    // the French one is installed.
    for (const auto &c : cases) {
        {
            LanguageGuard ar(QStringLiteral("ar"));
            EXPECT_EQ(orderRefusalText(c.failure), QString::fromUtf16(c.arabic))
                << c.failure.text.toStdString();
        }
        // Ends with the loop's turn, so the next row starts from the original locale source again.
        LanguageGuard fr(QStringLiteral("fr"));
        EXPECT_EQ(orderRefusalText(c.failure), QString::fromUtf16(c.french)) << c.failure.text.toStdString();
    }
    // Elsewhere the same refusals keep the general words.
    LanguageGuard ar(QStringLiteral("ar"));
    // Pairs with the CreditLimit row above, whose Arabic uses a different word for the limit. This
    // catches order wording leaking into the general vocabulary.
    EXPECT_EQ(friendlyError(Failure::refused(Refusal::CreditLimit)),
              QStringLiteral("تجاوزت سقف الدين المسموح"));
    // Likewise for DebtBanned, which has a separate sentence in each vocabulary.
    EXPECT_EQ(friendlyError(Failure::refused(Refusal::DebtBanned)),
              QStringLiteral("لا يمكن شراء هذا المنتج بالدين"));
    // A failure that is no refusal is never worded as one, whatever its text says.
    EXPECT_EQ(orderRefusalText(textFailure("credit_limit")), QStringLiteral("حدث خطأ، حاول مرة أخرى"));
}

// Callers can hand over whatever they caught as an exception_ptr, and a message must come back
// whatever is inside.
TEST(FriendlyError, AcceptsAnyErrorValue)
{
    LanguageGuard fr(QStringLiteral("fr"));
    // The refusal must survive the wrapping: it is taken from the exception's type and value, not
    // from its text.
    EXPECT_EQ(friendlyError(std::make_exception_ptr(RefusalException(Refusal::OutOfStock))),
              QStringLiteral("Stock insuffisant"));
    // A plain failure whose text is a code is no refusal.
    EXPECT_EQ(friendlyError(std::make_exception_ptr(std::runtime_error("OUT_OF_STOCK"))), kGeneral);
    // An int is not a std::exception and has no what() to read, so the general message is all that
    // is left.
    EXPECT_EQ(friendlyError(std::make_exception_ptr(42)),
              QStringLiteral("Une erreur est survenue, réessayez."));
    // Rethrowing a null exception_ptr is undefined behaviour, so an empty one has to be told apart
    // before its content is examined.
    EXPECT_EQ(friendlyError(std::exception_ptr()), QStringLiteral("Une erreur est survenue, réessayez."));
    // The code comes from the "error" field of the response body. The expected sentence is that of
    // rate_limited, which differs from the one the words "too many requests" give, so the reason
    // phrase cannot have decided it.
    const EdgeFunctionException limited = EdgeFunctionException::fromFailure(
        429, QJsonObject{{QStringLiteral("error"), QStringLiteral("rate_limited")}},
        QStringLiteral("Too Many"));
    EXPECT_EQ(friendlyError(limited),
              QStringLiteral("Trop de tentatives, patientez un instant et réessayez"));
}

// A row that cannot be parsed is a data error, and its key must not choose the wording.
TEST(FriendlyError, MalformedRowsNeverReadAsRefusals)
{
    // Key names carry trigger words ("offline", "credit_limit", "debt_banned"); a broken row is
    // a plain failure whatever its key.
    LanguageGuard fr(QStringLiteral("fr"));
    // The first key holds a network word, the next two are refusal codes in full, and the last
    // contains has_debt, so each way of misreading a key is tried.
    for (const char *key : {"offline_customer_id", "credit_limit", "debt_banned", "has_debt_history"}) {
        // The key becomes part of the exception given to friendlyError, next to the model's name
        // and what was wrong with the value.
        const ModelFormatError error(QStringLiteral("OrderModel"), QString::fromLatin1(key),
                                     QStringLiteral("expected text, got number"));
        EXPECT_EQ(friendlyError(error), QStringLiteral("Une erreur est survenue, réessayez.")) << key;
        // Repeats the check through an exception_ptr, since the type has to be found again there
        // instead of being known at the call.
        EXPECT_EQ(friendlyError(std::make_exception_ptr(error)),
                  QStringLiteral("Une erreur est survenue, réessayez."))
            << key;
    }
}

} // namespace
