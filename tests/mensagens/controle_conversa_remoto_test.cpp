// The detached window's conversation controller: its first page and the halving retry, the
// revision that moves only with the content, the target every answer must keep, the outcome
// of every answer state, chunked attachments and media, and invalidation for good.

#include "mensagens/conversa/controle_conversa_remoto.h"

#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/conversa/controle_conversa_local.h"
#include "mensagens/janela/janela_mensagens_codec.h"

#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using C = ComandoJanelaMensagens;
using Roteiro = std::function<Json(C, const Json&)>;

const AlvoConversaMensagens alvoRemoto{u"ana"_s, u"whatsapp:1"_s, u"5511"_s};

MensagemMsg mensagem(const QString& id, qint64 ts) {
    MensagemMsg m;
    m.conta_id = alvoRemoto.caixaId;
    m.conversa_id = alvoRemoto.conversaId;
    m.id = id;
    m.ts = ts;
    m.texto = u"oi "_s + id;
    m.status = u"recebida"_s;
    return m;
}

// The main process as the child sees it: each command answered by a script, refusals and
// uncertain outcomes turned into the states the window server answers them with.
class PrincipalRoteirizado : public LigacaoJanelaMensagens {
public:
    struct Estado {
        Roteiro roteiro;
        bool pulsoValido = true;
        bool fechada = false;
        QList<QPair<C, Json>> comandos;
    };
    explicit PrincipalRoteirizado(std::shared_ptr<Estado> e) : _e(std::move(e)) {}
    QCoro::Task<RespostaJanelaMensagens> executar(C comando, Json argumentos) override {
        const std::shared_ptr<Estado> e = _e;
        if (e->fechada)
            co_return RespostaJanelaMensagens(0, EstadoRespostaJanelaMensagens::rejeitada,
                                              CodigoJanelaMensagens::clienteFechado);
        // The request is built as the client builds it: arguments against the command's rules.
        const PedidoJanelaMensagens pedido(argumentos, comando, e->comandos.size() + 1);
        e->comandos << qMakePair(comando, argumentos);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (e->fechada || !e->roteiro)
            co_return RespostaJanelaMensagens(pedido.seq(), EstadoRespostaJanelaMensagens::rejeitada,
                                              CodigoJanelaMensagens::clienteFechado);
        try {
            co_return RespostaJanelaMensagens(pedido.seq(), EstadoRespostaJanelaMensagens::ok, std::nullopt,
                                              e->roteiro(comando, argumentos));
        } catch (const ComandoJanelaMensagensRecusado& r) {
            co_return RespostaJanelaMensagens(pedido.seq(), EstadoRespostaJanelaMensagens::rejeitada,
                                              r.codigo());
        } catch (const ComandoJanelaMensagensConsumido&) {
            co_return RespostaJanelaMensagens(pedido.seq(), EstadoRespostaJanelaMensagens::consumida,
                                              CodigoJanelaMensagens::aceiteConfirmado);
        } catch (const RespostaJanelaMensagens& r) {
            co_return r;
        }
    }
    QCoro::Task<bool> pulso() override { co_return _e->pulsoValido; }
    void fechar() override { _e->fechada = true; }
    bool fechada() const override { return _e->fechada; }

private:
    std::shared_ptr<Estado> _e;
};

class Remoto : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar(1'700'000'000'000);
        for (int i = 1; i <= 3; ++i)
            mensagens << mensagem(u"m"_s + QString::number(i), 1'700'000'000 + i);
        principal->roteiro = [this](C c, const Json& a) { return responder(c, a); };
    }
    void TearDown() override {
        controle.reset();
        principal->roteiro = nullptr;
        apoio::girarAte([] { return false; }, 20);
        relogio::RelogioManual::desinstalar();
    }
    // The snapshot of the newest `limite` messages before `antes`, as the relay writes it.
    Json retrato(const Json& a) {
        const qint64 limite = a.value("limite", 80);
        const qint64 antes = a.value("antes", 0);
        LeituraConversaMensagens l;
        l.conversa = ConversaMsg::nova(alvoRemoto.caixaId, alvoRemoto.conversaId);
        QList<MensagemMsg> antigas;
        for (const MensagemMsg& m : mensagens)
            if (antes == 0 || m.ts < antes) antigas << m;
        l.mensagens = antigas.mid(std::max<qsizetype>(0, antigas.size() - limite));
        Json r = CodecJanelaConversa::retrato(alvoDoRetrato, AparenciaJanelaConversa{}, conta, l,
                                              EstadoOperacionalConversa{});
        return r;
    }
    Json responder(C c, const Json& a) {
        if (c == C::ler) {
            if (maiorPaginaAceita && a.value("limite", 80) > *maiorPaginaAceita)
                throw ComandoJanelaMensagensRecusado(CodigoJanelaMensagens::tamanho);
            return retrato(a);
        }
        if (outros) return outros(c, a);
        return nullptr;
    }
    // Each connection is a new window: the previous one is gone and its link with it.
    void novaJanela() {
        controle.reset();
        principal->fechada = false;
    }
    ControleConversaRemoto& conectar() {
        novaJanela();
        controle = apoio::aguardar(
            ControleConversaRemoto::conectarPorParaTeste(std::make_unique<PrincipalRoteirizado>(principal)));
        return *controle;
    }
    std::string falhaAoConectar() {
        novaJanela();
        try {
            controle = apoio::aguardar(ControleConversaRemoto::conectarPorParaTeste(
                std::make_unique<PrincipalRoteirizado>(principal)));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(conectou)";
    }
    // The sizes asked for the newest page (older pages follow while the page falls short).
    QList<qint64> limitesPedidos() const {
        QList<qint64> l;
        for (const auto& [c, a] : principal->comandos)
            if (c == C::ler && a.value("antes", qint64(0)) == 0) l << a.value("limite", qint64(-1));
        return l;
    }
    QList<C> comandosDe(C tipo) const {
        QList<C> l;
        for (const auto& [c, a] : principal->comandos)
            if (c == tipo) l << c;
        return l;
    }
    void pulsar() {
        apoio::aguardar(controle->pulsoParaTeste());
        apoio::girarAte([] { return false; }, 10);
    }

    std::shared_ptr<PrincipalRoteirizado::Estado> principal =
        std::make_shared<PrincipalRoteirizado::Estado>();
    QList<MensagemMsg> mensagens;
    ContaMensageiro conta = ContaMensageiro::deMapa(
        Json{{"id", "whatsapp:1"}, {"canal", "whatsapp"}, {"apelido", "Loja"}, {"papel", "dono"}});
    AlvoConversaMensagens alvoDoRetrato = alvoRemoto;
    std::optional<qint64> maiorPaginaAceita;
    Roteiro outros;
    std::unique_ptr<ControleConversaRemoto> controle;
};

template <class E, class T> std::string falhaDe(QCoro::Task<T>&& t) {
    try {
        apoio::aguardar(std::move(t));
    } catch (const std::exception& e) {
        // One handler: with E = std::exception a second one could never be reached.
        if (dynamic_cast<const E*>(&e))
            return e.what();
        return std::string("outra falha: ") + e.what();
    }
    return "(sem falha)";
}

} // namespace

TEST_F(Remoto, ConnectsOnTheFirstPageAndTakesTheTargetAndAppearanceFromIt) {
    ControleConversaRemoto& c = conectar();
    EXPECT_TRUE(c.vivo());
    EXPECT_EQ(c.alvo(), alvoRemoto);
    EXPECT_EQ(limitesPedidos(), QList<qint64>{80});
    // Three messages came for 80: the rest is asked for before the oldest (its second and id),
    // and none came.
    ASSERT_EQ(principal->comandos.size(), 2);
    EXPECT_EQ(principal->comandos[1].second,
              (Json{{"limite", 77}, {"antes", 1'700'000'001}, {"antesId", "m1"}}));
    ASSERT_TRUE(c.conta());
    EXPECT_EQ(c.conta()->id, u"whatsapp:1");
    const auto leitura = c.leituraAtual();
    ASSERT_TRUE(leitura);
    EXPECT_EQ(leitura->revisao, 1);
    ASSERT_EQ(leitura->mensagens.size(), 3);
    EXPECT_EQ(leitura->mensagens.first().id, u"m1");
}

TEST_F(Remoto, APageTooLargeIsAskedAgainWithHalfAsManyMessages) {
    maiorPaginaAceita = 1;
    conectar();
    EXPECT_EQ(limitesPedidos(), (QList<qint64>{80, 40, 20, 10, 5, 2, 1}));
    // Refused even at one message: the connection fails and leaves nothing open.
    maiorPaginaAceita = 0;
    principal->comandos.clear();
    EXPECT_NE(falhaAoConectar().find("recusado_tamanho"), std::string::npos);
    EXPECT_EQ(limitesPedidos(), (QList<qint64>{80, 40, 20, 10, 5, 2, 1}));
    EXPECT_TRUE(principal->fechada);
}

TEST_F(Remoto, TheRevisionMovesOnlyWithTheContent) {
    ControleConversaRemoto& c = conectar();
    QSignalSpy mudou(&c, &ControleConversaMensagens::mudou);
    pulsar();
    pulsar();
    EXPECT_EQ(c.revisao(), 1);
    EXPECT_EQ(mudou.count(), 0);
    mensagens << mensagem(u"m4"_s, 1'700'000'010);
    pulsar();
    EXPECT_EQ(c.revisao(), 2);
    EXPECT_EQ(mudou.count(), 1);
    pulsar();
    EXPECT_EQ(c.revisao(), 2);
    EXPECT_EQ(mudou.count(), 1);
    // The 2 s timer pulses too.
    const auto antes = principal->comandos.size();
    relogio::RelogioManual::atual()->avancar(2'000);
    ASSERT_TRUE(apoio::girarAte([&] { return principal->comandos.size() > antes; }));
}

TEST_F(Remoto, ATargetMissingOrChangedEndsTheWindow) {
    alvoDoRetrato.conversaId.clear();
    EXPECT_NE(falhaAoConectar().find("alvo_janela_invalido"), std::string::npos);
    EXPECT_TRUE(principal->fechada);

    alvoDoRetrato = alvoRemoto;
    ControleConversaRemoto& c = conectar();
    QSignalSpy mudou(&c, &ControleConversaMensagens::mudou);
    alvoDoRetrato.conversaId = u"outra"_s;
    EXPECT_NE(falhaDe<json::ErroDeFormato>(c.ler(10)).find("alvo_janela_invalido"), std::string::npos);
    EXPECT_FALSE(c.valido());
    EXPECT_TRUE(principal->fechada);
    EXPECT_EQ(mudou.count(), 1);
    EXPECT_FALSE(c.conta());
    EXPECT_FALSE(c.leituraAtual());
    // Never valid again: every command is refused before anything is sent.
    const auto enviados = principal->comandos.size();
    alvoDoRetrato = alvoRemoto;
    EXPECT_NE(falhaDe<ErroDeEstado>(c.ler(10)).find("Não foi possível salvar"), std::string::npos);
    EXPECT_NE(falhaDe<ErroDeEstado>(c.abrir()).find("Não foi possível salvar"), std::string::npos);
    EXPECT_EQ(principal->comandos.size(), enviados);
}

TEST_F(Remoto, APulseSayingTheWindowIsGoneOrARevokedAnswerInvalidates) {
    {
        ControleConversaRemoto& c = conectar();
        principal->pulsoValido = false;
        pulsar();
        EXPECT_FALSE(c.valido());
        EXPECT_TRUE(principal->fechada);
    }
    principal->pulsoValido = true;
    ControleConversaRemoto& c = conectar();
    outros = [](C, const Json&) -> Json {
        throw RespostaJanelaMensagens(1, EstadoRespostaJanelaMensagens::revogada);
    };
    EXPECT_EQ(falhaDe<ErroDeEstado>(c.assumir()), "Bad state: Não foi possível salvar");
    EXPECT_FALSE(c.valido());
}

TEST_F(Remoto, EachAnswerStateBecomesItsOwnOutcome) {
    ControleConversaRemoto& c = conectar();
    struct Caso {
        const char* nome;
        RespostaJanelaMensagens resposta;
        C comando;
        std::string esperado;
        bool invalida = false;
    };
    using E = EstadoRespostaJanelaMensagens;
    using K = CodigoJanelaMensagens;
    const QList<Caso> casos = {
        {"a stale draft", RespostaJanelaMensagens(1, E::rejeitada, K::conflito), C::guardarRascunho,
         "rascunho da conversa mudou"},
        {"a conflict elsewhere keeps its code", RespostaJanelaMensagens(1, E::rejeitada, K::conflito),
         C::assumir, "janela_mensagens_recusado_conflito"},
        {"a refusal without a code", RespostaJanelaMensagens(1, E::rejeitada), C::assumir,
         "janela_mensagens_recusado_falhaNoComando"},
        {"still running", RespostaJanelaMensagens(1, E::emCurso), C::assumir,
         "Bad state: Não foi possível confirmar"},
        {"uncertain", RespostaJanelaMensagens(1, E::incerta, K::falhaNoComando), C::assumir,
         "Bad state: Não foi possível confirmar"},
        {"consumed, not confirmed", RespostaJanelaMensagens(1, E::consumida, K::consumida), C::assumir,
         "Bad state: Não foi possível confirmar"},
        {"an accepted send", RespostaJanelaMensagens(1, E::consumida, K::aceiteConfirmado), C::enviarTexto,
         "Bad state: O envio foi aceito"},
        {"a revoked session", RespostaJanelaMensagens(1, E::rejeitada, K::sessaoRevogada), C::assumir,
         "janela_mensagens_recusado_sessaoRevogada", true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        outros = [r = caso.resposta](C, const Json&) -> Json { throw r; };
        std::string falha;
        switch (caso.comando) {
        case C::guardarRascunho:
            falha = falhaDe<std::exception>(c.guardarRascunho(u"a"_s, u""_s));
            break;
        case C::enviarTexto:
            falha = falhaDe<std::exception>(c.enviarTexto(u"oi"_s, {}, {}));
            break;
        default:
            falha = falhaDe<std::exception>(c.assumir());
        }
        EXPECT_EQ(falha.rfind(caso.esperado, 0), 0u) << falha;
        EXPECT_EQ(c.valido(), !caso.invalida);
    }
}

TEST_F(Remoto, ASendWhoseAnswerCannotBeReadIsUncertain) {
    ControleConversaRemoto& c = conectar();
    outros = [](C, const Json&) -> Json { return Json{{"mensagem", "não é mensagem"}}; };
    EXPECT_THROW(apoio::aguardar(c.enviarTexto(u"oi"_s, {}, {})), IntencaoConversaIncerta);
    // A message of another conversation in the answer is no answer of this send either.
    MensagemMsg alheia = mensagem(u"x"_s, 1);
    alheia.conversa_id = u"outra"_s;
    outros = [&](C, const Json&) -> Json {
        return CodecJanelaConversa::envio(EnvioDaConversa{alheia, false, false});
    };
    EXPECT_THROW(apoio::aguardar(c.enviarTexto(u"oi"_s, {}, {})), IntencaoConversaIncerta);
    // A forward's new message belongs elsewhere: read without this target.
    const EnvioDaConversa encaminhado = apoio::aguardar(c.encaminhar(u"m1"_s, u"cap"_s));
    ASSERT_TRUE(encaminhado.mensagem);
    EXPECT_EQ(encaminhado.mensagem->conversa_id, u"outra");
}

TEST_F(Remoto, AServiceAnswerAboutAnotherConversationChangesNothing) {
    ControleConversaRemoto& c = conectar();
    auto* porta = static_cast<AtendimentoRemotoConversa*>(c.atendimento());
    Json retrato{{"config", Json{{"equipes", Json::array()}}},
                 {"conversas", Json::array({Json{{"id", "5511"}}})}};
    outros = [&](C, const Json&) -> Json {
        return Json{{"retrato", retrato}, {"pessoas", Json::array({Json{{"id", "p1"}, {"nome", "Ana"}}})}};
    };
    apoio::aguardar(porta->carregar());
    ASSERT_TRUE(porta->retrato());
    ASSERT_EQ(porta->pessoas().size(), 1);
    retrato["conversas"] = Json::array({Json{{"id", "outra"}}});
    EXPECT_NE(falhaDe<json::ErroDeFormato>(porta->carregar()).find("atendimento_alheio"), std::string::npos);
    ASSERT_TRUE(porta->retrato());
    EXPECT_EQ((*porta->retrato())["conversas"][0]["id"], "5511");
    EXPECT_EQ(porta->pessoas().first().nome, u"Ana");
    // People of the wrong shape.
    retrato["conversas"] = Json::array();
    outros = [](C, const Json&) -> Json { return Json{{"retrato", nullptr}, {"pessoas", Json::array({1})}}; };
    EXPECT_NE(falhaDe<json::ErroDeFormato>(porta->carregar()).find("objeto_janela_invalido"),
              std::string::npos);
    EXPECT_EQ(porta->pessoas().size(), 1);
}

TEST_F(Remoto, AnAttachmentGoesUpInChunksAndACancelFollowsAFailure) {
    ControleConversaRemoto& c = conectar();
    QList<QByteArray> partes;
    QString falharNa;
    outros = [&](C comando, const Json& a) -> Json {
        if (comando == C::anexoIniciar) {
            EXPECT_EQ(a["nome"], "foto.png");
            EXPECT_EQ(a["total"], 65'537);
            return Json{{"uploadcap", "cap-1"}};
        }
        if (comando == C::anexoParte) {
            EXPECT_EQ(a["indice"], partes.size());
            if (falharNa == u"parte") throw ComandoJanelaMensagensRecusado(CodigoJanelaMensagens::protocolo);
            partes << QByteArray::fromBase64(QByteArray::fromStdString(a["bytesBase64"].get<std::string>()));
            return nullptr;
        }
        if (comando == C::enviarAnexo)
            return CodecJanelaConversa::envio(EnvioDaConversa{mensagem(u"a1"_s, 5)});
        return nullptr;
    };
    const QByteArray bytes(65'537, 'z');
    const EnvioDaConversa envio =
        apoio::aguardar(c.enviarAnexo(bytes, u"legenda"_s, u"image/png"_s, u"C:\\fotos\\foto.png"_s, false));
    ASSERT_TRUE(envio.mensagem);
    ASSERT_EQ(partes.size(), 2);
    EXPECT_EQ(partes[0].size(), 65'536);
    EXPECT_EQ(partes[1].size(), 1);
    EXPECT_TRUE(comandosDe(C::anexoCancelar).isEmpty());

    partes.clear();
    falharNa = u"parte"_s;
    EXPECT_NE(falhaDe<ComandoJanelaMensagensRecusado>(
                  c.enviarAnexo(bytes, {}, u"image/png"_s, u"foto.png"_s, false))
                  .find("recusado_protocolo"),
              std::string::npos);
    EXPECT_EQ(comandosDe(C::anexoCancelar).size(), 1);
    // Nothing to send, or more than 16 MiB: refused before anything goes out.
    const auto enviados = principal->comandos.size();
    for (const QByteArray& b : {QByteArray(), QByteArray(16'777'217, 'x')})
        EXPECT_NE(falhaDe<ErroDeArgumento>(c.enviarAnexo(b, {}, u"image/png"_s, u"a"_s, false))
                      .find("anexo_janela_tamanho"),
                  std::string::npos);
    EXPECT_EQ(principal->comandos.size(), enviados);
}

TEST_F(Remoto, AMediumIsTakenOnlyWhenEveryChunkAgreesAndTheDigestMatches) {
    ControleConversaRemoto& c = conectar();
    const QByteArray midia(100'000, 'q');
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(midia, QCryptographicHash::Sha256).toHex());
    // How the chunks are falsified, per case.
    struct Caso {
        const char* nome;
        std::function<void(Json&, int)> mexer;
        const char* palavra;
    };
    const QList<Caso> casos = {
        {"honest", [](Json&, int) {}, nullptr},
        {"a total that changes",
         [](Json& r, int i) {
             if (i == 1) r["total"] = 99'999;
         },
         "midia_janela_invalida"},
        {"a digest that changes",
         [](Json& r, int i) {
             if (i == 1) r["sha256"] = std::string(64, '0');
         },
         "midia_janela_invalida"},
        {"a total as text", [](Json& r, int) { r["total"] = "100000"; }, "inteiro_janela_invalido"},
        {"a start elsewhere",
         [](Json& r, int i) {
             if (i == 1) r["inicio"] = 0;
         },
         "midia_janela_invalida"},
        {"bytes that are not the medium",
         [](Json& r, int i) {
             if (i == 1) r["bytesBase64"] = QByteArray(34'464, 'x').toBase64().toStdString();
         },
         "midia_janela_invalida"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        int chamada = 0;
        outros = [&](C, const Json& a) -> Json {
            const qint64 inicio = a["inicio"].get<qint64>();
            Json r{{"inicio", inicio},
                   {"total", midia.size()},
                   {"sha256", json::js(digest)},
                   {"bytesBase64", midia.mid(inicio, a["limite"].get<qint64>()).toBase64().toStdString()}};
            caso.mexer(r, chamada++);
            return r;
        };
        if (!caso.palavra) {
            EXPECT_EQ(apoio::aguardar(c.obterMidia(u"m1"_s)), midia);
            EXPECT_EQ(chamada, 2);
        } else {
            EXPECT_NE(falhaDe<json::ErroDeFormato>(c.obterMidia(u"m1"_s)).find(caso.palavra),
                      std::string::npos);
        }
    }
}

TEST_F(Remoto, TypingGoesOutAtMostEveryThreeSecondsAndStopsAtOnce) {
    ControleConversaRemoto& c = conectar();
    outros = [](C, const Json&) -> Json { return nullptr; };
    const auto digitacoes = [&] {
        QList<bool> l;
        for (const auto& [comando, a] : principal->comandos)
            if (comando == C::digitando) l << a["ativo"].get<bool>();
        return l;
    };
    const auto girar = [] { apoio::girarAte([] { return false; }, 10); };
    c.digitando(true);
    c.digitando(true);
    girar();
    EXPECT_EQ(digitacoes(), QList<bool>{true});
    relogio::RelogioManual::atual()->avancar(2'999);
    girar();
    EXPECT_EQ(digitacoes(), QList<bool>{true});
    relogio::RelogioManual::atual()->avancar(1);
    girar();
    EXPECT_EQ(digitacoes(), (QList<bool>{true, true}));
    c.digitando(true);
    c.digitando(false);
    girar();
    relogio::RelogioManual::atual()->avancar(5'000);
    girar();
    EXPECT_EQ(digitacoes(), (QList<bool>{true, true, false}));
}

TEST_F(Remoto, ReadersOfTheNewestPageShareOneFetch) {
    ControleConversaRemoto& c = conectar();
    principal->comandos.clear();
    auto a = c.ler(10);
    auto b = c.ler(10);
    const auto la = apoio::aguardar(std::move(a));
    const auto lb = apoio::aguardar(std::move(b));
    ASSERT_TRUE(la && lb);
    EXPECT_EQ(limitesPedidos(), QList<qint64>{80});
    // A reader asking for more than the fetch in flight asks again, and the window grows.
    auto pequena = c.ler(80);
    auto grande = c.ler(120);
    apoio::aguardar(std::move(pequena));
    apoio::aguardar(std::move(grande));
    EXPECT_EQ(c.tamanhoDaJanela(), 120);
    EXPECT_EQ(limitesPedidos().last(), 120);
    EXPECT_THROW(apoio::aguardar(c.ler(0)), ErroDeArgumento);
    EXPECT_THROW(apoio::aguardar(c.ler(5, -1)), ErroDeArgumento);
}

// A window the person scrolled far back in: each pulse reads its newest page only, merges what
// changed there into the reading held, and moves the revision once; its readers still read it
// whole, which catches what changed further back.
TEST_F(Remoto, AWindowGrownPastOnePageIsPulsedWithItsNewestPageOnly) {
    mensagens.clear();
    for (int i = 0; i < 1'000; ++i)
        mensagens << mensagem(u"m"_s + QString::number(i), 1'700'000'000 + i);
    ControleConversaRemoto& c = conectar();
    ASSERT_TRUE(apoio::aguardar(c.ler(1'005)));
    ASSERT_EQ(c.tamanhoDaJanela(), 1'005);
    ASSERT_EQ(c.leituraAtual()->mensagens.size(), 1'000);
    QSignalSpy mudou(&c, &ControleConversaMensagens::mudou);
    struct Passo {
        const char* nome;
        std::function<void()> mudar;
        bool revisaoMove;
        int mantidas;
        QString ultima;
    };
    const QList<Passo> passos{
        {"nothing changed", [] {}, false, 1'000, u"m999"_s},
        {"a message of the newest page edited", [&] { mensagens[950].texto = u"editada"_s; }, true, 1'000,
         u"m999"_s},
        {"a new message", [&] { mensagens << mensagem(u"nova"_s, 1'700'002'000); }, true, 1'001, u"nova"_s},
        {"nothing again", [] {}, false, 1'001, u"nova"_s},
        {"a message beyond the newest page edited", [&] { mensagens[10].texto = u"antiga editada"_s; }, false,
         1'001, u"nova"_s},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.nome);
        p.mudar();
        principal->comandos.clear();
        mudou.clear();
        const qint64 revisao = c.revisao();
        pulsar();
        const QList<QPair<C, Json>> pedidos = principal->comandos;
        ASSERT_EQ(pedidos.size(), 1);
        EXPECT_EQ(pedidos[0].second, (Json{{"limite", ControleConversaRemoto::maiorPagina}, {"antes", 0}}));
        EXPECT_EQ(c.revisao() != revisao, p.revisaoMove);
        EXPECT_EQ(mudou.count(), p.revisaoMove ? 1 : 0);
        const auto leitura = c.leituraAtual();
        ASSERT_TRUE(leitura);
        ASSERT_EQ(leitura->mensagens.size(), p.mantidas);
        EXPECT_EQ(leitura->mensagens.first().id, u"m0");
        EXPECT_EQ(leitura->mensagens.last().id, p.ultima);
    }
    // The pulses merged the edit and the new message into the reading held.
    EXPECT_EQ(c.leituraAtual()->mensagens[950].texto, u"editada");
    EXPECT_EQ(c.leituraAtual()->mensagens[10].texto, u"oi m10");
    // A reader reads the window whole: what changed beyond the page moves the revision then.
    const qint64 revisao = c.revisao();
    const auto inteira = apoio::aguardar(c.ler(1'006));
    ASSERT_TRUE(inteira);
    EXPECT_EQ(inteira->mensagens[10].texto, u"antiga editada");
    EXPECT_EQ(c.revisao(), revisao + 1);
}

// What a pulse merged is what a whole reading gives: reading the window whole after it moves
// the revision no further.
TEST_F(Remoto, WhatAPulseMergedIsWhatAWholeReadingGives) {
    mensagens.clear();
    for (int i = 0; i < 600; ++i)
        mensagens << mensagem(u"m"_s + QString::number(i), 1'700'000'000 + i);
    ControleConversaRemoto& c = conectar();
    ASSERT_TRUE(apoio::aguardar(c.ler(605)));
    mensagens[590].texto = u"editada"_s;
    mensagens << mensagem(u"nova"_s, 1'700'002'000);
    const qint64 revisao = c.revisao();
    pulsar();
    ASSERT_EQ(c.revisao(), revisao + 1);
    const auto inteira = apoio::aguardar(c.ler(606));
    ASSERT_TRUE(inteira);
    EXPECT_EQ(inteira->mensagens.size(), 601);
    EXPECT_EQ(c.revisao(), revisao + 1);
    pulsar();
    EXPECT_EQ(c.revisao(), revisao + 1);
}
