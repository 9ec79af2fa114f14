#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/erros.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// A signed-in owner, one provider whose model answers "feito", and a conversation "c"
// with stored exchanges.
class Edicao : public TurnoDoDono {
public:
    Message guardar(const Conversation& c, const QString& papel, const QString& texto, qint64 em,
                    const QString& status = u"completed"_s) {
        Message m(app_state::newId(), c.id, papel, {ContentPart::text(texto)}, em, em);
        m.status = status;
        aguardar(servicos::db().upsertMessage(m));
        return m;
    }
    // Three exchanges, one second apart; the conversation open with them.
    QList<Message> tresTrocas(Conversation c) {
        aguardar(servicos::db().upsertConversation(c));
        QList<Message> lista;
        for (int i = 0; i < 3; ++i) {
            lista << guardar(c, u"user"_s, u"pergunta %1"_s.arg(i), 1000 + i * 10);
            lista << guardar(c, u"assistant"_s, u"resposta %1"_s.arg(i), 1001 + i * 10);
        }
        abrir(c, lista);
        return lista;
    }
    void abrir(const Conversation& c, QList<Message> lista) {
        estado().conversaAberta().mudarAtual(c);
        estado().conversaAberta().mudarMensagens(std::move(lista));
    }
    static QStringList textos(const QList<Message>& lista) {
        QStringList t;
        for (const Message& m : lista)
            t << m.text();
        return t;
    }
};

TEST_F(Edicao, EditarOPrimeiroPedidoApagaTudoQueVeioDepois) {
    const QList<Message> lista = tresTrocas(nova(u"c"_s));
    QSignalSpy mudou(&estado(), &AppState::mudou);

    aguardar(estado().conversaAberta().editarEReenviar(lista[0], u"pergunta nova"_s));

    // The six rows went; the edited prompt was sent and answered.
    const QStringList esperado{u"pergunta nova"_s, u"feito"_s};
    EXPECT_EQ(textos(mensagensDe(u"c"_s)), esperado);
    EXPECT_EQ(textos(estado().conversaAberta().mensagens()), esperado);
    EXPECT_GE(mudou.count(), 1);
}

TEST_F(Edicao, EditarNoMeioGuardaOQueVeioAntes) {
    const QList<Message> lista = tresTrocas(nova(u"c"_s));

    aguardar(estado().conversaAberta().editarEReenviar(lista[2], u"outra"_s));

    const QStringList esperado{u"pergunta 0"_s, u"resposta 0"_s, u"outra"_s, u"feito"_s};
    EXPECT_EQ(textos(mensagensDe(u"c"_s)), esperado);
    EXPECT_EQ(textos(estado().conversaAberta().mensagens()), esperado);
}

// Whatever the refusal, a send that cannot go ahead keeps the history.
TEST_F(Edicao, EnvioQueSeriaRecusadoNaoApagaOHistorico) {
    const struct {
        const char* nome;
        std::function<void(Conversation&)> preparar;
        QString texto;
    } casos[] = {
        {"sem provedor", [](Conversation&) { AppState::instance().provedores().definirProvedores({}); },
         u"oi"_s},
        {"pesquisa desligada",
         [](Conversation& c) {
             mudarPerfil(0, [&](ProviderProfile& alvo) { alvo.supportsWeb = true; });
             c.webMode = u"off"_s;
         },
         u"pesquise na internet o preço do dólar"_s},
        {"conta da casa desconectada",
         [](Conversation&) {
             mudarPerfil(0, [](ProviderProfile& p) {
                 p.presetId = u"lumora"_s;
                 p.zuSync = true;
             });
             AppState::instance().sessaoDaConta().definirContaParaTeste(std::nullopt);
             AppState::instance().sessaoDaConta().definirCarregandoContaParaTeste(false);
         },
         u"oi"_s},
        {"modo plano em ZU",
         [](Conversation& c) {
             c.zu = true;
             AppState::instance().plano().definirModoPlanoParaTeste(c.id, true);
         },
         u"planeje"_s},
    };
    for (const auto& caso : casos) {
        aguardar(servicos::db().deleteFrom(u"c"_s, 0));
        estado().provedores().definirProvedores({perfil(u"p1"_s)});
        // Only the plan case turns plan mode on; every other case edits outside it.
        estado().plano().definirModoPlanoParaTeste(u"c"_s, false);
        Conversation c = nova(u"c"_s);
        caso.preparar(c);
        const QList<Message> lista = tresTrocas(c);

        // The refusal itself may store a notice or throw; the six rows stay either way.
        try {
            aguardar(estado().conversaAberta().editarEReenviar(lista[0], caso.texto));
        } catch (const ErroDeEstado&) {
        }

        const QList<Message> guardadas = mensagensDe(u"c"_s);
        ASSERT_GE(guardadas.size(), 6) << caso.nome;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(guardadas[i].id, lista[i].id) << caso.nome;
        ASSERT_GE(estado().conversaAberta().mensagens().size(), 6) << caso.nome;
        EXPECT_EQ(estado().conversaAberta().mensagens()[0].id, lista[0].id) << caso.nome;
    }
}

TEST_F(Edicao, NadaAconteceComRespostaOuFilaEmAndamento) {
    const QList<Message> lista = tresTrocas(nova(u"c"_s));
    estado().envio().colocarNaFilaParaTeste(u"c"_s,
                                            usuario(u"c"_s, u"esperando"_s, 2000, models::statusNaFila));

    aguardar(estado().conversaAberta().editarEReenviar(lista[0], u"nova"_s));
    aguardar(estado().conversaAberta().regenerar());
    EXPECT_EQ(mensagensDe(u"c"_s).size(), 6);

    estado().envio().definirFilaParaTeste(u"c"_s, {});
    estado().sessoesDoTurno().sessaoDe(u"c"_s)->gerando = true;
    aguardar(estado().conversaAberta().editarEReenviar(lista[0], u"nova"_s));
    aguardar(estado().conversaAberta().regenerar());
    EXPECT_EQ(mensagensDe(u"c"_s).size(), 6);
    estado().sessoesDoTurno().sessaoDe(u"c"_s)->gerando = false;
}

TEST_F(Edicao, RegenerarDepoisDeUmAvisoDeBloqueioNaoApagaNadaERespondeOUltimoPedido) {
    const Conversation c = nova(u"c"_s);
    aguardar(servicos::db().upsertConversation(c));
    QList<Message> lista{guardar(c, u"user"_s, u"oi"_s, 1000), guardar(c, u"assistant"_s, u"olá"_s, 1001),
                         guardar(c, u"user"_s, u"pesquise na internet"_s, 1002),
                         guardar(c, u"system"_s, u"Pesquisa desligada"_s, 1003, u"blocked"_s)};
    abrir(c, lista);

    aguardar(estado().conversaAberta().regenerar());
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada(u"c"_s); });

    const QList<Message> depois = mensagensDe(u"c"_s);
    ASSERT_EQ(depois.size(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(depois[i].id, lista[i].id);
    EXPECT_EQ(depois[4].role, u"assistant"_s);
    EXPECT_EQ(depois[4].text(), u"feito"_s);
}

TEST_F(Edicao, RegenerarApagaTodasAsRespostasDoFim) {
    const Conversation c = nova(u"c"_s);
    aguardar(servicos::db().upsertConversation(c));
    const Message pedido = guardar(c, u"user"_s, u"oi"_s, 1000);
    abrir(c, {pedido, guardar(c, u"assistant"_s, u"parte 1"_s, 1001),
              guardar(c, u"assistant"_s, u"parte 2"_s, 1002)});

    aguardar(estado().conversaAberta().regenerar());
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada(u"c"_s); });

    const QList<Message> depois = mensagensDe(u"c"_s);
    ASSERT_EQ(depois.size(), 2);
    EXPECT_EQ(depois[0].id, pedido.id);
    EXPECT_EQ(depois[1].text(), u"feito"_s);
    EXPECT_EQ(transporte->modelos.size(), 1);
}

// The answer named is the one asked again: it, the answer continuing it and all after it
// go, and its own prompt is answered; an id that is no answer of the open conversation,
// or one with no prompt before it, changes nothing.
TEST_F(Edicao, RegenerarUmaRespostaDoMeioRespondeOPedidoDela) {
    const Conversation c = nova(u"c"_s);
    aguardar(servicos::db().upsertConversation(c));
    const QList<Message> lista{guardar(c, u"assistant"_s, u"boas-vindas"_s, 999),
                               guardar(c, u"user"_s, u"pergunta 0"_s, 1000),
                               guardar(c, u"assistant"_s, u"resposta 0"_s, 1001, u"blocked"_s),
                               guardar(c, u"assistant"_s, u"continuação 0"_s, 1002),
                               guardar(c, u"user"_s, u"pergunta 1"_s, 1003),
                               guardar(c, u"assistant"_s, u"resposta 1"_s, 1004)};
    abrir(c, lista);

    for (const QString& id : {lista[4].id, lista[0].id, u"outra"_s}) {
        aguardar(estado().conversaAberta().regenerar(id));
        EXPECT_EQ(mensagensDe(u"c"_s).size(), 6) << id.toStdString();
    }
    EXPECT_TRUE(transporte->modelos.isEmpty());

    aguardar(estado().conversaAberta().regenerar(lista[3].id));
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada(u"c"_s); });

    const QStringList esperado{u"boas-vindas"_s, u"pergunta 0"_s, u"feito"_s};
    EXPECT_EQ(textos(mensagensDe(u"c"_s)), esperado);
    EXPECT_EQ(textos(estado().conversaAberta().mensagens()), esperado);
    EXPECT_EQ(transporte->modelos.size(), 1);
}

TEST_F(Edicao, RegenerarSemPedidoNaoFazNada) {
    const Conversation c = nova(u"c"_s);
    aguardar(servicos::db().upsertConversation(c));
    abrir(c, {guardar(c, u"assistant"_s, u"boas-vindas"_s, 1000)});

    aguardar(estado().conversaAberta().regenerar());

    EXPECT_TRUE(mensagensDe(u"c"_s).isEmpty());
    EXPECT_TRUE(transporte->modelos.isEmpty());
}

TEST_F(Edicao, ApagarUmaMensagemSoTiraEla) {
    const QList<Message> lista = tresTrocas(nova(u"c"_s));

    aguardar(estado().conversaAberta().excluirMensagem(lista[3].id));

    EXPECT_EQ(mensagensDe(u"c"_s).size(), 5);
    EXPECT_EQ(estado().conversaAberta().mensagens().size(), 5);
    for (const Message& m : estado().conversaAberta().mensagens())
        EXPECT_NE(m.id, lista[3].id);
}

TEST_F(Edicao, SalvarUmBlocoEditavelDaResposta) {
    const Conversation c = nova(u"c"_s);
    aguardar(servicos::db().upsertConversation(c));
    const Message pedido = guardar(c, u"user"_s, u"escreva"_s, 1000);
    Message resposta =
        guardar(c, u"assistant"_s, u"Veja:\n```text\nA\n```\n```text\nA\n```\n```python\nA\n```"_s, 1001);
    resposta.parts << ContentPart::image(u"image/png"_s, pasta.filePath(u"a.png"_s));
    aguardar(servicos::db().upsertMessage(resposta));
    abrir(c, {pedido, resposta});

    EXPECT_TRUE(aguardar(
        estado().conversaAberta().editarBlocoDeTextoDaMensagem(u"A"_s, u"c"_s, resposta.id, u"A"_s, 5)));
    EXPECT_FALSE(aguardar(
        estado().conversaAberta().editarBlocoDeTextoDaMensagem(u"A"_s, u"c"_s, resposta.id, u"B"_s, 2)));
    EXPECT_FALSE(aguardar(
        estado().conversaAberta().editarBlocoDeTextoDaMensagem(u"escreva"_s, u"c"_s, pedido.id, u"B"_s, 0)));
    EXPECT_FALSE(aguardar(
        estado().conversaAberta().editarBlocoDeTextoDaMensagem(u"A"_s, u"c"_s, u"nenhuma"_s, u"B"_s, 0)));

    ASSERT_TRUE(aguardar(
        estado().conversaAberta().editarBlocoDeTextoDaMensagem(u"A"_s, u"c"_s, resposta.id, u"B"_s, 1)));

    const QString esperado = u"Veja:\n```text\nA\n```\n```text\nB\n```\n```python\nA\n```"_s;
    const QList<Message> guardadas = mensagensDe(u"c"_s);
    ASSERT_EQ(guardadas.size(), 2);
    EXPECT_EQ(guardadas[1].text(), esperado);
    EXPECT_EQ(guardadas[1].parts.size(), 2);
    EXPECT_EQ(guardadas[1].parts[1].type(), u"image"_s);
    EXPECT_EQ(estado().conversaAberta().mensagens()[1].text(), esperado);

    // Outside the open conversation the stored messages are read.
    estado().conversaAberta().fechar();
    EXPECT_TRUE(aguardar(
        estado().conversaAberta().editarBlocoDeTextoDaMensagem(u"B"_s, u"c"_s, resposta.id, u"C"_s, 0)));
    EXPECT_TRUE(mensagensDe(u"c"_s)[1].text().contains(u"```text\nC\n```"_s));
}

TEST_F(Edicao, UmaRespostaAoVivoNaoEEditada) {
    const Conversation c = nova(u"c"_s);
    aguardar(servicos::db().upsertConversation(c));
    Message viva = guardar(c, u"assistant"_s, u"```text\nA\n```"_s, 1000, u"streaming"_s);
    abrir(c, {viva});

    EXPECT_FALSE(
        aguardar(estado().conversaAberta().editarBlocoDeTextoDaMensagem(u"A"_s, u"c"_s, viva.id, u"B"_s, 0)));
    EXPECT_EQ(mensagensDe(u"c"_s)[0].text(), u"```text\nA\n```"_s);
}

TEST_F(Edicao, AjustesDaConversaAberta) {
    // Without an open conversation nothing happens.
    aguardar(estado().ajustes().atualizarAtual({.model = u"x"_s}));
    EXPECT_FALSE(estado().conversaAberta().atual());

    Conversation c = nova(u"c"_s);
    c.zu = true;
    aguardar(servicos::db().upsertConversation(c));
    estado().conversaAberta().mudarAtual(c);

    aguardar(estado().ajustes().atualizarAtual({.webMode = u"ligado"_s, .zu = false}));
    auto lida = aguardar(servicos::db().getConversation(u"c"_s));
    ASSERT_TRUE(lida);
    EXPECT_TRUE(lida->zu);
    EXPECT_EQ(lida->webMode, u"auto"_s);
    EXPECT_TRUE(lida->web);

    aguardar(estado().ajustes().atualizarAtual({.thinking = u"high"_s, .webMode = u"off"_s}));
    lida = aguardar(servicos::db().getConversation(u"c"_s));
    EXPECT_EQ(lida->thinking, u"high"_s);
    EXPECT_FALSE(lida->web);

    c.zu = false;
    estado().conversaAberta().mudarAtual(c);
    aguardar(estado().ajustes().atualizarAtual({.providerId = u"p2"_s, .model = u"m2"_s, .zu = true}));
    lida = aguardar(servicos::db().getConversation(u"c"_s));
    EXPECT_TRUE(lida->zu);
    EXPECT_EQ(lida->providerId, u"p2"_s);
    EXPECT_EQ(lida->model, u"m2"_s);
    EXPECT_EQ(estado().conversaAberta().atual()->model, u"m2"_s);
}

} // namespace
