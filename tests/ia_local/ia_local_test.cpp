/*
 * Runs the local AI service against a temporary folder, an in-memory host, a fake engine and a
 * simulated model host, and checks what it leaves behind in each. AnfitriaoFalso writes the
 * service's calls into EstadoFalso, which the fixture owns, so a test can change that state to
 * steer the service or read it to see what was done. Tests place files, settings and hooks first,
 * then run iniciar(), then the operation under test, with apoio::aguardar driving each coroutine
 * to its end. Later tests add a catalogue entry whose size and digest come from the served bytes,
 * and follow it through download, check, suggestion and removal.
 */
#include "ia_local/ia_local.h"

#include "apoio/escritor_gguf.h"
#include "apoio/hf_simulado.h"
#include "apoio/tarefa.h"
#include "ia_local/logos.h"
#include "ia_local/ponte/ponte_pc.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Held as qint64 so that products are computed in 64 bits: 64 * GiB is 68,719,476,736, far beyond
// a 32-bit int.
constexpr qint64 GiB = 1'073'741'824;

// The central state's provider list, keys and conversations, in memory.
struct EstadoFalso {
    QList<ProviderProfile> perfis;
    QHash<QString, QString> chaves;
    // Ids are added and not taken out again, so a test sees that a provider was marked at some
    // point, even if it is gone by then.
    QSet<QString> saemDoAr;
    std::optional<QString> ativo;
    std::optional<ProviderProfile> reserva;
    // Counts the calls alone; the two arguments of the reallocation are not kept.
    int realocacoes = 0;
    QStringList conversasDoLocal;
    // Conversation id to its latest notice. A second notice for the same conversation replaces the
    // first, so the size is the number of conversations told, not of notices sent.
    QHash<QString, QString> avisos;
    // Empty until the service installs its detour. Tests call it directly, in the place of a chat
    // turn about to be sent.
    AnfitriaoDaIaLocal::Desvio desvio;
    std::optional<QString> conta;
    // Compared before and after an event to learn whether the bridge synchronised, since each
    // synchronisation with an account change asks for the credential.
    int pedidosDaCredencialDaPonte = 0;
};

// The coroutines here have no suspension point, so their effect on the state is complete by the
// time the call returns. The state is held by reference and must outlive the service that owns
// this host.
class AnfitriaoFalso final : public AnfitriaoDaIaLocal {
public:
    explicit AnfitriaoFalso(EstadoFalso& e) : _e(e) {}
    QList<ProviderProfile> perfis() const override { return _e.perfis; }
    // Saves by id: a known profile is replaced where it stands, a new one goes to the end. Tests
    // rely on this when they read the freshly published profile with perfis.last().
    QCoro::Task<> salvarPerfil(ProviderProfile p) override {
        for (auto& q : _e.perfis)
            if (q.id == p.id) {
                q = p;
                co_return;
            }
        _e.perfis.append(p);
        // The first profile saved becomes the active one; later ones leave the choice alone.
        if (!_e.ativo) _e.ativo = p.id;
        co_return;
    }
    // Leaves the active id untouched, even when it names the removed profile. An unknown id
    // removes nothing.
    QCoro::Task<> removerPerfil(QString id) override {
        _e.perfis.removeIf([&](const ProviderProfile& p) { return p.id == id; });
        co_return;
    }
    void guardarChaveDaSessao(const QString& id, const QString& chave) override {
        _e.chaves.insert(id, chave);
    }
    void esquecerChaveDaSessao(const QString& id) override { _e.chaves.remove(id); }
    void marcarQueSaiDoAr(const QString& id) override { _e.saemDoAr.insert(id); }
    std::optional<QString> provedorAtivo() const override { return _e.ativo; }
    std::optional<ProviderProfile> motorDeReserva() const override { return _e.reserva; }
    QCoro::Task<> ativarProvedor(QString id) override {
        _e.ativo = id;
        co_return;
    }
    QCoro::Task<> realocarConversasDoLocal(QString, QString) override {
        ++_e.realocacoes;
        co_return;
    }
    // Answers for the local provider alone, so notices can reach conversations only when a test
    // has filled conversasDoLocal.
    QStringList conversasDoProvedor(const QString& id) const override {
        return id == u"lumora-local"_s ? _e.conversasDoLocal : QStringList();
    }
    void definirAvisoDoMotor(const QString& c, const QString& a) override { _e.avisos.insert(c, a); }
    void instalarDesvio(Desvio d) override { _e.desvio = std::move(d); }
    std::optional<QString> contaAtual() const override { return _e.conta; }
    // Counts the request and then hands out no credential, so the bridge gets as far as asking and
    // no further with an account.
    QCoro::Task<std::optional<CredencialDaConta>> credencialDaPonte() override {
        ++_e.pedidosDaCredencialDaPonte;
        co_return std::nullopt;
    }

private:
    EstadoFalso& _e;
};

// Its id, preset id and model all differ from the local provider's, so a route to it cannot be
// mistaken for one to the local engine.
ProviderProfile perfilDaCasa() {
    ProviderProfile p;
    p.id = u"casa"_s;
    p.presetId = u"lumora"_s;
    p.model = u"Lumora"_s;
    return p;
}

// Gives each test its own service, folders and fake host. The service is built but not started: a
// test sets its files, environment and hooks first and then calls iniciar() itself.
class IaLocalServico : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(modelos());
        ia = std::make_unique<IaLocal>(std::make_unique<AnfitriaoFalso>(estado), suporte());
        PastasConhecidas p;
        p.home = _raiz.filePath(u"casa"_s);
        ia->pastasConhecidas = p;
        ia->config.pastaDeModelos = modelos();
        // Short waits keep the tests quick: the engine is probed every 20 ms here, and the detour
        // below advances in steps of 10 ms.
        ia->motor.intervaloDaSondagem = 20ms;
        ia->motor.gracaAoParar = 2s;
        ia->passoDoDesvio = 10ms;
        // Counts runs by program name and returns no output, so what the profile holds comes from
        // the files read below. The count for uname serves the tests as the number of analyses
        // made.
        ia->executarDaAnalise = [this](QString programa, QStringList) -> QCoro::Task<std::optional<QString>> {
            ++execucoes[programa];
            // A real probe waits for its program: the analysis is not over in one go.
            co_await QCoro::sleepFor(1ms);
            co_return std::nullopt;
        };
        // Reads the meminfo member at each call, so a test that changes the member changes the
        // next measurement. Any path but these two counts as unreadable.
        ia->lerDaAnalise = [this](QString caminho) -> std::optional<QString> {
            if (caminho == u"/proc/meminfo"_s) return meminfo;
            // Four processors, from which the service asks the engine for three threads, as the
            // start test checks.
            if (caminho == u"/proc/cpuinfo"_s)
                return u"processor : 0\nprocessor : 1\nprocessor : 2\nprocessor : 3\n"_s;
            return std::nullopt;
        };
    }
    // The service is shut down while its host state and folder still exist. The variable is unset
    // because it belongs to the whole process: left in place, it would lead the next test to a
    // deleted engine.
    void TearDown() override {
        if (ia) apoio::aguardar(ia->encerrar());
        qunsetenv("LUMORA_LLAMA_SERVER");
    }
    QString suporte() const { return _raiz.filePath(u"suporte/ia_local"_s); }
    QString modelos() const { return _raiz.filePath(u"modelos"_s); }
    // Has to run before iniciar() for the service to read it. A failed ASSERT leaves this helper
    // only, not the test that called it.
    void gravarConfig(const QByteArray& json) {
        QDir().mkpath(suporte());
        QFile f(suporte() + u"/config.json"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
    }
    // A file that cannot be opened gives an empty array, so the startsWith and contains checks of
    // the tests fail cleanly when nothing was saved.
    QByteArray configGravada() const {
        QFile f(suporte() + u"/config.json"_s);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Creates the parent folders and a file of the given size that starts with the magic: 50 gives
    // 4 + 46 bytes. Sizes below 4 still give 4. There is no readable header behind the magic, so a
    // test that needs one inserts it in cabecalhos.
    QString arquivo(const QString& relativo, qint64 tamanho = 4) {
        const QString c = QDir(modelos()).filePath(relativo);
        QDir().mkpath(QFileInfo(c).absolutePath());
        QFile f(c);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("GGUF" + QByteArray(qMax<qint64>(0, tamanho - 4), 'x'));
        return c;
    }
    bool temLocal() const {
        return std::any_of(estado.perfis.begin(), estado.perfis.end(),
                           [](const ProviderProfile& p) { return p.id == u"lumora-local"_s; });
    }
    // The stand-in engine under the name the identity check expects.
    void motorFalso() {
        const QString pasta = _raiz.filePath(u"motor"_s);
        QDir().mkpath(pasta);
        // A link keeps the engine where it was built while giving it the expected file name, and
        // puts it beside a script of its own.
        QFile::link(QStringLiteral(LUMORA_MOTOR_FALSO), pasta + u"/llama-server"_s);
        // Opening for writing creates an empty script next to the engine. A test that needs other
        // behaviour rewrites it after calling this helper.
        QFile r(pasta + u"/roteiro.txt"_s);
        r.open(QIODevice::WriteOnly);
        // The service finds the engine through this variable, so the helper must run before local
        // AI is switched on.
        qputenv("LUMORA_LLAMA_SERVER", QFile::encodeName(pasta + u"/llama-server"_s));
    }

    // Declared first and so destroyed last: the folder is deleted after the service that uses it
    // is gone.
    QTemporaryDir _raiz;
    EstadoFalso estado;
    QHash<QString, int> execucoes;
    // 67108864 kB is 64 GiB in total and 50331648 kB is 48 GiB available, ample for the tiny
    // models of most tests.
    QString meminfo = u"MemTotal: 67108864 kB\nMemAvailable: 50331648 kB\n"_s;
    // Declared after the state its host refers to, so it is destroyed before that state.
    std::unique_ptr<IaLocal> ia;
};

} // namespace

TEST(ConfigIaLocal, LeituraEscrita) {
    // Text that does not parse becomes an empty object here, which would read as the defaults. The
    // error cases below therefore all use valid JSON, so that what throws is fromJson.
    const auto ler = [](const char* json) {
        return ConfigIaLocal::fromJson(json::tentarLer(QByteArray(json)).value_or(Json::object()));
    };
    // One lenient case for each kind of value: 4096.9 is cut to 4096, the number 12 becomes the
    // text "12", null becomes an empty text and the unknown key "x" is ignored.
    const auto c =
        ler(R"({"ativo": true, "contexto": 4096.9, "modeloAtivo": 12, "pastaDeModelos": null, "x": 1})");
    EXPECT_TRUE(c.ativo);
    EXPECT_EQ(c.contexto, 4096);
    EXPECT_EQ(c.modeloAtivo, u"12"_s);
    EXPECT_EQ(c.pastaDeModelos, u""_s);
    // Only a JSON true switches a setting on. The text "true" and the number 1 both read as false,
    // without an error.
    EXPECT_FALSE(ler(R"({"ativo": "true", "preferirCuda": 1})").ativo);
    EXPECT_FALSE(ler(R"({"preferirCuda": 1})").preferirCuda);
    EXPECT_EQ(ler("{}").contexto, 8192);
    // A null context counts as a missing one and gives the default, while text or a negative
    // number makes the whole reading fail.
    EXPECT_EQ(ler(R"({"contexto": null})").contexto, 8192);
    EXPECT_THROW(ler(R"({"contexto": "4096"})"), std::runtime_error);
    EXPECT_THROW(ler(R"({"contexto": -5})"), std::runtime_error);
    EXPECT_THROW(ler(R"({"licencasAceitas": "a|b"})"), std::runtime_error);
    // The elements of the list are turned into text, so 3 arrives as "3"; a plain text in place of
    // the list was refused above.
    EXPECT_EQ(ler(R"({"licencasAceitas": ["a|b", 3]})").licencasAceitas, (QSet<QString>{u"a|b"_s, u"3"_s}));

    ConfigIaLocal d;
    // A QSet has no fixed order, so toJson() has to sort the licences for the same settings to
    // give the same bytes: "a|y" is written before "b|x".
    d.licencasAceitas = {u"b|x"_s, u"a|y"_s};
    d.modeloAtivo = u"/m/\"q\".gguf"_s;
    // Compares whole bytes, key order included. Other tests depend on "ativo" coming first when
    // they check the start of the saved file.
    EXPECT_EQ(d.toJson(),
              QByteArray(
                  R"({"ativo":false,"pastaDeModelos":"","modeloAtivo":"/m/\"q\".gguf","contexto":8192,)"
                  R"("nuvemQuandoNaoAguentar":false,"preferirCuda":false,"licencasAceitas":["a|y","b|x"]})"));
    // The quotes in the path must survive being escaped on writing and read back.
    EXPECT_EQ(ConfigIaLocal::fromJson(json::ler(d.toJson())).modeloAtivo, d.modeloAtivo);
}

TEST_F(IaLocalServico, ConfigLigadaLigaOMotorAoAbrir) {
    // The file names the models folder too, so that the loaded settings still point inside the
    // test's own folder.
    gravarConfig(R"({"ativo": true, "contexto": 4096.9, "pastaDeModelos": ")" + modelos().toUtf8() + R"("})");
    apoio::aguardar(ia->iniciar());
    EXPECT_EQ(ia->config.contexto, 4096);
    EXPECT_TRUE(estado.saemDoAr.contains(u"lumora-local"_s));
    // By the end of the start the detour is in the host's hands, and tests can route turns through
    // it.
    EXPECT_TRUE(estado.desvio);
    // No model on this computer: the start at launch ends with the engine's explanation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ia->motor.estado() == EstadoDoMotor::erro; }, 20'000));
    EXPECT_EQ(ia->motor.erro(), u"Baixe um modelo do catálogo para ligar a IA local."_s);
    // A second start is a no-op.
    const int uname = execucoes.value(u"uname"_s);
    apoio::aguardar(ia->iniciar());
    // An unchanged count shows that the second call measured nothing again.
    EXPECT_EQ(execucoes.value(u"uname"_s), uname);
}

TEST_F(IaLocalServico, ConfigComTextoNoLugarDoBooleanoFicaDesligada) {
    // Stands for what an earlier run left in the central state: the local provider here, and its
    // old key below. Both must exist before iniciar() so that the start has something to take
    // away.
    estado.perfis.append([] {
        ProviderProfile p;
        p.id = u"lumora-local"_s;
        return p;
    }());
    estado.chaves.insert(u"lumora-local"_s, u"velha"_s);
    // The quoted value reads as false, so the start follows the path of local AI switched off, and
    // that path is the one that cleans up.
    gravarConfig(R"({"ativo": "true"})");
    apoio::aguardar(ia->iniciar());
    EXPECT_FALSE(ia->config.ativo);
    EXPECT_EQ(ia->motor.estado(), EstadoDoMotor::desligado);
    // A provider left from a run that crashed is taken away with its key.
    EXPECT_FALSE(temLocal());
    EXPECT_FALSE(estado.chaves.contains(u"lumora-local"_s));
    // Conversations that pointed at the removed provider are moved exactly once.
    EXPECT_EQ(estado.realocacoes, 1);
}

// An unreadable "config.json" never keeps local AI from starting: the defaults are used, a
// copy of the file is kept aside and the page says so; the next save writes a good file.
TEST_F(IaLocalServico, ConfigEstragadaVoltaAoPadraoGuardaUmaCopiaEAvisa) {
    // The last case is valid JSON refused for its size: the 2 MiB of filler and 8 bytes around it
    // make 2,097,160 bytes. The others fail in parsing, in the root type or in the type of one
    // value.
    const struct {
        const char* caso;
        QByteArray conteudo;
    } casos[] = {
        {"a value of the wrong type", R"({"ativo": true, "contexto": "muito"})"},
        {"not JSON", "{\"ativo\": tru"},
        {"an array", "[1, 2]"},
        {"larger than a settings file is", "{\"x\":\"" + QByteArray(2 * 1024 * 1024, 'x') + "\"}"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The service of the previous round is shut down before its folder is deleted, so that it
        // does not write into the folder of the next case.
        apoio::aguardar(ia->encerrar());
        QDir(suporte()).removeRecursively();
        gravarConfig(c.conteudo);
        // A fresh service is needed in each round, because a second iniciar() on the same one does
        // nothing.
        ia = std::make_unique<IaLocal>(std::make_unique<AnfitriaoFalso>(estado), suporte());
        ia->config.pastaDeModelos = modelos();
        apoio::aguardar(ia->iniciar());
        EXPECT_TRUE(ia->iniciadoParaTeste());
        EXPECT_FALSE(ia->config.ativo);
        EXPECT_EQ(ia->config.contexto, 8192);
        // The name has a variable ending, so the copy is found by pattern. Each round empties the
        // folder first, which is why exactly one copy is expected.
        const QStringList copias =
            QDir(suporte()).entryList({u"config.json.corrupt-*"_s}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(copias.size(), 1);
        QFile copia(QDir(suporte()).filePath(copias[0]));
        ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
        // The copy keeps the damaged file byte for byte, so the person can still recover settings
        // from it.
        EXPECT_EQ(copia.readAll(), c.conteudo);
        EXPECT_EQ(
            ia->problemaDaConfiguracao(),
            u"Os ajustes da IA local estavam ilegíveis e voltaram ao padrão. Uma cópia do arquivo antigo "
            u"ficou em "_s +
                copia.fileName() + u"."_s);
        // Saving after the fallback must both write a readable file and withdraw the notice, which
        // would otherwise outlive the problem.
        ia->config.contexto = 2048;
        apoio::aguardar(ia->salvar());
        EXPECT_TRUE(ia->problemaDaConfiguracao().isEmpty());
        EXPECT_TRUE(configGravada().contains("\"contexto\":2048")) << configGravada().toStdString();
    }
}

// A save that fails is said, not only written to the debug output.
TEST_F(IaLocalServico, SalvarAConfigQueFalhaEDito) {
    apoio::aguardar(ia->iniciar());
    apoio::aguardar(ia->salvar());
    ASSERT_TRUE(ia->problemaDaConfiguracao().isEmpty());
    // A folder where the file goes: nothing can be renamed over it.
    QFile::remove(suporte() + u"/config.json"_s);
    // The folder placed at the file's path has another inside it, so it cannot be dropped as an
    // empty folder either.
    ASSERT_TRUE(QDir().mkpath(suporte() + u"/config.json/ocupado"_s));
    ia->config.contexto = 4096;
    apoio::aguardar(ia->salvar());
    EXPECT_TRUE(ia->problemaDaConfiguracao().startsWith(u"Não consegui guardar os ajustes da IA local ("_s))
        << ia->problemaDaConfiguracao().toStdString();
    EXPECT_TRUE(ia->problemaDaConfiguracao().endsWith(u"). Eles valem até fechar o Lumora."_s));
    // The failed save does not roll back the setting: 4096 stays in force in memory, as the
    // message tells the person.
    EXPECT_EQ(ia->config.contexto, 4096);
    // With the obstacle gone, the next save writes the value kept in memory and clears the
    // message.
    ASSERT_TRUE(QDir(suporte() + u"/config.json"_s).removeRecursively());
    apoio::aguardar(ia->salvar());
    EXPECT_TRUE(ia->problemaDaConfiguracao().isEmpty());
    EXPECT_TRUE(configGravada().contains("\"contexto\":4096"));
}

TEST_F(IaLocalServico, AtivarSemModeloVoltaADesligar) {
    apoio::aguardar(ia->iniciar());
    // ativar() ends normally even though the engine cannot start: the failure is left in the
    // engine's state and text, and the switch goes back to off. ligarMotor() on its own throws
    // instead.
    apoio::aguardar(ia->ativar());
    EXPECT_EQ(ia->motor.estado(), EstadoDoMotor::erro);
    EXPECT_EQ(ia->motor.erro(), u"Baixe um modelo do catálogo para ligar a IA local."_s);
    EXPECT_FALSE(ia->config.ativo);
    EXPECT_FALSE(temLocal());
    // The off state is on disk as well, so the next launch does not try again by itself.
    EXPECT_TRUE(configGravada().startsWith(R"({"ativo":false,)"));
    EXPECT_TRUE(ia->perfil);
}

TEST_F(IaLocalServico, TurnoNoLocalComAIaDesligada) {
    apoio::aguardar(ia->iniciar());
    ProviderProfile local;
    local.id = u"lumora-local"_s;
    // The detour has three answers: no route leaves the turn as it is, a route with a refusal ends
    // it with that text, and a route with a profile sends it there.
    const auto rota = apoio::aguardar(estado.desvio(local, u"m"_s));
    ASSERT_TRUE(rota);
    EXPECT_EQ(rota->recusa, u"A IA local está desligada. Escolha outro modelo no topo da conversa."_s);
    EXPECT_EQ(ia->motor.estado(), EstadoDoMotor::desligado);
    ProviderProfile outro;
    outro.id = u"openai"_s;
    // A turn of another provider passes untouched, whatever the state of local AI.
    EXPECT_FALSE(apoio::aguardar(estado.desvio(outro, u"gpt"_s)));
    // With the cloud fallback and a house profile, the turn moves there instead.
    ia->config.nuvemQuandoNaoAguentar = true;
    // Both parts are needed for the move: the setting that allows the cloud and a house profile to
    // go to.
    estado.perfis.append(perfilDaCasa());
    const auto casa = apoio::aguardar(estado.desvio(local, u"m"_s));
    ASSERT_TRUE(casa);
    EXPECT_EQ(casa->perfil.id, u"casa"_s);
    EXPECT_EQ(casa->modelo, u"Lumora"_s);
    EXPECT_TRUE(casa->recusa.isEmpty());
}

TEST_F(IaLocalServico, TurnoComMotorEmErroQueNaoReligaVaiParaACasa) {
    apoio::aguardar(ia->iniciar());
    ia->config.ativo = true;
    // Puts the engine in the error state directly, while the settings say on. The models folder is
    // empty, so a new start cannot succeed either.
    ia->motor.definirErro(u"x"_s);
    ProviderProfile local;
    local.id = u"lumora-local"_s;
    // The refusal speaks of a stopped engine, not of local AI being off: the settings and the
    // engine state together select the text.
    const auto recusa = apoio::aguardar(ia->desvioNaGeracaoParaTeste(local, u"m"_s));
    ASSERT_TRUE(recusa);
    EXPECT_EQ(
        recusa->recusa,
        u"O motor da IA local parou. Religue a IA local ou escolha outro modelo no topo da conversa."_s);
    ia->config.nuvemQuandoNaoAguentar = true;
    estado.perfis.append(perfilDaCasa());
    // The same failed engine now gives a route instead of a refusal, because the cloud is allowed
    // and there is a house profile.
    const auto casa = apoio::aguardar(ia->desvioNaGeracaoParaTeste(local, u"m"_s));
    ASSERT_TRUE(casa);
    EXPECT_EQ(casa->perfil.id, u"casa"_s);
}

TEST_F(IaLocalServico, EscolhaAutomaticaPeloVeredito) {
    // A 12 GiB card and a processor without AVX2: small KV caches fit on the card (liso), a
    // huge one leaves the model on the processor (lento), one too big for everything does not fit.
    PerfilDoComputador p;
    // The profile is built by hand and given to the service without iniciar(), so the verdicts
    // rest on these figures and on the default context of 8192.
    p.sistema = u"linux"_s;
    p.ramTotal = 64 * GiB;
    p.ramLivre = 48 * GiB;
    GpuDetectada g;
    g.nome = u"NVIDIA GeForce RTX 3060"_s;
    g.vram = 12 * GiB;
    p.gpus = {g};
    // Besides building the model, registers a header for its path. The last argument is the KV
    // cache in bytes per token, and it decides the verdict more than the file size does.
    const auto modelo = [&](const char16_t* nome, qint64 tamanho, qint64 kv) {
        ModeloNoPc m{modelos() + u'/' + QString::fromUtf16(nome), QString::fromUtf16(nome), tamanho,
                     OrigemDoModelo::lumora};
        ia->cabecalhos.insert(m.caminho, CabecalhoGguf{32, 8192, kv});
        return m;
    };
    // At 8192 tokens, 1024 bytes a token is an 8 MiB cache, while 2,000,000 bytes a token is
    // 16,384,000,000 bytes, more than the 12 GiB card holds. Among the models that run well the
    // largest is taken, so the 8 GB one beats the 4 GB one.
    ia->modelosNoPc = {modelo(u"quatro-Q4_K_M.gguf", 4'000'000'000, 1024),
                       modelo(u"oito-Q4_K_M.gguf", 8'000'000'000, 1024),
                       modelo(u"dois-Q4_K_M.gguf", 2'000'000'000, 2'000'000)};
    ia->perfil = p;
    ASSERT_EQ(ia->veredito(ia->especificacaoDe(ia->modelosNoPc[2]))->selo, Selo::lento);
    EXPECT_EQ(ia->escolherAutomaticoParaTeste()->nome, u"oito-Q4_K_M.gguf"_s);

    // With no model that runs well, the smallest of the slow ones is taken. The 1 GB model is
    // smaller still, but its cache would need 163,840,000,000 bytes, over memory and card
    // together, so it is left out.
    ia->modelosNoPc = {modelo(u"quatro-Q4_K_M.gguf", 4'000'000'000, 2'000'000),
                       modelo(u"dois-Q4_K_M.gguf", 2'000'000'000, 2'000'000),
                       modelo(u"um-Q4_K_M.gguf", 1'000'000'000, 20'000'000)};
    ASSERT_EQ(ia->veredito(ia->especificacaoDe(ia->modelosNoPc[2]))->selo, Selo::naoCabe);
    EXPECT_EQ(ia->escolherAutomaticoParaTeste()->nome, u"dois-Q4_K_M.gguf"_s);

    // A model that does not fit is not chosen even when it is the only one; the result is empty.
    ia->modelosNoPc = {modelo(u"um-Q4_K_M.gguf", 1'000'000'000, 20'000'000)};
    EXPECT_FALSE(ia->escolherAutomaticoParaTeste());
    // Without a profile every verdict is absent: the smallest model.
    ia->perfil.reset();
    // The smaller model stands second, so picking the first of the list would fail the check.
    ia->modelosNoPc = {modelo(u"quatro-Q4_K_M.gguf", 4'000'000'000, 1),
                       modelo(u"dois-Q4_K_M.gguf", 2'000'000'000, 1)};
    EXPECT_EQ(ia->escolherAutomaticoParaTeste()->nome, u"dois-Q4_K_M.gguf"_s);
}

TEST_F(IaLocalServico, RemoverApagaTodasAsPartesEAsPastasVazias) {
    apoio::aguardar(ia->iniciar());
    // Only the first part is named to remover(). The second differs in case, both in its stem and
    // in its extension, and must still be recognised as belonging to the same model.
    const QString primeira = arquivo(u"org/repo/model-00001-of-00003.gguf"_s);
    arquivo(u"org/repo/MODEL-00002-of-00003.GGUF"_s);
    arquivo(u"org/repo/model-00003-of-00003.gguf"_s);
    arquivo(u"outro/fica.gguf"_s);
    apoio::aguardar(ia->atualizarModelosNoPc());
    // The size is that of the whole model: three parts of 4 bytes.
    const ModeloNoPc m{primeira, u"model-00001-of-00003.gguf"_s, 12, OrigemDoModelo::lumora};
    EXPECT_TRUE(apoio::aguardar(ia->remover(m)));
    // The emptied folders go from the inside out, "repo" and then "org", and stop at the models
    // folder, which stays even if it were empty.
    EXPECT_FALSE(QFileInfo::exists(modelos() + u"/org"_s));
    EXPECT_TRUE(QFileInfo(modelos()).isDir());
    EXPECT_TRUE(QFileInfo::exists(modelos() + u"/outro/fica.gguf"_s));
    // The published list and the headers follow the removal without the test asking for another
    // scan.
    EXPECT_EQ(ia->modelosNoPc.size(), 1);
    EXPECT_FALSE(ia->cabecalhos.contains(primeira));

    // Another file in the folder keeps the folder.
    const QString sozinho = arquivo(u"d/so.gguf"_s);
    arquivo(u"d/leia.txt"_s);
    EXPECT_TRUE(apoio::aguardar(ia->remover({sozinho, u"so.gguf"_s, 4, OrigemDoModelo::lumora})));
    EXPECT_FALSE(QFileInfo::exists(sozinho));
    EXPECT_TRUE(QFileInfo::exists(modelos() + u"/d/leia.txt"_s));
}

TEST_F(IaLocalServico, RemoverRecusaOQueNaoEDoLumora) {
    apoio::aguardar(ia->iniciar());
    // The file exists, is inside the models folder and has the right origin, so being the model in
    // use is the one reason left for the refusal.
    const QString ativo = arquivo(u"ativo.gguf"_s);
    ia->config.modeloAtivo = ativo;
    EXPECT_FALSE(apoio::aguardar(ia->remover({ativo, u"ativo.gguf"_s, 4, OrigemDoModelo::lumora})));
    const QString deOutro = arquivo(u"outro.gguf"_s);
    // The origin counts as well as the place: a file attributed to LM Studio is kept even inside
    // the models folder.
    EXPECT_FALSE(apoio::aguardar(ia->remover({deOutro, u"outro.gguf"_s, 4, OrigemDoModelo::lmStudio})));
    QDir().mkpath(_raiz.filePath(u"fora"_s));
    QFile fora(_raiz.filePath(u"fora/x.gguf"_s));
    fora.open(QIODevice::WriteOnly);
    fora.close();
    EXPECT_FALSE(apoio::aguardar(ia->remover({fora.fileName(), u"x.gguf"_s, 0, OrigemDoModelo::lumora})));
    // The text of this path begins with the models folder, yet it leads out of it through "..", so
    // comparing prefixes would not be enough.
    EXPECT_FALSE(apoio::aguardar(
        ia->remover({modelos() + u"/../fora/x.gguf"_s, u"x.gguf"_s, 0, OrigemDoModelo::lumora})));
    // The models folder itself is not a model, and removing it would take every other model along.
    EXPECT_FALSE(apoio::aguardar(ia->remover({modelos(), u"modelos"_s, 0, OrigemDoModelo::lumora})));
    // A linked folder inside the models folder that leads out: nothing outside is touched.
    for (const char* n : {"m-00001-of-00002.gguf", "m-00002-of-00002.gguf"}) {
        // Both parts exist outside, so a removal that gathers parts through the link would have
        // something to delete.
        QFile f(_raiz.filePath(u"fora/"_s + QString::fromLatin1(n)));
        f.open(QIODevice::WriteOnly);
    }
    ASSERT_TRUE(QFile::link(_raiz.filePath(u"fora"_s), modelos() + u"/link"_s));
    EXPECT_FALSE(apoio::aguardar(ia->remover({modelos() + u"/link/m-00001-of-00002.gguf"_s,
                                              u"m-00001-of-00002.gguf"_s, 0, OrigemDoModelo::lumora})));
    EXPECT_FALSE(apoio::aguardar(
        ia->remover({modelos() + u"/link/x.gguf"_s, u"x.gguf"_s, 0, OrigemDoModelo::lumora})));
    // Refusing is not enough: the files must also still be there after all the attempts.
    EXPECT_TRUE(QFileInfo::exists(_raiz.filePath(u"fora/m-00001-of-00002.gguf"_s)));
    EXPECT_TRUE(QFileInfo::exists(_raiz.filePath(u"fora/m-00002-of-00002.gguf"_s)));
    EXPECT_TRUE(QFileInfo::exists(_raiz.filePath(u"fora/x.gguf"_s)));
    EXPECT_TRUE(QFileInfo::exists(ativo));
    EXPECT_TRUE(QFileInfo::exists(deOutro));
}

TEST_F(IaLocalServico, LigarPublicaOProvedorEDesativarTira) {
    // Comes before ativar(), which needs the engine's path from the environment.
    motorFalso();
    arquivo(u"Qwen3-4B-Q4_K_M.gguf"_s, 1000);
    apoio::aguardar(ia->iniciar());
    // No model has been chosen yet, so switching on picks the only one in the folder and saves
    // that choice, as the checks below show.
    apoio::aguardar(ia->ativar());
    ASSERT_EQ(ia->motor.estado(), EstadoDoMotor::ligado) << ia->motor.erro();
    EXPECT_TRUE(ia->config.ativo);
    EXPECT_EQ(ia->config.modeloAtivo, modelos() + u"/Qwen3-4B-Q4_K_M.gguf"_s);
    EXPECT_TRUE(configGravada().startsWith(R"({"ativo":true,)"));
    ASSERT_TRUE(temLocal());
    // A copy taken now, so that it can later play the profile of a turn that began before a
    // restart.
    const ProviderProfile local = estado.perfis.last();
    EXPECT_EQ(local.baseUrl, ia->motor.baseUrl());
    // The published name is derived from the file: "Qwen3-4B-Q4_K_M.gguf" loses its extension and
    // becomes lower case.
    EXPECT_EQ(local.model, u"qwen3-4b-q4_k_m"_s);
    EXPECT_EQ(local.models, QStringList{u"qwen3-4b-q4_k_m"_s});
    EXPECT_EQ(local.name, u"Lumora Local"_s);
    EXPECT_EQ(local.presetId, u"lumora-local"_s);
    EXPECT_FALSE(local.supportsVision);
    // The key goes to the session store of the host and must be the engine's current one, or
    // requests to the engine would carry the wrong key.
    EXPECT_EQ(estado.chaves.value(u"lumora-local"_s), ia->motor.chave());
    EXPECT_EQ(ia->motor.pedido()->threads, 3);

    const MotorParaPonte ponte = ia->motorParaPonte();
    EXPECT_EQ(ponte.estado, u"ligado"_s);
    EXPECT_EQ(ponte.endereco, ia->motor.baseUrl());
    EXPECT_EQ(ponte.chave, ia->motor.chave());
    EXPECT_EQ(ponte.apelido, u"qwen3-4b-q4_k_m"_s);

    // A turn whose profile was taken before a restart on another port moves to the current one.
    ProviderProfile antigo = local;
    // While the address matches the running engine there is nothing to redirect, so no route is
    // returned.
    EXPECT_FALSE(apoio::aguardar(estado.desvio(antigo, u"m"_s)));
    antigo.baseUrl = u"http://127.0.0.1:1/v1"_s;
    const auto rota = apoio::aguardar(estado.desvio(antigo, u"m"_s));
    ASSERT_TRUE(rota);
    EXPECT_EQ(rota->perfil.baseUrl, ia->motor.baseUrl());
    // The route carries the running engine's model name in place of the "m" asked for.
    EXPECT_EQ(rota->modelo, u"qwen3-4b-q4_k_m"_s);

    // The engine dies while conversations use it: each gets the notice.
    estado.conversasDoLocal = {u"c1"_s, u"c2"_s};
    // The notices are already there when this call returns; nothing is awaited between it and the
    // checks.
    ia->motor.definirErro(u"caiu"_s);
    EXPECT_EQ(
        estado.avisos.value(u"c1"_s),
        u"O motor da IA local parou. Religue a IA local ou escolha outro modelo no topo da conversa."_s);
    EXPECT_EQ(estado.avisos.size(), 2);

    apoio::aguardar(ia->desativar());
    EXPECT_EQ(ia->motor.estado(), EstadoDoMotor::desligado);
    // After switching off, the bridge gets neither an address nor a model name, so it has no stale
    // engine to forward to.
    EXPECT_FALSE(ia->motorParaPonte().endereco);
    EXPECT_EQ(ia->motorParaPonte().apelido, u""_s);
    EXPECT_FALSE(temLocal());
    EXPECT_FALSE(estado.chaves.contains(u"lumora-local"_s));
    EXPECT_GE(estado.realocacoes, 1);
    EXPECT_TRUE(configGravada().startsWith(R"({"ativo":false,)"));
}

TEST_F(IaLocalServico, ContextoMaiorQueODoModeloBaixa) {
    motorFalso();
    const QString c = arquivo(u"pequeno.gguf"_s, 100);
    apoio::aguardar(ia->iniciar());
    apoio::aguardar(ia->atualizarModelosNoPc());
    // The file holds just the magic, so its header is put in by hand, after the scan that lists
    // the file. It allows 4096 tokens against the 8192 asked for in the settings.
    ia->cabecalhos.insert(c, CabecalhoGguf{24, 4096, 1024});
    ia->config.contexto = 8192;
    apoio::aguardar(ia->ligarMotor());
    // The smaller value reaches three places: the settings in memory, the request to the engine
    // and the saved file.
    EXPECT_EQ(ia->config.contexto, 4096);
    EXPECT_EQ(ia->motor.pedido()->contexto, 4096);
    EXPECT_TRUE(configGravada().contains(R"("contexto":4096)"));
}

TEST_F(IaLocalServico, AnalisesQueSeSobrepoemSaoUmaSo) {
    apoio::aguardar(ia->iniciar());
    auto duas = [&]() -> QCoro::Task<> {
        // A QCoro task starts running when it is called, so the second analysis begins while the
        // first waits in the fake program. It has to join that one, which leaves uname run once.
        auto a = ia->analisar();
        auto b = ia->analisar();
        co_await std::move(a);
        co_await std::move(b);
    };
    apoio::aguardar(duas());
    EXPECT_EQ(execucoes.value(u"uname"_s), 1);
    // Once the shared analysis has ended, a new call measures again instead of reusing the old
    // result.
    apoio::aguardar(ia->analisar());
    EXPECT_EQ(execucoes.value(u"uname"_s), 2);
    ASSERT_TRUE(ia->perfil);
    // The 67108864 kB of the fake meminfo times 1024, that is, the profile is in bytes.
    EXPECT_EQ(ia->perfil->ramTotal, 64 * GiB);
    EXPECT_EQ(ia->perfil->sistema, u"linux"_s);
    EXPECT_FALSE(ia->analisando);
}

TEST_F(IaLocalServico, RetratoParaAparelhos) {
    apoio::aguardar(ia->iniciar());
    arquivo(u"Um Modelo.gguf"_s, 50);
    int medidas = 0;
    // Counts its calls, so the end of the test can tell this measurement apart from the analysis
    // of the hardware.
    ia->medirTarefas = [&]() -> QCoro::Task<HardwareTarefaLonga> {
        ++medidas;
        co_return HardwareTarefaLonga{8, 16384, true};
    };
    ia->config.contexto = 4096;
    const Json r = apoio::aguardar(ia->retratoParaAparelhos());
    EXPECT_EQ(r.at("ativo"), false);
    EXPECT_EQ(r.at("motor"), "desligado");
    EXPECT_EQ(r.at("modelo"), "");
    EXPECT_EQ(r.at("contexto"), 4096);
    // With no speed measured the key is present and null, not missing, so a reader can rely on
    // finding it.
    EXPECT_TRUE(r.at("tokensPorSegundo").is_null());
    EXPECT_EQ(r.at("perfil").at("ramTotal"), 64 * GiB);
    const Json& modelos = r.at("modelos");
    ASSERT_EQ(modelos.size(), 1u);
    // The phones get the derived name: "Um Modelo.gguf" is lower case, with a hyphen for the space
    // and without its extension.
    EXPECT_EQ(modelos[0].at("nome"), "um-modelo");
    EXPECT_EQ(modelos[0].at("tamanho"), 50);
    EXPECT_EQ(r.at("tarefas").at("memoriaMb"), 16384);
    // The phones have always been given every object's keys in the order of their names.
    const std::function<void(const Json&)> emOrdem = [&](const Json& v) {
        // Walks arrays and objects to the bottom, so the order is checked in nested objects such
        // as the models and the profile, not just at the top.
        if (v.is_array())
            for (const Json& e : v)
                emOrdem(e);
        if (!v.is_object()) return;
        std::vector<std::string> chaves;
        for (auto it = v.begin(); it != v.end(); ++it) {
            chaves.push_back(it.key());
            emOrdem(it.value());
        }
        EXPECT_TRUE(std::is_sorted(chaves.begin(), chaves.end())) << json::compacto(v);
    };
    emOrdem(r);
    // Pins the number of keys at the top: adding or dropping one changes what the phones receive
    // and has to be done on purpose.
    EXPECT_EQ(r.size(), 9u) << json::compacto(r);
    // A second snapshot within 20 s measures the hardware no more.
    apoio::aguardar(ia->retratoParaAparelhos());
    // The two snapshots share one hardware analysis, while the task measurement is made for each
    // of them, hence one against two.
    EXPECT_EQ(execucoes.value(u"uname"_s), 1);
    EXPECT_EQ(medidas, 2);
}

TEST_F(IaLocalServico, PonteDoPcCarregadaNoInicioSegueALigacaoESaiNoFim) {
    motorFalso();
    arquivo(u"Qwen3-4B-Q4_K_M.gguf"_s, 1000);
    // Restricts the bridge to the loopback address, and does so before the start, so that it
    // cannot open on another interface.
    ia->ponteDoPc().definirEscutaParaTeste(QHostAddress::LocalHost, 0, 0);
    apoio::aguardar(ia->iniciar());
    // The start writes the bridge's file and gives it an identity of 16 characters even though it
    // is not listening yet.
    EXPECT_TRUE(QFileInfo::exists(suporte() + u"/ponte.json"_s));
    EXPECT_EQ(ia->ponteDoPc().pc().size(), 16);
    EXPECT_FALSE(ia->ponteDoPc().ativa()) << "sem usar no celular, nada ouve";

    apoio::aguardar(ia->ativar());
    ASSERT_EQ(ia->motor.estado(), EstadoDoMotor::ligado) << ia->motor.erro();
    // The bridge needs both conditions: use from the phone, set here, and local AI on, passed as
    // the second argument.
    apoio::aguardar(ia->ponteDoPc().definirUsarNoCelular(true, ia->config.ativo));
    EXPECT_TRUE(ia->ponteDoPc().ativa());
    EXPECT_TRUE(ia->ponteDoPc().portaEmUso().has_value());

    // Switching local AI off (remote control off) takes the bridge down.
    apoio::aguardar(ia->desativar());
    // The test waits for the bridge instead of checking at once, because it may close some time
    // after desativar() has ended.
    ASSERT_TRUE(apoio::girarAte([&] { return !ia->ponteDoPc().ativa(); }, 20'000));
    EXPECT_FALSE(ia->ponteDoPc().portaEmUso().has_value());
    // Use from the phone is not set again: the bridge remembers it and comes back when local AI
    // does.
    apoio::aguardar(ia->ativar());
    ASSERT_TRUE(apoio::girarAte([&] { return ia->ponteDoPc().portaEmUso().has_value(); }, 20'000));
    apoio::aguardar(ia->encerrar());
    EXPECT_FALSE(ia->ponteDoPc().ativa());
}

TEST_F(IaLocalServico, OutraContaFazAPonteSeguirEnquantoElaEstaDeUsoSoQuandoAContaMuda) {
    motorFalso();
    arquivo(u"Qwen3-4B-Q4_K_M.gguf"_s, 1000);
    ia->ponteDoPc().definirEscutaParaTeste(QHostAddress::LocalHost, 0, 0);
    // Set before the start, so that the service begins with this account as the known one and
    // later changes are measured against it.
    estado.conta = u"conta-a"_s;
    apoio::aguardar(ia->iniciar());
    // Without the bridge in use, another account asks nothing of it.
    int antes = estado.pedidosDaCredencialDaPonte;
    estado.conta = u"conta-b"_s;
    ia->contaTalvezMudou();
    // One pass of the event loop gives queued work the chance to run; without it, the unchanged
    // count would prove little.
    QCoreApplication::processEvents();
    EXPECT_EQ(estado.pedidosDaCredencialDaPonte, antes);

    apoio::aguardar(ia->ativar());
    apoio::aguardar(ia->ponteDoPc().definirUsarNoCelular(true, ia->config.ativo));
    ASSERT_TRUE(ia->ponteDoPc().ativa());
    // The same account notified again: the relay is left as it is.
    antes = estado.pedidosDaCredencialDaPonte;
    // The notification only says that the account may have changed. The service compares it with
    // the last one it knew, and here they are equal.
    ia->contaTalvezMudou();
    QCoreApplication::processEvents();
    EXPECT_EQ(estado.pedidosDaCredencialDaPonte, antes);
    // Another account: the bridge is synchronised and asks for that account's credential.
    estado.conta = u"conta-c"_s;
    ia->contaTalvezMudou();
    // Waits for the count to grow, since the synchronisation runs on after the notification
    // returns. More than one request is accepted.
    EXPECT_TRUE(apoio::girarAte([&] { return estado.pedidosDaCredencialDaPonte > antes; }, 10'000));
    // Signed out: it follows too.
    antes = estado.pedidosDaCredencialDaPonte;
    // No account is a change too, just like another account id.
    estado.conta.reset();
    ia->contaTalvezMudou();
    EXPECT_TRUE(apoio::girarAte([&] { return estado.pedidosDaCredencialDaPonte > antes; }, 10'000));
    apoio::aguardar(ia->encerrar());
}

TEST_F(IaLocalServico, ModeloQueDeixouDeCaberNaNovaMedida) {
    motorFalso();
    const QString c = arquivo(u"grande-Q4_K_M.gguf"_s, 100);
    apoio::aguardar(ia->iniciar());
    apoio::aguardar(ia->atualizarModelosNoPc());
    // The model claims a KV cache of 1 GB a token: with 512 MB of memory measured after the old
    // engine stopped it does not fit, and the start ends with the memory explanation.
    ia->cabecalhos.insert(c, CabecalhoGguf{32, 8192, 1'000'000'000});
    // At a context of 8192 the claimed cache would take 8,192,000,000,000 bytes, so the verdict
    // does not hang on the few bytes of the file.
    ia->config.modeloAtivo = c;
    // Takes effect at the next reading of /proc/meminfo, the one made during ligarMotor(): 512 MiB
    // in total and 256 MiB available.
    meminfo = u"MemTotal: 524288 kB\nMemAvailable: 262144 kB\n"_s;
    const QString falta = u"Faltou memória para este modelo. Escolha um menor ou diminua o contexto."_s;
    // ligarMotor() reports failure by throwing. A start that succeeds by mistake reaches
    // ADD_FAILURE, which records the failure without throwing and so is not caught below.
    try {
        apoio::aguardar(ia->ligarMotor());
        ADD_FAILURE() << "the start should fail";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), falta);
    }
    EXPECT_EQ(ia->motor.estado(), EstadoDoMotor::erro);
    EXPECT_EQ(ia->motor.erro(), falta);
    EXPECT_FALSE(temLocal());
    // 524288 kB is 536,870,912 bytes. The new total in the profile shows that memory was measured
    // afresh for this start.
    EXPECT_EQ(ia->perfil->ramTotal, 524288LL * 1024);
}

TEST_F(IaLocalServico, TurnoEsperaOMotorQueEstaLigandoEUsarTrocaDeModelo) {
    motorFalso();
    QFile r(_raiz.filePath(u"motor/roteiro.txt"_s));
    ASSERT_TRUE(r.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Delays the fake engine by 600 ms, which leaves time to see it in the starting state and to
    // send a turn meanwhile.
    r.write("atraso_ms=600\n");
    r.close();
    const QString um = arquivo(u"um.gguf"_s, 10), dois = arquivo(u"dois.gguf"_s, 20);
    apoio::aguardar(ia->iniciar());
    apoio::aguardar(ia->atualizarModelosNoPc());
    // With this off the turn would be refused at once instead of waiting for the engine.
    ia->config.ativo = true;
    ia->config.modeloAtivo = um;
    std::optional<QString> fimDaPartida;
    auto partida = [&]() -> QCoro::Task<> {
        co_await ia->ligarMotor();
        fimDaPartida = u"ok"_s;
    }();
    ASSERT_EQ(ia->motor.estado(), EstadoDoMotor::ligando);
    ProviderProfile local;
    local.id = u"lumora-local"_s;
    // The turn waits for the start, then runs on the profile the start published.
    const auto rota = apoio::aguardar(ia->desvioNaGeracaoParaTeste(local, u"um"_s));
    // The route arrives only after the engine is on, so its address is one that already answers.
    EXPECT_EQ(ia->motor.estado(), EstadoDoMotor::ligado);
    ASSERT_TRUE(rota);
    EXPECT_EQ(rota->perfil.baseUrl, ia->motor.baseUrl());
    EXPECT_TRUE(rota->recusa.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fimDaPartida.has_value(); }, 10'000));

    // Using another model with local AI on restarts the engine on it.
    apoio::aguardar(ia->usar(ia->modelosNoPc[0].caminho == dois ? ia->modelosNoPc[0] : ia->modelosNoPc[1]));
    // The change has to show everywhere at once: settings, engine request, published profile and
    // the file on disk. One of them left on the old model would send turns to the wrong name.
    EXPECT_EQ(ia->config.modeloAtivo, dois);
    EXPECT_EQ(ia->motor.estado(), EstadoDoMotor::ligado);
    EXPECT_EQ(ia->motor.pedido()->caminhoDoModelo, dois);
    EXPECT_EQ(estado.perfis.last().model, u"dois"_s);
    const QByteArray esperado = QByteArray(R"("modeloAtivo":")") + dois.toUtf8();
    EXPECT_TRUE(configGravada().contains(esperado));
}

TEST_F(IaLocalServico, PastaPadraoDeModelosNuncaRelativa) {
    ia->config.pastaDeModelos.clear();
    // With no folder chosen, the default hangs from the known home folder.
    EXPECT_EQ(ia->pastaDeModelos(), _raiz.filePath(u"casa/LumoraIA/modelos"_s));
    // An empty home would turn the default into a relative path that depends on where the program
    // was launched. The folder next to the support folder is used instead: "suporte/ia_local"
    // leads to "suporte/LumoraIA/modelos".
    ia->pastasConhecidas->home.clear();
    EXPECT_TRUE(QDir::isAbsolutePath(ia->pastaDeModelos())) << ia->pastaDeModelos();
    EXPECT_EQ(ia->pastaDeModelos(), _raiz.filePath(u"suporte/LumoraIA/modelos"_s));
    // A chosen folder wins over both defaults and is returned as it is, even though it does not
    // exist here.
    ia->config.pastaDeModelos = u"/escolhida"_s;
    EXPECT_EQ(ia->pastaDeModelos(), u"/escolhida"_s);
}

TEST_F(IaLocalServico, VarreduraMaisNovaDecideALista) {
    apoio::aguardar(ia->iniciar());
    const QString velho = arquivo(u"velho.gguf"_s);
    auto duas = [&]() -> QCoro::Task<> {
        // The first scan begins while only the old file exists; the files are then swapped before
        // the second begins. Awaiting the second one first lets the first finish late, when it
        // must not overwrite the newer result.
        auto primeira = ia->atualizarModelosNoPc();
        QFile::remove(velho);
        arquivo(u"novo.gguf"_s);
        auto segunda = ia->atualizarModelosNoPc();
        co_await std::move(segunda);
        co_await std::move(primeira);
    };
    apoio::aguardar(duas());
    // Whichever scan ends last, the list is the one the later scan saw.
    ASSERT_EQ(ia->modelosNoPc.size(), 1);
    EXPECT_EQ(ia->modelosNoPc[0].nome, u"novo.gguf"_s);
    // The headers must not keep an entry from the overtaken scan either.
    EXPECT_FALSE(ia->cabecalhos.contains(velho))
        << QStringList(ia->cabecalhos.keys()).join(u' ').toStdString();
}

// ---- The catalogue, downloads and suggestions of the service

namespace {

// Takes the size and the digest from the bytes the simulated host will serve, so a download of
// them passes the check. A test that wants a mismatch or a missing digest changes its own copy.
ModeloParaBaixar pequeno(const QByteArray& bytes) {
    ModeloParaBaixar m;
    m.id = u"pequeno"_s;
    m.nome = u"Pequeno"_s;
    m.repo = u"org/Pequeno-GGUF"_s;
    m.arquivos = {{u"pequeno-Q4_K_M.gguf"_s, bytes.size(), apoio_ia_local::sha(bytes)}};
    m.parametrosB = 1.0;
    m.camadas = 16;
    m.kvBytesPorToken = 1024;
    m.contextoMaximo = 32768;
    m.licenca = u"llama3"_s;
    m.curado = true;
    return m;
}

// Returns the same 4004 bytes at each call, so entries built from separate calls carry the same
// digest.
QByteArray ggufDeTeste() {
    return "GGUF" + QByteArray(4000, 'g');
}

} // namespace

TEST_F(IaLocalServico, CatalogoCarregadoUmaVezEnchendoFamiliasELogos) {
    apoio::aguardar(ia->iniciar());
    int pedidos = 0;
    // Waits 30 ms, long enough to observe the loading state, and then gives nothing, so the
    // catalogue checked below does not come from this request.
    ia->buscadorDoCatalogo = [&pedidos](QString) -> QCoro::Task<std::optional<QString>> {
        ++pedidos;
        co_await QCoro::sleepFor(30ms);
        co_return std::nullopt;
    };
    // The second call returns at once, before the first one's request is answered.
    auto primeira = ia->carregarCatalogo();
    EXPECT_TRUE(ia->carregandoCatalogo);
    apoio::aguardar(ia->carregarCatalogo());
    EXPECT_TRUE(ia->carregandoCatalogo);
    EXPECT_TRUE(ia->catalogo.isEmpty());
    apoio::aguardar(std::move(primeira));
    EXPECT_EQ(pedidos, 1);
    EXPECT_FALSE(ia->carregandoCatalogo);
    // These counts, the date and the logo names follow the catalogue and logos the service falls
    // back on; whoever changes that data has to change them here.
    EXPECT_EQ(ia->catalogo.size(), 24);
    EXPECT_EQ(ia->familias.size(), 6);
    EXPECT_EQ(ia->catalogoAtualizadoEm, QDate(2026, 10, 19));
    EXPECT_EQ(ia->logosPorOrganizacao.value(u"google"_s), u"logos/google-6c4729ccdedc.webp"_s);
    EXPECT_EQ(ia->logoDe(u"Qwen"_s), u"logos/qwen-4541937d070c.webp"_s);
    // An unknown first name falls back on the organisation, which matches whatever its case. When
    // neither is known the result is empty.
    EXPECT_EQ(ia->logoDe(u"Nenhuma"_s, u"IBM-Granite"_s), u"logos/ibm-granite-f4050a44771a.webp"_s);
    EXPECT_EQ(ia->logoDe(u"Nenhuma"_s, u"ninguem"_s), QString());
    EXPECT_EQ(ia->logos().pasta, QDir(suporte()).filePath(u"logos"_s));

    // A catalogue entry fills what a model's header lacks.
    const QString caminho = arquivo(u"Qwen/Qwen3-14B-GGUF/Qwen3-14B-Q4_K_M.gguf"_s, 100);
    ModeloNoPc m{caminho, u"Qwen3-14B-Q4_K_M.gguf"_s, 100, OrigemDoModelo::lumora};
    // The header gives only a context of 4096. Layers and KV bytes are then filled from the
    // catalogue, 40 and 163840, while the header's own 4096 and the real file size of 100 are
    // kept.
    ia->cabecalhos.insert(caminho, CabecalhoGguf{std::nullopt, 4096, std::nullopt});
    const EspecificacaoDoModelo e = ia->especificacaoDe(m);
    EXPECT_EQ(e.parametrosB, 14.8);
    EXPECT_EQ(e.camadas, 40);
    EXPECT_EQ(e.kvBytesPorToken, 163840);
    EXPECT_EQ(e.contextoMaximo, 4096);
    EXPECT_EQ(e.tamanho, 100);
}

TEST_F(IaLocalServico, BaixarAceitaALicencaEOConcluidoEntraNaLista) {
    apoio_ia_local::HfSimulado hf;
    const QByteArray bytes = ggufDeTeste();
    hf.arquivos.insert(u"/org/Pequeno-GGUF/resolve/main/pequeno-Q4_K_M.gguf"_s, bytes);
    // Reports 1 TiB free, so the check of disk space does not depend on the machine that runs the
    // test.
    ia->discoLivre = [](const QString&) { return std::optional<qint64>(1LL << 40); };
    apoio::aguardar(ia->iniciar());
    const ModeloParaBaixar m = pequeno(bytes);
    EXPECT_FALSE(ia->licencaJaAceita(m));
    EXPECT_FALSE(ia->jaBaixado(m));
    // The licence counts as accepted as soon as baixar() returns, before the file arrives. It is
    // stored by repository and licence, not by the entry's id.
    const DownloadPtr d = ia->baixar(m);
    EXPECT_TRUE(ia->licencaJaAceita(m));
    EXPECT_TRUE(ia->config.licencasAceitas.contains(u"org/Pequeno-GGUF|llama3"_s));
    // Waits until the download queue has nothing left to do; the shared pointer then shows the
    // final state.
    apoio::aguardar(ia->baixador().ocioso());
    EXPECT_EQ(d->estado, EstadoDoDownload::concluido) << d->erro.toStdString();
    // The completion rescans the models folder.
    for (int i = 0; i < 200 && !ia->jaBaixado(m); ++i)
        apoio::aguardar(QCoro::sleepFor(10ms));
    ASSERT_TRUE(ia->jaBaixado(m));
    // The file lands in folders named after the repository, inside the models folder.
    EXPECT_EQ(ia->jaBaixado(m)->caminho, QDir(modelos()).filePath(u"org/Pequeno-GGUF/pequeno-Q4_K_M.gguf"_s));
    // A licence-free entry leaves the accepted set alone.
    ModeloParaBaixar livre = m;
    // The same file under another id, so that two finished downloads point at one model when it is
    // removed.
    livre.id = u"livre"_s;
    livre.licenca.clear();
    const auto antes = ia->config.licencasAceitas;
    ia->baixar(livre);
    EXPECT_EQ(ia->config.licencasAceitas, antes);
    apoio::aguardar(ia->baixador().ocioso());

    // Removing the model's file forgets its finished downloads, so it can be downloaded again.
    ASSERT_TRUE(ia->baixador().porId(u"pequeno"_s));
    // Removing the one file drops both entries that refer to it, "pequeno" and "livre", and not
    // just the one whose id was used to find it.
    EXPECT_TRUE(apoio::aguardar(ia->remover(*ia->jaBaixado(m))));
    EXPECT_FALSE(ia->baixador().porId(u"pequeno"_s));
    EXPECT_FALSE(ia->baixador().porId(u"livre"_s));
    EXPECT_FALSE(ia->jaBaixado(m));
}

TEST_F(IaLocalServico, DesativarPausaOsDownloadsEEsperaAFilaParar) {
    apoio_ia_local::HfSimulado hf;
    // The file host never answers: the download waits on its request until it is paused.
    hf.antes = [](const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp*) {
        // Returning true tells the simulated host that the request was taken care of, and since no
        // reply is filled in, the client keeps waiting.
        return true;
    };
    // Unknown free space does not hold a download back.
    ia->discoLivre = [](const QString&) { return std::nullopt; };
    apoio::aguardar(ia->iniciar());
    const DownloadPtr d = ia->baixar(pequeno(ggufDeTeste()));
    ModeloParaBaixar segundo = pequeno(ggufDeTeste());
    segundo.id = u"segundo"_s;
    const DownloadPtr e = ia->baixar(segundo);
    // Waits up to 3 s for the request to arrive. Only then is the first download truly under way
    // and the second still in the queue.
    for (int i = 0; i < 300 && hf.pedidos.isEmpty(); ++i)
        apoio::aguardar(QCoro::sleepFor(10ms));
    ASSERT_FALSE(hf.pedidos.isEmpty());
    EXPECT_EQ(e->estado, EstadoDoDownload::naFila);
    apoio::aguardar(ia->desativar());
    // The queue has already stopped when desativar() ends, so nothing writes to the folder
    // afterwards.
    EXPECT_FALSE(ia->baixador().processando());
    EXPECT_EQ(d->estado, EstadoDoDownload::pausado);
    EXPECT_EQ(e->estado, EstadoDoDownload::pausado);
    // Still one request: the second download was paused in the queue and did not start when the
    // first one gave way.
    EXPECT_EQ(hf.pedidos.size(), 1);
}

TEST_F(IaLocalServico, RegistroDeDownloadsVoltaAoIniciar) {
    const QString fora = _raiz.filePath(u"fora"_s);
    QDir().mkpath(suporte());
    Download d;
    d.modelo = pequeno(ggufDeTeste());
    d.pasta = fora;
    // Saved as under way, the state a program leaves behind when it ends in the middle of a
    // download.
    d.estado = EstadoDoDownload::baixando;
    QFile f(suporte() + u"/downloads.json"_s);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json::bytes(Json::array({d.toJson()})));
    f.close();
    apoio::aguardar(ia->iniciar());
    ASSERT_EQ(ia->baixador().downloads.size(), 1);
    const DownloadPtr lido = ia->baixador().downloads[0];
    // An interrupted download comes back paused and waits for the person; the start does not
    // resume it.
    EXPECT_EQ(lido->estado, EstadoDoDownload::pausado);
    // A folder outside the models folder goes back into it.
    EXPECT_EQ(lido->pasta, QDir::cleanPath(QDir(modelos()).filePath(u"org/Pequeno-GGUF"_s)));
    EXPECT_FALSE(ia->baixador().processando());
}

TEST_F(IaLocalServico, SugestaoAplicadaOuRecusadaQuandoAConfiguracaoMuda) {
    apoio_ia_local::HfSimulado hf;
    const QByteArray bytes = ggufDeTeste();
    hf.arquivos.insert(u"/org/Pequeno-GGUF/resolve/main/pequeno-Q4_K_M.gguf"_s, bytes);
    ia->discoLivre = [](const QString&) { return std::nullopt; };
    apoio::aguardar(ia->iniciar());
    apoio::aguardar(ia->analisar());
    const ModeloParaBaixar m = pequeno(bytes);
    // The suggestion is worked out from the measured profile, so the analysis above has to come
    // first.
    const auto s = planejamento::sugerirUsoLocal({m}, *ia->perfil, IntencaoLocal::papear, false);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->contexto, 8192);

    // Not on disk: the download starts, and a context changed meanwhile stops the suggestion.
    ia->config.contexto = 4096;
    // Returns with the download still running; the suggestion stays pending under the model's id
    // until the file is there.
    apoio::aguardar(ia->aplicarSugestao(*s));
    EXPECT_EQ(ia->sugestaoEmDownload(), u"pequeno"_s);
    // The context was 4096 when the suggestion was accepted. Changing it now makes the pending
    // suggestion out of date, and the person's 16384 must win over its 8192.
    ia->config.contexto = 16384;
    for (int i = 0; i < 500 && ia->avisoDaSugestao.isEmpty(); ++i)
        apoio::aguardar(QCoro::sleepFor(10ms));
    EXPECT_EQ(ia->avisoDaSugestao, u"A configuração mudou. A sugestão não foi aplicada."_s);
    EXPECT_EQ(ia->config.contexto, 16384);
    EXPECT_FALSE(ia->sugestaoEmDownload());

    // On disk: applied at once.
    ASSERT_TRUE(ia->jaBaixado(m));
    // The abandoned suggestion left its finished file behind, so this time no download is needed
    // and the settings change before the call ends.
    apoio::aguardar(ia->aplicarSugestao(*s));
    EXPECT_EQ(ia->avisoDaSugestao, u"Sugestão aplicada."_s);
    EXPECT_EQ(ia->config.contexto, 8192);
    EXPECT_FALSE(ia->config.preferirCuda);
    EXPECT_EQ(ia->config.modeloAtivo, ia->jaBaixado(m)->caminho);
}

TEST_F(IaLocalServico, CancelarODownloadDaSugestaoLargaASugestao) {
    apoio_ia_local::HfSimulado hf;
    // The file host holds its answer, so the download stays live until it is cancelled.
    hf.antes = [](const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp*) {
        return true;
    };
    ia->discoLivre = [](const QString&) { return std::nullopt; };
    apoio::aguardar(ia->iniciar());
    apoio::aguardar(ia->analisar());
    const ModeloParaBaixar m = pequeno(ggufDeTeste());
    const auto s = planejamento::sugerirUsoLocal({m}, *ia->perfil, IntencaoLocal::papear, false);
    ASSERT_TRUE(s);
    apoio::aguardar(ia->aplicarSugestao(*s));
    EXPECT_EQ(ia->sugestaoEmDownload(), u"pequeno"_s);
    // Cancelling has to clear the pending suggestion too; otherwise it would wait for a download
    // that no longer exists.
    apoio::aguardar(ia->cancelarDownload(u"pequeno"_s));
    EXPECT_FALSE(ia->sugestaoEmDownload());
    EXPECT_FALSE(ia->baixador().porId(u"pequeno"_s));
    // The person cancelled it, so no notice about the suggestion is shown.
    EXPECT_TRUE(ia->avisoDaSugestao.isEmpty());
}

TEST_F(IaLocalServico, ArquivoSemDigestNoCatalogoUsaODoRepositorio) {
    apoio_ia_local::HfSimulado hf;
    const QByteArray bytes = ggufDeTeste();
    hf.arquivos.insert(u"/org/Pequeno-GGUF/resolve/main/q/pequeno-Q4_K_M.gguf"_s, bytes);
    ia->discoLivre = [](const QString&) { return std::nullopt; };
    apoio::aguardar(ia->iniciar());
    ModeloParaBaixar m = pequeno(bytes);
    // The file sits in a subfolder, so the listing to be asked for is that of "q" and not of the
    // repository's root.
    m.arquivos[0].nome = u"q/pequeno-Q4_K_M.gguf"_s;
    m.arquivos[0].sha256.clear();
    // The repository's listing of the file's folder names its digest.
    const auto listagem = [&](const QByteArray& digest) {
        // Inserting at the same path replaces the earlier listing, so a second call changes the
        // digest the host reports.
        hf.arquivos.insert(u"/api/models/org/Pequeno-GGUF/tree/main/q"_s,
                           json::bytes(Json::array({Json{{"type", "file"},
                                                         {"path", "q/pequeno-Q4_K_M.gguf"},
                                                         {"size", bytes.size()},
                                                         {"lfs", {{"oid", digest.toStdString()}}}}})));
    };
    // The wrong digest comes first: the file arrives whole, does not match, and is discarded with
    // the message below.
    listagem(apoio_ia_local::sha("outra coisa").toUtf8());
    const DownloadPtr d = ia->baixar(m);
    apoio::aguardar(ia->baixador().ocioso());
    EXPECT_EQ(
        d->erro,
        u"O arquivo chegou diferente do original (SHA-256 não confere) e foi apagado. Baixe de novo."_s);
    listagem(apoio_ia_local::sha(bytes).toUtf8());
    // Cleared again so that the resumed download asks for the listing anew and gets the right
    // digest.
    d->modelo.arquivos[0].sha256.clear();
    ia->baixador().retomar(m.id);
    apoio::aguardar(ia->baixador().ocioso());
    EXPECT_EQ(d->estado, EstadoDoDownload::concluido) << d->erro.toStdString();
    // No listing at all: nothing is fetched unchecked.
    hf.arquivos.remove(u"/api/models/org/Pequeno-GGUF/tree/main/q"_s);
    ModeloParaBaixar outro = m;
    outro.id = u"outro"_s;
    // This repository has neither a listing nor a file on the simulated host, so its digest cannot
    // be learnt.
    outro.repo = u"org/Outro-GGUF"_s;
    const DownloadPtr o = ia->baixar(outro);
    apoio::aguardar(ia->baixador().ocioso());
    EXPECT_EQ(
        o->erro,
        u"Não consegui conferir a assinatura (SHA-256) deste modelo. Tente de novo em alguns minutos."_s);
    // The digest is sought before the file: without one the file is not even requested.
    EXPECT_TRUE(hf.pedidosDoArquivo(u"/org/Outro-GGUF/resolve/main/q/pequeno-Q4_K_M.gguf"_s).isEmpty());
}

// The repository's listing cannot be fetched because its host gives no answer at all: the
// person is told the host could not be reached, not that the signature failed; nothing is
// fetched unchecked.
TEST_F(IaLocalServico, SemRespostaDoHostDoDigestDizQueNaoAlcancou) {
    apoio_ia_local::HfSimulado hf;
    const QByteArray bytes = ggufDeTeste();
    hf.arquivos.insert(u"/org/Pequeno-GGUF/resolve/main/pequeno-Q4_K_M.gguf"_s, bytes);
    hf.antes = [](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
        // Only the listing is cut off. Returning false leaves other requests to the host's normal
        // handling, so the file itself would be available.
        if (!p.caminho.startsWith(u"/api/"_s)) return false;
        // Closing the connection without a reply is a failure to reach the host, not an answer
        // that lacks the digest, and the person gets a different text for it.
        r->fecharSemResposta();
        return true;
    };
    ia->discoLivre = [](const QString&) { return std::nullopt; };
    apoio::aguardar(ia->iniciar());
    ModeloParaBaixar m = pequeno(bytes);
    m.arquivos[0].sha256.clear();
    const DownloadPtr d = ia->baixar(m);
    apoio::aguardar(ia->baixador().ocioso());
    EXPECT_EQ(d->estado, EstadoDoDownload::erro);
    // The expected text names the host taken from the address in use, so it also holds for the
    // simulated one.
    EXPECT_EQ(d->erro, Baixador::textoSemConexao(QUrl(CatalogoIaLocal::hostDoHuggingFace()).host()));
    EXPECT_TRUE(hf.pedidosDoArquivo(u"/org/Pequeno-GGUF/resolve/main/pequeno-Q4_K_M.gguf"_s).isEmpty());
}

// The headers follow the list a scan publishes: a model gone since an earlier scan loses its
// header, and another file later at its path is read afresh.
TEST_F(IaLocalServico, CabecalhosAcompanhamALista) {
    apoio::aguardar(ia->iniciar());
    const QString caminho = arquivo(u"troca.gguf"_s);
    const QString fica = arquivo(u"fica.gguf"_s);
    apoio::aguardar(ia->atualizarModelosNoPc());
    ASSERT_TRUE(ia->cabecalhos.contains(caminho));
    ASSERT_TRUE(ia->cabecalhos.contains(fica));
    // The map has an entry with no value: the file was looked at and had no readable header, which
    // differs from a file that was not looked at.
    EXPECT_FALSE(ia->cabecalhos.value(caminho)) << "a bare magic is no readable header";

    ASSERT_TRUE(QFile::remove(caminho));
    // The scan in between, while the file is gone, is what drops the old entry. Its unreadable
    // result would otherwise stand for the new file at the same path.
    apoio::aguardar(ia->atualizarModelosNoPc());
    EXPECT_FALSE(ia->cabecalhos.contains(caminho));
    EXPECT_TRUE(ia->cabecalhos.contains(fica));

    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    apoio::EscritorGguf g(3, 2);
    // The block count written here is what comes back as the number of layers, 12, and shows that
    // the new file was read.
    g.parTexto("general.architecture", "llama").parU32("llama.block_count", 12);
    f.write(g.bytes());
    f.close();
    apoio::aguardar(ia->atualizarModelosNoPc());
    ASSERT_TRUE(ia->cabecalhos.value(caminho));
    EXPECT_EQ(ia->cabecalhos.value(caminho)->camadas, 12);
}
