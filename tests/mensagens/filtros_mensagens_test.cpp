// The inbox filters on plain values: which conversation each quick filter keeps, the website
// archive rule, the origin match, the counts on the chips, the AI's count of the empty state,
// and the origin options with their unique labels.

#include "mensagens/filtros_mensagens.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Account id shared by the website conversations. The text before the colon names the channel, and
// a key for one domain appends "|" and the domain to this id.
const QString kSite = u"site:w0123456789abcdef"_s;

// Gives every conversation the same non-zero time, so the tests don't depend on recency. The hook
// runs last and may override any field set here; it is checked first because calling an empty
// std::function throws.
ConversaMsg conversa(const QString& conta, const QString& id, std::function<void(ConversaMsg&)> f = {}) {
    ConversaMsg c = ConversaMsg::nova(conta, id);
    c.ultimo_em = 100;
    if (f) f(c);
    return c;
}

// A conversation needs a person when its id starts with "p"; the AI runs automatically on
// ids starting with "a"; "x" is assigned to "ana".
filtros_mensagens::Contexto contexto() {
    // The three rules look at the first letter of the id alone, so the ids in the tests are part
    // of the data. "ia1" starts with "i" and is not automatic here: it reaches the AI only through
    // its state, while "a1" does so only through this rule.
    filtros_mensagens::Contexto ctx;
    ctx.exigePessoa = [](const ConversaMsg& c) { return c.conversa_id.startsWith(u'p'); };
    ctx.automatico = [](const ConversaMsg& c) { return c.conversa_id.startsWith(u'a'); };
    // An empty name stands for nobody, which can't equal the current user set below.
    ctx.atribuidaA = [](const ConversaMsg& c) {
        return c.conversa_id.startsWith(u'x') ? u"ana"_s : QString();
    };
    ctx.eu = u"ana"_s;
    return ctx;
}

// Keeps the input order, so comparing the result with an expected list checks order as well as
// membership.
QStringList ids(const std::vector<ConversaMsg>& cs) {
    QStringList r;
    for (const ConversaMsg& c : cs)
        r << c.conversa_id;
    return r;
}

} // namespace

TEST(FiltrosDeMensagens, EachQuickFilterKeepsItsConversations) {
    const std::vector<ConversaMsg> todas{
        conversa(u"whatsapp:1"_s, u"p1"_s, [](ConversaMsg& c) { c.nao_lidas = 2; }),
        conversa(u"whatsapp:1"_s, u"p2"_s),
        conversa(u"whatsapp:1"_s, u"ia1"_s,
                 [](ConversaMsg& c) {
                     // Both fields matter: the unread count would qualify it for "naoLidas", so
                     // its absence there comes from the AI state and not from having nothing
                     // unread.
                     c.estado = u"ia"_s;
                     c.nao_lidas = 3;
                 }),
        conversa(u"instagram:2"_s, u"a1"_s),
        conversa(u"whatsapp:1"_s, u"fim"_s,
                 [](ConversaMsg& c) {
                     // The closed state puts it under "concluidas"; the preview author is what
                     // adds it to "resolvidasIa". "lixo" has no such author, so it appears under
                     // the first only.
                     c.estado = u"concluida"_s;
                     c.previa_autor = u"ia"_s;
                 }),
        conversa(u"whatsapp:1"_s, u"lixo"_s, [](ConversaMsg& c) { c.spam = true; }),
        conversa(kSite, u"s-fim"_s,
                 [](ConversaMsg& c) {
                     // Same state and author as "fim", with only the account different, so the two
                     // landing in different lists shows the website archive rule at work.
                     c.estado = u"concluida"_s;
                     c.previa_autor = u"ia"_s;
                 }),
        conversa(kSite, u"s-arq"_s, [](ConversaMsg& c) { c.arquivada_site = true; }),
        conversa(kSite, u"x-site"_s),
    };
    struct Caso {
        FiltroDeMensagens filtro;
        QString canal;
        QStringList esperadas;
    };
    // "todas" still leaves out closed, spam and archived conversations: of the nine here it keeps
    // five. "equipe" is empty because no conversation in the data belongs to the team.
    const Caso casos[] = {
        {FiltroDeMensagens::precisaDeVoce, {}, {u"p1"_s, u"p2"_s}},
        {FiltroDeMensagens::todas, {}, {u"p1"_s, u"p2"_s, u"ia1"_s, u"a1"_s, u"x-site"_s}},
        {FiltroDeMensagens::clientes, {}, {u"p1"_s, u"p2"_s, u"ia1"_s, u"a1"_s, u"x-site"_s}},
        {FiltroDeMensagens::equipe, {}, {}},
        // An unread conversation the AI handles is not "Não lidas".
        {FiltroDeMensagens::naoLidas, {}, {u"p1"_s}},
        {FiltroDeMensagens::iaRespondendo, {}, {u"ia1"_s, u"a1"_s}},
        {FiltroDeMensagens::atribuidas, {}, {u"x-site"_s}},
        // A concluded website chat is in the website archive: not here, but under the archive.
        {FiltroDeMensagens::concluidas, {}, {u"fim"_s, u"lixo"_s}},
        {FiltroDeMensagens::arquivadasSite, {}, {u"s-fim"_s, u"s-arq"_s}},
        // Closed by the AI, even from the website archive.
        {FiltroDeMensagens::resolvidasIa, {}, {u"fim"_s, u"s-fim"_s}},
        {FiltroDeMensagens::canal, u"instagram"_s, {u"a1"_s}},
    };
    for (const Caso& c : casos) {
        // The rows share one assertion, so the filter key and channel are what identify a failing
        // row.
        SCOPED_TRACE(filtros_mensagens::chaveDoFiltro(c.filtro).toStdString() + " " + c.canal.toStdString());
        // A fresh choice per row keeps a channel or filter from carrying over to the next.
        filtros_mensagens::Escolha e;
        e.filtro = c.filtro;
        e.canal = c.canal;
        EXPECT_EQ(ids(filtros_mensagens::filtradas(todas, e, contexto())), c.esperadas);
    }
}

TEST(FiltrosDeMensagens, OriginsMatchAnAccountOrOneOfItsDomains) {
    const std::vector<ConversaMsg> todas{
        conversa(kSite, u"s1"_s, [](ConversaMsg& c) { c.origem_site = u"loja.com"_s; }),
        conversa(kSite, u"s2"_s, [](ConversaMsg& c) { c.origem_site = u"blog.com"_s; }),
        conversa(u"whatsapp:1"_s, u"w1"_s),
    };
    struct Caso {
        QString origem;
        QStringList esperadas;
    };
    // An origin key takes three forms: empty for no restriction, an account id, or an account id
    // with "|" and a domain. With "|blog.com", "s1" drops out although it is on the same account.
    const Caso casos[] = {
        {QString(), {u"s1"_s, u"s2"_s, u"w1"_s}},
        {kSite, {u"s1"_s, u"s2"_s}},
        {kSite + u"|blog.com"_s, {u"s2"_s}},
        {u"whatsapp:1"_s, {u"w1"_s}},
        // An origin that is gone keeps nothing.
        {u"whatsapp:9"_s, {}},
        {u"@equipe:e1"_s, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.origem.toStdString());
        filtros_mensagens::Escolha e;
        // All three conversations pass this filter, so only the origin can narrow the result.
        e.filtro = FiltroDeMensagens::todas;
        e.origem = c.origem;
        EXPECT_EQ(ids(filtros_mensagens::filtradas(todas, e, contexto())), c.esperadas);
    }
}

TEST(FiltrosDeMensagens, CountsAndTheAisShareTakeEveryConversation) {
    const std::vector<ConversaMsg> todas{
        conversa(u"whatsapp:1"_s, u"p1"_s, [](ConversaMsg& c) { c.nao_lidas = 2; }),
        conversa(u"whatsapp:1"_s, u"p2"_s),
        conversa(u"whatsapp:1"_s, u"ia1"_s,
                 [](ConversaMsg& c) {
                     c.estado = u"ia"_s;
                     c.nao_lidas = 5;
                 }),
        conversa(u"instagram:2"_s, u"a1"_s),
        conversa(u"instagram:2"_s, u"a-fim"_s, [](ConversaMsg& c) { c.estado = u"concluida"_s; }),
        conversa(u"instagram:2"_s, u"a-spam"_s, [](ConversaMsg& c) { c.spam = true; }),
        conversa(kSite, u"a-site"_s, [](ConversaMsg& c) { c.arquivada_site = true; }),
        conversa(u"instagram:2"_s, u"nada"_s),
    };
    const filtros_mensagens::Contagens n = filtros_mensagens::contagens(todas, u"whatsapp:1"_s, contexto());
    // Counts conversations, not messages: "p1" has two unread and adds one, while the five unread
    // of "ia1" add nothing because the AI handles it.
    EXPECT_EQ(n.naoLidas, 1);
    EXPECT_EQ(n.precisaDeVoce, 2);
    EXPECT_EQ(n.arquivadasSite, 0) << "the archive count follows the origin";
    // The archived chat is on the website account, so it is counted with no origin chosen but not
    // under "whatsapp:1".
    EXPECT_EQ(filtros_mensagens::contagens(todas, QString(), contexto()).arquivadasSite, 1);
    // "ia1" by its state and "a1" by the attendant's automatic mode; closed, spam and
    // archived ones are not the AI's.
    EXPECT_EQ(filtros_mensagens::cuidadasPelaIa(todas, contexto()), 2);
}

TEST(FiltrosDeMensagens, AttendantFilterHidesWhatItExcludes) {
    const std::vector<ConversaMsg> todas{conversa(u"whatsapp:1"_s, u"p1"_s),
                                         conversa(u"whatsapp:1"_s, u"p2"_s)};
    filtros_mensagens::Contexto ctx = contexto();
    ctx.atendimento.visao = u"importante"_s;
    // Attendant records are keyed by account id, "|" and conversation id. "p1" has no record, so
    // the "importante" view hides it.
    ctx.atendimento.registros.insert(u"whatsapp:1|p2"_s, Json{{"prioridade", "alta"}});
    filtros_mensagens::Escolha e;
    const QStringList vistas = ids(filtros_mensagens::filtradas(todas, e, ctx));
    EXPECT_FALSE(vistas.contains(u"p1"_s));
    // A record resolved by the attendant shows under "Concluídas".
    ctx.atendimento = {};
    // The view was reset first so that it can't hide "p1". The conversation's own state is
    // untouched; the record alone makes it concluded, and "p2", now without a record, stays out.
    ctx.atendimento.registros.insert(u"whatsapp:1|p1"_s, Json{{"estado", "resolvida"}});
    e.filtro = FiltroDeMensagens::concluidas;
    EXPECT_EQ(ids(filtros_mensagens::filtradas(todas, e, ctx)), QStringList{u"p1"_s});
}

TEST(FiltrosDeMensagens, EqualAccountLabelsTakeTheNicknameThenANumber) {
    // The channel is cut from the id, so "whatsapp:1" gives "whatsapp". The extra fields are
    // merged last and replace a field of the same name.
    const auto conta = [](const QString& id, const QString& apelido, Json resto = Json::object()) {
        Json m{{"id", json::js(id)},
               {"canal", json::js(id.section(u':', 0, 0))},
               {"apelido", json::js(apelido)}};
        for (auto it = resto.begin(); it != resto.end(); ++it)
            m[it.key()] = *it;
        return ContaMensageiro::deMapa(m);
    };
    // All three share an origin name, and the last two a nickname too, so each account needs one
    // more step than the one before to get a unique label.
    const QList<ContaMensageiro> contas{
        conta(u"whatsapp:1"_s, u"Loja"_s, Json{{"origem_nome", "Vendas"}}),
        conta(u"whatsapp:2"_s, u"Filial"_s, Json{{"origem_nome", "Vendas"}}),
        conta(u"whatsapp:3"_s, u"Filial"_s, Json{{"origem_nome", "Vendas"}}),
    };
    const std::vector<ConversaMsg> conversas{conversa(u"whatsapp:1"_s, u"c1"_s),
                                             conversa(u"whatsapp:2"_s, u"c2"_s),
                                             conversa(u"whatsapp:2"_s, u"c3"_s)};
    const QList<std::pair<QString, QString>> opcoes = filtros_mensagens::opcoesDeOrigem(contas, conversas);
    // Stops the test here on a wrong size, since the lines below index up to 3. Four is the entry
    // for all origins plus one per account.
    ASSERT_EQ(opcoes.size(), 4);
    EXPECT_EQ(opcoes[0].first, QString());
    EXPECT_EQ(opcoes[0].second, u"Todas as origens"_s);
    // Taken from the first account's label, which needs no suffix, so the test doesn't fix the
    // wording of the shared part.
    const QString base = opcoes[1].second.section(u" ("_s, 0, 0);
    EXPECT_EQ(opcoes[1].second, base + u" (1)"_s);
    EXPECT_EQ(opcoes[2].second, base + u" · Filial (2)"_s);
    // "Filial" is already taken by the second account, so the number is added. The count comes
    // after it, and an account with no conversations is still offered with 0.
    EXPECT_EQ(opcoes[3].second, base + u" · Filial #2 (0)"_s);
    // The button's text drops the count; a key no longer offered reads as unavailable.
    EXPECT_EQ(filtros_mensagens::rotuloDaOrigem(opcoes, u"whatsapp:2"_s), base + u" · Filial"_s);
    // This domain isn't among the options, but its account is, so the label falls back to the
    // account's. Only a key whose account is gone too reads as unavailable.
    EXPECT_EQ(filtros_mensagens::rotuloDaOrigem(opcoes, u"whatsapp:2|loja.com"_s), base + u" · Filial"_s);
    EXPECT_EQ(filtros_mensagens::rotuloDaOrigem(opcoes, u"whatsapp:9"_s), u"Origem indisponível"_s);
    // The empty key gives empty text, not the label of the first option, although that option's
    // key is also empty.
    EXPECT_EQ(filtros_mensagens::rotuloDaOrigem(opcoes, QString()), QString());
    EXPECT_EQ(filtros_mensagens::chaveDaPreferencia(u"ana"_s), u"mensagens.origem.ana"_s);
}

TEST(FiltrosDeMensagens, AWebsiteAccountListsEachDomainSeen) {
    const ContaMensageiro site = ContaMensageiro::deMapa(Json{{"id", json::js(kSite)},
                                                              {"canal", "site"},
                                                              {"apelido", "loja.com"},
                                                              {"dominios", Json::array({"loja.com"})}});
    std::vector<ConversaMsg> conversas{
        conversa(kSite, u"s1"_s, [](ConversaMsg& c) { c.origem_site = u"loja.com"_s; })};
    // The account's declared domain and the one seen in the conversation are the same, so they
    // count as one.
    QList<std::pair<QString, QString>> opcoes = filtros_mensagens::opcoesDeOrigem({site}, conversas);
    QStringList chaves;
    for (const auto& [k, _] : opcoes)
        chaves << k;
    // One domain that is the account's own origin: the account entry alone.
    EXPECT_EQ(chaves, (QStringList{QString(), kSite}));
    // This domain is not declared by the account; seeing it in a conversation is enough to list
    // it. With two domains known, "loja.com" gets its own entry as well.
    conversas.push_back(conversa(kSite, u"s2"_s, [](ConversaMsg& c) { c.origem_site = u"blog.com"_s; }));
    opcoes = filtros_mensagens::opcoesDeOrigem({site}, conversas);
    // The list is reused, so the keys of the first pass must go before the new ones are added.
    chaves.clear();
    for (const auto& [k, _] : opcoes)
        chaves << k;
    EXPECT_EQ(chaves, (QStringList{QString(), kSite, kSite + u"|loja.com"_s, kSite + u"|blog.com"_s}));
    // Only the end of the label is checked, leaving its prefix free. The count is 1 because "s2"
    // alone came from this domain.
    EXPECT_TRUE(opcoes[3].second.endsWith(u"blog.com (1)"_s)) << opcoes[3].second.toStdString();
}
