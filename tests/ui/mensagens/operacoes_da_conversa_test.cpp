// The row menu's operations on one conversation, over the real inbox state, its store and the
// account stand-in: which inboxes offer them, the people offered as targets, what each
// operation sends and what it changes on this device, and the questions before them.

#include "ui/mensagens/mensagens_page.h"

#include "core/app_state/servicos.h"
#include "mensagens/mensagens_apoio.h"

#include "data/store.h"
#include "mensagens/atendente/atendente_estado.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/navegador.h"
#include "ui/mensagens/linha_da_caixa.h"

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// The route drops the "site:" prefix of the account id and already contains the conversation "v1".
// A test that checks requests on kRota must therefore create its chat as "v1" under kSite.
const QString kSite = u"site:w0123456789abcdef"_s;
const QString kRota = u"/site/w0123456789abcdef/conversa/v1"_s;

Json contaSite(const QString& id = kSite, const QString& papel = u"dono"_s) {
    return Json{{"id", json::js(id)}, {"canal", "site"}, {"apelido", "Loja"}, {"papel", json::js(papel)}};
}

// A test loads the accounts, writes conversations to the store, opens the page, sets resposta and
// then chooses a menu entry. The page's question is replaced by a hook, so no dialog blocks the
// run: resposta plays the person, and perguntas and oferecidas keep what was asked.
class OperacoesDaConversa : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        // Visible notices are read through a static call, so they outlive a single page. One left
        // by an earlier test would satisfy a later check for the same text.
        AvisoNoTopo::esconderAvisos();
        nav = std::make_unique<Navegador>(nullptr, false);
        nav->resize(1100, 760);
        nav->show();
    }
    // The navigator goes before the base fixture is torn down, because the page inside it was
    // given pointers to the state and the attendant that the base provides.
    void TearDown() override {
        nav.reset();
        girar(50);
        AvisoNoTopo::esconderAvisos();
        MensagensBase::TearDown();
    }
    void conversa(const QString& conta_, const QString& id, const std::function<void(ConversaMsg&)>& f = {}) {
        ConversaMsg c = ConversaMsg::nova(conta_, id);
        c.nome_perfil = u"Cliente "_s + id;
        c.ultimo_em = agoraS() - 60;
        c.estado = u"pessoa"_s;
        // Website chats start at revision 2 and others at 0. The choice follows the account id's
        // prefix, so a new website account needs no extra setup.
        c.revisao_site = conta_.startsWith(u"site:"_s) ? 2 : 0;
        if (f) f(c);
        aguardar(banco()->gravarConversaParaTeste(c));
    }
    // Call it after the accounts and conversations are in place. It returns with the "todas"
    // filter chosen and the question hook installed, and the hook must be there before an
    // operation is chosen, or the page would ask in its own way.
    MensagensPage& abrirPagina() {
        ServicosDaPaginaDeMensagens s{&estado(), &atendente(), &servicos::store(), {}};
        pagina = new MensagensPage({}, s);
        nav->definirInicio(pagina);
        // EXPECT is used here because ASSERT needs a function that returns void. After a timeout
        // the test goes on and fails again further down.
        EXPECT_TRUE(apoio::girarAte([this] { return pagina->carregada(); }, 20'000));
        pagina->escolher(u"pilula-todas"_s);
        // Stands in for the dialog. It records the question first, then answers from resposta; an
        // unset resposta gives nullopt, which is how the person cancels. perguntas grows with each
        // question while oferecidas holds just the latest options.
        pagina->perguntarOperacao = [this](QWidget*, QString tipo, QList<std::pair<QString, QVariant>> opcoes,
                                           QString inicial) -> QCoro::Task<std::optional<QVariant>> {
            perguntas.append({tipo, inicial});
            oferecidas = opcoes;
            co_return resposta ? resposta(opcoes) : std::nullopt;
        };
        girar(30);
        return *pagina;
    }
    // Gives the row's current position, or -1 when the active filter doesn't show the
    // conversation. Changing the filter or receiving data can move rows, so look the index up
    // again for each use instead of keeping it.
    int linhaDe(const QString& id) const {
        const QList<LinhaExibida>& ls = pagina->modelo().linhas();
        for (int i = 0; i < ls.size(); ++i)
            if (ls[i].conversaId == id) return i;
        return -1;
    }
    // Menu entries come as value then label, the reverse of the options handed to the question,
    // which are label then value. Swapping the two here or in rotulos would still compile, since
    // the label and the menu value are both strings.
    QStringList valores(const QString& id) const {
        QStringList r;
        for (const auto& [valor, rotulo] : pagina->entradasDaLinha(linhaDe(id)))
            r << valor;
        return r;
    }
    // Reads the options of the latest question, so check it before another operation asks
    // something new.
    QStringList rotulos() const {
        QStringList r;
        for (const auto& [rotulo, valor] : oferecidas)
            r << rotulo;
        return r;
    }
    // Chooses the entry and waits until its requests reached the stand-in.
    void operar(const QString& id, const QString& valor, const QByteArray& metodo, const QString& caminho,
                qsizetype esperados) {
        // esperados is the total number of requests seen on this method and path since the test
        // began, not the number this call adds. A second operation on the same route passes 2;
        // passing 1 would return before its own request arrived.
        pagina->escolherNaLinha(linhaDe(id), valor);
        // ASSERT leaves this helper, not the calling test, so after a timeout the caller's next
        // checks still run against the older request.
        ASSERT_TRUE(apoio::girarAte(
            [&] { return servidor.mensagens.pedidos(metodo, caminho).size() >= esperados; }, 20'000))
            << caminho.toStdString();
        // The request has arrived at this point, but its answer may not have been handled. Tests
        // that look at state or the store therefore poll again after this call.
        girar(100);
    }
    // An empty value for "no request" makes the comparison in the test fail cleanly, where last()
    // on an empty list would be invalid.
    Json ultimoCorpo(const QByteArray& metodo, const QString& caminho) const {
        const QList<apoio::PedidoGravado> ps = servidor.mensagens.pedidos(metodo, caminho);
        return ps.isEmpty() ? Json() : json::ler(ps.last().corpo);
    }
    // Picks the option with this label.
    static std::function<std::optional<QVariant>(const QList<std::pair<QString, QVariant>>&)>
    escolher(const QString& rotulo) {
        // The label is captured by value because the returned function is kept in resposta after
        // this call ends. A label that isn't offered gives nullopt, the same as cancelling, so a
        // misspelt label shows up as a timeout in operar.
        return [rotulo](const QList<std::pair<QString, QVariant>>& opcoes) -> std::optional<QVariant> {
            for (const auto& [r, v] : opcoes)
                if (r == rotulo) return v;
            return std::nullopt;
        };
    }

    std::unique_ptr<Navegador> nav;
    // Null until abrirPagina runs. The row helpers use it without a check.
    MensagensPage* pagina = nullptr;
    QList<std::pair<QString, QString>> perguntas;
    QList<std::pair<QString, QVariant>> oferecidas;
    std::function<std::optional<QVariant>(const QList<std::pair<QString, QVariant>>&)> resposta;
};

} // namespace

// The account id and the role both count. "whatsapp:2" offers no operation because its role is
// "ver", while "site:cw-ponte" offers none even to a "dono". WhatsApp gets assignment and labels;
// the other website inbox adds transfer, conclude and spam.
TEST_F(OperacoesDaConversa, EachInboxOffersTheOperationsItsKindAndRoleAllow) {
    carregarCom(Json::array({contaWhats(), contaWhats(u"whatsapp:2"_s, u"ver"_s), contaSite(),
                             contaSite(u"site:cw-ponte"_s, u"dono"_s)}));
    conversa(u"whatsapp:1"_s, u"5501"_s, [](ConversaMsg& c) { c.nao_lidas = 1; });
    conversa(u"whatsapp:2"_s, u"5502"_s);
    conversa(kSite, u"v1"_s);
    conversa(kSite, u"v2"_s, [](ConversaMsg& c) { c.estado = u"concluida"_s; });
    conversa(u"site:cw-ponte"_s, u"p1"_s);
    abrirPagina();
    // Rows may appear after the page reports that it has loaded, and reading a menu before then
    // would use row -1.
    ASSERT_TRUE(apoio::girarAte([&] { return linhaDe(u"p1"_s) >= 0 && linhaDe(u"5502"_s) >= 0; }, 20'000));
    // A concluded website chat is found under the archived filter. Its whole menu is compared,
    // order included: "reabrir" takes the place of "concluir", and the other operations stay.
    pagina->escolher(u"pilula-arquivadas-site"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return linhaDe(u"v2"_s) >= 0; }, 20'000));
    EXPECT_EQ(valores(u"v2"_s), (QStringList{u"abrir"_s, u"janela"_s, u"nao-lida"_s, u"atribuir"_s,
                                             u"transferir"_s, u"etiquetas"_s, u"reabrir"_s, u"spam"_s}));
    pagina->escolher(u"pilula-todas"_s);
    struct Caso {
        QString id;
        QStringList operacoes;
    };
    for (const Caso& caso :
         {Caso{u"5501"_s, {u"atribuir"_s, u"etiquetas"_s}}, Caso{u"5502"_s, {}},
          Caso{u"v1"_s, {u"atribuir"_s, u"transferir"_s, u"etiquetas"_s, u"concluir"_s, u"spam"_s}},
          Caso{u"p1"_s, {}}}) {
        QStringList ops = valores(caso.id);
        // Strips the entries for opening, reading state and telephone, so that the table compares
        // just the operations that depend on kind and role.
        ops.removeIf([](const QString& v) {
            return v == u"abrir" || v == u"janela" || v == u"lida" || v == u"nao-lida" || v == u"telefone";
        });
        EXPECT_EQ(ops, caso.operacoes) << caso.id.toStdString();
    }
    // "5501" was stored with one unread message, so its menu offers to mark it read. "v2" above
    // had none and offered "nao-lida" instead.
    EXPECT_TRUE(valores(u"5501"_s).contains(u"lida"_s));
}

TEST_F(OperacoesDaConversa, AssigningListsOnlyWhoAnswersAndNobodyRemovesTheAssignment) {
    carregarCom(Json::array({contaWhats()}));
    conversa(u"whatsapp:1"_s, u"5501"_s);
    // The list mixes what the page has to cope with: a person who may only view, one named by
    // "user_id" and "name" instead of "id" and "nome", and an entry that is not an object. Of the
    // four, Bia and Ana remain, in the order received, followed by the "nobody" choice.
    servidor.mensagens.pessoas.insert(
        u"whatsapp:1"_s,
        Json{{"pessoas", Json::array({Json{{"id", "u-ver"}, {"nome", "Vera"}, {"papel", "ver"}},
                                      Json{{"user_id", "u-bia"}, {"name", "Bia"}, {"papel", "responder"}},
                                      "lixo", Json{{"id", "u-ana"}, {"nome", "Ana"}, {"papel", "dono"}}})}});
    abrirPagina();
    const QString atribuir = u"/conta/whatsapp:1/conversa/5501/atribuir"_s;
    resposta = escolher(u"Bia"_s);
    operar(u"5501"_s, u"atribuir"_s, "POST", atribuir, 1);
    EXPECT_EQ(rotulos(), (QStringList{u"Bia"_s, u"Ana"_s, u"Ninguém (tirar atribuição)"_s}));
    EXPECT_EQ(ultimoCorpo("POST", atribuir), (Json{{"user_id", "u-bia"}}));
    // The assignment must also show in the inbox state on this device, which happens some time
    // after the request arrives.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const std::optional<Json> a = estado().atribuidaA(u"whatsapp:1"_s, u"5501"_s);
            return a && registros_mensagens::textoDe(*a, "id") == u"u-bia";
        },
        20'000));
    resposta = escolher(u"Ninguém (tirar atribuição)"_s);
    operar(u"5501"_s, u"atribuir"_s, "POST", atribuir, 2);
    // Removing an assignment uses the same route with an empty user_id. Locally the assignment
    // then disappears, rather than staying as a record with an empty id.
    EXPECT_EQ(ultimoCorpo("POST", atribuir), (Json{{"user_id", ""}}));
    ASSERT_TRUE(apoio::girarAte([&] { return !estado().atribuidaA(u"whatsapp:1"_s, u"5501"_s); }, 20'000));

    // A refusal reaches the person.
    servidor.mensagens.falhar(
        "POST", atribuir, {403},
        R"({"error":{"type":"sem_permissao","message":"Você só pode ver esta caixa."}})");
    // A refused request still counts as received, so the expected total rises to 3 although
    // nothing was assigned. The notice must carry the server's own message.
    resposta = escolher(u"Bia"_s);
    operar(u"5501"_s, u"atribuir"_s, "POST", atribuir, 3);
    ASSERT_TRUE(apoio::girarAte(
        [] { return AvisoNoTopo::avisosVisiveis().contains(u"Você só pode ver esta caixa."_s); }, 20'000));
}

// These steps share one conversation and one route, so the expected totals run from 1 to 6 and
// each step relies on the state left by the previous one. Adding or removing a step means
// renumbering those after it.
TEST_F(OperacoesDaConversa, AWebsiteChatsOperationsGoToItsRouteAndTheirStateReachesTheStore) {
    carregarCom(Json::array({contaSite()}));
    conversa(kSite, u"v1"_s, [](ConversaMsg& c) { c.etiquetas = {u"antiga"_s}; });
    // The bare 7 among the agents and the view-only Vera must both be dropped. "administrar"
    // counts as a role that answers, so Bia stays.
    servidor.mensagens.transferenciasDoSite.insert(
        kSite, Json{{"departamentos", Json::array({Json{{"id", "d1"}, {"nome", "Vendas"}}})},
                    {"agentes", Json::array({Json{{"id", "ag1"}, {"nome", "Lia"}}, 7})},
                    {"pessoas", Json::array({Json{{"id", "u-bia"}, {"nome", "Bia"}, {"papel", "administrar"}},
                                             Json{{"id", "u-ver"}, {"nome", "Vera"}, {"papel", "ver"}}})}});
    abrirPagina();
    // Transfer: departments, then agents, then people who answer; no "nobody" entry.
    resposta = escolher(u"Lia"_s);
    operar(u"v1"_s, u"transferir"_s, "POST", kRota, 1);
    EXPECT_EQ(rotulos(), (QStringList{u"Vendas"_s, u"Lia"_s, u"Bia"_s}));
    // The key that names the target follows its kind: "agente" for an agent here, "pessoa" for a
    // person below.
    EXPECT_EQ(ultimoCorpo("POST", kRota), (Json{{"acao", "transferir"}, {"agente", "ag1"}}));
    // Assigning a manageable website chat is a transfer to a person.
    resposta = escolher(u"Bia"_s);
    operar(u"v1"_s, u"atribuir"_s, "POST", kRota, 2);
    EXPECT_EQ(rotulos(), (QStringList{u"Bia"_s}));
    EXPECT_EQ(ultimoCorpo("POST", kRota), (Json{{"acao", "transferir"}, {"pessoa", "u-bia"}}));

    // Labels start from the conversation's own and are sent cleaned.
    resposta = [](const auto&) { return QVariant(u" vip,, atacado ,vip,VIP "_s); };
    operar(u"v1"_s, u"etiquetas"_s, "POST", kRota, 3);
    EXPECT_EQ(perguntas.last(), (std::pair{u"etiquetas"_s, u"antiga"_s}));
    EXPECT_EQ(ultimoCorpo("POST", kRota),
              (Json{{"acao", "etiquetas"}, {"etiquetas", {"vip", "atacado", "VIP"}}}));
    // Reads the store itself, so a change that reached just the page's memory would not pass.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            return aguardar(banco()->conversa(kSite, u"v1"_s))->etiquetas ==
                   QStringList{u"vip"_s, u"atacado"_s, u"VIP"_s};
        },
        20'000));

    // Conclude asks the reason; the concluded conversation then offers "Reabrir".
    resposta = escolher(u"Sem resposta"_s);
    operar(u"v1"_s, u"concluir"_s, "POST", kRota, 4);
    EXPECT_EQ(rotulos(), (QStringList{u"Resolvida"_s, u"Sem resposta"_s, u"Outro motivo"_s}));
    // The request carries the code "sem_resposta", not the label the person chose.
    EXPECT_EQ(ultimoCorpo("POST", kRota), (Json{{"acao", "concluir"}, {"motivo", "sem_resposta"}}));
    ASSERT_TRUE(apoio::girarAte(
        [&] { return aguardar(banco()->conversa(kSite, u"v1"_s))->estado == u"concluida"; }, 20'000));
    // Once concluded, the chat is looked for under the archived filter, and the wait covers the
    // time until its menu has caught up with the new state.
    pagina->escolher(u"pilula-arquivadas-site"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return valores(u"v1"_s).contains(u"reabrir"_s); }, 20'000));
    operar(u"v1"_s, u"reabrir"_s, "POST", kRota, 5);
    EXPECT_EQ(ultimoCorpo("POST", kRota), (Json{{"acao", "reabrir"}}));

    // Spam: "Cancelar" sends nothing; "Bloquear" sends the block.
    pagina->escolher(u"pilula-todas"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return linhaDe(u"v1"_s) >= 0; }, 20'000));
    resposta = {};
    pagina->escolherNaLinha(linhaDe(u"v1"_s), u"spam"_s);
    // Wait for the question before counting requests. Without this the count of 5 would hold
    // simply because nothing had happened yet.
    ASSERT_TRUE(apoio::girarAte([&] { return perguntas.last().first == u"spam"; }, 20'000));
    girar(100);
    EXPECT_EQ(servidor.mensagens.pedidos("POST", kRota).size(), 5);
    resposta = [](const auto&) { return QVariant(true); };
    // The spam question is answered with true instead of an option's label, and that answer
    // produces the sixth request.
    operar(u"v1"_s, u"spam"_s, "POST", kRota, 6);
    EXPECT_EQ(ultimoCorpo("POST", kRota), (Json{{"acao", "spam"}, {"motivo", "spam"}}));
}

TEST_F(OperacoesDaConversa, ARoleThatDropsWhileAskingEndsWithoutSaving) {
    carregarCom(Json::array({contaSite()}));
    conversa(kSite, u"v1"_s);
    abrirPagina();
    // This runs inside the question hook, after the menu allowed the operation and before anything
    // is saved. It shows that the role is checked again once the answer comes back.
    resposta = [this](const auto&) -> std::optional<QVariant> {
        // While the dialog is open the inbox is read again: the person now only sees it.
        servidor.mensagens.contas = Json::array({contaSite(kSite, u"ver"_s)});
        aguardar(estado().carregar());
        return QVariant(u"vip"_s);
    };
    // Calls the page directly because operar would wait for a request that must not come.
    pagina->escolherNaLinha(linhaDe(u"v1"_s), u"etiquetas"_s);
    ASSERT_TRUE(apoio::girarAte(
        [] { return AvisoNoTopo::avisosVisiveis().contains(u"Não foi possível salvar"_s); }, 20'000))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", kRota).isEmpty());

    // No target at all: told, and nothing asked.
    servidor.mensagens.contas = Json::array({contaSite()});
    aguardar(estado().carregar());
    AvisoNoTopo::esconderAvisos();
    // The labels question from the first half is still recorded and would break the final check
    // that nothing was asked.
    perguntas.clear();
    pagina->escolherNaLinha(linhaDe(u"v1"_s), u"transferir"_s);
    ASSERT_TRUE(apoio::girarAte(
        [] { return AvisoNoTopo::avisosVisiveis().contains(u"Nenhum destino disponível."_s); }, 20'000));
    EXPECT_TRUE(perguntas.isEmpty());
}

// The id holds characters that would change a path if sent raw: "/" and ".." would move to another
// route, "?" would start a query and "#" a fragment. They must travel as %2F, %3F and %23.
TEST_F(OperacoesDaConversa, AServerGivenIdStaysOneSegmentOfTheRequestsPath) {
    const QString id = u"55/../9?x#y"_s;
    carregarCom(Json::array({contaWhats()}));
    conversa(u"whatsapp:1"_s, id);
    servidor.mensagens.pessoas.insert(
        u"whatsapp:1"_s,
        Json{{"pessoas", Json::array({Json{{"id", "u-bia"}, {"nome", "Bia"}, {"papel", "responder"}}})}});
    abrirPagina();
    resposta = escolher(u"Bia"_s);
    pagina->escolherNaLinha(linhaDe(id), u"atribuir"_s);
    QByteArray alvo;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            // Looks at the request target as it was sent, still encoded, and matches just its
            // ending, so that a wrongly split path is still captured and shown in the failure.
            for (const apoio::PedidoGravado& p : servidor.servidor.pedidos())
                if (p.metodo == "POST" && p.alvo.endsWith("/atribuir")) alvo = p.alvo;
            return !alvo.isEmpty();
        },
        20'000));
    // Both spellings of the account's colon are accepted, since a colon may stand unencoded in a
    // path segment. The conversation id has a single accepted form.
    EXPECT_TRUE(alvo.endsWith("/conta/whatsapp%3A1/conversa/55%2F..%2F9%3Fx%23y/atribuir") ||
                alvo.endsWith("/conta/whatsapp:1/conversa/55%2F..%2F9%3Fx%23y/atribuir"))
        << alvo.toStdString();
    // The state is looked up by the raw id, so encoding belongs to the request path and must not
    // leak into local keys.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const std::optional<Json> a = estado().atribuidaA(u"whatsapp:1"_s, id);
            return a && registros_mensagens::textoDe(*a, "id") == u"u-bia";
        },
        20'000))
        << "the server read the whole id as the conversation";
}
