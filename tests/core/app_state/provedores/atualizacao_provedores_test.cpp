/*
 * Drives the provider updater against real shell scripts and a loopback registry, from version
 * check to install to the refreshed profiles. Installed and published versions live in two small
 * files that the scripts and the registry handler read at each use, so a test steers an outcome by
 * rewriting a file. What happened is read back from the npm log, the registry's request count, the
 * updater's state and its notices. The profile ids "qwen" and "qwen-zai" share one command, so
 * state, busy checks and counts are expected to meet in a single client.
 */
#include "core/app_state/estado_apoio.h"
#include "core/app_state/provedores/provedores.h"

#include "apoio/servidor_simulado.h"
#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/provedores/atualizacao_provedores.h"
#include "runtime_oficial/runtime_oficial_versao.h"

#include <QTemporaryDir>

using namespace estado_teste;

namespace {

// A fake npm-installed "qwen" client and a fake npm on PATH, as real processes, and a
// loopback stand-in of the npm registry. The client prints the version kept in a file; the
// registry answers the published version kept in another; npm answers "install" with
// progress lines, then installs by rewriting the first file. Every npm call is logged.
class AgentesFalsos : public EstadoTeste {
public:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        // The conversations' owner is settled before an update captures it.
        aguardar(servicos::store().setContaLocal(u"ana@x.com"_qs));
        refazerParteDaRaiz<AtualizadorDeProvedores>();
        escrever(u"instalada"_qs, "0.1.0");
        escrever(u"publicada"_qs, "0.2.0");
        QDir().mkpath(dir.filePath(u"node_modules/.bin"_qs));
        // The script reads the version file at every run, so the copy made by a fake install shows
        // up the next time the client is asked for its version.
        script(u"node_modules/.bin/qwen"_qs, "#!/bin/sh\necho \"qwen $(cat '" + pasta() + "/instalada')\"\n");
        // The file is opened per request, so the answer follows whatever was written last.
        // trimmed() drops the line feed that escrever() adds; left in, it would be a raw control
        // character inside a JSON string and the body would not parse.
        registro.roteirizar("GET", u"*"_qs, [this](const apoio::PedidoGravado&) {
            QFile f(dir.filePath(u"publicada"_qs));
            f.open(QIODevice::ReadOnly);
            return apoio::Roteiro::json(200, "{\"version\":\"" + f.readAll().trimmed() + "\"}");
        });
        // The address is a process-wide value changed through a reference, so the old one is kept
        // here and put back in TearDown.
        registroAntes = RuntimeOficial::enderecoDoRegistroNpm();
        RuntimeOficial::enderecoDoRegistroNpm() = registro.url() + u'/';
        // The call is logged before the case, so a failed install is counted too. When the file
        // "falhar" exists the script exits 1 before the copy, leaving the installed version as it
        // was; any other npm command is logged and does nothing.
        script(u"npm"_qs, "#!/bin/sh\n"
                          "echo \"$*\" >> '" +
                              pasta() +
                              "/npm.log'\n"
                              "case \"$1\" in\n"
                              "  install) echo 'baixando 50%'; echo 'baixando 100%';\n"
                              "    if [ -f '" +
                              pasta() +
                              "/falhar' ]; then echo 'npm ERR! sem permissão'; exit 1; fi;\n"
                              "    cp '" +
                              pasta() + "/publicada' '" + pasta() +
                              "/instalada' ;;\n"
                              "esac\n");
        pathAntigo = qgetenv("PATH");
        // The fake folders come first so that they win over a real client or npm on the machine.
        // The old PATH stays at the end because the scripts still need cat and cp.
        qputenv("PATH", pasta() + "/node_modules/.bin:" + pasta() + ":" + pathAntigo);

        // Different runtime ids over one command are the case under test. With the "api" profile
        // added below, the order is fixed: indexes 0 and 1 are the client's profiles, 2 is the one
        // updates must not touch.
        for (const char* id : {"qwen", "qwen-zai"}) {
            ProviderProfile p = perfil(QString::fromLatin1(id));
            p.access = ProviderAccess::contaOficial;
            p.runtimeId = QString::fromLatin1(id);
            p.models = {u"auto"_qs};
            p.modelosVisiveis = QStringList{u"auto"_qs};
            acrescentarPerfis({p});
        }
        acrescentarPerfis({perfil(u"api"_qs)});
    }
    void TearDown() override {
        // The updater is replaced while the fake PATH and registry are still in place, and the
        // base teardown runs last.
        refazerParteDaRaiz<AtualizadorDeProvedores>();
        qputenv("PATH", pathAntigo);
        RuntimeOficial::enderecoDoRegistroNpm() = registroAntes;
        EstadoTeste::TearDown();
    }
    QByteArray pasta() const { return dir.path().toUtf8(); }
    // Opening with WriteOnly truncates, so a call replaces the whole content, and the file is
    // flushed and closed on return.
    void escrever(const QString& nome, const QByteArray& conteudo) {
        QFile f(dir.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo + "\n");
    }
    // Writes the body as it is and sets the owner's execute bit, without which a PATH lookup would
    // pass over the file.
    void script(const QString& nome, const QByteArray& corpo) {
        QFile f(dir.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(corpo);
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // One entry per npm call, holding its arguments joined by spaces. A log that was never created
    // means npm was not called, hence the empty list.
    QStringList npm() const {
        QFile f(dir.filePath(u"npm.log"_qs));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    static const QList<ProviderProfile>& perfis() { return estado().provedores().provedores(); }
    // Every profile declares a window below the code-mode minimum for "modelo-a".
    static void janelaPequenaEmTodos() {
        // Works on a copy and hands the full list back. modelInfo is replaced whole, so a verdict
        // stored there earlier is wiped too, which the verdict test relies on.
        QList<ProviderProfile> lista = perfis();
        for (ProviderProfile& p : lista)
            p.modelInfo = Json{{"modelo-a", {{"context_window", 32'768}}}};
        estado().provedores().definirProvedores(lista);
    }
    // Gives -1 when no check has been recorded yet.
    static qint64 conferidoEm() {
        return servicos::store().preferencias().lerInteiro(u"provedores_conferido_em"_qs).value_or(-1);
    }

    // How often the registry was asked for the published version.
    qsizetype consultas() const { return registro.pedidos().size(); }

    // Declared before the registry server and so destroyed after it: the request handler reads a
    // file from this folder.
    QTemporaryDir dir;
    apoio::ServidorSimulado registro;
    QString registroAntes;
    QByteArray pathAntigo;
    AtualizadorDeProvedores& a = servicos::atualizadorDeProvedores();
};

} // namespace

TEST_F(AgentesFalsos, DoisPerfisDoMesmoComandoSaoConferidosEAtualizadosUmaVez) {
    EXPECT_EQ(a.runtimesEmUso(), QStringList{u"qwen"_qs});
    QStringList avisos;
    a.aviso = [&](QString t) { avisos << t; };
    QStringList linhas;
    // Context object of the connection: declared after the list the lambda fills, it is destroyed
    // first and disconnects it. The lambda drops empty and repeated lines, since the signal may
    // fire several times with the same text.
    QObject guarda;
    QObject::connect(&a, &AtualizadorDeProvedores::mudou, &guarda, [&] {
        if (const QString l = a.estadoDe(u"qwen-zai"_qs).linha;
            !l.isEmpty() && (linhas.isEmpty() || linhas.last() != l))
            linhas << l;
    });
    // The automatic switch is on by default, so a check that finds 0.2.0 against 0.1.0 goes
    // straight on to the install.
    aguardar(a.conferirTodos(true));
    EXPECT_EQ(npm(), QStringList{u"install -g @qwen-code/qwen-code@latest"_qs});
    EXPECT_EQ(consultas(), 3) << "before, after the install and for the final state";
    const auto e = a.estadoDe(u"qwen-zai"_qs);
    EXPECT_EQ(e.instalada, u"0.2.0");
    EXPECT_FALSE(e.disponivel);
    EXPECT_FALSE(e.atualizando);
    EXPECT_TRUE(e.erro.isEmpty());
    EXPECT_EQ(linhas, (QStringList{u"baixando 50%"_qs, u"baixando 100%"_qs,
                                   u"Verificando compatibilidade Code…"_qs}));
    // The profiles reload their models; a new one joins the selection and the notice, "auto" never.
    EXPECT_EQ(avisos, QStringList{u"Qwen Code atualizado para 0.2.0 — modelos novos: modelo-a"_qs});
    // The selection held only "auto" before the update.
    EXPECT_TRUE(perfis()[0].modelosVisiveis->contains(u"modelo-a"_qs));
    EXPECT_EQ(conferidoEm(), relogio::agoraMs());
}

// Off, the switch stops the install but not the lookup: one registry request, no npm call, and the
// update stays marked as available.
TEST_F(AgentesFalsos, ComOInterruptorDesligadoSoConfere) {
    a.definirAutomatico(false);
    girar();
    aguardar(a.conferirTodos(true));
    EXPECT_TRUE(npm().isEmpty());
    EXPECT_EQ(consultas(), 1);
    EXPECT_TRUE(a.estadoDe(u"qwen"_qs).disponivel);
    EXPECT_EQ(servicos::store().preferencias().lerBool(u"provedores_atualizar_auto"_qs), false);
}

TEST_F(AgentesFalsos, ConversaUsandoOAgenteImpedeAAtualizacao) {
    const Conversation c = conversa(u"c1"_qs, u"qwen"_qs);
    // The session is built from the conversation's id alone, while the provider is named in the
    // conversation, so both are put in place. The conversation uses "qwen", yet "qwen-zai" is busy
    // as well because they run the same command.
    estado().lista().definirConversasParaTeste({c});
    auto sessao = std::make_shared<SessaoDeConversa>(c.id);
    sessao->gerando = true;
    estado().sessoesDoTurno().definirSessaoParaTeste(c.id, sessao);
    EXPECT_TRUE(a.ocupado(u"qwen-zai"_qs));

    const auto r = aguardar(a.atualizar(u"qwen"_qs));
    EXPECT_FALSE(r.sucesso);
    EXPECT_EQ(r.mensagem, u"Há uma conversa usando este provedor agora. Atualize quando ela terminar.");
    EXPECT_EQ(a.estadoDe(u"qwen"_qs).erro, r.mensagem);
    // Automatic: skipped quietly.
    aguardar(a.conferirTodos(true));
    EXPECT_TRUE(npm().isEmpty());
    // One request in total, over the refused update and the automatic pass together.
    EXPECT_EQ(consultas(), 1);
    sessao->gerando = false;
    estado().sessoesDoTurno().esquecerSessoesParaTeste();
}

// Asked for by the person, a failure stays in the state as an error and a command to run by hand.
// With the second argument true it is also announced through the notice.
TEST_F(AgentesFalsos, FalhaManualMostraErroEPassoManualEFalhaAutomaticaAvisa) {
    escrever(u"falhar"_qs, "1");
    QStringList avisos;
    a.aviso = [&](QString t) { avisos << t; };
    const auto r = aguardar(a.atualizar(u"qwen"_qs));
    EXPECT_FALSE(r.sucesso);
    // The versions decide: the client stayed where it was.
    EXPECT_EQ(a.estadoDe(u"qwen"_qs).erro, QString::fromUtf16(RuntimeOficial::kMesmaVersao));
    EXPECT_EQ(a.estadoDe(u"qwen"_qs).passoManual, u"npm install -g @qwen-code/qwen-code@latest");
    EXPECT_TRUE(avisos.isEmpty());
    aguardar(a.atualizar(u"qwen"_qs, true));
    EXPECT_EQ(
        avisos,
        QStringList{u"Não consegui atualizar o Qwen Code. Veja o passo manual em Ajustes › Provedores."_qs});

    // Without the marker the same call succeeds, and success must clear both the error and the
    // manual step.
    QFile::remove(dir.filePath(u"falhar"_qs));
    ASSERT_TRUE(aguardar(a.atualizar(u"qwen"_qs)).sucesso);
    EXPECT_TRUE(a.estadoDe(u"qwen"_qs).erro.isEmpty());
    EXPECT_TRUE(a.estadoDe(u"qwen"_qs).passoManual.isEmpty());
}

TEST_F(AgentesFalsos, ChecagemDiariaSoDepoisDe24Horas) {
    // Keeps each check at a single request; an install would add more and blur the counts below.
    a.definirAutomatico(false);
    a.iniciar();
    ate([&] { return !a.conferindo() && consultas() == 1; });
    auto& p = servicos::store().preferencias();
    // The stamp is set for the moment after the clock moves: now + 1 h - 23 h is 22 hours ago, and
    // 23 hours old once the clock advances one hour. The second round uses a full day in the same
    // way and lands exactly on the limit, which already counts as due.
    aguardar(p.gravar(u"provedores_conferido_em"_qs, relogio::agoraMs() + AtualizadorDeProvedores::kHoraMs -
                                                         23 * AtualizadorDeProvedores::kHoraMs));
    relogio::RelogioManual::atual()->avancar(AtualizadorDeProvedores::kHoraMs);
    // Gives a check started by mistake the chance to reach the registry before the count is read.
    girar();
    EXPECT_EQ(consultas(), 1) << "23 hours: no check";
    aguardar(p.gravar(u"provedores_conferido_em"_qs, relogio::agoraMs() + AtualizadorDeProvedores::kHoraMs -
                                                         AtualizadorDeProvedores::kDiaMs));
    relogio::RelogioManual::atual()->avancar(AtualizadorDeProvedores::kHoraMs);
    ate([&] { return consultas() == 2 && !a.conferindo(); });
}

// After an update the code-mode verdict of every profile of the client is renewed for the
// new version and stored; a silent update that changed nothing renews nothing, one asked
// for by the person does.
TEST_F(AgentesFalsos, AtualizacaoRenovaOVeredictoCodeDosPerfisNaVersaoNova) {
    // A declared window below the minimum gives a verdict without asking the model anything.
    janelaPequenaEmTodos();
    QStringList linhas;
    QObject guarda;
    QObject::connect(&a, &AtualizadorDeProvedores::mudou, &guarda, [&] {
        if (const QString l = a.estadoDe(u"qwen"_qs).linha;
            !l.isEmpty() && (linhas.isEmpty() || linhas.last() != l))
            linhas << l;
    });
    // Follows modelInfo down to the client version the verdict was made for. A gap at any level
    // gives an empty string, so empty means no verdict.
    const auto versaoDoVeredicto = [](const ProviderProfile& p) {
        const Json* info = json::campo(p.modelInfo, "modelo-a");
        const Json* cc = info ? json::campo(*info, "certificacao_code") : nullptr;
        const Json* amb = cc ? json::campo(*cc, "ambiente") : nullptr;
        return amb ? json::formaDeTexto(amb->value("versao_runtime", Json())) : QString();
    };

    ASSERT_TRUE(aguardar(a.atualizar(u"qwen"_qs)).sucesso);
    EXPECT_TRUE(linhas.contains(u"Verificando compatibilidade Code…"_qs)) << linhas.join(u'|').toStdString();
    EXPECT_TRUE(a.estadoDe(u"qwen"_qs).linha.isEmpty());
    EXPECT_EQ(versaoDoVeredicto(perfis()[0]), u"0.2.0");
    EXPECT_EQ(versaoDoVeredicto(perfis()[1]), u"0.2.0");
    EXPECT_TRUE(versaoDoVeredicto(perfis()[2]).isEmpty()) << "an API profile is left alone";
    // Read from the store rather than from memory, to show that the renewal was saved.
    const auto guardados = servicos::store().loadProviders();
    ASSERT_EQ(guardados.size(), 3);
    EXPECT_EQ(versaoDoVeredicto(guardados[0]), u"0.2.0") << "the renewed verdict is stored";

    // The same version again, silently: nothing is renewed.
    janelaPequenaEmTodos();
    // The first update already recorded the compatibility line, so the list must start empty for
    // its absence to mean something.
    linhas.clear();
    ASSERT_TRUE(aguardar(a.atualizar(u"qwen"_qs, true)).sucesso);
    EXPECT_FALSE(linhas.contains(u"Verificando compatibilidade Code…"_qs));
    EXPECT_TRUE(versaoDoVeredicto(perfis()[0]).isEmpty());
    // Asked for by the person, the same version is renewed.
    ASSERT_TRUE(aguardar(a.atualizar(u"qwen"_qs)).sucesso);
    EXPECT_EQ(versaoDoVeredicto(perfis()[0]), u"0.2.0");
}

// What the settings row shows: one client in use however many profiles share it, how many
// have an update, and whether something runs.
TEST_F(AgentesFalsos, ResumoParaALinhaDosAjustes) {
    // In order: clients in use, clients with an update, something running, automatic switch.
    // Nothing has been checked yet, so the second is 0 although 0.2.0 is published.
    EXPECT_EQ(a.resumo(), (ResumoDasAtualizacoes{1, 0, false, true}));
    aguardar(a.conferir(u"qwen-zai"_qs));
    EXPECT_EQ(a.resumo(), (ResumoDasAtualizacoes{1, 1, false, true}));
    bool viuOcupado = false;
    QObject guarda;
    // Accumulated with |= because the busy state lasts only during the update and a later signal
    // would overwrite it with false.
    QObject::connect(&a, &AtualizadorDeProvedores::mudou, &guarda, [&] { viuOcupado |= a.resumo().ocupado; });
    ASSERT_TRUE(aguardar(a.atualizar(u"qwen"_qs)).sucesso);
    EXPECT_TRUE(viuOcupado);
    a.definirAutomatico(false);
    girar();
    EXPECT_EQ(a.resumo(), (ResumoDasAtualizacoes{1, 0, false, false}));
}

// Versions compare number by number: 9 is below 10, where plain text order would say the opposite,
// and a missing part counts as zero, so 1.2 equals 1.2.0. Text without a version gives an empty
// string.
TEST(VersaoDoRuntime, NumerosEComparacao) {
    EXPECT_EQ(runtime_atualizacao_local::versaoNumerica(u"codex-cli 0.41.0 (build x)"_qs), u"0.41.0");
    EXPECT_EQ(runtime_atualizacao_local::versaoNumerica(u"nada"_qs), QString());
    EXPECT_EQ(runtime_atualizacao_local::compararVersoes(u"0.9.1"_qs, u"0.10.0"_qs), -1);
    EXPECT_EQ(runtime_atualizacao_local::compararVersoes(u"1.2"_qs, u"1.2.0"_qs), 0);
    EXPECT_EQ(RuntimeOficial::comando(u"qwen-deepseek"_qs), u"qwen");
    EXPECT_FALSE(RuntimeOficial::pacoteNpmOficial(u"muse"_qs));
}
