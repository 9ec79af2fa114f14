// The tool executor over the real permission service and store: unreadable arguments,
// plan mode, unknown tools, refusals and failures turned into results, the missing
// project rule, the checkpoint of one call, the MCP route against a real stdio server,
// and the small routines the tool bodies share.

#include "apoio/executor_de_teste.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/checkpoints/revisao_do_checkpoint.h"
#include "core/ferramentas/anfitriao_das_ferramentas.h"
#include "core/ferramentas/catalogo.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes_apoio.h"

#include "apoio/mcp_de_teste.h"
#include "apoio/servidor_simulado.h"
#include "core/ferramentas/leitor_de_pagina.h"

#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/mcp/mcp.h"
#include "core/permissoes/modo_plano.h"
#include "core/tarefas/tarefas.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

// The fixed id "call_1" lets a test that goes through atender check that the answer carries back
// the id of the request it belongs to.
PedidoFerramenta pedido(const QString& nome, const Json& argumentos) {
    PedidoFerramenta p;
    p.id = u"call_1"_s;
    p.nome = nome;
    p.argumentos = argumentos;
    return p;
}

// The executor and the MCP objects belong to the process, so bodies, hooks and servers set by one
// test would reach the next. They are rebuilt on both sides of a test; the second reset also drops
// bodies that captured this fixture or a test's locals before those can be called again.
class Executor : public PermissoesTeste {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so both resets run while what it
        // prepares is in place.
        PermissoesTeste::SetUp();
        apoio::reiniciarExecutorDeTeste();
        apoio::reiniciarMcpDeTeste();
        pessoa.instalar();
        // The temporary folder may itself be reached through a link. The tests compare against
        // resolved paths, such as the text of a permission question, so the canonical form has to
        // be the base of every expectation.
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        projeto.nome = u"site"_s;
        projeto.caminho = raiz;
    }
    void TearDown() override {
        apoio::reiniciarExecutorDeTeste();
        apoio::reiniciarMcpDeTeste();
        PermissoesTeste::TearDown();
    }
    static Ferramentas& f() { return apoio::executorDeTeste(); }
    // An empty turn id means a call outside any turn, which takes no checkpoint. The expected name
    // matches the project given here; the rule about a missing project needs a name with no
    // project beside it.
    OpcoesDaChamada noProjeto(const QString& turno = {}) const {
        OpcoesDaChamada o;
        o.projeto = projeto;
        o.projetoEsperado = projeto.nome;
        o.turnoId = turno;
        return o;
    }
    // A body that writes "caminho" with "conteudo" through the checkpoint hooks, as the
    // file tools do, and counts its runs.
    void registrarEscrita() {
        // This body follows the order of a file tool: door, before-state, write, after-state. It
        // keeps `this`, so it must not stay registered once the fixture is gone; TearDown sees to
        // that.
        f().registrar(u"escrever_arquivo"_s, [this](ChamadaDeFerramenta c) -> QCoro::Task<Acao> {
            // Counted before the door is asked. A count of zero therefore shows that the executor
            // never entered the body, not merely that a permission stopped it halfway.
            ++escritas;
            const QString alvo = QDir(c.projeto->caminho).filePath(json::qs(c.argumentos["caminho"]));
            // The door comes before the target is opened or read, so a refusal leaves the disk and
            // the checkpoint as they were.
            co_await servicos::permissoes().exigir(c.zona, Capacidade::arquivos, alvo);
            // One call can write several files, which is how a test gets more than one entry from
            // a single call. With "a.txt" and vezes 2 the targets are a.txt and a.txt.1; without
            // vezes it is a.txt alone.
            for (int vez = 0; vez < json::formaDeTexto(c.argumentos.value("vezes", Json(1))).toInt(); ++vez) {
                const QString arquivo = alvo + (vez ? u"."_s + QString::number(vez) : QString());
                QFile f(arquivo);
                const bool existia = f.exists();
                // Stays empty both for a missing file and for an empty one. The separate existia
                // flag tells them apart, since undoing the first means removing the file and
                // undoing the second means emptying it.
                QByteArray antes;
                if (existia && f.open(QIODevice::ReadOnly)) antes = f.readAll();
                f.close();
                // Must come before the open below, because WriteOnly truncates and the old bytes
                // would be gone. It is also the point where a checkpoint can refuse: an exception
                // here leaves the file unwritten, which the symbolic link test relies on.
                co_await c.guardarAntes(arquivo, existia, antes);
                const QByteArray novo = json::qs(c.argumentos["conteudo"]).toUtf8();
                if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("não abriu");
                f.write(novo);
                f.close();
                co_await c.guardarDepois(arquivo, novo);
            }
            co_return Acao{.nome = c.ferramenta->nome, .ok = true, .rotulo = u"Gravou"_s, .saida = u"ok"_s};
        });
    }
    // A file that cannot be opened gives a null string, which compares equal to an empty one. Use
    // it to check expected content; absence is checked with QFile::exists.
    QString ler(const QString& relativo) const {
        QFile f(QDir(raiz).filePath(relativo));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
    Pessoa pessoa;
    int escritas = 0;
};

// The names cover a tool with a body in this test, a command, a server that was never registered
// and a tool that does not exist. All get the same answer, so the check on the arguments has to
// come before the lookup of the name; otherwise the last one would be reported as unknown.
TEST_F(Executor, UnreadableArgumentsRunNothingWhateverTheTool) {
    registrarEscrita();
    for (const QString nome :
         {u"escrever_arquivo"_s, u"rodar_comando"_s, u"mcp__jira__buscar"_s, u"nao_existe"_s}) {
        SCOPED_TRACE(nome.toStdString());
        // An empty object is a valid set of arguments, so the flag alone marks the request as
        // unreadable. The raw text lacks its closing brace and has to come back unchanged in both
        // the output and the detail.
        PedidoFerramenta p = pedido(nome, Json::object());
        p.argumentosIlegiveis = true;
        p.textoBruto = u"{\"caminho\": \"a.txt\""_s;
        const RespostaFerramenta r = aguardar(f().atender(Zona{}, p, u"c1"_s, noProjeto()));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.id, u"call_1"_s);
        EXPECT_EQ(r.rotulo, u"Argumentos ilegíveis"_s);
        EXPECT_EQ(
            r.saida,
            u"Os argumentos de "_s + nome +
                u" não são um JSON válido e nada foi executado. Chegou isto: {\"caminho\": \"a.txt\""_s);
        EXPECT_EQ(r.detalhe, p.textoBruto);
        EXPECT_TRUE(r.diferenca.isEmpty() && r.diff.isEmpty() && r.imagens.isEmpty() && r.midias.isEmpty());
    }
    EXPECT_EQ(escritas, 0);
}

// In plan mode a write is refused before its body and a read goes to lerNoPlano. The ordinary
// reading body registered here only counts, and its count must still be zero after a missing
// reader and after a working one.
TEST_F(Executor, PlanModeRefusesWritesAndSendsReadsToThePlanReaderOnly) {
    registrarEscrita();
    int leiturasComuns = 0;
    f().registrar(u"ler_arquivo"_s, [&](ChamadaDeFerramenta c) -> QCoro::Task<Acao> {
        ++leiturasComuns;
        co_return Acao{.nome = c.ferramenta->nome, .ok = true};
    });
    // The mode travels in the Zona given to each call rather than in the executor, so one executor
    // can serve planning and ordinary calls side by side.
    const Zona plano = Zona{}.comModoPlano(true);
    Acao a =
        aguardar(f().executar(plano, u"escrever_arquivo"_s, Json{{"caminho", "a.txt"}, {"conteudo", "x"}},
                              u"c1"_s, noProjeto(u"t1"_s)));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Modo Plano"_s);
    EXPECT_EQ(a.saida, u"Modo Plano: esta ferramenta não é de leitura. Nada foi executado."_s);
    EXPECT_TRUE(a.detalhe.isEmpty());
    EXPECT_EQ(escritas, 0);
    EXPECT_FALSE(QFile::exists(QDir(raiz).filePath(u"a.txt"_s)));

    // Without a plan reader a read is blocked, never handed to the ordinary body.
    f().lerNoPlano = nullptr;
    a = aguardar(f().executar(plano, u"ler_arquivo"_s, Json{{"caminho", "a.txt"}}, u"c1"_s, noProjeto()));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Plano"_s);
    EXPECT_EQ(a.saida, u"Referência bloqueada."_s);

    QStringList lidos;
    f().lerNoPlano = [&](Zona z, QString nome, Json args, QString conversa,
                         std::optional<Projeto> p) -> QCoro::Task<QString> {
        // The reader has to receive the planning Zona, not a plain one, or whatever it calls with
        // that Zona would no longer know that the mode is on.
        EXPECT_TRUE(ModoPlano::ativo(z));
        // Joining what arrived into one string lets a single comparison cover the name, path,
        // conversation and project, and the list's length shows that the reader ran once.
        lidos << nome + u' ' + json::qs(args["caminho"]) + u' ' + conversa + u' ' + (p ? p->nome : QString());
        co_return u"linha 1"_s;
    };
    a = aguardar(f().executar(plano, u"ler_arquivo"_s, Json{{"caminho", "a.txt"}}, u"c1"_s, noProjeto()));
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.rotulo, u"Lendo"_s);
    EXPECT_EQ(a.saida, u"linha 1"_s);
    EXPECT_EQ(lidos, QStringList{u"ler_arquivo a.txt c1 site"_s});
    EXPECT_EQ(leiturasComuns, 0);
    // A reader that throws blocks the reference.
    f().lerNoPlano = [](Zona, QString, Json, QString, std::optional<Projeto>) -> QCoro::Task<QString> {
        // The co_return after it is never reached, but it makes this lambda a coroutine. Without
        // it the exception would leave at the call itself instead of when the task is awaited.
        throw std::runtime_error("fora do projeto capturado");
        co_return QString();
    };
    // The exception's own text stays out of the result: the model gets the same fixed sentence as
    // with no reader at all. Using another reading tool shows that the route is not tied to
    // ler_arquivo.
    a = aguardar(f().executar(plano, u"buscar_arquivos"_s, Json{{"texto", "x"}}, u"c1"_s, noProjeto()));
    EXPECT_EQ(a.saida, u"Referência bloqueada."_s);
}

// Two different failures: a name absent from the catalogue is reported as unknown, while a
// catalogue tool with no registered body passes that lookup and fails when it should run. Neither
// may escape as an exception.
TEST_F(Executor, UnknownToolsAndToolsWithoutABodyAreFailedResults) {
    Acao a = aguardar(f().executar(Zona{}, u"apagar_tudo"_s, Json::object(), u"c1"_s, noProjeto()));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Ferramenta desconhecida"_s);
    EXPECT_EQ(a.detalhe, u"apagar_tudo"_s);
    EXPECT_EQ(a.saida, u"Não existe ferramenta chamada \"apagar_tudo\"."_s);

    // A catalogue tool whose body is not registered (while the catalogue still has one).
    QString semCorpo;
    // The tool is searched for at run time instead of being named, so the test does not break when
    // a particular tool gains a body.
    for (const Ferramenta& ferramenta : ferramentas::catalogo())
        if (!f().temCorpo(ferramenta.nome)) {
            semCorpo = ferramenta.nome;
            break;
        }
    // With a body for every catalogue tool there is nothing left to provoke the second failure,
    // and the test ends on the first half alone.
    if (semCorpo.isEmpty()) return;
    a = aguardar(f().executar(Zona{}, semCorpo, Json::object(), u"c1"_s, noProjeto()));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Falhou: "_s + semCorpo);
    EXPECT_EQ(a.saida, u"Erro em "_s + semCorpo + u": ferramenta sem execução: "_s + semCorpo);
    EXPECT_EQ(a.detalhe, semCorpo);
}

// Both kinds of exception end as a result with ok false. A refused door yields a sentence naming
// the tool and the capability; any other failure yields the error's text, with the paths added for
// a file tool.
TEST_F(Executor, ARefusedDoorAndAnyOtherFailureBecomeResultsForTheModel) {
    f().registrar(u"rodar_comando"_s, [](ChamadaDeFerramenta c) -> QCoro::Task<Acao> {
        co_await servicos::permissoes().exigirComando(c.zona, Capacidade::terminalLocal,
                                                      json::qs(c.argumentos["comando"]));
        co_return Acao{.nome = c.ferramenta->nome, .ok = true};
    });
    // The runs of blanks and the tab show the two treatments. The label collapses them to single
    // spaces and keeps the first 57 characters plus three dots, 60 in all without the "Recusado: "
    // prefix; the detail keeps the command exactly as it was sent.
    const QString comando = u"npm   run\ttest -- --watch=false --reporter=verbose --coverage --runInBand"_s;
    const Acao a = aguardar(f().executar(Zona{}, u"rodar_comando"_s, Json{{"comando", json::utf8(comando)}},
                                         u"c1"_s, noProjeto()));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.saida, u"Sem permissão para rodar_comando. Terminal deste computador: recusado."_s);
    EXPECT_EQ(a.rotulo, u"Recusado: npm run test -- --watch=false --reporter=verbose --covera..."_s);
    EXPECT_EQ(a.detalhe, comando);
    EXPECT_TRUE(a.diff.isEmpty() && a.imagens.isEmpty() && a.midias.isEmpty());

    // Any other failure of a file tool names the path asked for and the one resolved.
    f().registrar(u"remover_arquivo"_s, [](ChamadaDeFerramenta) -> QCoro::Task<Acao> {
        throw ErroDeEstado(u"Arquivo não encontrado: sumiu.txt"_s);
        co_return Acao{};
    });
    const Acao b = aguardar(f().executar(Zona{}, u"remover_arquivo"_s, Json{{"caminho", "docs/../sumiu.txt"}},
                                         u"c1"_s, noProjeto()));
    // The label holds only the last part of the path. The output shows both forms:
    // "docs/../sumiu.txt" as asked and the root plus "/sumiu.txt" as resolved, although no docs
    // folder was created here.
    EXPECT_EQ(b.rotulo, u"Falhou: sumiu.txt"_s);
    EXPECT_EQ(b.saida,
              u"Erro em remover_arquivo: Bad state: Arquivo não encontrado: sumiu.txt\nCaminho pedido: "
              u"\"docs/../sumiu.txt\"; caminho resolvido: \""_s +
                  raiz + u"/sumiu.txt\"."_s);
    EXPECT_EQ(b.detalhe, u"remover_arquivo docs/../sumiu.txt"_s);
}

// The rule concerns a conversation that names a project this device cannot supply. Agent tools are
// exempt from it, but still have a door of their own.
TEST_F(Executor, AProjectMissingOnThisDeviceStopsEveryToolButTheAgentTools) {
    registrarEscrita();
    int delegacoes = 0;
    f().registrar(u"delegar_em_segundo_plano"_s, [&](ChamadaDeFerramenta c) -> QCoro::Task<Acao> {
        ++delegacoes;
        co_return Acao{.nome = c.ferramenta->nome, .ok = true, .rotulo = u"Delegou"_s};
    });
    // A name without a project is what triggers the rule. Its surrounding blanks are there to show
    // that the message trims it to "Loja".
    OpcoesDaChamada semProjeto;
    semProjeto.projetoEsperado = u"  Loja  "_s;
    const Acao a = aguardar(f().executar(Zona{}, u"escrever_arquivo"_s,
                                         Json{{"caminho", "a.txt"}, {"conteudo", "x"}}, u"c1"_s, semProjeto));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.saida,
              u"Erro em escrever_arquivo: O projeto \"Loja\" desta conversa não está disponível neste "
              u"aparelho. Nada foi executado."_s);
    EXPECT_EQ(escritas, 0);

    // Agent tools ask their own door first (allowed by default) and then run.
    EXPECT_TRUE(aguardar(f().executar(Zona{}, u"delegar_em_segundo_plano"_s, Json{{"instrucao", "revisar"}},
                                      u"c1"_s, semProjeto))
                    .ok);
    EXPECT_EQ(delegacoes, 1);
    // Refused when that door is denied.
    aguardar(p().definir(Zona{}, Capacidade::agentes, Permissao::negar));
    const Acao recusada = aguardar(f().executar(Zona{}, u"delegar_em_segundo_plano"_s,
                                                Json{{"instrucao", "revisar"}}, u"c1"_s, semProjeto));
    EXPECT_EQ(recusada.saida,
              u"Sem permissão para delegar_em_segundo_plano. Agentes em segundo plano: recusado."_s);
    // The delegating body asks for no permission itself, so this refusal comes from the executor.
    // The count staying at 1 confirms that the body was not entered a second time.
    EXPECT_EQ(recusada.rotulo, u"Recusado: delegar_em_segundo_plano"_s);
    EXPECT_EQ(delegacoes, 1);
}

// The turn id, not the presence of the callback, turns the checkpoint on. Each hook then publishes
// the whole checkpoint so far, and the caller has to hand the latest one back for the next call of
// the turn to extend it.
TEST_F(Executor, WritesOfOneCallExtendOneCheckpointOnlyInsideATurn) {
    registrarEscrita();
    // Allowing the door up front keeps the permission question out of the way, so that a missing
    // update can only come from the checkpoint logic.
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    QList<CheckpointDoTurno> vistos;
    OpcoesDaChamada foraDoTurno = noProjeto();
    foraDoTurno.aoAtualizarCheckpoint = [&](CheckpointDoTurno c) -> QCoro::Task<> {
        vistos << c;
        co_return;
    };
    Acao a = aguardar(f().executar(Zona{}, u"escrever_arquivo"_s,
                                   Json{{"caminho", "a.txt"}, {"conteudo", "um"}}, u"c1"_s, foraDoTurno));
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(ler(u"a.txt"_s), u"um"_s);
    // The callback was supplied and the file was written, yet nothing was published, because this
    // call has no turn.
    EXPECT_TRUE(vistos.isEmpty());

    OpcoesDaChamada doTurno = foraDoTurno;
    doTurno.turnoId = u"resposta-1"_s;
    a = aguardar(f().executar(Zona{}, u"escrever_arquivo"_s,
                              Json{{"caminho", "a.txt"}, {"conteudo", "dois"}, {"vezes", 2}}, u"c1"_s,
                              doTurno));
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    // Before and after each of the two writes.
    ASSERT_EQ(vistos.size(), 4);
    // The first call left "um" in a.txt outside the turn, so for this checkpoint that file already
    // existed. The second target, a.txt.1, is new. This is a reference into vistos and is valid
    // only until the list changes.
    const CheckpointDoTurno& fim = vistos.last();
    EXPECT_EQ(fim.id, u"resposta-1"_s);
    EXPECT_EQ(fim.estado, u"ativo"_s);
    ASSERT_EQ(fim.arquivos.size(), 2);
    EXPECT_EQ(fim.arquivos[0].caminho, raiz + u"/a.txt"_s);
    EXPECT_TRUE(fim.arquivos[0].existia);
    EXPECT_EQ(Checkpoints::antes(fim.arquivos[0]), QByteArray("um"));
    EXPECT_FALSE(fim.arquivos[1].existia);
    // The after-state is kept as the SHA-256 of the bytes written, in hexadecimal, which allows a
    // later comparison with the file on disk.
    EXPECT_EQ(fim.arquivos[0].hashDepois,
              QString::fromLatin1(QCryptographicHash::hash("dois", QCryptographicHash::Sha256).toHex()));
    // The first write created it: the first update holds one file and no after-state yet.
    EXPECT_EQ(vistos.first().arquivos.size(), 1);
    EXPECT_TRUE(vistos.first().arquivos[0].hashDepois.isEmpty());

    // A later call of the same turn continues the checkpoint it is given.
    doTurno.checkpoint = fim;
    // Only after fim has been copied into the options: clearing the list destroys the element it
    // refers to, and it must not be used below this line.
    vistos.clear();
    aguardar(f().executar(Zona{}, u"escrever_arquivo"_s, Json{{"caminho", "b.txt"}, {"conteudo", "três"}},
                          u"c1"_s, doTurno));
    ASSERT_FALSE(vistos.isEmpty());
    // The two files of the previous call are carried over and b.txt is added. A result of one
    // would mean that the call had started a new checkpoint and lost the earlier before-states.
    EXPECT_EQ(vistos.last().arquivos.size(), 3);
}

// The link leads to another folder of the same project, so being outside the project is not the
// reason for the refusal; the link in the path is enough. The turn id is needed because it is what
// makes the call take a checkpoint.
TEST_F(Executor, APathThroughASymbolicLinkIsNotCheckpointed) {
    registrarEscrita();
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    QDir(raiz).mkpath(u"real"_s);
    ASSERT_TRUE(QFile::link(raiz + u"/real"_s, raiz + u"/atalho"_s));
    const Acao a = aguardar(f().executar(Zona{}, u"escrever_arquivo"_s,
                                         Json{{"caminho", "atalho/a.txt"}, {"conteudo", "x"}}, u"c1"_s,
                                         noProjeto(u"t1"_s)));
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Checkpoint bloqueado: caminho com link simbólico."_s))
        << a.saida.toStdString();
    // Checked through the real folder: the refusal has to come before the write, not after the
    // file was created behind the link.
    EXPECT_FALSE(QFile::exists(raiz + u"/real/a.txt"_s));
}

// No body is registered here, so these are the ones the reset executor brings. A question with no
// answer queued in pessoa counts as refused.
TEST_F(Executor, TheBuiltInReadersAskForTheFilesDoorAndStayInsideTheProject) {
    QFile arquivo(QDir(raiz).filePath(u"leia.txt"_s));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("conteúdo\n");
    arquivo.close();
    // Asked, refused.
    Acao a =
        aguardar(f().executar(Zona{}, u"ler_arquivo"_s, Json{{"caminho", "leia.txt"}}, u"c1"_s, noProjeto()));
    EXPECT_EQ(a.saida, u"Sem permissão para ler_arquivo. Arquivos: recusado."_s);
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    // The question shows the resolved absolute path rather than the relative one from the model,
    // so the person decides about the file that would really be opened.
    EXPECT_EQ(pessoa.perguntas[0].texto, raiz + u"/leia.txt"_s);
    // Asked, allowed.
    pessoa.respostas = {true};
    a = aguardar(f().executar(Zona{}, u"ler_arquivo"_s, Json{{"caminho", "leia.txt"}}, u"c1"_s, noProjeto()));
    EXPECT_TRUE(a.ok);
    // Line numbers are padded to six columns and followed by a tab. The final line break of the
    // file leaves an empty second line, which is numbered too.
    EXPECT_EQ(a.saida, u"     1\tconteúdo\n     2\t"_s);
    EXPECT_EQ(a.rotulo, u"Leu leia.txt"_s);
    // Outside the project nothing is asked.
    a = aguardar(f().executar(Zona{}, u"listar_pasta"_s, Json{{"caminho", "../"}}, u"c1"_s, noProjeto()));
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"A operação precisa ficar dentro do projeto."_s));
    // Still the two questions of the reads above: a path outside the project is rejected before
    // the door, so nobody is asked to allow something that could not run.
    EXPECT_EQ(pessoa.perguntas.size(), 2);
}

// What an executor's bodies reach of the rest of the program comes from the host its maker
// gave it: a host that counts what it is asked for, over the process's own objects.
class AnfitriaoQueConta final : public AnfitriaoDasFerramentas {
public:
    // Keyed by the accessor's name, the same text the cases of the test below use in their pedido
    // field. A name that was never asked for has no entry and reads as 0.
    QMap<QString, int> pedidos;

    Projetos& projetos() override { return contar(u"projetos"_s).projetos(); }
    Permissoes& permissoes() override { return contar(u"permissoes"_s).permissoes(); }
    Tarefas& tarefas() override { return contar(u"tarefas"_s).tarefas(); }
    Terminais& terminais() override { return contar(u"terminais"_s).terminais(); }
    MissoesLongas& missoesLongas() override { return contar(u"missoesLongas"_s).missoesLongas(); }
    Lsp& lsp() override { return contar(u"lsp"_s).lsp(); }
    InteligenciaProjeto& inteligenciaProjeto() override {
        return contar(u"inteligenciaProjeto"_s).inteligenciaProjeto();
    }
    CoordenadorEquipes& equipes() override { return contar(u"equipes"_s).equipes(); }
    Store& store() override { return contar(u"store"_s).store(); }
    ServidorPrevia& servidorPrevia() override { return contar(u"servidorPrevia"_s).servidorPrevia(); }
    CofreObsidian& cofreObsidian() override { return contar(u"cofreObsidian"_s).cofreObsidian(); }
    Mcp& mcp() override { return contar(u"mcp"_s).mcp(); }
    PastasEmRede& pastasEmRede() override { return contar(u"pastasEmRede"_s).pastasEmRede(); }
    PesquisaWeb& pesquisaWeb() override { return contar(u"pesquisaWeb"_s).pesquisaWeb(); }
    SugestoesDeChat& sugestoesDeChat() override { return contar(u"sugestoesDeChat"_s).sugestoesDeChat(); }

private:
    // Counts first and then returns the process's own host, so the real object answers and the
    // tool behaves as usual. The [] operator creates a missing entry with zero before it is
    // incremented.
    AnfitriaoDasFerramentas& contar(const QString& qual) {
        ++pedidos[qual];
        return apoio::anfitriaoDasFerramentas();
    }
};

// A body that took an object from the process instead of from its executor's host would still
// work, but its count would stay at zero. That is the mistake this test exposes.
TEST_F(Executor, TheBodiesReachWhatTheirExecutorWasGiven) {
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    QFile arquivo(QDir(raiz).filePath(u"leia.txt"_s));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("conteúdo\n");
    arquivo.close();
    struct Caso {
        const char* nome;
        Zona zona;
        QString ferramenta;
        Json argumentos;
        QString pedido;
    };
    const Caso casos[] = {
        {"a file read resolves its path", Zona{}, u"ler_arquivo"_s, Json{{"caminho", "leia.txt"}},
         u"projetos"_s},
        {"a plan read asks the files door", Zona{}.comModoPlano(true), u"ler_arquivo"_s,
         Json{{"caminho", "leia.txt"}}, u"permissoes"_s},
        {"the task list reads the tasks", Zona{}, u"ver_tarefas"_s, Json::object(), u"tarefas"_s},
        {"a stop looks the task up", Zona{}, u"parar_tarefa"_s, Json{{"id", "t-nenhuma"}}, u"tarefas"_s},
        {"the team view reads the teams", Zona{}, u"ver_equipe_de_agentes"_s, Json::object(), u"equipes"_s},
        {"an MCP call goes to the servers", Zona{}, u"mcp__sumiu__x"_s, Json::object(), u"mcp"_s},
    };
    for (const Caso& caso : casos) {
        AnfitriaoQueConta anfitriao;
        // A new host and executor for each case keep the counts apart. The host is declared first
        // because the executor uses it and must be destroyed before it.
        Ferramentas executor(anfitriao);
        const Acao a =
            aguardar(executor.executar(caso.zona, caso.ferramenta, caso.argumentos, u"c1"_s, noProjeto()));
        // Only the access is checked, not the outcome: stopping "t-nenhuma" or calling the server
        // "sumiu" may well fail. The count may exceed one, since a body can need the same object
        // more than once.
        EXPECT_GT(anfitriao.pedidos.value(caso.pedido), 0)
            << caso.nome << ": " << a.saida.toStdString() << " "
            << QStringList(anfitriao.pedidos.keys()).join(u',').toStdString();
    }
}

// The folder listing is the file facade's: inside the project once links are followed,
// inside the fence, links listed as what they are.
TEST_F(Executor, TheFolderListingStaysInsideTheProjectAndTheFence) {
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    QTemporaryDir fora;
    const QString foraReal = QFileInfo(fora.path()).canonicalFilePath();
    QDir(raiz).mkpath(u"src"_s);
    for (const QString& c : {raiz + u"/src/a.c"_s, raiz + u"/b.txt"_s}) {
        QFile f(c);
        // Opening for writing is enough to create the empty file, and the destructor closes it at
        // the end of each turn of the loop.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(foraReal, raiz + u"/fora"_s));
    // This link's target does not exist. It still has to appear in the listing of its folder,
    // while listing the link itself is refused.
    ASSERT_TRUE(QFile::link(foraReal + u"/sumiu"_s, raiz + u"/quebrado"_s));
    const QString dentro = u"A operação precisa ficar dentro do projeto."_s;
    struct Caso {
        QString caminho;
        bool ok;
        QString saida; // the listing, or the end of the refusal's first line
    };
    // Folders come first with a slash, then the rest by name. The link "fora" leads to a folder
    // but has no slash, because it is shown as a link and not followed. Asked for directly it is
    // followed, found to lead outside the project, and refused like "../".
    const Caso casos[] = {
        {u"."_s, true, u"src/\nb.txt\nfora\nquebrado"_s},
        {u"src"_s, true, u"a.c"_s},
        {u"../"_s, false, dentro},
        {foraReal, false, dentro},
        {u"fora"_s, false, dentro},
        {u"quebrado"_s, false, dentro},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        const Acao a = aguardar(f().executar(Zona{}, u"listar_pasta"_s,
                                             Json{{"caminho", json::utf8(c.caminho)}}, u"c1"_s, noProjeto()));
        EXPECT_EQ(a.ok, c.ok) << a.saida.toStdString();
        // A refusal can carry the asked and resolved paths on further lines, so only its first
        // line is compared. A listing is compared whole, order included.
        if (c.ok)
            EXPECT_EQ(a.saida, c.saida);
        else
            EXPECT_TRUE(a.saida.section(u'\n', 0, 0).endsWith(c.saida)) << a.saida.toStdString();
    }
    // With the fence on, only its folders are listed.
    aguardar(p().ligarCerca(Zona{}, true));
    // The fence applies on top of the permission, which is still set to allow. The root is refused
    // although it contains the allowed folder: permission covers what lies under a listed folder,
    // not its parents.
    aguardar(p().adicionarPasta(Zona{}, raiz + u"/src"_s));
    Acao a = aguardar(f().executar(Zona{}, u"listar_pasta"_s, Json{{"caminho", "."}}, u"c1"_s, noProjeto()));
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Fora das pastas permitidas: "_s + raiz)) << a.saida.toStdString();
    a = aguardar(f().executar(Zona{}, u"listar_pasta"_s, Json{{"caminho", "src"}}, u"c1"_s, noProjeto()));
    EXPECT_TRUE(a.ok) << a.saida.toStdString();
}

// Two separate barriers: an internal address is refused without a question, and a public one needs
// the browser door before any request leaves. The network is replaced so that a local server can
// answer for a public host name.
TEST_F(Executor, ThePageReaderRefusesInternalAddressesUnaskedAndAsksTheBrowserDoorForOthers) {
    apoio::ServidorSimulado site;
    apoio::Roteiro pagina;
    pagina.tipo = "text/html";
    pagina.corpo = "<html><body><h1>Notas</h1><p>Texto &amp; mais</p></body></html>";
    site.roteirizar("GET", u"/notas"_s, pagina);
    // The stand-in plays a public site.
    LeitorDePagina::definirRedeParaTeste(
        {[](QString) { return QList<QHostAddress>{QHostAddress(u"93.184.216.34"_s)}; },
         [porta = site.porta()](QHostAddress, quint16) {
             // The simulated site listens on loopback, which the reader would refuse as internal.
             // The name therefore resolves to a public address, and only the connection itself is
             // diverted to the local port.
             return std::pair{QHostAddress::LocalHost, porta};
         }});
    const QString url = u"http://notas.exemplo.com/notas"_s;

    // The replaced lookup gives a public address for any name, so it cannot be what marks this one
    // as internal; "localhost" has to be recognised by the name itself.
    Acao a = aguardar(f().executar(Zona{}, u"ler_pagina"_s, Json{{"url", "http://localhost/x"}}, u"c1"_s));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Endereço recusado"_s);
    EXPECT_EQ(a.saida, u"Não abro endereços da rede interna."_s);
    EXPECT_TRUE(pessoa.perguntas.isEmpty());

    // Refused at the door: nothing is fetched.
    a = aguardar(f().executar(Zona{}, u"ler_pagina"_s, Json{{"url", json::utf8(url)}}, u"c1"_s));
    EXPECT_FALSE(a.ok);
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    EXPECT_EQ(pessoa.perguntas[0].capacidade, Capacidade::navegador);
    EXPECT_EQ(pessoa.perguntas[0].texto, u"abrir a página "_s + url);
    // The site records its requests, so an empty list proves that the refusal came before any
    // traffic and not just before the text was returned.
    EXPECT_TRUE(site.pedidos().isEmpty());

    pessoa.respostas = {true};
    a = aguardar(f().executar(Zona{}, u"ler_pagina"_s, Json{{"url", json::utf8(url)}}, u"c1"_s));
    // The network functions are static and would stay in force for later tests, so they are put
    // back as soon as the last fetch has finished.
    LeitorDePagina::definirRedeParaTeste({});
    EXPECT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Leu notas.exemplo.com"_s);
    EXPECT_TRUE(a.saida.contains(u"Texto & mais"_s)) << a.saida.toStdString();
    EXPECT_EQ(a.detalhe, url);
}

// A worker's task id can stand where a conversation id is expected. It is translated to the
// conversation that owns the task, so both share one terminal; an id that matches no task comes
// back unchanged.
TEST_F(Executor, ADelegatedWorkerUsesItsParentsTerminal) {
    Tarefa trabalhador;
    trabalhador.id = u"t-filho"_s;
    trabalhador.tipo = models::TipoTarefa::agente;
    trabalhador.conversaId = u"pai"_s;
    // The task list belongs to the process. It is rebuilt here to start empty and again at the
    // end, so the invented task does not remain for other tests.
    partes_da_raiz::refazerTarefas();
    servicos::tarefas().definirParaTeste({trabalhador});
    EXPECT_EQ(f().conversaDeExecucao(u"t-filho"_s), u"pai"_s);
    EXPECT_EQ(f().conversaDeExecucao(u"outra"_s), u"outra"_s);
    partes_da_raiz::refazerTarefas();
}

// ---- MCP

// A stdio MCP server: answers "initialize", then a "tools/call" with the content given.
// Returns the command line that starts it (the content travels in a file beside it).
QString servidorMcp(const QString& pasta, const Json& conteudo) {
    // Keeping the content in a file spares the command string the quotes and blanks of its JSON.
    // The files are named the same each time, so a second server in the same folder would replace
    // the first one's script and content.
    const QString caminho = pasta + u"/servidor_mcp.py"_s;
    QFile dados(pasta + u"/conteudo.json"_s);
    dados.open(QIODevice::WriteOnly);
    dados.write(json::bytes(conteudo));
    dados.close();
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    // One JSON message per line in each direction. Messages with other methods are skipped, which
    // matters for notifications: they have no id to answer. The protocol version is echoed so that
    // the client's own is accepted, and each reply is flushed because piped output is buffered and
    // the client would otherwise keep waiting.
    f.write(QByteArray(R"(import json, sys
conteudo = json.load(open(sys.argv[1]))
for linha in sys.stdin:
    m = json.loads(linha)
    if m.get("method") == "initialize":
        r = {"protocolVersion": m["params"]["protocolVersion"], "capabilities": {"tools": {}},
             "serverInfo": {"name": "teste", "version": "1"}}
    elif m.get("method") == "tools/list":
        r = {"tools": [{"name": n, "inputSchema": {"type": "object"}} for n in ("gerar", "procurar")]}
    elif m.get("method") == "tools/call":
        r = {"content": conteudo, "isError": False, "_args": m["params"]}
    else:
        continue
    print(json.dumps({"jsonrpc": "2.0", "id": m["id"], "result": r}), flush=True)
)"));
    // The script file has no explicit close; its destructor writes it out on return, before the
    // caller can start the command.
    return u"python3 "_s + caminho + u' ' + dados.fileName();
}

// A real, decodable picture is needed because the executor decodes what a server sends before
// passing it on.
QString pngPequeno(QColor cor) {
    QImage imagem(4, 3, QImage::Format_ARGB32);
    imagem.fill(cor);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    imagem.save(&b, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// The result holds images and no text, so the output has to say how many arrived or the model
// would receive an empty answer.
TEST_F(Executor, AnMcpCallRunsTheServersToolAndKeepsItsImagesForTheModel) {
    const Json conteudo = Json::array(
        {Json{{"type", "image"}, {"data", json::utf8(pngPequeno(Qt::red))}, {"mimeType", "image/png"}},
         Json{{"type", "image"}, {"data", json::utf8(pngPequeno(Qt::blue))}, {"mimeType", "image/png"}}});
    ServidorMcp s;
    // The tool is called as mcp__desenhos__gerar, so the registered name has to match the middle
    // part in its lower-case form.
    s.nome = u"Desenhos"_s;
    s.comando = servidorMcp(raiz, conteudo);
    apoio::mcpDeTeste().mcp.registrar(s);
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::permitir));

    const RespostaFerramenta r = aguardar(
        f().atender(Zona{}, pedido(u"mcp__desenhos__gerar"_s, Json{{"tema", "mar"}}), u"c1"_s, noProjeto()));
    EXPECT_TRUE(r.ok) << r.saida.toStdString();
    EXPECT_EQ(r.saida, u"O servidor devolveu 2 imagem(ns)."_s);
    EXPECT_EQ(r.rotulo, u"Usou gerar"_s);
    EXPECT_EQ(r.detalhe, u"{\"tema\":\"mar\"}"_s);
    ASSERT_EQ(r.imagens.size(), 2);
    for (const ImagemB64& i : r.imagens) {
        // The server sent PNG, so this shows that the images are encoded again and not passed
        // through. The next check decodes the result to make sure the data agrees with the new
        // type.
        EXPECT_EQ(i.mime, u"image/jpeg"_s);
        EXPECT_FALSE(QImage::fromData(QByteArray::fromBase64(i.b64)).isNull());
    }
}

TEST_F(Executor, McpTextUnreadableImagesRefusalsAndUnknownServers) {
    // The second item claims to be a PNG, but its data does not decode as an image. It is expected
    // to be left out with a note in the text, quoting the declared type, while the readable part
    // of the answer survives.
    const Json conteudo =
        Json::array({Json{{"type", "text"}, {"text", "achei 3"}},
                     Json{{"type", "image"}, {"data", "bm90IGFuIGltYWdl"}, {"mimeType", "image/png"}}});
    ServidorMcp s;
    s.nome = u"Busca"_s;
    s.comando = servidorMcp(raiz, conteudo);
    apoio::mcpDeTeste().mcp.registrar(s);

    // Asked and refused.
    Acao a =
        aguardar(f().executar(Zona{}, u"mcp__busca__procurar"_s, Json{{"q", "x"}}, u"c1"_s, noProjeto()));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Recusado: procurar"_s);
    EXPECT_EQ(a.saida, u"Sem permissão para a ferramenta MCP procurar: recusado."_s);
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    EXPECT_EQ(pessoa.perguntas[0].capacidade, Capacidade::mcp);

    // The answer is used up by one question, so only the call that follows it is allowed.
    pessoa.respostas = {true};
    a = aguardar(f().executar(Zona{}, u"mcp__busca__procurar"_s, Json{{"q", "x"}}, u"c1"_s, noProjeto()));
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.saida, u"achei 3\n[imagem image/png do servidor MCP não pôde ser lida e ficou de fora]"_s);
    EXPECT_TRUE(a.imagens.isEmpty());

    a = aguardar(f().executar(Zona{}, u"mcp__sumiu__x"_s, Json::object(), u"c1"_s, noProjeto()));
    EXPECT_EQ(a.rotulo, u"Falhou: x"_s);
    EXPECT_EQ(a.saida, u"Erro em x: Servidor MCP \"sumiu\" não está cadastrado."_s);

    // A server switched off in the conversation runs nothing.
    apoio::mcpDeTeste().anfitriao.escopo = [](QString) -> QCoro::Task<std::optional<QSet<QString>>> {
        co_return QSet<QString>{u"outro"_s};
    };
    // The server is registered, but the conversation's set holds only "outro", so the call stops
    // before reaching it. The scope function needs no undoing here, as TearDown rebuilds the MCP
    // objects.
    a = aguardar(f().executar(Zona{}, u"mcp__busca__procurar"_s, Json::object(), u"c1"_s, noProjeto()));
    EXPECT_EQ(a.saida,
              u"Erro em procurar: O servidor MCP Busca não está ligado nesta conversa; nada foi executado. "
              u"Para usá-lo, abra uma nova conversa com este MCP."_s);
}

// ---- Shared routines

TEST(RotinasDasFerramentas, LabelsAndReadableRequests) {
    // The lookups are dereferenced without a check, so each name used here must exist in the
    // catalogue.
    const Ferramenta& comando = *ferramentas::ferramentaPor(u"rodar_comando"_s);
    const Ferramenta& busca = *ferramentas::ferramentaPor(u"buscar_arquivos"_s);
    const Ferramenta& patch = *ferramentas::ferramentaPor(u"aplicar_patch"_s);
    const Ferramenta& validar = *ferramentas::ferramentaPor(u"validar_projeto"_s);
    const Ferramenta& ler = *ferramentas::ferramentaPor(u"ler_arquivo"_s);
    const Ferramenta& git = *ferramentas::ferramentaPor(u"git_estado"_s);
    // The readable request keeps the command's blanks exactly, since it shows what would run. The
    // short label further down is only for display and collapses them.
    EXPECT_EQ(Ferramentas::pedidoLegivelParaTeste(comando, Json{{"comando", "  ls -la "}}), u"  ls -la "_s);
    EXPECT_EQ(Ferramentas::pedidoLegivelParaTeste(busca, Json{{"texto", "TODO"}}), u"buscar \"TODO\""_s);
    EXPECT_EQ(Ferramentas::pedidoLegivelParaTeste(ler, Json{{"caminho", "src/a.c"}}),
              u"ler_arquivo src/a.c"_s);
    EXPECT_EQ(Ferramentas::pedidoLegivelParaTeste(git, Json::object()), u"git_estado"_s);
    EXPECT_EQ(Ferramentas::rotuloCurtoParaTeste(comando, Json{{"comando", "ls   -la"}}), u"ls -la"_s);
    // For a patch the label is the number of changes; a missing list counts as zero instead of
    // failing.
    EXPECT_EQ(Ferramentas::rotuloCurtoParaTeste(patch, Json{{"alteracoes", Json::array({1, 2, 3})}}),
              u"3 alteração(ões)"_s);
    EXPECT_EQ(Ferramentas::rotuloCurtoParaTeste(patch, Json::object()), u"0 alteração(ões)"_s);
    EXPECT_EQ(Ferramentas::rotuloCurtoParaTeste(validar, Json::object()), u"projeto"_s);
    // Backslashes count as separators too, so a path written in the Windows style still gives just
    // the file name.
    EXPECT_EQ(Ferramentas::rotuloCurtoParaTeste(ler, Json{{"caminho", "src\\mod\\a.c"}}), u"a.c"_s);
    EXPECT_EQ(Ferramentas::rotuloCurtoParaTeste(git, Json::object()), u"git_estado"_s);
}

// The summary depends on the added count: with it, a missing removed count is shown as 0; without
// it the text is empty, even when 3 removals are given.
TEST(RotinasDasFerramentas, DifferenceSummaries) {
    EXPECT_EQ(Acao{}.diferenca(), QString());
    EXPECT_EQ((Acao{.adicionadas = 5}).diferenca(), u"+5 -0"_s);
    EXPECT_EQ((Acao{.adicionadas = 12, .removidas = 3}).diferenca(), u"+12 -3"_s);
    EXPECT_EQ((Acao{.removidas = 3}).diferenca(), QString());
    const RespostaFerramenta r = Acao{.nome = u"editar_arquivo"_s,
                                      .ok = true,
                                      .rotulo = u"Editou a.c"_s,
                                      .saida = u"ok"_s,
                                      .detalhe = u"/p/a.c"_s,
                                      .adicionadas = 2,
                                      .removidas = 1,
                                      .diff = u"@@"_s}
                                     .paraOModelo(u"id9"_s);
    EXPECT_EQ(r.id, u"id9"_s);
    EXPECT_EQ(r.diferenca, u"+2 -1"_s);
    EXPECT_EQ(r.diff, u"@@"_s);
}

TEST(RotinasDasFerramentas, PathsTextsAndNumbers) {
    using namespace ferramentas;
    // Trailing separators are dropped before the last part is taken, so "a\\b\\" gives "b". A path
    // made only of separators has no last part and comes back whole.
    EXPECT_EQ(_base(u"/a/b/c.txt"_s), u"c.txt"_s);
    EXPECT_EQ(_base(u"a\\b\\"_s), u"b"_s);
    EXPECT_EQ(_base(u"///"_s), u"///"_s);
    EXPECT_EQ(pai(u"/a/b/c.txt"_s), u"/a/b"_s);
    // With the only slash at the start there is no parent text to return, so the path itself comes
    // back, just as for a bare name. Callers never get an empty string in these cases.
    EXPECT_EQ(pai(u"/c.txt"_s), u"/c.txt"_s);
    EXPECT_EQ(pai(u"c.txt"_s), u"c.txt"_s);
    // A label may have 54 characters. With 55 it keeps 51 and adds three dots, landing on 54
    // again.
    EXPECT_EQ(cortarRotulo(QString(54, u'x')), QString(54, u'x'));
    EXPECT_EQ(cortarRotulo(QString(55, u'x')), QString(51, u'x') + u"..."_s);
    EXPECT_EQ(resumirComando(QString(60, u'y')), QString(60, u'y'));
    // Blanks are collapsed before measuring: "a b" and 60 more characters make 63, over the limit
    // of 60, so 57 are kept and three dots added.
    EXPECT_EQ(resumirComando(u"a\n\n b"_s + QString(60, u'y')),
              QString(u"a b"_s + QString(60, u'y')).left(57) + u"..."_s);

    // Numbers may arrive as fractions or as text: 3.9 is cut to 3 and "12" is read as 12. Zero,
    // text that is not a number and a missing field all throw, with the name passed as second
    // argument at the start of the message.
    const Json v = Json{{"n", 3.9}, {"t", "12"}, {"z", 0}, {"r", "x"}};
    EXPECT_EQ(inteiroPositivo(json::campo(v, "n"), u"linha"_s), 3);
    EXPECT_EQ(inteiroPositivo(json::campo(v, "t"), u"linha"_s), 12);
    for (const char* chave : {"z", "r", "ausente"}) {
        try {
            inteiroPositivo(json::campo(v, chave), u"coluna"_s);
            ADD_FAILURE() << chave;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "coluna precisa ser um inteiro maior que zero.");
        }
    }
    const Json l = Json{{"a", 100}, {"b", "5000"}, {"c", "abc"}};
    // The arguments are minimum, maximum and default. A readable value is pulled to the nearest
    // bound, 100 to 320 and "5000" to 3840, while an unreadable or null one takes the default
    // instead of a bound.
    EXPECT_EQ(limitado(json::campo(l, "a"), 320, 3840, 1280), 320);
    EXPECT_EQ(limitado(json::campo(l, "b"), 320, 3840, 1280), 3840);
    EXPECT_EQ(limitado(json::campo(l, "c"), 320, 3840, 1280), 1280);
    EXPECT_EQ(limitado(nullptr, 240, 4320, 800), 800);
    // Items are trimmed before duplicates are compared, so " a" and "a " become one entry. Empty
    // items are dropped, the number becomes text and the order of first appearance is kept.
    EXPECT_EQ(conjunto(Json{{"d", Json::array({" a", "b", "", "a ", 3})}}, "d"),
              (QStringList{u"a"_s, u"b"_s, u"3"_s}));
    EXPECT_TRUE(conjunto(Json{{"d", "a"}}, "d").isEmpty());
}

// Lines are matched by content wherever they stand, each with at most one equal line. Swapping "a"
// and "b" therefore counts nothing, while going from two "a" lines to one counts a removal. It is
// not a positional diff.
TEST(RotinasDasFerramentas, LineCountsMatchEqualLinesOnce) {
    const struct {
        QString antes, depois;
        int adicionadas, removidas;
    } casos[] = {
        {u"a\nb\nc"_s, u"a\nb\nc"_s, 0, 0}, {u"a\nb"_s, u"a\nx\nb"_s, 1, 0}, {u"a\na\nb"_s, u"a\nb"_s, 0, 1},
        {u"a\nb"_s, u"b\na"_s, 0, 0},       {u"x"_s, u"y\ny"_s, 2, 1},
    };
    for (const auto& c : casos) {
        const auto n = ferramentas::contarLinhas(c.antes, c.depois);
        EXPECT_EQ(n.adicionadas, c.adicionadas) << c.depois.toStdString();
        EXPECT_EQ(n.removidas, c.removidas) << c.depois.toStdString();
    }
}

// A long text is paged by default: 1000 lines show the first 400 under a header. A text of 800
// lines comes back whole and without a header, unless the request names a starting line, which
// pages even three lines.
TEST(RotinasDasFerramentas, PagingATextWithoutLineNumbers) {
    QStringList mil;
    for (int i = 1; i <= 1000; ++i)
        mil << u"linha "_s + QString::number(i);
    const QString texto = mil.join(u'\n');
    const QString pagina = ferramentas::paginarSemNumero(texto, Json::object());
    EXPECT_TRUE(
        pagina.startsWith(u"[Leitura com 1000 linhas; exibindo 1-400. Use linha_inicial e quantidade_linhas "
                          u"para continuar.]\nlinha 1\n"_s));
    EXPECT_TRUE(pagina.endsWith(u"\nlinha 400"_s));

    const QString curto = mil.mid(0, 800).join(u'\n');
    EXPECT_EQ(ferramentas::paginarSemNumero(curto, Json::object()), curto);
    EXPECT_EQ(
        ferramentas::paginarSemNumero(u"a\nb\nc"_s, Json{{"linha_inicial", "2"}}),
        u"[Leitura com 3 linhas; exibindo 2-3. Use linha_inicial e quantidade_linhas para continuar.]\nb\nc"_s);
    // The requested 5000 lines are cut at the end of the text, so the page is 990 to 1000. Lines
    // count from 1 and the list from 0, hence mid(989).
    EXPECT_EQ(
        ferramentas::paginarSemNumero(texto, Json{{"linha_inicial", 990}, {"quantidade_linhas", 5000}}),
        u"[Leitura com 1000 linhas; exibindo 990-1000. Use linha_inicial e quantidade_linhas para continuar.]\n"_s +
            mil.mid(989).join(u'\n'));
    // A start beyond the end is moved to the last line, so the reader still gets one line and the
    // total instead of an empty page.
    EXPECT_TRUE(ferramentas::paginarSemNumero(texto, Json{{"linha_inicial", 5000}})
                    .startsWith(u"[Leitura com 1000 linhas; exibindo 1000-1000."_s));
}

// The files are read in a fixed order, each given its own heading. Blank, missing and unreadable
// ones are skipped without ending the sequence, which is why six reads leave four blocks.
TEST(RotinasDasFerramentas, RemoteInstructionsAreHeadedRedactedAndCut) {
    QHash<QString, QString> arquivos = {
        {u"LUMORA.md"_s, u"  Use tabs.  "_s},
        {u"AGENTS.md"_s, u"Rode make check."_s},
        {u".lumora/LUMORA.md"_s, u"Chave: Bearer abcdefghijklmnopqrstuvwxyz0123456789"_s},
        {u"CLAUDE.md"_s, u"   "_s},
        {u".github/copilot-instructions.md"_s, QString(16'001, u'x')},
    };
    QStringList lidos;
    auto ler = [&](QString arquivo) -> QCoro::Task<std::optional<QString>> {
        lidos << arquivo;
        // Stands for one file the connection fails to deliver. The Copilot file comes after it in
        // the order, so its presence in the result proves that the failure did not stop the rest.
        if (arquivo == u".cursorrules") throw std::runtime_error("sem acesso");
        if (!arquivos.contains(arquivo)) co_return std::nullopt;
        co_return arquivos.value(arquivo);
    };
    const QString texto = aguardar(ferramentas::montarInstrucoesRemotas(ler, true));
    EXPECT_EQ(lidos, (QStringList{u".lumora/LUMORA.md"_s, u"LUMORA.md"_s, u"AGENTS.md"_s, u"CLAUDE.md"_s,
                                  u".cursorrules"_s, u".github/copilot-instructions.md"_s}));
    // Splitting on a blank line works because none of the contents used here has one; the mark of
    // a cut text follows a single line break and stays in its block.
    const QStringList blocos = texto.split(u"\n\n"_s);
    ASSERT_EQ(blocos.size(), 4);
    EXPECT_TRUE(blocos[0].startsWith(u"# Instruções deste projeto\nChave: "_s));
    // The secret must be gone while the "Chave: " before it remains. Only its absence is checked,
    // so the test does not depend on the text that replaces it.
    EXPECT_FALSE(blocos[0].contains(u"abcdefghijklmnop"_s));
    EXPECT_EQ(blocos[1], u"# Instruções da raiz do projeto\nUse tabs."_s);
    EXPECT_EQ(blocos[2], u"# AGENTS.md do projeto\nRode make check."_s);
    EXPECT_EQ(blocos[3],
              u"# Instruções Copilot do projeto\n"_s + QString(16'000, u'x') + u"\n[... cortado ...]"_s);

    lidos.clear();
    // With false the file is not even read, rather than read and then left out of the text.
    const QString semAgents = aguardar(ferramentas::montarInstrucoesRemotas(ler, false));
    EXPECT_FALSE(lidos.contains(u"AGENTS.md"_s));
    EXPECT_FALSE(semAgents.contains(u"AGENTS.md do projeto"_s));
}

TEST(RotinasDasFerramentas, OnlyRemoteProjectsHaveRemoteInstructions) {
    // These tests have no fixture, so the executor is reset by hand before and after; the hook set
    // below holds a reference to a local of this test.
    apoio::reiniciarExecutorDeTeste();
    Projeto local;
    local.caminho = QDir::tempPath();
    int pedidos = 0;
    apoio::executorDeTeste().leitorRemoto = [&](Zona, Projeto, QString) -> Ferramentas::LeitorRemoto {
        ++pedidos;
        // This inner function captures nothing. Its coroutine may still be running when the
        // function object is gone, and a captured value would then no longer be there to read.
        return [](QString arquivo) -> QCoro::Task<std::optional<QString>> {
            co_return arquivo == u"LUMORA.md" ? std::optional<QString>(u"remoto"_s) : std::nullopt;
        };
    };
    EXPECT_TRUE(
        aguardar(apoio::executorDeTeste().instrucoesDoProjetoRemoto(Zona{}, local, u"c1"_s, true)).isEmpty());
    // For a local project the reader is not even requested, so no connection could be opened just
    // to find that there is nothing remote.
    EXPECT_EQ(pedidos, 0);
    Projeto ssh = local;
    // The path is the same as the local project's; this field alone makes it remote.
    ssh.onde = u"ssh"_s;
    EXPECT_EQ(aguardar(apoio::executorDeTeste().instrucoesDoProjetoRemoto(Zona{}, ssh, u"c1"_s, true)),
              u"# Instruções da raiz do projeto\nremoto"_s);
    apoio::reiniciarExecutorDeTeste();
    // After the reset the injected reader is gone. An SSH project then yields empty instructions
    // instead of an exception.
    EXPECT_TRUE(
        aguardar(apoio::executorDeTeste().instrucoesDoProjetoRemoto(Zona{}, ssh, u"c1"_s, true)).isEmpty());
}

} // namespace
