#include "ia_local/ponte/ponte_pc.h"

#include "apoio/cofre_na_memoria.h"
#include "apoio/motor_da_ponte_simulado.h"
#include "apoio/repasse_da_ponte_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/portas/chaves_da_fila.h"
#include "ia_local/ponte/ponte_celular.h"
#include "ia_local/ponte/ponte_cripto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

void girarPor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

Json lerArquivo(const QString& caminho) {
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return json::ler(f.readAll());
}

// The phone's side, played by the test over a real channel with the real cipher.
struct CelularDeTeste {
    std::shared_ptr<CanalDaPonte> canal;
    std::shared_ptr<SessaoCifrada> cifra;

    std::optional<Json> plano(int limiteMs = 20'000) {
        auto q = apoio::aguardar(canal->proximo(), limiteMs);
        if (!q) return std::nullopt;
        return PonteProtocolo::lerLinha(*q).value_or(Json::object());
    }
    void enviarPlano(const Json& o) { canal->enviar(json::texto(o)); }
    void selar(const Json& o) {
        apoio::aguardar(cifra->selarEEnviar(o, [this](const QString& s) {
            canal->enviar(json::texto(Json{{"t", "q"}, {"d", json::js(s)}}));
        }));
    }
    // The next sealed frame, or none when the channel closed.
    std::optional<Json> aberto(int limiteMs = 20'000) {
        auto p = plano(limiteMs);
        if (!p) return std::nullopt;
        EXPECT_EQ(p->value("t", ""), "q") << p->dump();
        return apoio::aguardar(cifra->abrir(json::qs(p->value("d", Json()))));
    }
    bool fechaSemResposta(int limiteMs = 20'000) { return !plano(limiteMs).has_value(); }
};

struct Pareado {
    QString ap;
    ParDaPonte par;
};

class PontePc : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        ponte = std::make_unique<PonteDoPc>(
            [this](bool ligar) -> QCoro::Task<> {
                acoes << ligar;
                co_return;
            },
            []() -> QCoro::Task<Json> {
                co_return Json{{"ativo", true}, {"modelos", Json::array()}};
            },
            [this] { return motor.visao(estadoDoMotor); },
            [this]() -> QCoro::Task<std::optional<CredencialDaConta>> {
                co_return assincrono::copia(credencial);
            },
            &cofre);
        ponte->definirEscutaParaTeste(QHostAddress::LocalHost, 0, 0);
        apoio::aguardar(ponte->carregar(pasta.path()));
    }
    void TearDown() override {
        // Every session, and every close scheduled after a refusal or a pairing, runs to its
        // end before the next test.
        if (ponte) apoio::aguardar(ponte->encerrar());
        EXPECT_TRUE(apoio::girarAte([&] { return ponte->sessoesAtivas() == 0; }, 10'000));
        ponte.reset();
        girarPor(700);
    }

    void ligarNaRede() {
        apoio::aguardar(ponte->definirUsarNoCelular(true, true));
        ASSERT_TRUE(ponte->portaEmUso().has_value());
    }
    CelularDeTeste conectar() {
        CelularDeTeste c;
        c.canal = apoio::aguardar(CanalTcp::conectar(u"127.0.0.1"_s, *ponte->portaEmUso()));
        return c;
    }
    // Sends the pairing request and returns the first answer.
    std::optional<Json> pedirPareamento(const ConviteDaPonte& convite, const QString& ap,
                                        const ParDaPonte& par, const QString& nome,
                                        CelularDeTeste* fora = nullptr) {
        CelularDeTeste c = conectar();
        const QByteArray chave = apoio::aguardar(
            PonteCripto::chaveDoPareamento(ap, par.privada, convite.pc, convite.k, convite.s));
        const QString selo = apoio::aguardar(
            PonteCripto::selar(chave, Json{{"nome", json::js(nome)}, {"plat", "linux"}},
                               PonteCripto::contexto(PonteCripto::kRotuloDoPareamento, convite.pc, ap)));
        c.enviarPlano(Json{{"t", "parear"},
                           {"pc", json::js(convite.pc)},
                           {"ap", json::js(ap)},
                           {"pub", json::js(ChavesDaFila::b64(par.publica))},
                           {"selo", json::js(selo)}});
        auto r = c.plano();
        if (r && r->value("t", "") == "pareado") {
            const Json ok = apoio::aguardar(
                PonteCripto::abrir(chave, json::qs(r->value("selo", Json())),
                                   PonteCripto::contexto(PonteCripto::kRotuloDaResposta, convite.pc, ap)));
            EXPECT_EQ(ok.value("ok", false), true);
            EXPECT_EQ(json::qs(ok.value("nome", Json())), PonteDoPc::nome());
        }
        if (fora) *fora = c;
        return r;
    }
    Pareado parear(const QString& nome = u"Celular da Ana"_s) {
        const ConviteDaPonte convite = apoio::aguardar(ponte->novoConvite());
        Pareado p{ChavesDaFila::b64(PonteCripto::aleatorio(12)), apoio::aguardar(PonteCripto::novoPar())};
        const auto r = pedirPareamento(convite, p.ap, p.par, nome);
        EXPECT_TRUE(r && r->value("t", "") == "pareado");
        return p;
    }
    // A hello of a paired device; the state frame is checked and the channel returned.
    CelularDeTeste ola(const Pareado& p, CelularDeTeste c) {
        const QByteArray nc = PonteCripto::aleatorio(16);
        c.enviarPlano(Json{{"t", "ola"},
                           {"pc", json::js(ponte->pc())},
                           {"ap", json::js(p.ap)},
                           {"nc", json::js(ChavesDaFila::b64(nc))}});
        const auto r = c.plano();
        EXPECT_TRUE(r && r->value("t", "") == "ola");
        if (!r) return c;
        const QByteArray ns = ChavesDaFila::deB64(json::qs(r->value("ns", Json())));
        const QByteArray segredo = apoio::aguardar(
            PonteCripto::segredoDoAparelho(p.ap, p.par.privada, ponte->pc(), ponte->publica()));
        c.cifra = apoio::aguardar(SessaoCifrada::criar(nc, ns, segredo, false));
        const auto estado = c.aberto();
        EXPECT_TRUE(estado && estado->value("op", "") == "estado");
        return c;
    }
    // The frames of one chat up to its last ("fim" or "erro"), or up to the close.
    std::vector<Json> chat(CelularDeTeste& c, const QString& id, int limiteMs = 20'000) {
        std::vector<Json> quadros;
        while (auto q = c.aberto(limiteMs)) {
            if (json::qs(q->value("id", Json())) != id) continue;
            quadros.push_back(*q);
            const std::string op = q->value("op", "");
            if (op == "fim" || op == "erro") break;
        }
        return quadros;
    }

    QTemporaryDir pasta;
    apoio::CofreNaMemoria cofre;
    apoio::MotorDaPonteSimulado motor;
    QString estadoDoMotor = u"ligado"_s;
    std::optional<CredencialDaConta> credencial;
    QList<bool> acoes;
    std::unique_ptr<PonteDoPc> ponte;
};

} // namespace

TEST_F(PontePc, ArquivoDaPonteDonoSoEChavesNaOrdem) {
    ligarNaRede();
    const QString arquivo = QDir(pasta.path()).filePath(u"ponte.json"_s);
    ASSERT_TRUE(QFileInfo::exists(arquivo)) << "uma identidade nova é salva";
    EXPECT_EQ(ponte->pc().size(), 16);
    EXPECT_EQ(ponte->publica().size(), 32);
    apoio::aguardar(ponte->definirEquipe(u"zeta"_s, true));
    apoio::aguardar(ponte->definirEquipe(u"alfa"_s, true));
    parear(QString(70, u'n'));
    const Json o = lerArquivo(arquivo);
    std::vector<std::string> chaves;
    for (auto it = o.begin(); it != o.end(); ++it)
        chaves.push_back(it.key());
    EXPECT_EQ(chaves,
              (std::vector<std::string>{"usarNoCelular", "controleRemoto", "pc", "aparelhos", "equipes"}));
    EXPECT_EQ(o.at("equipes"), Json({"alfa", "zeta"}));
    EXPECT_EQ(o.at("usarNoCelular"), true);
    ASSERT_EQ(o.at("aparelhos").size(), 1u);
    EXPECT_EQ(json::qs(o.at("aparelhos")[0].at("nome")), QString(60, u'n'));
    EXPECT_EQ(o.at("aparelhos")[0].at("via"), "casa");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(arquivo).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Read back: the same identity and devices.
    PonteDoPc outra(
        {}, {}, [] { return MotorParaPonte{}; }, {}, &cofre);
    apoio::aguardar(outra.carregar(pasta.path()));
    EXPECT_EQ(outra.pc(), ponte->pc());
    EXPECT_EQ(outra.publica(), ponte->publica());
    EXPECT_EQ(outra.aparelhos().size(), 1u);
    EXPECT_TRUE(outra.usarNoCelular());
}

TEST_F(PontePc, ArquivoRuimDaUmaIdentidadeNovaEGuardaOAntigo) {
    const QString arquivo = QDir(pasta.path()).filePath(u"ponte.json"_s);
    const QString pcAntigo = ponte->pc();
    struct Caso {
        const char* nome;
        QByteArray conteudo;
        bool identidadeNova;
        bool usar;
    };
    const QString k = ChavesDaFila::b64(PonteCripto::aleatorio(32));
    const std::vector<Caso> casos{
        {"chave de 31 bytes",
         json::bytes(Json{{"pc", "p"}, {"k", json::utf8(ChavesDaFila::b64(QByteArray(31, 'k')))}}), true,
         false},
        {"não é JSON", "{isto não", true, false},
        {"texto \"true\"",
         json::bytes(Json{{"usarNoCelular", "true"}, {"pc", "pc-fixo"}, {"k", json::utf8(k)}}), false, false},
        {"true de verdade",
         json::bytes(Json{{"usarNoCelular", true}, {"pc", "pc-fixo"}, {"k", json::utf8(k)}}), false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QDir(pasta.path()).removeRecursively();
        QDir().mkpath(pasta.path());
        {
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.conteudo);
        }
        apoio::CofreNaMemoria vazio;
        PonteDoPc p(
            {}, {}, [] { return MotorParaPonte{}; }, {}, &vazio);
        apoio::aguardar(p.carregar(pasta.path()));
        EXPECT_EQ(p.usarNoCelular(), c.usar);
        if (c.identidadeNova) {
            EXPECT_NE(p.pc(), u"p"_s);
            EXPECT_EQ(p.pc().size(), 16);
            EXPECT_EQ(json::qs(lerArquivo(arquivo).at("pc")), p.pc()) << "a identidade nova foi salva";
            const QStringList guardados = QDir(pasta.path()).entryList({u"ponte.json.*"_s}, QDir::Files);
            EXPECT_EQ(guardados.size(), 1) << "o arquivo antigo fica guardado ao lado";
        } else {
            EXPECT_EQ(p.pc(), u"pc-fixo"_s);
        }
    }
    EXPECT_FALSE(pcAntigo.isEmpty());
}

// The private key lives in the secret store: never in "ponte.json", so a copy of the file
// alone opens no recorded session. A file of before keeps its identity, moved into the store;
// a store that cannot be reached at the load makes no new identity.
TEST_F(PontePc, AChaveDaPonteFicaNoCofreNuncaNoArquivo) {
    ligarNaRede();
    const QString arquivo = QDir(pasta.path()).filePath(u"ponte.json"_s);
    const QString nome = u"ponte_pc_chave_"_s + ponte->pc();
    ASSERT_TRUE(cofre.itens.contains(nome));
    EXPECT_EQ(ChavesDaFila::deB64(cofre.itens.value(nome)).size(), 32);
    parear();
    EXPECT_FALSE(lerArquivo(arquivo).contains("k")) << lerArquivo(arquivo).dump();
    QFile bruto(arquivo);
    ASSERT_TRUE(bruto.open(QIODevice::ReadOnly));
    EXPECT_FALSE(bruto.readAll().contains(cofre.itens.value(nome).toUtf8()));
    bruto.close();
    apoio::aguardar(ponte->encerrar());

    // A file written before, with its key inside: the same identity, the key moved.
    const ParDaPonte par = apoio::aguardar(PonteCripto::novoPar());
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json::bytes(Json{{"usarNoCelular", true},
                                 {"pc", "pc-de-antes"},
                                 {"k", json::utf8(ChavesDaFila::b64(par.privada))},
                                 {"aparelhos", Json::array()}}));
    }
    apoio::CofreNaMemoria novo;
    PonteDoPc antiga(
        {}, {}, [] { return MotorParaPonte{}; }, {}, &novo);
    apoio::aguardar(antiga.carregar(pasta.path()));
    EXPECT_EQ(antiga.pc(), u"pc-de-antes"_s);
    EXPECT_EQ(antiga.publica(), par.publica);
    EXPECT_EQ(ChavesDaFila::deB64(novo.itens.value(u"ponte_pc_chave_pc-de-antes"_s)), par.privada);
    EXPECT_FALSE(lerArquivo(arquivo).contains("k")) << "rewritten without it";

    // The store cannot be reached now: no new identity, the bridge stays down, and up once it
    // answers again.
    novo.falharLeituras = true;
    PonteDoPc semCofre(
        {}, {}, [] { return MotorParaPonte{}; }, {}, &novo);
    semCofre.definirEscutaParaTeste(QHostAddress::LocalHost, 0, 0);
    apoio::aguardar(semCofre.carregar(pasta.path()));
    EXPECT_EQ(semCofre.pc(), u"pc-de-antes"_s);
    EXPECT_EQ(json::qs(lerArquivo(arquivo).at("pc")), u"pc-de-antes"_s);
    EXPECT_TRUE(QDir(pasta.path()).entryList({u"ponte.json.*"_s}, QDir::Files).isEmpty());
    apoio::aguardar(semCofre.sincronizar(true));
    EXPECT_FALSE(semCofre.ativa());
    novo.falharLeituras = false;
    apoio::aguardar(semCofre.sincronizar(true));
    EXPECT_TRUE(semCofre.ativa());
    EXPECT_EQ(semCofre.publica(), par.publica);
    apoio::aguardar(semCofre.encerrar());

    // The store lost the key (a reset keyring): a new identity, the old file kept aside.
    novo.itens.clear();
    PonteDoPc perdida(
        {}, {}, [] { return MotorParaPonte{}; }, {}, &novo);
    apoio::aguardar(perdida.carregar(pasta.path()));
    EXPECT_NE(perdida.pc(), u"pc-de-antes"_s);
    EXPECT_EQ(QDir(pasta.path()).entryList({u"ponte.json.*"_s}, QDir::Files).size(), 1);
}

TEST_F(PontePc, PareamentoPorConviteDeUmaVezSo) {
    ligarNaRede();
    QList<QString> pareados;
    QObject::connect(ponte.get(), &PonteDoPc::pareado, [&](const QString& n) { pareados << n; });
    const qint64 antes = relogio::agoraMs();
    const ConviteDaPonte convite = apoio::aguardar(ponte->novoConvite());
    EXPECT_TRUE(convite.texto().startsWith(u"lumoraponte:1:"_s));
    EXPECT_GE(convite.x - antes, 300'000 - 50);
    EXPECT_LE(convite.x - relogio::agoraMs(), 300'000);
    EXPECT_EQ(ConviteDaPonte::ler(convite.texto(), relogio::agoraMs()).k, ponte->publica());

    const ParDaPonte par = apoio::aguardar(PonteCripto::novoPar());
    // A wrong secret is refused and leaves the invitation usable.
    ConviteDaPonte errado = convite;
    errado.s = PonteCripto::aleatorio(16);
    EXPECT_EQ(pedirPareamento(errado, u"ap-1"_s, par, u"x"_s),
              Json({{"t", "recusa"}, {"motivo", "convite"}}));
    EXPECT_EQ(pedirPareamento(convite, u"ap-1"_s, par, u"   "_s)->value("t", ""), "pareado");
    ASSERT_EQ(ponte->aparelhos().size(), 1u);
    EXPECT_EQ(ponte->aparelhos()[0].nome, u"Celular"_s);
    EXPECT_EQ(ponte->aparelhos()[0].pub, par.publica);
    EXPECT_EQ(pareados, QList<QString>{u"Celular"_s});
    // Used up.
    EXPECT_EQ(pedirPareamento(convite, u"ap-2"_s, par, u"x"_s),
              Json({{"t", "recusa"}, {"motivo", "convite"}}));

    // The same device pairing again replaces its entry.
    const ConviteDaPonte outro = apoio::aguardar(ponte->novoConvite());
    EXPECT_EQ(pedirPareamento(outro, u"ap-1"_s, par, u"Novo"_s)->value("t", ""), "pareado");
    ASSERT_EQ(ponte->aparelhos().size(), 1u);
    EXPECT_EQ(ponte->aparelhos()[0].nome, u"Novo"_s);

    // Malformed requests close without an answer; another computer is refused.
    const ConviteDaPonte terceiro = apoio::aguardar(ponte->novoConvite());
    EXPECT_EQ(pedirPareamento(terceiro, QString(65, u'a'), par, u"x"_s), std::nullopt);
    ParDaPonte curta = par;
    curta.publica = par.publica.left(31);
    EXPECT_EQ(pedirPareamento(terceiro, u"ap-3"_s, curta, u"x"_s), std::nullopt);
    ConviteDaPonte outroPc = terceiro;
    outroPc.pc = u"outro"_s;
    EXPECT_EQ(pedirPareamento(outroPc, u"ap-3"_s, par, u"x"_s),
              Json({{"t", "recusa"}, {"motivo", "outro_pc"}}));
    // An expired invitation is refused and dropped.
    auto& relogio = relogio::RelogioManual::instalar(relogio::agoraMs());
    struct Desinstalar {
        ~Desinstalar() { relogio::RelogioManual::desinstalar(); }
    } desinstalar;
    relogio.avancar(300'001);
    EXPECT_EQ(pedirPareamento(terceiro, u"ap-3"_s, par, u"x"_s),
              Json({{"t", "recusa"}, {"motivo", "convite"}}));
    // The refused session closes 300 ms later on the same clock.
    girarPor(100);
    relogio.avancar(300);
    ASSERT_TRUE(apoio::girarAte([&] { return ponte->sessoesAtivas() == 0; }, 10'000));
    relogio::RelogioManual::desinstalar();
}

TEST_F(PontePc, OlaRecusasEOperacoesSeladas) {
    ligarNaRede();
    const Pareado p = parear();
    // Another computer: refused, closed about 300 ms later.
    {
        CelularDeTeste c = conectar();
        c.enviarPlano(Json{{"t", "ola"},
                           {"pc", "outro"},
                           {"ap", json::js(p.ap)},
                           {"nc", json::js(ChavesDaFila::b64(PonteCripto::aleatorio(16)))}});
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(c.plano(), Json({{"t", "recusa"}, {"motivo", "outro_pc"}}));
        EXPECT_TRUE(c.fechaSemResposta());
        EXPECT_GE(t.elapsed(), 250);
    }
    // Unknown device, short nonce, a carrier before the hello, a frame that is not JSON.
    {
        CelularDeTeste c = conectar();
        c.enviarPlano(Json{{"t", "ola"},
                           {"pc", json::js(ponte->pc())},
                           {"ap", "estranho"},
                           {"nc", json::js(ChavesDaFila::b64(PonteCripto::aleatorio(16)))}});
        EXPECT_EQ(c.plano(), Json({{"t", "recusa"}, {"motivo", "revogado"}}));
    }
    for (const QString& quadro :
         {QString(json::texto(Json{{"t", "ola"},
                                   {"pc", json::js(ponte->pc())},
                                   {"ap", json::js(p.ap)},
                                   {"nc", json::js(ChavesDaFila::b64(PonteCripto::aleatorio(15)))}})),
          QString(json::texto(Json{{"t", "q"}, {"d", "abc"}})), u"nada disso"_s}) {
        CelularDeTeste c = conectar();
        c.canal->enviar(quadro);
        EXPECT_TRUE(c.fechaSemResposta()) << quadro;
    }

    CelularDeTeste c = ola(p, conectar());
    ASSERT_TRUE(c.cifra);
    EXPECT_EQ(ponte->aparelhos()[0].via, u"casa"_s);
    c.selar({{"op", "ping"}});
    EXPECT_EQ(c.aberto(), Json({{"op", "pong"}}));
    c.selar({{"op", "estado"}});
    const auto estado = c.aberto();
    ASSERT_TRUE(estado);
    EXPECT_EQ(estado->at("motor"), "ligado");
    EXPECT_EQ(estado->at("modelo"), "modelo-local");
    EXPECT_EQ(estado->at("porta"), *ponte->portaEmUso());
    EXPECT_EQ(estado->at("controle"), false);
    // Listening on one address, that is the address phones are told.
    EXPECT_EQ(estado->at("enderecos"),
              Json::array({json::utf8(u"127.0.0.1:"_s + QString::number(*ponte->portaEmUso()))}));
    c.selar({{"op", "maquina"}});
    EXPECT_EQ(c.aberto(), Json({{"op", "maquina"}, {"ativo", true}, {"modelos", Json::array()}}));
    // Remote control off: "motor" only answers the state.
    c.selar({{"op", "motor"}, {"acao", "ligar"}});
    EXPECT_EQ(c.aberto()->at("op"), "estado");
    EXPECT_TRUE(acoes.isEmpty());

    // A replayed or forged carrier closes the session.
    c.selar({{"op", "ping"}});
    EXPECT_EQ(c.aberto(), Json({{"op", "pong"}}));
    c.canal->enviar(
        json::texto(Json{{"t", "q"}, {"d", json::js(ChavesDaFila::b64(PonteCripto::aleatorio(40)))}}));
    EXPECT_TRUE(c.fechaSemResposta());
    ASSERT_TRUE(apoio::girarAte([&] { return ponte->sessoesAtivas() == 0; }, 10'000));
}

TEST_F(PontePc, ChatsTransmitidosLimitadosCanceladosERevogacao) {
    ligarNaRede();
    const Pareado p = parear();
    CelularDeTeste c = ola(p, conectar());
    ASSERT_TRUE(c.cifra);
    const Json corpo{
        {"model", "qualquer"}, {"messages", {{{"role", "user"}, {"content", "oi"}}}}, {"stream", true}};

    c.selar({{"op", "chat"}, {"id", "c1"}, {"corpo", corpo}});
    std::vector<Json> quadros = chat(c, u"c1"_s);
    ASSERT_FALSE(quadros.empty());
    EXPECT_EQ(quadros.back(), Json({{"op", "fim"}, {"id", "c1"}}));
    QString junto;
    for (const Json& q : quadros)
        if (q.at("op") == "sse") junto += json::qs(q.at("x"));
    QString esperado;
    for (const QByteArray& b : motor.pedacos)
        esperado += QString::fromUtf8(b);
    EXPECT_EQ(junto, esperado);
    ASSERT_EQ(motor.corpos.size(), 1);
    EXPECT_EQ(motor.corpos[0].at("model"), "modelo-local");
    EXPECT_EQ(motor.corpos[0].at("messages"), corpo.at("messages"));

    // Pieces closer together than 60 ms leave merged.
    motor.pedacos = {};
    for (int i = 0; i < 50; ++i)
        motor.pedacos << "data: {\"choices\":[{\"delta\":{\"content\":\"x\"}}]}\n\n";
    c.selar({{"op", "chat"}, {"id", "junto"}, {"corpo", corpo}});
    quadros = chat(c, u"junto"_s);
    EXPECT_LT(quadros.size(), 20u);
    EXPECT_EQ(quadros.back().at("op"), "fim");

    // Two chats held by the engine: the third is refused; a cancelled one ends silently.
    motor.segurar = true;
    c.selar({{"op", "chat"}, {"id", "a"}, {"corpo", corpo}});
    c.selar({{"op", "chat"}, {"id", "b"}, {"corpo", corpo}});
    ASSERT_TRUE(apoio::girarAte([&] { return motor.presas.size() == 2; }, 10'000));
    c.selar({{"op", "chat"}, {"id", "c"}, {"corpo", corpo}});
    EXPECT_EQ(c.aberto(), Json({{"op", "erro"}, {"id", "c"}, {"st", 429}, {"tipo", "limite"}}));
    c.selar({{"op", "cancelar"}, {"id", "a"}});
    girarPor(200);
    motor.soltar();
    quadros = chat(c, u"b"_s);
    EXPECT_EQ(quadros.back(), Json({{"op", "fim"}, {"id", "b"}}));
    c.selar({{"op", "ping"}});
    // Nothing of "a" comes before the answer to the ping.
    for (;;) {
        const auto q = c.aberto();
        ASSERT_TRUE(q);
        EXPECT_NE(q->value("id", ""), "a") << q->dump();
        if (q->at("op") == "pong") break;
    }

    // A non-streamed answer of the engine, and an engine that is starting.
    motor.status = 400;
    c.selar({{"op", "chat"}, {"id", "r"}, {"corpo", corpo}});
    quadros = chat(c, u"r"_s);
    ASSERT_EQ(quadros.size(), 2u);
    EXPECT_EQ(quadros[0], Json({{"op", "resp"},
                                {"id", "r"},
                                {"st", 400},
                                {"x", json::utf8(QString::fromUtf8(motor.corpoSimples))}}));
    EXPECT_EQ(quadros[1].at("op"), "fim");
    estadoDoMotor = u"ligando"_s;
    c.selar({{"op", "chat"}, {"id", "d"}, {"corpo", corpo}});
    EXPECT_EQ(c.aberto(), Json({{"op", "erro"}, {"id", "d"}, {"st", 503}, {"tipo", "motor_desligado"}}));

    // Revoking tells the device and closes the session.
    apoio::aguardar(ponte->revogar(p.ap));
    EXPECT_EQ(c.aberto(), Json({{"op", "revogado"}}));
    EXPECT_TRUE(c.fechaSemResposta());
    EXPECT_TRUE(ponte->aparelhos().isEmpty());
}

TEST_F(PontePc, PoucasSessoesEEnderecosPublicosNaoEntram) {
    ligarNaRede();
    const Pareado p = parear();
    // Sixteen proven sessions (a hello and a sealed frame each) fill the LAN: a 17th is
    // dropped at once.
    std::vector<CelularDeTeste> abertos;
    for (int i = 0; i < PonteDoPc::kSessoesMaximas; ++i) {
        CelularDeTeste c = ola(p, conectar());
        ASSERT_TRUE(c.cifra);
        c.selar({{"op", "ping"}});
        ASSERT_EQ(c.aberto(), Json({{"op", "pong"}}));
        abertos.push_back(c);
    }
    ASSERT_TRUE(
        apoio::girarAte([&] { return ponte->sessoesAtivas() == PonteDoPc::kSessoesMaximas; }, 10'000));
    CelularDeTeste demais = conectar();
    EXPECT_TRUE(demais.fechaSemResposta());
    EXPECT_EQ(ponte->sessoesAtivas(), PonteDoPc::kSessoesMaximas);
    for (auto& c : abertos)
        c.canal->fechar();
    ASSERT_TRUE(apoio::girarAte([&] { return ponte->sessoesAtivas() == 0; }, 10'000));
    // Sixteen that prove nothing give way to the next connection, the oldest first.
    std::vector<CelularDeTeste> mudos;
    for (int i = 0; i < PonteDoPc::kSessoesMaximas; ++i) {
        mudos.push_back(conectar());
        ASSERT_TRUE(apoio::girarAte([&] { return ponte->sessoesAtivas() == i + 1; }, 10'000));
    }
    CelularDeTeste novo = ola(p, conectar());
    ASSERT_TRUE(novo.cifra);
    novo.selar({{"op", "ping"}});
    EXPECT_EQ(novo.aberto(), Json({{"op", "pong"}}));
    EXPECT_TRUE(mudos.front().fechaSemResposta());
    EXPECT_EQ(ponte->sessoesAtivas(), PonteDoPc::kSessoesMaximas);
    for (auto& c : mudos)
        c.canal->fechar();
    novo.canal->fechar();
    ASSERT_TRUE(apoio::girarAte([&] { return ponte->sessoesAtivas() == 0; }, 10'000));
}

TEST_F(PontePc, RepasseSoComControleRemotoEPedidosDeEquipe) {
    apoio::RepasseDaPonteSimulado repasse;
    credencial = CredencialDaConta{repasse.base(), u"chave-do-repasse"_s};
    apoio::aguardar(ponte->definirControleRemoto(true, false));
    apoio::aguardar(ponte->definirUsarNoCelular(true, false));
    EXPECT_TRUE(ponte->ativa());
    EXPECT_FALSE(ponte->portaEmUso().has_value()) << "com a IA local desligada, só o repasse";
    ASSERT_TRUE(apoio::girarAte([&] { return ponte->nuvemConectada(); }, 20'000));
    EXPECT_TRUE(ponte->temCredencial());

    // A team not allowed is refused even with the engine off.
    estadoDoMotor = u"desligado"_s;
    const Json pedido{
        {"op", "equipe"}, {"equipe", "t1"}, {"mensagens", {{{"role", "user"}, {"content", "resumo"}}}}};
    repasse.abrirCanalParaOPc(ponte->pc(), u"eq:1"_s, json::texto(pedido));
    ASSERT_TRUE(apoio::girarAte([&] { return !repasse.enviadoPeloPc(u"eq:1"_s).isEmpty(); }, 20'000));
    EXPECT_EQ(repasse.enviadoPeloPc(u"eq:1"_s),
              QStringList{u"{\"op\":\"erro\",\"tipo\":\"sem_consentimento\"}"_s});

    apoio::aguardar(ponte->definirEquipe(u"t1"_s, true));
    repasse.abrirCanalParaOPc(ponte->pc(), u"eq:2"_s, json::texto(pedido));
    ASSERT_TRUE(apoio::girarAte([&] { return !repasse.enviadoPeloPc(u"eq:2"_s).isEmpty(); }, 20'000));
    EXPECT_EQ(repasse.enviadoPeloPc(u"eq:2"_s),
              QStringList{u"{\"op\":\"erro\",\"tipo\":\"motor_desligado\"}"_s});

    estadoDoMotor = u"ligado"_s;
    motor.intervaloMs = 150;
    motor.pedacos = {};
    for (int i = 0; i < 8; ++i)
        motor.pedacos << "data: {\"choices\":[{\"delta\":{\"content\":\"p\"}}]}\n\n";
    motor.pedacos << "data: [DONE]\n\n";
    repasse.abrirCanalParaOPc(ponte->pc(), u"eq:3"_s, json::texto(pedido));
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const QStringList l = repasse.enviadoPeloPc(u"eq:3"_s);
            return !l.isEmpty() && l.last().contains(u"\"fim\""_s);
        },
        20'000));
    ASSERT_FALSE(motor.corpos.isEmpty());
    EXPECT_EQ(motor.corpos.last(), Json({{"model", "modelo-local"},
                                         {"messages", pedido.at("mensagens")},
                                         {"stream", true},
                                         {"chat_template_kwargs", {{"enable_thinking", false}}},
                                         {"max_tokens", 1024}}));
    const QStringList respostas = repasse.enviadoPeloPc(u"eq:3"_s);
    EXPECT_EQ(respostas.last(), u"{\"op\":\"fim\",\"texto\":\"pppppppp\",\"tokens\":8}"_s);
    // 8 pieces 150 ms apart: a few partial texts, fewer than the pieces (at most one per 400 ms).
    EXPECT_GE(respostas.size(), 2);
    EXPECT_LT(respostas.size() - 1, 8);
    for (const QString& r : respostas.mid(0, respostas.size() - 1))
        EXPECT_TRUE(r.startsWith(u"{\"op\":\"parcial\",\"texto\":\"p"_s)) << r;
    // Each team channel closes 5 s after its answer.
    EXPECT_GE(ponte->canaisDaNuvem(), 1);
    ASSERT_TRUE(apoio::girarAte([&] { return ponte->canaisDaNuvem() == 0; }, 15'000));
}

TEST_F(PontePc, CanalDeControleSoLigaDesligaEConsulta) {
    apoio::RepasseDaPonteSimulado repasse;
    credencial = CredencialDaConta{repasse.base(), u"chave-do-repasse"_s};
    ligarNaRede();
    const Pareado p = parear();
    apoio::aguardar(ponte->definirControleRemoto(true, true));
    ASSERT_TRUE(apoio::girarAte([&] { return ponte->nuvemConectada(); }, 20'000));
    const auto respostas = [&](const QString& canal, int n) {
        EXPECT_TRUE(apoio::girarAte([&] { return repasse.enviadoPeloPc(canal).size() >= n; }, 20'000));
        return repasse.enviadoPeloPc(canal);
    };

    // A pairing request on a remote-control channel closes it without an answer.
    repasse.abrirCanalParaOPc(ponte->pc(), u"ctl:p"_s, u"{\"t\":\"parear\"}"_s);
    girarPor(500);
    EXPECT_TRUE(repasse.enviadoPeloPc(u"ctl:p"_s).isEmpty());

    const QByteArray nc = PonteCripto::aleatorio(16);
    repasse.abrirCanalParaOPc(ponte->pc(), u"ctl:1"_s,
                              json::texto(Json{{"t", "ola"},
                                               {"pc", json::js(ponte->pc())},
                                               {"ap", json::js(p.ap)},
                                               {"nc", json::js(ChavesDaFila::b64(nc))}}));
    const QStringList ola = respostas(u"ctl:1"_s, 2);
    const Json primeiro = json::ler(ola[0]);
    ASSERT_EQ(primeiro.at("t"), "ola");
    const QByteArray segredo =
        apoio::aguardar(PonteCripto::segredoDoAparelho(p.ap, p.par.privada, ponte->pc(), ponte->publica()));
    auto cifra = apoio::aguardar(
        SessaoCifrada::criar(nc, ChavesDaFila::deB64(json::qs(primeiro.at("ns"))), segredo, false));
    const auto abrir = [&](const QString& quadro) {
        return apoio::aguardar(cifra->abrir(json::qs(json::ler(quadro).at("d"))));
    };
    EXPECT_EQ(abrir(ola[1]).at("op"), "estado");
    EXPECT_EQ(ponte->aparelhos()[0].via, u"casa"_s) << "um olá sozinho não prova a chave: nada muda";
    const auto mandar = [&](const Json& o) {
        apoio::aguardar(cifra->selarEEnviar(o, [&](const QString& s) {
            repasse.porItemParaOPc(
                ponte->pc(),
                Json{{"c", "ctl:1"}, {"d", json::utf8(json::texto(Json{{"t", "q"}, {"d", json::js(s)}}))}});
        }));
    };
    mandar({{"op", "chat"}, {"id", "c1"}, {"corpo", Json::object()}});
    EXPECT_EQ(abrir(respostas(u"ctl:1"_s, 3)[2]),
              Json({{"op", "erro"}, {"id", "c1"}, {"st", 403}, {"tipo", "canal_controle"}}));
    EXPECT_EQ(ponte->aparelhos()[0].via, u"nuvem"_s) << "o primeiro quadro selado pelo repasse muda a via";
    // Remote control on: "motor" switches local AI and answers the state.
    mandar({{"op", "motor"}, {"acao", "ligar"}});
    EXPECT_EQ(abrir(respostas(u"ctl:1"_s, 4)[3]).at("op"), "estado");
    EXPECT_EQ(acoes, QList<bool>{true});
    mandar({{"op", "motor"}, {"acao", "desligar"}});
    EXPECT_EQ(abrir(respostas(u"ctl:1"_s, 5)[4]).at("controle"), true);
    EXPECT_EQ(acoes, QList<bool>({true, false}));
    EXPECT_TRUE(motor.corpos.isEmpty()) << "nada chegou ao motor";
}

// Each route has its own slots: sixteen proven phones on the LAN leave the relay's open, and
// a phone over the relay finishes its hello and is answered.
TEST_F(PontePc, UmaRotaCheiaNaoFechaAOutra) {
    apoio::RepasseDaPonteSimulado repasse;
    credencial = CredencialDaConta{repasse.base(), u"chave-do-repasse"_s};
    ligarNaRede();
    const Pareado p = parear();
    apoio::aguardar(ponte->definirControleRemoto(true, true));
    ASSERT_TRUE(apoio::girarAte([&] { return ponte->nuvemConectada(); }, 20'000));
    std::vector<CelularDeTeste> abertos;
    for (int i = 0; i < PonteDoPc::kSessoesMaximas; ++i) {
        CelularDeTeste c = ola(p, conectar());
        ASSERT_TRUE(c.cifra);
        c.selar({{"op", "ping"}});
        ASSERT_EQ(c.aberto(), Json({{"op", "pong"}}));
        abertos.push_back(c);
    }
    const QByteArray nc = PonteCripto::aleatorio(16);
    repasse.abrirCanalParaOPc(ponte->pc(), u"ctl:1"_s,
                              json::texto(Json{{"t", "ola"},
                                               {"pc", json::js(ponte->pc())},
                                               {"ap", json::js(p.ap)},
                                               {"nc", json::js(ChavesDaFila::b64(nc))}}));
    ASSERT_TRUE(apoio::girarAte([&] { return repasse.enviadoPeloPc(u"ctl:1"_s).size() >= 2; }, 20'000));
    const QStringList ola = repasse.enviadoPeloPc(u"ctl:1"_s);
    const Json primeiro = json::ler(ola[0]);
    ASSERT_EQ(primeiro.at("t"), "ola");
    const QByteArray segredo =
        apoio::aguardar(PonteCripto::segredoDoAparelho(p.ap, p.par.privada, ponte->pc(), ponte->publica()));
    auto cifra = apoio::aguardar(
        SessaoCifrada::criar(nc, ChavesDaFila::deB64(json::qs(primeiro.at("ns"))), segredo, false));
    EXPECT_EQ(apoio::aguardar(cifra->abrir(json::qs(json::ler(ola[1]).at("d")))).at("op"), "estado");
    EXPECT_EQ(ponte->sessoesAtivas(), PonteDoPc::kSessoesMaximas + 1);
    // And no LAN phone was cut for it.
    for (auto& c : abertos) {
        c.selar({{"op", "ping"}});
        EXPECT_EQ(c.aberto(), Json({{"op", "pong"}}));
        c.canal->fechar();
    }
}

TEST_F(PontePc, PrazoDoOlaEQuarentaChatsPorMinuto) {
    ligarNaRede();
    const Pareado p = parear();
    auto& relogio = relogio::RelogioManual::instalar(relogio::agoraMs());
    struct Desinstalar {
        ~Desinstalar() { relogio::RelogioManual::desinstalar(); }
    } desinstalar;

    // A connection that says nothing for 15 s is closed.
    CelularDeTeste mudo = conectar();
    ASSERT_TRUE(apoio::girarAte([&] { return ponte->sessoesAtivas() == 1; }, 10'000));
    relogio.avancar(14'999);
    girarPor(200);
    EXPECT_EQ(ponte->sessoesAtivas(), 1);
    relogio.avancar(1);
    EXPECT_TRUE(mudo.fechaSemResposta());

    CelularDeTeste c = ola(p, conectar());
    ASSERT_TRUE(c.cifra);
    const Json corpo{{"messages", Json::array()}, {"stream", true}};
    for (int i = 0; i < 40; ++i) {
        const QString id = u"c"_s + QString::number(i);
        c.selar({{"op", "chat"}, {"id", json::utf8(id)}, {"corpo", corpo}});
        const std::vector<Json> quadros = chat(c, id);
        ASSERT_FALSE(quadros.empty());
        ASSERT_EQ(quadros.back().at("op"), "fim") << i;
    }
    c.selar({{"op", "chat"}, {"id", "c40"}, {"corpo", corpo}});
    EXPECT_EQ(c.aberto(), Json({{"op", "erro"}, {"id", "c40"}, {"st", 429}, {"tipo", "limite"}}));
    // A minute later the window has room again.
    relogio.avancar(60'001);
    c.selar({{"op", "chat"}, {"id", "c41"}, {"corpo", corpo}});
    EXPECT_EQ(chat(c, u"c41"_s).back().at("op"), "fim");
    c.canal->fechar();
    ASSERT_TRUE(apoio::girarAte([&] { return ponte->sessoesAtivas() == 0; }, 10'000));
}

TEST_F(PontePc, PedidosDeEquipeTemLimitePorEquipe) {
    apoio::RepasseDaPonteSimulado repasse;
    credencial = CredencialDaConta{repasse.base(), u"chave-do-repasse"_s};
    ligarNaRede();
    ASSERT_TRUE(apoio::girarAte([&] { return ponte->nuvemConectada(); }, 20'000));
    apoio::aguardar(ponte->definirEquipe(u"t1"_s, true));
    apoio::aguardar(ponte->definirEquipe(u"t2"_s, true));
    motor.segurar = true;
    const auto pedido = [](const char* equipe) {
        return json::texto(Json{{"op", "equipe"}, {"equipe", equipe}, {"mensagens", Json::array()}});
    };
    repasse.abrirCanalParaOPc(ponte->pc(), u"eq:a"_s, pedido("t1"));
    repasse.abrirCanalParaOPc(ponte->pc(), u"eq:b"_s, pedido("t1"));
    ASSERT_TRUE(apoio::girarAte([&] { return motor.presas.size() == 2; }, 20'000));
    // A third request of the same team while two run is refused; another team still gets in.
    repasse.abrirCanalParaOPc(ponte->pc(), u"eq:c"_s, pedido("t1"));
    ASSERT_TRUE(apoio::girarAte([&] { return !repasse.enviadoPeloPc(u"eq:c"_s).isEmpty(); }, 20'000));
    EXPECT_EQ(repasse.enviadoPeloPc(u"eq:c"_s), QStringList{u"{\"op\":\"erro\",\"tipo\":\"limite\"}"_s});
    repasse.abrirCanalParaOPc(ponte->pc(), u"eq:d"_s, pedido("t2"));
    ASSERT_TRUE(apoio::girarAte([&] { return motor.presas.size() == 3; }, 20'000));
    motor.soltar();
    ASSERT_TRUE(apoio::girarAte([&] { return repasse.enviadoPeloPc(u"eq:d"_s).size() >= 1; }, 20'000));
    EXPECT_TRUE(repasse.enviadoPeloPc(u"eq:d"_s).last().contains(u"\"fim\""_s));
    // Every team channel closes 5 s after its answer.
    ASSERT_TRUE(apoio::girarAte([&] { return ponte->canaisDaNuvem() == 0; }, 15'000));
}

// A hostile relay opens 5,000 team channels per poll, three polls in a row. With no team
// allowed each is refused at once and nothing stays open; with one team allowed at most a
// few wait for their request, and a real request among them is served.
TEST_F(PontePc, UmRepasseQueAbreMilharesDeCanaisDeEquipeNaoCriaMilharesDeEsperas) {
    apoio::RepasseDaPonteSimulado repasse;
    credencial = CredencialDaConta{repasse.base(), u"chave-do-repasse"_s};
    ligarNaRede();
    ASSERT_TRUE(apoio::girarAte([&] { return ponte->nuvemConectada(); }, 20'000));
    const auto rajada = [&](int n, const QString& prefixo) {
        QList<Json> itens;
        for (int i = 0; i < 5'000; ++i)
            itens << Json{
                {"c", json::utf8(u"eq:"_s + prefixo + QString::number(n) + u'-' + QString::number(i))}};
        const int antes = repasse.contar(u"/pc/esperar"_s);
        repasse.porItensParaOPc(ponte->pc(), itens);
        // Taken by the poll, and the next poll is in.
        EXPECT_TRUE(apoio::girarAte([&] { return repasse.contar(u"/pc/esperar"_s) >= antes + 1; }, 60'000));
    };
    for (int n = 0; n < 3; ++n) {
        rajada(n, u"sem-equipe-"_s);
        EXPECT_EQ(ponte->canaisDaNuvem(), 0) << n;
    }
    EXPECT_TRUE(
        apoio::girarAte([&] { return !repasse.enviadoPeloPc(u"eq:sem-equipe-2-4999"_s).isEmpty(); }, 20'000));
    EXPECT_EQ(repasse.enviadoPeloPc(u"eq:sem-equipe-2-4999"_s),
              QStringList{u"{\"op\":\"erro\",\"tipo\":\"sem_consentimento\"}"_s});

    apoio::aguardar(ponte->definirEquipe(u"t1"_s, true));
    for (int n = 0; n < 3; ++n) {
        rajada(n, u"com-equipe-"_s);
        EXPECT_LE(ponte->canaisDaNuvem(), PonteDoPc::kEsperasDeEquipePorEquipe) << n;
    }
    // A real request of the team, with the channel's first item, is served meanwhile.
    repasse.abrirCanalParaOPc(ponte->pc(), u"eq:de-verdade"_s,
                              json::texto(Json{{"op", "equipe"},
                                               {"equipe", "t1"},
                                               {"mensagens", {{{"role", "user"}, {"content", "oi"}}}}}));
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const QStringList l = repasse.enviadoPeloPc(u"eq:de-verdade"_s);
            return !l.isEmpty() && l.last().contains(u"\"fim\""_s);
        },
        20'000));
    EXPECT_LE(ponte->canaisDaNuvem(), PonteDoPc::kEsperasDeEquipePorEquipe + 1);
}

// A finished pairing holds no slot: 16 pairings whose channels still wait out their last
// half second, then a phone connects, and none of the pairings is cut early for it.
TEST_F(PontePc, UmPareamentoTerminadoNaoOcupaVaga) {
    ligarNaRede();
    auto& relogio = relogio::RelogioManual::instalar(relogio::agoraMs());
    struct Desinstalar {
        ~Desinstalar() { relogio::RelogioManual::desinstalar(); }
    } desinstalar;
    std::vector<CelularDeTeste> pareamentos;
    std::vector<Pareado> pareados;
    for (int i = 0; i < PonteDoPc::kSessoesMaximas; ++i) {
        const ConviteDaPonte convite = apoio::aguardar(ponte->novoConvite());
        Pareado p{ChavesDaFila::b64(PonteCripto::aleatorio(12)), apoio::aguardar(PonteCripto::novoPar())};
        CelularDeTeste canal;
        const auto r = pedirPareamento(convite, p.ap, p.par, u"Telefone"_s, &canal);
        ASSERT_TRUE(r && r->value("t", "") == "pareado");
        pareamentos.push_back(canal);
        pareados.push_back(p);
    }
    EXPECT_EQ(ponte->sessoesAtivas(), PonteDoPc::kSessoesMaximas);
    CelularDeTeste c = ola(pareados.front(), conectar());
    ASSERT_TRUE(c.cifra);
    EXPECT_EQ(ponte->sessoesAtivas(), PonteDoPc::kSessoesMaximas + 1) << "no pairing was cut to make room";
    relogio.avancar(500);
    for (auto& p : pareamentos)
        EXPECT_TRUE(p.fechaSemResposta());
    c.selar({{"op", "ping"}});
    EXPECT_EQ(c.aberto(), Json({{"op", "pong"}}));
    c.canal->fechar();
}

TEST_F(PontePc, FluxoJuntaPedacosAteMaisDe8192Caracteres) {
    ligarNaRede();
    const Pareado p = parear();
    CelularDeTeste c = ola(p, conectar());
    ASSERT_TRUE(c.cifra);
    // With the clock standing still only the size rule sends.
    auto& relogio = relogio::RelogioManual::instalar(relogio::agoraMs());
    struct Desinstalar {
        ~Desinstalar() { relogio::RelogioManual::desinstalar(); }
    } desinstalar;
    (void)relogio;
    // The pieces arrive apart (real time), so each read adds one to the buffer.
    motor.intervaloMs = 5;
    motor.pedacos.clear();
    for (int i = 0; i < 10; ++i)
        motor.pedacos << "data: {\"choices\":[{\"delta\":{\"content\":\"" + QByteArray(3'000, 'a' + char(i)) +
                             "\"}}]}\n\n";
    c.selar({{"op", "chat"}, {"id", "g"}, {"corpo", Json{{"stream", true}}}});
    const std::vector<Json> quadros = chat(c, u"g"_s);
    ASSERT_GE(quadros.size(), 3u);
    EXPECT_EQ(quadros.back().at("op"), "fim");
    QString junto;
    for (std::size_t i = 0; i + 1 < quadros.size(); ++i) {
        const QString x = json::qs(quadros[i].at("x"));
        junto += x;
        if (i + 2 < quadros.size()) EXPECT_GT(x.size(), 8192) << i;
    }
    QString esperado;
    for (const QByteArray& b : motor.pedacos)
        esperado += QString::fromUtf8(b);
    EXPECT_EQ(junto, esperado);
}

// ---- A phone in a process of its own

namespace {

constexpr char kVarPapel[] = "LUMORA_PONTE_FILHO";
constexpr char kVarConvite[] = "LUMORA_PONTE_CONVITE";
constexpr char kVarPorta[] = "LUMORA_PONTE_PORTA";
constexpr char kVarAparelho[] = "LUMORA_PONTE_AP";
constexpr char kVarPc[] = "LUMORA_PONTE_PC";

void dizer(const QByteArray& linha) {
    std::printf("%s\n", linha.constData());
    std::fflush(stdout);
}

// A hello with the phone library's pieces and the key it keeps; the state frame read.
std::optional<CelularDeTeste> olaDoFilho(const PcPareado& pc, const QByteArray& privada, quint16 porta) {
    CelularDeTeste c;
    c.canal = apoio::aguardar(CanalTcp::conectar(u"127.0.0.1"_s, porta));
    const QByteArray nc = PonteCripto::aleatorio(16);
    c.enviarPlano(Json{{"t", "ola"},
                       {"pc", json::js(pc.pc)},
                       {"ap", json::js(pc.ap)},
                       {"nc", json::js(ChavesDaFila::b64(nc))}});
    const auto r = c.plano();
    if (!r || r->value("t", "") != "ola") return std::nullopt;
    const QByteArray segredo = apoio::aguardar(PonteCripto::segredoDoAparelho(pc.ap, privada, pc.pc, pc.pub));
    c.cifra = apoio::aguardar(
        SessaoCifrada::criar(nc, ChavesDaFila::deB64(json::qs(r->value("ns", Json()))), segredo, false));
    const auto estado = c.aberto();
    if (!estado || estado->value("op", "") != "estado") return std::nullopt;
    return c;
}

} // namespace

// Run by the tests below in a process of their own, as the phone's side: what it does is its
// role's, what it sees goes to its standard output, one line each.
TEST(PonteNoCelularFilho, FazOQueOPapelPede) {
    const QByteArray papel = qgetenv(kVarPapel);
    if (papel.isEmpty()) GTEST_SKIP() << "só como processo filho";
    const quint16 porta = quint16(qEnvironmentVariable(kVarPorta).toUInt());
    apoio::CofreNaMemoria cofre;
    PonteDoCelular celular(
        std::make_unique<CofreDoSistema>(cofre, [] { return std::optional<QString>(u"conta-1"_s); }));
    if (papel == "celular") {
        // A phone of the library, start to end: pair, connect, one chat.
        const PcPareado pc =
            apoio::aguardar(celular.parear(qEnvironmentVariable(kVarConvite), u"Telefone"_s));
        dizer("pareado");
        const auto conexao = apoio::aguardar(celular.conectar(pc.pc));
        if (!conexao) return dizer("sem-conexao");
        auto fluxo = conexao->chat(Json{{"messages", Json::array()}, {"stream", true}});
        while (auto q = apoio::aguardar(fluxo->proximo(), 30'000))
            dizer("op=" + QByteArray::fromStdString(q->value("op", "")));
        apoio::aguardar(celular.encerrar());
        return dizer("fim");
    }
    if (papel == "chats-repetidos") {
        // Paired by the library, then one chat id sent ten times over its own sealed session.
        const PcPareado pc =
            apoio::aguardar(celular.parear(qEnvironmentVariable(kVarConvite), u"Telefone"_s));
        const QByteArray privada =
            ChavesDaFila::deB64(cofre.itens.value(u"ponte-pc-chave:"_s + pc.pc + u"@conta-1"_s));
        std::optional<CelularDeTeste> c = olaDoFilho(pc, privada, porta);
        if (!c) return dizer("sem-ola");
        dizer("ap=" + pc.ap.toUtf8());
        for (int i = 0; i < 10; ++i)
            c->selar({{"op", "chat"},
                      {"id", "mesmo"},
                      {"corpo", {{"messages", Json::array()}, {"stream", true}}}});
        dizer("enviados");
        while (auto q = c->aberto(60'000))
            dizer("op=" + QByteArray::fromStdString(q->value("op", "")) +
                  " st=" + QByteArray::number(q->value("st", 0)));
        return dizer("fechou");
    }
    if (papel == "hostil") {
        // Peers that prove nothing: a hello with a paired device's id (it travels in clear)
        // and nothing after it, and first lines far longer than any hello.
        const QString ap = qEnvironmentVariable(kVarAparelho), pcId = qEnvironmentVariable(kVarPc);
        std::vector<CelularDeTeste> olas;
        for (int i = 0; i < PonteDoPc::kSessoesMaximas; ++i) {
            CelularDeTeste c;
            c.canal = apoio::aguardar(CanalTcp::conectar(u"127.0.0.1"_s, porta));
            c.enviarPlano(Json{{"t", "ola"},
                               {"pc", json::js(pcId)},
                               {"ap", json::js(ap)},
                               {"nc", json::js(ChavesDaFila::b64(PonteCripto::aleatorio(16)))}});
            const auto r = c.plano();
            if (r && r->value("t", "") == "ola") olas.push_back(c);
        }
        dizer("olas=" + QByteArray::number(int(olas.size())));
        // Bytes without a line feed, up to the longest line a proven session may send: a peer
        // that has proven nothing is cut long before.
        std::vector<std::unique_ptr<QTcpSocket>> longas;
        for (int i = 0; i < 8; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(QHostAddress::LocalHost, porta);
            if (!s->waitForConnected(5'000)) continue;
            s->write(QByteArray(PonteProtocolo::kMaximoDaLinha, 'x'));
            longas.push_back(std::move(s));
        }
        const auto cortada = [](const std::unique_ptr<QTcpSocket>& s) {
            return s->state() == QAbstractSocket::UnconnectedState;
        };
        apoio::girarAte([&] { return std::all_of(longas.begin(), longas.end(), cortada); }, 15'000);
        dizer("longas-cortadas=" +
              QByteArray::number(qint64(std::count_if(longas.begin(), longas.end(), cortada))));
        dizer("pronto");
        int olasCortadas = 0;
        for (auto& c : olas) {
            // What is left of the hello (the state frame) and then the end.
            while (c.plano(60'000)) {
            }
            ++olasCortadas;
        }
        return dizer("olas-cortadas=" + QByteArray::number(olasCortadas));
    }
    ADD_FAILURE() << "papel desconhecido: " << papel.constData();
}

namespace {

// The phone's process, started with its role; its lines are read as they come.
class FilhoDaPonte {
public:
    FilhoDaPonte(const char* papel, QMap<const char*, QString> valores) {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QString::fromLatin1(kVarPapel), QString::fromLatin1(papel));
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            ambiente.insert(QString::fromLatin1(it.key()), it.value());
        _p.setProcessEnvironment(ambiente);
        _p.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=PonteNoCelularFilho.*"_s});
        EXPECT_TRUE(_p.waitForStarted());
    }
    ~FilhoDaPonte() {
        if (_p.state() != QProcess::NotRunning) {
            _p.kill();
            _p.waitForFinished(10'000);
        }
    }
    // Every whole line so far.
    QStringList linhas() {
        _saida += _p.readAllStandardOutput();
        QStringList l = QString::fromUtf8(_saida.left(_saida.lastIndexOf('\n'))).split(u'\n');
        l.removeIf([](const QString& x) { return x.startsWith(u'[') || x.isEmpty(); });
        return l;
    }
    bool esperarLinha(const QString& inicio, int ms = 60'000) {
        return apoio::girarAte(
            [&] { return !linhas().filter(QRegularExpression(u"^"_s + inicio)).isEmpty(); }, ms);
    }
    QString linha(const QString& inicio) {
        const QStringList l = linhas().filter(QRegularExpression(u"^"_s + inicio));
        return l.isEmpty() ? QString() : l.first();
    }
    bool terminar(int ms = 60'000) {
        return apoio::girarAte([&] { return _p.state() == QProcess::NotRunning; }, ms);
    }
    QByteArray erros() { return _p.readAllStandardError(); }

private:
    QProcess _p;
    QByteArray _saida;
};

} // namespace

// One chat id sent ten times by a phone process over its own sealed session: one chat reaches
// the engine, the others are refused as an id in flight; a revocation cuts every engine
// request of the device.
TEST_F(PontePc, UmIdDeChatRepetidoNaoEscapaDosLimitesNemDaRevogacao) {
    ligarNaRede();
    motor.segurar = true;
    ConviteDaPonte convite = apoio::aguardar(ponte->novoConvite());
    convite.e = {u"127.0.0.1:"_s + QString::number(*ponte->portaEmUso())};
    FilhoDaPonte filho("chats-repetidos",
                       {{kVarConvite, convite.texto()}, {kVarPorta, QString::number(*ponte->portaEmUso())}});
    ASSERT_TRUE(filho.esperarLinha(u"enviados"_s)) << filho.erros().constData();
    // Until every chat is answered or held by the engine.
    const auto recusados = [&] { return filho.linhas().filter(u"st=409"_s).size(); };
    EXPECT_TRUE(apoio::girarAte([&] { return recusados() + motor.presas.size() >= 10; }, 30'000))
        << filho.linhas().join(u" | "_s).toStdString();
    girarPor(300);
    EXPECT_EQ(recusados(), 9) << filho.linhas().join(u" | "_s).toStdString();
    EXPECT_EQ(motor.presas.size(), 1);
    // Revoked: the device is told, the session closes and no engine request of it survives.
    const QString ap = filho.linha(u"ap="_s).mid(3);
    ASSERT_FALSE(ap.isEmpty());
    apoio::aguardar(ponte->revogar(ap));
    ASSERT_TRUE(filho.esperarLinha(u"fechou"_s));
    EXPECT_FALSE(filho.linhas().filter(u"op=revogado"_s).isEmpty());
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            return std::none_of(motor.presas.begin(), motor.presas.end(),
                                [](const auto& r) { return bool(r); });
        },
        10'000));
    EXPECT_TRUE(filho.terminar());
}

// Hostile peers in a process of their own: hellos that name a paired device and prove nothing,
// and first lines of 6 MiB. The device's "visto" and the bridge file stay as they were, the
// long lines are cut at once and the hellos at the deadline, and a phone process still pairs,
// connects and chats meanwhile.
TEST_F(PontePc, PeersQueNaoProvamNadaNaoMudamNadaESaoCortados) {
    ligarNaRede();
    const Pareado p = parear();
    const QString arquivo = QDir(pasta.path()).filePath(u"ponte.json"_s);
    const qint64 vistoAntes = ponte->aparelhos()[0].visto;
    const QByteArray arquivoAntes = lerArquivo(arquivo).dump().c_str();
    auto& relogio = relogio::RelogioManual::instalar(relogio::agoraMs() + 120'000);
    struct Desinstalar {
        ~Desinstalar() { relogio::RelogioManual::desinstalar(); }
    } desinstalar;
    const QString porta = QString::number(*ponte->portaEmUso());
    FilhoDaPonte hostil("hostil", {{kVarPorta, porta}, {kVarAparelho, p.ap}, {kVarPc, ponte->pc()}});
    ASSERT_TRUE(hostil.esperarLinha(u"pronto"_s)) << hostil.erros().constData();
    EXPECT_EQ(hostil.linha(u"olas="_s), u"olas=16"_s);
    EXPECT_EQ(hostil.linha(u"longas-cortadas="_s), u"longas-cortadas=8"_s);
    // Nothing they did counts as the device seen.
    EXPECT_EQ(ponte->aparelhos()[0].visto, vistoAntes);
    EXPECT_EQ(QByteArray(lerArquivo(arquivo).dump().c_str()), arquivoAntes);
    // A phone process pairs, connects and chats while the hellos still hold the LAN.
    ConviteDaPonte convite = apoio::aguardar(ponte->novoConvite());
    convite.e = {u"127.0.0.1:"_s + porta};
    FilhoDaPonte celular("celular", {{kVarConvite, convite.texto()}, {kVarPorta, porta}});
    ASSERT_TRUE(celular.esperarLinha(u"fim"_s))
        << celular.linhas().join(u" | "_s).toStdString() << celular.erros().constData();
    EXPECT_FALSE(celular.linhas().filter(u"op=fim"_s).isEmpty())
        << celular.linhas().join(u" | "_s).toStdString();
    EXPECT_TRUE(celular.terminar());
    // The hello's deadline runs until a key is proven: every hostile hello is cut.
    relogio.avancar(15'001);
    ASSERT_TRUE(hostil.esperarLinha(u"olas-cortadas="_s));
    EXPECT_EQ(hostil.linha(u"olas-cortadas="_s), u"olas-cortadas=16"_s);
    EXPECT_TRUE(hostil.terminar());
    EXPECT_EQ(ponte->aparelhos()[0].visto, vistoAntes);
}
