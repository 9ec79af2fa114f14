// The main process's end of a detached messages window: each command carried out on a real
// local controller (real store, session and the account server's messaging stand-in), the
// attachment moved up in chunks, media handed down in chunks, refusals with their codes and
// the revocation once the window stops being valid.

#include "core/app_state/servicos.h"
#include "mensagens/janela/janela_mensagens_relay.h"

#include "mensagens_apoio.h"

#include "core/base/erros.h"
#include "core/base/sinal_de_fim.h"
#include "core/diagnostico/log_local.h"
#include "mensagens/conversa/controle_conversa_local.h"
#include "mensagens/conversa/controle_conversa_remoto.h"
#include "mensagens/janela/janelas_mensagens.h"
#include "mensagens/janela/servidor_janela_mensagens.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QWidget>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

using C = ComandoJanelaMensagens;

// The outcome as the server would answer it: "ok", a refusal's code, "consumida" or "incerta".
QString desfecho(QCoro::Task<Json>&& t, Json* dados = nullptr) {
    try {
        Json r = aguardar(std::move(t));
        if (dados) *dados = std::move(r);
        return u"ok"_s;
    } catch (const ComandoJanelaMensagensRecusado& e) {
        return janela_mensagens_protocolo::nome(e.codigo());
    } catch (const ComandoJanelaMensagensConsumido&) {
        return u"consumida"_s;
    } catch (const IntencaoConversaIncerta&) {
        return u"incerta"_s;
    } catch (const std::exception& e) {
        return u"falha: "_s + QString::fromUtf8(e.what());
    }
}

Json contaSite(const QString& id) {
    return Json{{"id", json::js(id)}, {"canal", "site"}, {"papel", "dono"}};
}

// Awaits `t` while the manual clock moves on in small steps: the window client waits between
// polls of a result on the clock.
template <typename T> T comORelogioAndando(QCoro::Task<T>&& t) {
    std::optional<T> valor;
    std::exception_ptr erro;
    bool fim = false;
    auto corredor = [](QCoro::Task<T> t, std::optional<T>& v, std::exception_ptr& e,
                       bool& f) -> QCoro::Task<> {
        try {
            v = co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        f = true;
    }(std::move(t), valor, erro, fim);
    // Each step gives the loopback a few real milliseconds before the clock moves 20 ms, so no
    // exchange's time allowance runs out ahead of the bytes.
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            if (fim) return true;
            apoio::girarAte([] { return false; }, 5);
            relogio::RelogioManual::atual()->avancar(20);
            return fim;
        },
        60'000));
    if (erro) std::rethrow_exception(erro);
    return std::move(*valor);
}

QString base64(const QByteArray& b) {
    return QString::fromLatin1(b.toBase64());
}

class Relay : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        aparencia.tema = u"dark"_s;
        aparencia.escalaFonte = 1.5;
        aparencia.idioma = u"en"_s;
        aparencia.pidPai = 4242;
    }
    void TearDown() override {
        // As the opener does: the relay goes only once its revocation, which waits for the
        // commands still running, has ended.
        if (relay) aguardar(relay->revogar());
        relay.reset();
        if (controle) controle->dispose();
        controle.reset();
        MensagensBase::TearDown();
    }
    RelayPaiConversaMensagens& abrir(const QString& caixa = u"whatsapp:1"_s,
                                     const QString& conversa = u"5511"_s) {
        controle = std::make_unique<ControleConversaLocal>(
            estado(), ControleConversaLocal::AbrirNotificacoes{}, caixa, conversa, std::nullopt, true);
        relay = std::make_unique<RelayPaiConversaMensagens>([this] { return janelaValida; }, aparencia,
                                                            controle.get());
        return *relay;
    }
    QString executar(C comando, Json argumentos = Json::object(), Json* dados = nullptr) {
        return desfecho(relay->executarParaTeste(comando, std::move(argumentos)), dados);
    }
    void guardarDoCliente(const QString& conversa, const QString& id, qint64 ts) {
        aguardar(banco()->gravarMensagem(MensagemMsg::deEvento(doCliente(conversa, id, ts)), u"ana"_s));
    }
    QString iniciarUpload(qint64 total) {
        Json dados;
        EXPECT_EQ(
            executar(C::anexoIniciar,
                     Json{{"nome", "foto.png"}, {"mime", "image/png"}, {"total", total}, {"legenda", "olha"}},
                     &dados),
            u"ok");
        return dados.is_object() ? json::qs(dados.value("uploadcap", Json())) : QString();
    }
    QString parte(const QString& cap, int indice, const QByteArray& bytes) {
        return executar(
            C::anexoParte,
            Json{{"uploadcap", json::js(cap)}, {"indice", indice}, {"bytesBase64", json::js(base64(bytes))}});
    }
    QString enviar(const QString& cap, Json* dados = nullptr) {
        return executar(C::enviarAnexo, Json{{"uploadcap", json::js(cap)}}, dados);
    }

    AparenciaJanelaConversa aparencia;
    bool janelaValida = true;
    std::unique_ptr<ControleConversaLocal> controle;
    std::unique_ptr<RelayPaiConversaMensagens> relay;
};

} // namespace

TEST_F(Relay, ASnapshotCarriesTheTargetTheAppearanceAndEightyMessagesByDefault) {
    carregarCom(Json::array({contaWhats()}));
    for (int i = 1; i <= 90; ++i)
        guardarDoCliente(u"5511"_s, u"w"_s + QString::number(i), agoraS() - 1'000 + i);
    abrir();
    Json retrato;
    ASSERT_EQ(executar(C::ler, Json::object(), &retrato), u"ok");
    const AlvoConversaMensagens alvo{u"ana"_s, u"whatsapp:1"_s, u"5511"_s};
    EXPECT_EQ(retrato["alvo"],
              (Json{{"contaLumora", "ana"}, {"caixaId", "whatsapp:1"}, {"conversaId", "5511"}}));
    const AparenciaJanelaConversa lida = AparenciaJanelaConversa::deJson(retrato["aparencia"]);
    EXPECT_EQ(lida.tema, u"dark");
    EXPECT_EQ(lida.escalaFonte, 1.5);
    EXPECT_EQ(lida.pidPai, 4242);
    // The child reads it back strictly against its target.
    const LeituraConversaMensagens leitura = CodecJanelaConversa::lerLeitura(retrato["leitura"], alvo);
    ASSERT_EQ(leitura.mensagens.size(), 80);
    EXPECT_EQ(leitura.mensagens.first().id, u"w11");
    EXPECT_EQ(leitura.mensagens.last().id, u"w90");
    EXPECT_EQ(CodecJanelaConversa::lerConta(retrato["conta"], alvo).id, u"whatsapp:1");

    ASSERT_EQ(executar(C::ler, Json{{"limite", 3}, {"antes", leitura.mensagens.first().ts}}, &retrato),
              u"ok");
    const LeituraConversaMensagens antigas = CodecJanelaConversa::lerLeitura(retrato["leitura"], alvo);
    ASSERT_EQ(antigas.mensagens.size(), 3);
    EXPECT_EQ(antigas.mensagens.last().id, u"w10");
}

TEST_F(Relay, AnAttachmentComesUpInWholeChunksAndGoesOutOnce) {
    carregarCom(Json::array({contaWhats()}));
    guardarDoCliente(u"5511"_s, u"w1"_s, agoraS());
    abrir();
    const auto bytesDe = [](qint64 n) {
        QByteArray b(n, '\0');
        for (qint64 i = 0; i < n; ++i)
            b[i] = char(i * 7 + 3);
        return b;
    };
    // Exactly one chunk, then one chunk and one byte.
    for (const qint64 total : {qint64(65'536), qint64(65'537)}) {
        SCOPED_TRACE(total);
        const QByteArray bytes = bytesDe(total);
        const QString cap = iniciarUpload(total);
        ASSERT_FALSE(cap.isEmpty());
        EXPECT_TRUE(relay->emAtividade());
        EXPECT_EQ(parte(cap, 0, bytes.left(65'536)), u"ok");
        if (total > 65'536) {
            // Sending before the last chunk is refused and keeps the upload.
            EXPECT_EQ(enviar(cap), u"protocolo");
            EXPECT_EQ(parte(cap, 1, bytes.mid(65'536)), u"ok");
        }
        Json envio;
        ASSERT_EQ(enviar(cap, &envio), u"ok");
        EXPECT_TRUE(CodecJanelaConversa::lerEnvio(envio, controle->alvo()).mensagem);
        ASSERT_FALSE(servidor.mensagens.anexosRecebidos.isEmpty());
        EXPECT_EQ(servidor.mensagens.anexosRecebidos.last(), bytes);
        // Spent: the capability opens nothing any more.
        EXPECT_EQ(enviar(cap), u"consumida");
        EXPECT_FALSE(relay->emAtividade());
    }
    EXPECT_EQ(servidor.mensagens.anexosRecebidos.size(), 2);
}

TEST_F(Relay, AMalformedChunkClosesTheUploadForGood) {
    carregarCom(Json::array({contaWhats()}));
    abrir();
    struct Caso {
        const char* nome;
        qint64 total;
        int indice;
        QByteArray bytes;
        bool textoCru = false;
        QString base64Cru;
    };
    const QList<Caso> casos = {
        {"index 1 before 0", 100, 1, QByteArray(100, 'a')},
        {"a short chunk that does not finish", 70'000, 0, QByteArray(1'000, 'a')},
        {"past the declared total", 10, 0, QByteArray(11, 'a')},
        {"an empty chunk", 10, 0, QByteArray()},
        {"more than 64 KiB", 70'000, 0, QByteArray(65'537, 'a')},
        {"the URL-safe alphabet", 3, 0, {}, true, u"-_-_"_s},
        {"missing padding", 1, 0, {}, true, u"YQ"_s},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString cap = iniciarUpload(caso.total);
        const Json argumentos{{"uploadcap", json::js(cap)},
                              {"indice", caso.indice},
                              {"bytesBase64", json::js(caso.textoCru ? caso.base64Cru : base64(caso.bytes))}};
        EXPECT_EQ(executar(C::anexoParte, argumentos), u"protocolo");
        EXPECT_FALSE(relay->temUploadParaTeste());
        EXPECT_EQ(enviar(cap), u"consumida");
        EXPECT_EQ(executar(C::anexoCancelar, Json{{"uploadcap", json::js(cap)}}), u"consumida");
    }
    EXPECT_TRUE(servidor.mensagens.anexosRecebidos.isEmpty());
}

TEST_F(Relay, OneUploadAtATimeAndNoneOutlivesItsTwoMinutes) {
    carregarCom(Json::array({contaWhats()}));
    abrir();
    const QString primeiro = iniciarUpload(5);
    Json dados;
    EXPECT_EQ(executar(C::anexoIniciar, Json{{"nome", "b"}, {"mime", "image/png"}, {"total", 5}}, &dados),
              u"filaCheia");
    // A forged capability names no upload.
    EXPECT_EQ(parte(u"00000000-0000-4000-8000-000000000000"_s, 0, "abcde"), u"consumida");
    EXPECT_EQ(parte(primeiro, 0, "abcde"), u"ok");
    // Every chunk arrived, but 121 s after the start the upload is gone.
    relogio::RelogioManual::atual()->avancar(121'000);
    EXPECT_EQ(enviar(primeiro), u"consumida");
    EXPECT_FALSE(relay->emAtividade());
    // Cancelling frees the place for the next one.
    const QString segundo = iniciarUpload(5);
    EXPECT_EQ(executar(C::anexoCancelar, Json{{"uploadcap", json::js(segundo)}}), u"ok");
    EXPECT_FALSE(iniciarUpload(5).isEmpty());
    EXPECT_TRUE(servidor.mensagens.anexosRecebidos.isEmpty());
}

TEST_F(Relay, WhoOnlySeesUploadsNothingAndLosingTheRightToReplyDropsTheUpload) {
    carregarCom(Json::array({contaWhats(u"whatsapp:1"_s, u"ver"_s)}));
    abrir();
    EXPECT_EQ(executar(C::anexoIniciar, Json{{"nome", "a"}, {"mime", "image/png"}, {"total", 5}}),
              u"autorizacao");
    EXPECT_FALSE(relay->temUploadParaTeste());

    servidor.mensagens.contas = Json::array({contaWhats(u"whatsapp:1"_s, u"responder"_s)});
    aguardar(controle->atualizarCaixa());
    const QString cap = iniciarUpload(70'000);
    EXPECT_EQ(parte(cap, 0, QByteArray(65'536, 'x')), u"ok");
    servidor.mensagens.contas = Json::array({contaWhats(u"whatsapp:1"_s, u"ver"_s)});
    aguardar(controle->atualizarCaixa());
    EXPECT_FALSE(relay->temUploadParaTeste());
    EXPECT_EQ(parte(cap, 1, QByteArray(4'464, 'x')), u"autorizacao");
    EXPECT_TRUE(servidor.mensagens.anexosRecebidos.isEmpty());
    // Still the same account, only without the right to reply: the window stays valid.
    EXPECT_TRUE(relay->validaParaTeste());
}

TEST_F(Relay, MediaComeDownInChunksWithTheWholeSizeAndDigest) {
    carregarCom(Json::array({contaWhats()}));
    QByteArray bytes(100'000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    MensagemMsg m = MensagemMsg::deEvento(
        evento(u"msg"_s, u"5511"_s,
               Json{{"id", "f1"},
                    {"ts", agoraS()},
                    {"origem", "webhook"},
                    {"tipo", "image"},
                    {"midia", Json{{"id", "midia-a"}, {"mime", "image/png"}, {"nome", "a.png"}}}}));
    aguardar(banco()->gravarMensagem(m, u"ana"_s));
    servidor.mensagens.midias.insert(u"midia-a"_s, bytes);
    abrir();
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());

    const auto pedir = [&](qint64 inicio, qint64 limite, Json* dados) {
        return executar(C::obterMidia, Json{{"mensagemId", "f1"}, {"inicio", inicio}, {"limite", limite}},
                        dados);
    };
    Json primeira, segunda;
    ASSERT_EQ(pedir(0, 65'536, &primeira), u"ok");
    EXPECT_EQ(primeira["inicio"], 0);
    EXPECT_EQ(primeira["total"], 100'000);
    EXPECT_EQ(json::qs(primeira["sha256"]), digest);
    // A limit beyond the end gives the rest.
    ASSERT_EQ(pedir(65'536, 65'536, &segunda), u"ok");
    EXPECT_EQ(segunda["total"], primeira["total"]);
    EXPECT_EQ(segunda["sha256"], primeira["sha256"]);
    const QByteArray juntos = QByteArray::fromBase64(json::qs(primeira["bytesBase64"]).toLatin1()) +
                              QByteArray::fromBase64(json::qs(segunda["bytesBase64"]).toLatin1());
    EXPECT_EQ(juntos, bytes);
    // A change between two chunks only makes the next one read the medium again.
    estado().avisarMudanca();
    Json depois;
    ASSERT_EQ(pedir(65'536, 65'536, &depois), u"ok");
    EXPECT_EQ(depois, segunda);
    EXPECT_EQ(pedir(100'000, 10, nullptr), u"protocolo");
    EXPECT_EQ(pedir(-1, 10, nullptr), u"protocolo");

    // The medium changing while a chunk's read runs: "conflito", never a chunk of two readings.
    MensagemMsg outra = m;
    outra.id = u"f2"_s;
    outra.midia_id = u"midia-b"_s;
    aguardar(banco()->gravarMensagem(outra, u"ana"_s));
    servidor.servidor.roteirizar("GET", apoio::MensagensDaConta::prefixo() + u"/conta/whatsapp:1/midia"_s,
                                 [](const apoio::PedidoGravado&) {
                                     estado().avisarMudanca();
                                     apoio::Roteiro r;
                                     r.tipo = "application/octet-stream";
                                     r.corpo = "outra";
                                     return r;
                                 });
    EXPECT_EQ(executar(C::obterMidia, Json{{"mensagemId", "f2"}, {"inicio", 0}, {"limite", 10}}),
              u"conflito");
}

TEST_F(Relay, RefusalsKeepTheirMeaningAcrossTheWindow) {
    carregarCom(Json::array({contaWhats(), contaSite(u"site:w0123456789abcdef"_s)}));
    guardarDoCliente(u"5511"_s, u"w1"_s, agoraS());
    abrir();
    struct Caso {
        const char* nome;
        C comando;
        Json argumentos;
        const char16_t* esperado;
    };
    const QList<Caso> casos = {
        {"a conclusion reason outside the three", C::concluirSite, Json{{"motivo", "cansei"}}, u"protocolo"},
        {"an AI mode outside the four", C::definirModo, Json{{"modo", "turbo"}}, u"protocolo"},
        {"a priority outside the four", C::atendimentoPrioridade, Json{{"prioridade", "agora"}},
         u"protocolo"},
        {"a service state outside the three", C::atendimentoEstado, Json{{"estado", "talvez"}}, u"protocolo"},
        {"a person never offered", C::atribuir, Json{{"capacidade", "inventada"}}, u"protocolo"},
        {"a destination never offered", C::encaminhar, Json{{"mensagemId", "w1"}, {"capacidade", "x"}},
         u"protocolo"},
        {"a draft over a text the window did not see", C::guardarRascunho,
         Json{{"texto", "novo"}, {"textoEsperado", "outro"}}, u"conflito"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(executar(caso.comando, caso.argumentos), QStringView(caso.esperado));
    }
    Json guardou;
    ASSERT_EQ(executar(C::guardarRascunho, Json{{"texto", "oi"}, {"textoEsperado", ""}}, &guardou), u"ok");
    EXPECT_EQ(guardou, Json(true));
    EXPECT_FALSE(relay->emAtividade());
}

// A draft the window could not keep when it closed is told to the parent: one error line in
// the inbox's local log.
TEST_F(Relay, ADraftTheWindowLostIsOneErrorLineInTheLocalLog) {
    carregarCom(Json::array({contaWhats()}));
    abrir();
    const auto linhas = [] {
        servicos::log().esperarTudoParaTeste();
        QFile log(QDir(LogLocal::_pasta()).filePath(u"lumora.jsonl"_s));
        QList<Json> r;
        if (log.open(QIODevice::ReadOnly))
            for (const QByteArray& l : log.readAll().split('\n'))
                if (auto j = json::tentarLer(l);
                    j && (*j)["evento"] == "mensagens_rascunho_fechamento_falhou")
                    r << *j;
        return r;
    };
    const qsizetype antes = linhas().size();
    EXPECT_EQ(executar(C::registrarFalhaRascunho), u"ok");
    const QList<Json> depois = linhas();
    ASSERT_EQ(depois.size(), antes + 1);
    EXPECT_EQ(depois.last()["nivel"], "erro");
}

TEST_F(Relay, AnotherAccountSignedInRevokesTheRelayOnceAndRefusesEverythingAfter) {
    carregarCom(Json::array({contaWhats()}));
    abrir();
    EXPECT_TRUE(relay->validaParaTeste());
    EXPECT_EQ(executar(C::abrir), u"ok");
    conta.trocar(u"bia"_s);
    girar(50);
    EXPECT_FALSE(relay->validaParaTeste());
    EXPECT_TRUE(relay->revogado());
    // Every caller gets the same, finished revocation.
    aguardar(relay->revogar());
    aguardar(relay->revogar());
    for (C c : {C::ler, C::enviarTexto, C::anexoIniciar, C::fechar})
        EXPECT_EQ(executar(c, Json{{"texto", "oi"}}), u"sessaoRevogada");
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/texto"_s).isEmpty());
}

TEST_F(Relay, TheOpenersCheckAndADisposedControllerEndTheWindow) {
    carregarCom(Json::array({contaWhats()}));
    abrir();
    janelaValida = false;
    EXPECT_EQ(executar(C::ler), u"sessaoRevogada");
    janelaValida = true;
    EXPECT_TRUE(relay->validaParaTeste());
    controle->dispose();
    EXPECT_FALSE(relay->validaParaTeste());
    EXPECT_EQ(executar(C::ler), u"sessaoRevogada");
}

TEST_F(Relay, SigningOutClosesTheWindowsPortAndARevokedWindowCannotOpen) {
    carregarCom(Json::array({contaWhats()}));
    controle = std::make_unique<ControleConversaLocal>(estado(), ControleConversaLocal::AbrirNotificacoes{},
                                                       u"whatsapp:1"_s, u"5511"_s, std::nullopt, true);
    relay = aguardar(
        RelayPaiConversaMensagens::abrir([this] { return janelaValida; }, aparencia, controle.get()));
    const int porta = relay->configuracao().porta();
    const auto aceita = [porta] {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(porta));
        return s.waitForConnected(2'000);
    };
    ASSERT_TRUE(aceita());
    conta.trocar(u""_s);
    ASSERT_TRUE(apoio::girarAte([&] { return relay->revogado() && relay->servidor()->revogado(); }));
    girar(50);
    EXPECT_FALSE(aceita());
    EXPECT_EQ(executar(C::ler), u"sessaoRevogada");

    // A window no longer valid when the relay is built gets no server at all.
    relay.reset();
    janelaValida = false;
    conta.trocar(u"ana"_s);
    EXPECT_EQ(desfecho([&]() -> QCoro::Task<Json> {
                  auto r = co_await RelayPaiConversaMensagens::abrir([] { return false; }, aparencia,
                                                                     controle.get());
                  co_return Json();
              }()),
              u"sessaoRevogada");
}

TEST_F(Relay, TheWindowsControllerWorksTheConversationOverTheRealLoopback) {
    carregarCom(Json::array({contaWhats()}));
    for (int i = 1; i <= 4; ++i)
        guardarDoCliente(u"5511"_s, u"w"_s + QString::number(i), agoraS() - 100 + i);
    controle = std::make_unique<ControleConversaLocal>(estado(), ControleConversaLocal::AbrirNotificacoes{},
                                                       u"whatsapp:1"_s, u"5511"_s, std::nullopt, true);
    relay = aguardar(
        RelayPaiConversaMensagens::abrir([this] { return janelaValida; }, aparencia, controle.get()));
    std::unique_ptr<ControleConversaRemoto> remoto =
        comORelogioAndando(ControleConversaRemoto::conectar(relay->configuracao()));
    EXPECT_TRUE(remoto->vivo());
    EXPECT_EQ(remoto->alvo(), (AlvoConversaMensagens{u"ana"_s, u"whatsapp:1"_s, u"5511"_s}));
    EXPECT_EQ(remoto->aparencia().tema, u"dark");
    ASSERT_TRUE(remoto->leituraAtual());
    ASSERT_EQ(remoto->leituraAtual()->mensagens.size(), 4);
    EXPECT_EQ(remoto->leituraAtual()->mensagens.last().id, u"w4");

    // A 65,537-byte attachment crosses in two chunks and leaves once, whole.
    QByteArray bytes(65'537, 'p');
    bytes[0] = '\x89';
    const EnvioDaConversa envio = comORelogioAndando(
        remoto->enviarAnexo(bytes, u"olha"_s, u"image/png"_s, u"/tmp/x/foto.png"_s, false));
    ASSERT_TRUE(envio.mensagem);
    ASSERT_EQ(servidor.mensagens.anexosRecebidos.size(), 1);
    EXPECT_EQ(servidor.mensagens.anexosRecebidos[0], bytes);
    EXPECT_FALSE(relay->temUploadParaTeste());

    // Signing out: the relay revokes, the port closes and the window's controller gives up.
    QSignalSpy mudou(remoto.get(), &ControleConversaMensagens::mudou);
    conta.trocar(u""_s);
    ASSERT_TRUE(apoio::girarAte([&] { return relay->revogado(); }));
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            relogio::RelogioManual::atual()->avancar(ControleConversaRemoto::pulsoMs);
            return !remoto->valido();
        },
        20'000));
    EXPECT_GE(mudou.count(), 1);
    EXPECT_FALSE(remoto->conta());
    remoto->dispose();
}

TEST_F(Relay, TheWindowReadsPastAPageOfMessagesThatShareOneSecond) {
    carregarCom(Json::array({contaWhats()}));
    // Imported history: 260 messages in one second, more than one page of the window's reading.
    const qint64 segundo = agoraS() - 500;
    for (int i = 1; i <= 260; ++i)
        guardarDoCliente(u"5511"_s, u"s"_s + QString::number(i), segundo);
    controle = std::make_unique<ControleConversaLocal>(estado(), ControleConversaLocal::AbrirNotificacoes{},
                                                       u"whatsapp:1"_s, u"5511"_s, std::nullopt, true);
    relay = aguardar(
        RelayPaiConversaMensagens::abrir([this] { return janelaValida; }, aparencia, controle.get()));
    std::unique_ptr<ControleConversaRemoto> remoto =
        comORelogioAndando(ControleConversaRemoto::conectar(relay->configuracao()));
    const auto ids = [](const std::optional<LeituraConversaMensagens>& l) {
        QStringList r;
        if (l)
            for (const MensagemMsg& m : l->mensagens)
                r << m.id;
        return r;
    };
    // 250 wanted: a page of 200 and one more page from inside the same second.
    const QStringList janela = ids(comORelogioAndando(remoto->ler(250)));
    QStringList esperadas;
    for (int i = 11; i <= 260; ++i)
        esperadas << u"s"_s + QString::number(i);
    EXPECT_EQ(janela, esperadas);
    // And an older page goes on from the oldest message held, across the window's protocol.
    const QStringList anteriores = ids(comORelogioAndando(remoto->ler(20, segundo, u"s11"_s)));
    esperadas.clear();
    for (int i = 1; i <= 10; ++i)
        esperadas << u"s"_s + QString::number(i);
    EXPECT_EQ(anteriores, esperadas);
    remoto->dispose();
}

TEST_F(Relay, ARevocationWaitsForTheCommandStillRunning) {
    carregarCom(Json::array({contaWhats()}));
    guardarDoCliente(u"5511"_s, u"w1"_s, agoraS());
    apoio::Roteiro lento = apoio::Roteiro::json(200, R"({"sugestoes":["Claro!"]})");
    lento.segurarCabecaMs = 300;
    servidor.servidor.roteirizar("POST", apoio::MensagensDaConta::prefixo() + u"/ia/sugerir"_s, lento);
    abrir();
    QStringList ordem;
    auto comando = [](RelayPaiConversaMensagens* r, QStringList& ordem) -> QCoro::Task<> {
        try {
            co_await r->executarParaTeste(C::sugerir, Json::object());
            ordem << u"sugestão"_s;
        } catch (const std::exception&) {
            ordem << u"sugestão recusada"_s;
        }
    }(relay.get(), ordem);
    ASSERT_TRUE(relay->emAtividade());
    auto revogacao = [](RelayPaiConversaMensagens* r, QStringList& ordem) -> QCoro::Task<> {
        co_await r->revogar();
        ordem << u"revogada"_s;
    }(relay.get(), ordem);
    // A second caller waits for the same revocation.
    auto outra = [](RelayPaiConversaMensagens* r, QStringList& ordem) -> QCoro::Task<> {
        co_await r->revogar();
        ordem << u"revogada também"_s;
    }(relay.get(), ordem);
    EXPECT_TRUE(ordem.isEmpty());
    // The stand-in holds its answer on the clock.
    avancar(100, 20);
    EXPECT_TRUE(ordem.isEmpty()) << "nothing ends while the command runs";
    avancar(400, 20);
    ASSERT_TRUE(apoio::girarAte([&] { return ordem.size() == 3; }, 10'000));
    // The command ends first (refused: the window was revoked meanwhile), then the revocation.
    EXPECT_EQ(ordem.first(), u"sugestão recusada");
    EXPECT_TRUE(ordem.mid(1).contains(u"revogada"_s));
    EXPECT_FALSE(relay->emAtividade());
}

TEST_F(Relay, ASnapshotTooLargeForOneAnswerIsRefusedWithItsSize) {
    carregarCom(Json::array({contaWhats()}));
    // 200 messages of 6,000 characters: about 1.2 MB of snapshot, past the answer's limit.
    for (int i = 1; i <= 200; ++i)
        aguardar(banco()->gravarMensagem(
            MensagemMsg::deEvento(doCliente(u"5511"_s, u"g"_s + QString::number(i), agoraS() - 1'000 + i,
                                            QString(6'000, QChar(u'a' + i % 26)))),
            u"ana"_s));
    abrir();
    EXPECT_EQ(executar(C::ler, Json{{"limite", 200}}), u"tamanho");
    Json retrato;
    ASSERT_EQ(executar(C::ler, Json{{"limite", 100}}, &retrato), u"ok");
    EXPECT_LE(janela_mensagens_protocolo::bytesCanonicos(retrato).size(),
              RelayPaiConversaMensagens::maiorDocumento);
}

TEST_F(Relay, AWindowConcludesAWebsiteChatUnderTheReasonTheServerKnows) {
    const QString caixa = u"site:w0123456789abcdef"_s;
    carregarCom(Json::array({Json{{"id", json::js(caixa)}, {"canal", "site"}, {"papel", "dono"}}}));
    const QString rota = u"/site/w0123456789abcdef/conversa/5511"_s;
    servidor.servidor.roteirizar(
        "POST", apoio::MensagensDaConta::prefixo() + rota,
        apoio::Roteiro::json(200, json::bytes(Json{{"ok", true},
                                                   {"conversa", Json{{"conta", json::js(caixa)},
                                                                     {"conversa", "5511"},
                                                                     {"t", "site_estado"}}}})));
    abrir(caixa, u"5511"_s);
    const std::pair<const char*, const char*> motivos[] = {
        {"semResposta", "sem_resposta"}, {"resolvida", "resolvida"}, {"outro", "outro"}};
    for (const auto& [daJanela, doServidor] : motivos) {
        EXPECT_EQ(executar(C::concluirSite, Json{{"motivo", daJanela}}), u"ok") << daJanela;
        EXPECT_EQ(json::ler(servidor.mensagens.pedidos("POST", rota).last().corpo),
                  (Json{{"acao", "concluir"}, {"motivo", doServidor}}));
    }
    EXPECT_EQ(servidor.mensagens.pedidos("POST", rota).size(), 3);
}

TEST_F(Relay, AWindowsNotificationRequestIsAnsweredOnceTheMainWindowShowsTheSettings) {
    const QString caixa = u"site:w0123456789abcdef"_s;
    carregarCom(Json::array({contaSite(caixa), contaWhats()}));
    QWidget principal;
    // How the main window's opener behaves, and what the window's command then ends with (the
    // window's server answers a failure as "falhaNoComando").
    static constexpr const char* kNaoSalvou = "falha: Bad state: Não foi possível salvar";
    enum class Abridor { mostra, naoMostra, falha };
    struct Caso {
        const char* nome;
        Abridor abridor;
        bool valida;
        const char* esperado;
        int aberturas;
    };
    const Caso casos[] = {
        {"shown", Abridor::mostra, true, "ok", 1},
        {"ended without showing", Abridor::naoMostra, true, kNaoSalvou, 1},
        {"failed to load", Abridor::falha, true, kNaoSalvou, 1},
        {"request no longer valid", Abridor::mostra, false, kNaoSalvou, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        bool valida = caso.valida;
        int aberturas = 0;
        std::optional<janelas_mensagens::PedidoDeNotificacoesSite> recebido;
        auto fim = std::make_shared<SinalDeFim>();
        const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
        janelas_mensagens::AbridorDeNotificacoesSite abridor =
            [&, fim](QWidget* contexto, janelas_mensagens::PedidoDeNotificacoesSite pedido) -> QCoro::Task<> {
            EXPECT_EQ(contexto, &principal);
            ++aberturas;
            recebido = pedido;
            if (caso.abridor == Abridor::falha) throw ErroDeEstado(u"falhou"_s);
            if (caso.abridor == Abridor::mostra) pedido.aoAbrir();
            // The settings stay open in the main window until the request lapses.
            if (caso.abridor == Abridor::mostra) co_await fim->aguardar();
        };
        controle = std::make_unique<ControleConversaLocal>(
            estado(),
            [&]() -> QCoro::Task<> {
                return janelas_mensagens::notificacoesNoPai(
                    &principal, caixa, sessao, controle.get(), [&valida] { return valida; }, abridor);
            },
            caixa, u"5511"_s, std::nullopt, true);
        relay = std::make_unique<RelayPaiConversaMensagens>([this] { return janelaValida; }, aparencia,
                                                            controle.get());
        EXPECT_EQ(executar(C::configurarNotificacoesSite), QString::fromUtf8(caso.esperado));
        EXPECT_EQ(aberturas, caso.aberturas);
        if (caso.abridor == Abridor::mostra && caso.valida) {
            ASSERT_TRUE(recebido);
            EXPECT_EQ(recebido->siteId, u"w0123456789abcdef");
            EXPECT_EQ(recebido->sessao.conta(), sessao.conta());
            ASSERT_TRUE(recebido->custodia);
            EXPECT_TRUE(recebido->custodia->valido());
            // The request lapses (the window's account goes): the custody tells the settings.
            QSignalSpy mudou(recebido->custodia.get(), &janelas_mensagens::CustodiaDoPedido::mudou);
            valida = false;
            Q_EMIT controle->mudou();
            EXPECT_EQ(mudou.count(), 1);
            EXPECT_FALSE(recebido->custodia->valido());
        }
        fim->completar();
        girar(20);
        aguardar(relay->revogar());
        relay.reset();
        controle->dispose();
        controle.reset();
    }
    // Another channel's conversation has no website chat settings to open.
    controle = std::make_unique<ControleConversaLocal>(
        estado(),
        [&]() -> QCoro::Task<> {
            return janelas_mensagens::notificacoesNoPai(
                &principal, u"whatsapp:1"_s, MensagensApi::capturarSessao(), controle.get(),
                [] { return true; },
                [](QWidget*, janelas_mensagens::PedidoDeNotificacoesSite p) -> QCoro::Task<> {
                    p.aoAbrir();
                    co_return;
                });
        },
        u"whatsapp:1"_s, u"5511"_s, std::nullopt, true);
    relay = std::make_unique<RelayPaiConversaMensagens>([this] { return janelaValida; }, aparencia,
                                                        controle.get());
    EXPECT_EQ(executar(C::configurarNotificacoesSite), QString::fromUtf8(kNaoSalvou));
}
