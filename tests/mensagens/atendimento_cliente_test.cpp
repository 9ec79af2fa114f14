// The customer-service client of one channel account against the account server's stand-in
// (its loads by generation, its end at an account change or disposal), its snapshot and the
// inbox filter over the records, and the texts and failure sentences of its screens.

#include "apoio/conta_simulada.h"
#include "apoio/tarefa.h"
#include "core/rede/transport_erro.h"
#include "core/texto/atendimento_textos.h"
#include "mensagens/atendente/atendimento_cliente.h"
#include "mensagens/atendente/atendimento_modelos.h"
#include "mensagens/mensagens_apoio.h"
#include "mensagens/registros_mensagens.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using atendimento_textos::textoAtendimento;
using atendimento_textos::textoErroAtendimento;
using mensagens_teste::contaWhats;

namespace {

// Keeps the order of the list, so comparisons with it also check the ordering.
QStringList ids(const QList<Json>& lista) {
    QStringList r;
    for (const Json& e : lista)
        r << registros_mensagens::textoDe(e, "id");
    return r;
}

// A snapshot with deliberate oddities: a reply without a shortcut, a number among the replies, two
// records for one contact and a text where the list of articles belongs. The marca tells one
// load's answer from another's.
Json retrato(const QString& marca = u"um"_s) {
    Json respostas = Json::array();
    // The order and the number matter: seven shortcuts begin with an o in either case, one more
    // than atalhos() offers at a time.
    for (const char* atalho : {"oi", "Obrigado", "ola", "obr", "o", "ok", "oba"})
        respostas.push_back(Json{{"id", std::string("r-") + atalho}, {"atalho", atalho}, {"nome", "R"}});
    respostas.push_back(Json{{"id", "sem-atalho"}});
    respostas.push_back(7);
    return Json{
        {"config", {{"equipes", Json::array()}, {"marca", json::js(marca)}}},
        {"respostas", respostas},
        {"etiquetas", {{{"id", "vip"}, {"nome", "VIP"}, {"cor", "#2563eb"}}}},
        {"conversas", {{{"id", "5511"}, {"estado", "aberta"}}, {{"id", "5511"}, {"estado", "resolvida"}}}},
        {"artigos", "não é lista"}};
}

TEST(ModelosDeAtendimento, TheSnapshotReadsItsListsFindsRecordsAndOffersShortcuts) {
    const RetratoAtendimento r(retrato());
    // The seven replies with a shortcut and "sem-atalho" make eight; the bare 7 is skipped.
    EXPECT_EQ(r.respostas.size(), 8);
    // A list of the wrong type reads as empty, while a wrong type in "config" or "empresa", tried
    // further down, rejects the whole snapshot.
    EXPECT_TRUE(r.artigos.isEmpty());
    EXPECT_FALSE(r.podeAdministrar);
    // The first record of a contact.
    EXPECT_EQ(registros_mensagens::textoDe(*r.conversa(u"5511"_s), "estado"), u"aberta");
    // "55" is the beginning of "5511": contacts are matched by their whole id.
    EXPECT_FALSE(r.conversa(u"55"_s));
    struct Caso {
        QString texto;
        QStringList esperados;
    };
    // At most six replies come back, in snapshot order, so "/" stops before "oba". The typed text
    // is lowered but the stored shortcut is compared as written: "/OB" looks for "ob" and finds
    // "obr" and "oba", not "Obrigado". A space or tab, or a missing slash, gives nothing. A reply
    // without a shortcut matches as "null", which is why "/nul" finds it.
    const QList<Caso> casos{
        {u"/"_s, {u"r-oi"_s, u"r-Obrigado"_s, u"r-ola"_s, u"r-obr"_s, u"r-o"_s, u"r-ok"_s}},
        {u"/O"_s, {u"r-oi"_s, u"r-ola"_s, u"r-obr"_s, u"r-o"_s, u"r-ok"_s, u"r-oba"_s}},
        {u"/OB"_s, {u"r-obr"_s, u"r-oba"_s}},
        {u"/Obrigado"_s, {}},
        {u"/ x"_s, {}},
        {u"/o\tk"_s, {}},
        {u"oi"_s, {}},
        {u"/nul"_s, {u"sem-atalho"_s}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        EXPECT_EQ(ids(r.atalhos(c.texto)), c.esperados);
    }
    for (const Json& malformado : {Json{{"config", "x"}}, Json{{"empresa", Json::array()}}})
        EXPECT_THROW(RetratoAtendimento{malformado}, json::ErroDeFormato) << malformado.dump();
    // Only the boolean true grants administration. The text "true" below and a missing key both
    // read as false.
    EXPECT_TRUE(RetratoAtendimento(Json{{"pode_administrar", true}}).podeAdministrar);
    EXPECT_FALSE(RetratoAtendimento(Json{{"pode_administrar", "true"}}).podeAdministrar);
    // Keeps the objects of a list and drops the rest. The numeric id 1 is read as the text "1".
    EXPECT_EQ(ids(atendimento_modelos::mapas(Json::array({Json{{"id", 1}}, 2, "x", Json{{"id", "b"}}}))),
              (QStringList{u"1"_s, u"b"_s}));
    // A lone object is not a list, so it gives an empty result instead of a list of one.
    EXPECT_TRUE(atendimento_modelos::mapas(Json{{"id", 1}}).isEmpty());
}

// A valid colour comes back opaque: "#2563eb" becomes 0xFF2563EB, with FF as the alpha in front of
// the six digits. The rejected texts cover a missing hash, five and seven digits, a letter outside
// the hexadecimal range and an empty text.
TEST(ModelosDeAtendimento, ALabelsColourIsSixHexDigitsAfterTheHash) {
    const QList<std::pair<QString, std::optional<quint32>>> casos{
        {u"#2563eb"_s, 0xFF2563EBu},  {u"#2563EB"_s, 0xFF2563EBu}, {u"#000000"_s, 0xFF000000u},
        {u"2563eb"_s, std::nullopt},  {u"#2563e"_s, std::nullopt}, {u"#2563ebf"_s, std::nullopt},
        {u"#25g3eb"_s, std::nullopt}, {u""_s, std::nullopt},
    };
    for (const auto& [cor, esperada] : casos)
        EXPECT_EQ(atendimento_modelos::corDeEtiqueta(cor), esperada) << cor.toStdString();
}

TEST(ModelosDeAtendimento, TheFilterShowsConversationsByViewLabelAccountAndTab) {
    // Records are keyed by account and conversation joined with a bar, as in "whatsapp:1|aberta".
    // The conversation half says what sets each record apart.
    FiltroAtendimento f;
    f.registros.insert(u"whatsapp:1|aberta"_s,
                       Json{{"estado", "aberta"}, {"prioridade", "normal"}, {"etiquetas", {"vip"}}});
    f.registros.insert(u"whatsapp:1|urgente"_s,
                       Json{{"estado", "aberta"}, {"prioridade", "urgente"}, {"atrasada", true}});
    f.registros.insert(u"whatsapp:1|resolvida"_s, Json{{"estado", "resolvida"}, {"prioridade", "alta"}});
    f.registros.insert(u"whatsapp:1|adiada"_s,
                       Json{{"estado", "adiada"}, {"adiada", true}, {"etiquetas", {"vip"}}});
    f.registros.insert(u"line:2|aberta"_s, Json{{"estado", "aberta"}, {"etiquetas", {"vip"}}});
    struct Caso {
        const char* nome;
        QString visao, etiqueta, conta;
        bool comConcluidas;
        QStringList mostradas; // of the keys below, in their order
    };
    // The last key has no record on purpose, to show what happens to a conversation the service
    // knows nothing about.
    const QStringList chaves{u"whatsapp:1|aberta"_s, u"whatsapp:1|urgente"_s, u"whatsapp:1|resolvida"_s,
                             u"whatsapp:1|adiada"_s, u"line:2|aberta"_s,      u"whatsapp:1|sem-registro"_s};
    // Outside the finished tab, resolved and snoozed conversations are hidden, except that the
    // view "adiadas" shows the snoozed. "importante" takes the priorities "alta" and "urgente", so
    // the resolved one with "alta" appears in the finished tab alone. A conversation without a
    // record passes until a view or a label is chosen, even when conta names another account.
    // View, label and account add up: "importante" with "vip" leaves none.
    const QList<Caso> casos{
        {"nothing chosen",
         {},
         {},
         {},
         false,
         {u"whatsapp:1|aberta"_s, u"whatsapp:1|urgente"_s, u"line:2|aberta"_s, u"whatsapp:1|sem-registro"_s}},
        {"the label's account alone",
         {},
         {},
         u"line:2"_s,
         false,
         {u"line:2|aberta"_s, u"whatsapp:1|sem-registro"_s}},
        {"finished tab", {}, {}, {}, true, chaves},
        {"important", u"importante"_s, {}, {}, false, {u"whatsapp:1|urgente"_s}},
        {"important with a label", u"importante"_s, u"vip"_s, {}, false, {}},
        {"important in the finished tab",
         u"importante"_s,
         {},
         {},
         true,
         {u"whatsapp:1|urgente"_s, u"whatsapp:1|resolvida"_s}},
        {"snoozed", u"adiadas"_s, {}, {}, false, {u"whatsapp:1|adiada"_s}},
        {"late", u"atrasadas"_s, {}, {}, false, {u"whatsapp:1|urgente"_s}},
        {"a label of one account", {}, u"vip"_s, u"whatsapp:1"_s, false, {u"whatsapp:1|aberta"_s}},
        {"a label of one account, finished tab",
         {},
         u"vip"_s,
         u"whatsapp:1"_s,
         true,
         {u"whatsapp:1|aberta"_s, u"whatsapp:1|adiada"_s}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // One filter serves all the cases, so the three choices are overwritten each time, empty
        // ones included.
        f.visao = c.visao;
        f.etiqueta = c.etiqueta;
        f.conta = c.conta;
        QStringList mostradas;
        // The text before the first bar is the account and the rest is the conversation.
        for (const QString& chave : chaves)
            if (f.incluir(chave.section(u'|', 0, 0), chave.section(u'|', 1), c.comConcluidas))
                mostradas << chave;
        EXPECT_EQ(mostradas, c.mostradas);
    }
    // Starts from a fresh filter: an account by itself does not make it active, although it does
    // narrow the recorded conversations above.
    f = FiltroAtendimento{};
    f.conta = u"line:2"_s;
    EXPECT_FALSE(f.ativo());
}

// Covers the lookup from status, type and language to a sentence, the plain text table behind the
// screens, and the client's way of turning an exception into one of those sentences.
TEST(TextosDeAtendimento, FailuresBecomeOneSentenceInTheTablesLanguage) {
    struct Caso {
        std::optional<int> status;
        QString tipo, idioma, frase;
    };
    // The type refines 429 and 409 only: "atendimento_limite_diario" with 429 names the campaign
    // limit, but without a status it gives the general sentence. Another type under 429 or 409
    // falls back to that status's own sentence. A language without a table, "es" here, gets the
    // Portuguese.
    const QList<Caso> casos{
        {429, u"atendimento_limite_diario"_s, u"pt"_s, u"O limite diário de campanhas foi atingido."_s},
        {429, u"outro"_s, u"pt"_s, u"O limite desta operação foi atingido. Tente mais tarde."_s},
        {409, u"atendimento_campanha_nao_autorizada"_s, u"pt"_s,
         u"Confira o modelo aprovado e o consentimento dos destinatários."_s},
        {409, u"conflito"_s, u"pt"_s,
         u"Não foi possível confirmar esta ação. Atualize os dados antes de tentar novamente."_s},
        {std::nullopt, u"atendimento_limite_diario"_s, u"pt"_s,
         u"Não foi possível confirmar esta ação. Atualize os dados antes de tentar novamente."_s},
        {401, {}, u"en"_s, u"Sign in to your Lumora account again."_s},
        {403, {}, u"pt"_s, u"Você não tem permissão para esta ação."_s},
        {404, {}, u"ja"_s, u"この項目は利用できません。データを更新してください。"_s},
        {422, {}, u"pt"_s, u"Revise os campos e tente novamente."_s},
        {400, {}, u"en"_s, u"Check the fields and try again."_s},
        {413, {}, u"pt"_s, u"O arquivo deve ter até 5 MB."_s},
        {500, {}, u"en"_s, u"This action could not be confirmed. Refresh the data before trying again."_s},
        {429, u"atendimento_limite_diario"_s, u"es"_s, u"O limite diário de campanhas foi atingido."_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(textoErroAtendimento(c.status, c.tipo, c.idioma), c.frase)
            << (c.status ? *c.status : -1) << " " << c.tipo.toStdString();
    // The Portuguese text is itself the key. An unknown language returns the key unchanged, and so
    // does a text outside the table.
    EXPECT_EQ(textoAtendimento(u"Salvo."_s, u"ja"_s), u"保存しました。");
    EXPECT_EQ(textoAtendimento(u"Salvo."_s, u"es"_s), u"Salvo.");
    EXPECT_EQ(textoAtendimento(u"urgente"_s, u"en"_s), u"Urgent");
    // The names in braces must survive translation untouched, since they are placeholders and not
    // words.
    EXPECT_EQ(textoAtendimento(u"Variáveis: {nome}, {agente}, {empresa}"_s, u"ja"_s),
              u"変数：{nome}、{agente}、{empresa}");
    EXPECT_EQ(textoAtendimento(u"Fora da tabela"_s, u"en"_s), u"Fora da tabela");
    // Every text the panel, the filters and the consent page show has both translations.
    for (const QString& pt :
         {u"Consentimento para campanhas"_s, u"Preencha os campos obrigatórios."_s,
          u"A conta mudou. Abra novamente."_s, u"Agendamento inválido."_s, u"Atrasadas"_s, u"Adiadas"_s,
          u"Todas"_s, u"Etiquetas"_s, u"Amanhã"_s, u"Enviar resposta pronta?"_s, u"Aplicar esta sequência?"_s,
          u"Revogar consentimento"_s}) {
        // A missing entry returns the Portuguese text, so a result that differs from it proves the
        // entry exists.
        EXPECT_NE(textoAtendimento(pt, u"en"_s), pt) << pt.toStdString();
        EXPECT_NE(textoAtendimento(pt, u"ja"_s), pt) << pt.toStdString();
    }
    // The client's own reading of a failure.
    const auto erro = [](auto e) { return std::make_exception_ptr(e); };
    // The status and the type are taken from the exception and its own text "x" is not shown. The
    // two exceptions below have no status and end in the general sentence.
    EXPECT_EQ(AtendimentoCliente::textoDoErro(erro(LlmException(u"x"_s, 429, u"atendimento_limite_diario"_s)),
                                              u"en"_s),
              u"The daily campaign limit has been reached.");
    EXPECT_EQ(AtendimentoCliente::textoDoErro(erro(ErroDeEstado(u"atendimento_descartado"_s)), u"pt"_s),
              u"Não foi possível confirmar esta ação. Atualize os dados antes de tentar novamente.");
    EXPECT_EQ(AtendimentoCliente::textoDoErro(erro(LlmException(u"x"_s)), u"pt"_s),
              u"Não foi possível confirmar esta ação. Atualize os dados antes de tentar novamente.");
}

class ClienteDeAtendimento : public mensagens_teste::MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        servidor.mensagens.contas = Json::array({contaWhats(u"whatsapp:1"_s, u"dono"_s)});
        servidor.mensagens.atendimento.insert(u"whatsapp:1"_s, retrato());
    }
    QString rota() const { return apoio::MensagensDaConta::prefixo() + u"/atendimento/conta/whatsapp:1"_s; }
    static QString falha(QCoro::Task<>&& t) {
        try {
            aguardar(std::move(t));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return u"(sem falha)"_s;
    }
    // Says which answer the client currently holds. "(nenhum)" stands for no snapshot, as before a
    // first load.
    static QString marca(const AtendimentoCliente& c) {
        return c.retrato() ? registros_mensagens::textoDe(c.retrato()->config, "marca") : u"(nenhum)"_s;
    }
};

// Two hundred keys in a set that still has two hundred members means none was repeated; a repeated
// key would make two attempts look like one.
TEST_F(ClienteDeAtendimento, AttemptKeysAre24LowercaseHexDigitsEachNew) {
    static const QRegularExpression forma(u"^[0-9a-f]{24}$"_s);
    QSet<QString> vistas;
    for (int i = 0; i < 200; ++i) {
        const QString k = AtendimentoCliente::chave();
        EXPECT_TRUE(forma.match(k).hasMatch()) << k.toStdString();
        vistas.insert(k);
    }
    EXPECT_EQ(vistas.size(), 200);
}

TEST_F(ClienteDeAtendimento, OfTwoLoadsTheLaterOneWinsEvenWhenTheEarlierAnswersLast) {
    AtendimentoCliente c(u"whatsapp:1"_s);
    EXPECT_EQ(c.rota(), u"/atendimento/conta/whatsapp%3A1");
    // The first answer is held for 1'000 ms while the second is immediate, so they arrive in the
    // reverse of the order they were asked for.
    apoio::Roteiro lenta = apoio::Roteiro::json(200, json::bytes(retrato(u"velho"_s)));
    lenta.segurarCabecaMs = 1'000;
    servidor.servidor.roteirizarEmSequencia(
        "GET", rota(), {lenta, apoio::Roteiro::json(200, json::bytes(retrato(u"novo"_s)))});
    QSignalSpy avisos(&c, &AtendimentoCliente::mudou);
    // Started without waiting, so that the second load overlaps it. It is awaited after the clock
    // has passed the delay.
    auto primeira = c.carregar();
    aguardar(c.carregar());
    EXPECT_EQ(marca(c), u"novo");
    avancar(1'200, 200);
    aguardar(std::move(primeira));
    EXPECT_EQ(marca(c), u"novo");
    // One notice for two loads: the overtaken answer is dropped silently instead of announcing a
    // change that did not happen.
    EXPECT_EQ(avisos.size(), 1);

    // A malformed snapshot fails the load and keeps the last one.
    servidor.servidor.roteirizar("GET", rota(), apoio::Roteiro::json(200, R"({"config":[1]})"));
    // This load throws to its caller. The attendant's state, given a malformed answer, just keeps
    // what it had.
    EXPECT_NE(falha(c.carregar()), u"(sem falha)");
    EXPECT_EQ(marca(c), u"novo");
}

// The switch is made while a request is under way, then undone, to show that the client does not
// come back to life with its account. A new client has to be created.
TEST_F(ClienteDeAtendimento, AnAccountChangeEndsTheClientForGoodAndDropsWhatIsOnItsWay) {
    AtendimentoCliente c(u"whatsapp:1"_s);
    aguardar(c.carregar());
    ASSERT_EQ(marca(c), u"um");
    // The person switches accounts while the server prepares its answer.
    QSignalSpy avisos(&c, &AtendimentoCliente::mudou);
    servidor.servidor.roteirizar("GET", rota(), [&](const apoio::PedidoGravado&) {
        conta.trocar(u"bia"_s);
        return apoio::Roteiro::json(200, json::bytes(retrato(u"tarde"_s)));
    });
    EXPECT_NE(falha(c.carregar()), u"(sem falha)");
    // Heard once, for the change itself; the late answer is nobody's.
    EXPECT_EQ(avisos.size(), 1);
    EXPECT_FALSE(c.atual());
    EXPECT_FALSE(c.retrato());
    // Back on the first account, the client still serves nobody.
    conta.trocar(u"ana"_s);
    EXPECT_FALSE(c.atual());
    // Taken before the attempt, so the equal count afterwards shows that the client refused by
    // itself, without reaching the server.
    const auto antes = servidor.servidor.pedidos().size();
    try {
        aguardar(c.pedir(u"GET"_s, QString()));
        // Without this line a request that succeeded would leave the try block unnoticed.
        ADD_FAILURE() << "a request went out";
    } catch (const ErroDeEstado& e) {
        // mensagem() is the bare sentence. what() puts "Bad state: " in front, as the check on the
        // disposed client further down shows.
        EXPECT_EQ(e.mensagem(), u"A conta mudou. Abra a conversa novamente.");
    }
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);

    // Replaces the handler above, which would switch the account again on the next GET.
    servidor.servidor.roteirizar("GET", rota(), apoio::Roteiro::json(200, json::bytes(retrato())));
    AtendimentoCliente d(u"whatsapp:1"_s);
    aguardar(d.carregar());
    EXPECT_TRUE(d.retrato());
    // Disposal ends the client just as an account change does: the snapshot goes, and a later load
    // fails with a message of its own.
    d.dispose();
    EXPECT_FALSE(d.atual());
    EXPECT_FALSE(d.retrato());
    EXPECT_EQ(falha(d.carregar()), u"Bad state: atendimento_descartado");
}

// alterar() sends the change and then loads the snapshot again by itself. The client here never
// calls carregar(), so what it holds after the change comes from that reload.
TEST_F(ClienteDeAtendimento, AChangeGoesToTheEncodedContactAndReloadsOnlyAfterSuccess) {
    // Adds a contact whose id holds a slash and a space, so that the change has a record to land
    // on and the encoding can be seen.
    servidor.mensagens.atendimento[u"whatsapp:1"_s]["conversas"].push_back(Json{{"id", "a/b c"}});
    AtendimentoCliente c(u"whatsapp:1"_s);
    aguardar(c.alterar(u"a/b c"_s, Json{{"prioridade", "urgente"}}));
    const auto patch = servidor.mensagens.pedidos("PATCH", u"/atendimento/conta/whatsapp:1/conversa/a/b c"_s);
    ASSERT_EQ(patch.size(), 1);
    // The raw target, with "%2F" for the slash: the id stays one segment of the path.
    EXPECT_EQ(patch[0].alvo, "/v1/zu/mensagens/atendimento/conta/whatsapp%3A1/conversa/a%2Fb%20c");
    EXPECT_EQ(registros_mensagens::textoDe(*c.retrato()->conversa(u"a/b c"_s), "prioridade"), u"urgente");
    // Counted after the successful change, whose reload is therefore already included. A refusal
    // must leave the number as it is.
    const auto cargas = servidor.mensagens.pedidos("GET", u"/atendimento/conta/whatsapp:1"_s).size();
    // The server refuses a priority it does not know: no reload.
    EXPECT_NE(falha(c.alterar(u"a/b c"_s, Json{{"prioridade", "maxima"}})), u"(sem falha)");
    EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/atendimento/conta/whatsapp:1"_s).size(), cargas);
    // Repeats the refused change to get hold of the exception itself, since falha() returns only
    // its text and textoDoErro needs the status.
    try {
        aguardar(c.alterar(u"a/b c"_s, Json{{"prioridade", "maxima"}}));
    } catch (...) {
        EXPECT_EQ(AtendimentoCliente::textoDoErro(std::current_exception(), u"pt"_s),
                  u"Revise os campos e tente novamente.");
    }
    // Another account's inbox does not exist here.
    AtendimentoCliente alheio(u"whatsapp:9"_s);
    EXPECT_NE(falha(alheio.carregar()), u"(sem falha)");
    EXPECT_FALSE(alheio.retrato());
}

} // namespace
