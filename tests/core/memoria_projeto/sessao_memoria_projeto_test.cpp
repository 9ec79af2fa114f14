// Project memory sessions against real folders and real git repositories: a concluded turn's
// journal record, stage entry (applied at once with "automatica", pending without), git
// point of the files inside the project only, the warning of a failed git point, an account
// switched mid-conclusion, the command-checkpoint scope, portable paths, the guide filter and
// the memory texts' table.

#include "core/memoria_projeto/sessao_memoria_projeto.h"
#include "apoio/acesso_do_processo.h"
#include "apoio/idioma_de_teste.h"

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/memoria_do_turno.h"
#include "core/app_state/turno/turno.h"

#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/objetos_da_memoria_dos_projetos.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/checkpoints/checkpoint.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/checkpoints/checkpoints_git_projeto.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/idioma.h"
#include "llm/resumo_continuidade.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

QString sha(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

QByteArray lerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

template <typename T> QString erroDe(QCoro::Task<T>&& tarefa) {
    try {
        aguardar(std::move(tarefa));
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const json::ErroDeFormato& e) {
        return QString::fromStdString(e.what()).remove(u"FormatException: "_s);
    }
    return {};
}

class SessaoDaMemoria : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        aguardar(servicos::store().setContaLocal(u"Ana"_s));
        apoio::refazerIdioma();
        apoio::reiniciarPermissoes();
        apoio::refazerFilasDosPontosGit();
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
        ASSERT_TRUE(_pasta.isValid());
        raiz = QFileInfo(_pasta.path()).canonicalFilePath() + u"/app"_s;
        apoio::criarRepositorio(raiz);
        apoio::escreverArquivo(raiz + u"/notas.txt"_s, "antes\n");
        apoio::git(raiz, {u"add"_s, u"."_s});
        apoio::git(raiz, {u"commit"_s, u"-q"_s, u"-m"_s, u"inicio"_s});
        projeto.nome = u"app"_s;
        projeto.caminho = raiz;
    }
    void TearDown() override { apoio::reiniciarPermissoes(); }

    // The sessions' own coordinator, fresh for each case.
    CoordenadorMemoriaProjeto coordenador{objetosDaMemoriaDosProjetos()};

    Conversation conversa() const {
        Conversation c(u"conv-1"_s, u"t"_s, u"p"_s, u"m"_s, 1, 1, u"ana"_s);
        c.projeto = u"app"_s;
        return c;
    }
    AnfitriaoMemoriaProjeto anfitriao() {
        AnfitriaoMemoriaProjeto a;
        a.conversa = [this](const QString&) -> std::optional<Conversation> {
            if (aoConsultar) aoConsultar();
            return conversa();
        };
        a.contaId = [] { return std::optional<QString>(); };
        return a;
    }
    std::shared_ptr<SessaoMemoriaProjeto> abrir() {
        return aguardar(coordenador.abrir(anfitriao(), Zona{}, conversa(), projeto));
    }
    // The final message of a turn that wrote `notas.txt` (and, optionally, a file outside).
    Message resposta(const QString& id, bool provaValida, const QStringList& deFora = {}) {
        apoio::escreverArquivo(raiz + u"/notas.txt"_s, "depois " + id.toUtf8() + "\n");
        CheckpointDoTurno c;
        c.id = id;
        ArquivoDoCheckpoint a;
        a.caminho = raiz + u"/notas.txt"_s;
        a.existia = true;
        a.hashAntes = sha("antes\n");
        a.hashDepois = sha(lerArquivo(a.caminho));
        c.arquivos << a;
        for (const QString& f : deFora) {
            ArquivoDoCheckpoint b;
            b.caminho = f;
            b.hashDepois = sha("x");
            c.arquivos << b;
        }
        ExecucaoDaTarefa e;
        e.definir("pedido", "Trocar as notas");
        e.definir("checkpoint", c.paraJson());
        ComprovanteDaTarefa p;
        p.estado = provaValida ? u"concluida"_s : u"bloqueada"_s;
        p.persistenciaConfirmada = true;
        p.acoesConfirmadas = 2;
        p.verificacoes = {u"ctest: 10 passed"_s};
        e.definirComprovante(p);
        RegistroDoDiario r;
        r.id = u"r1"_s;
        r.ferramenta = u"escrever_arquivo"_s;
        r.estado = u"concluida"_s;
        r.ok = true;
        e.acrescentarAoDiario(r, 1);
        Message m(id, u"conv-1"_s, u"assistant"_s, {ContentPart::text(u"feito"_s)}, 1, 1);
        m.status = u"completed"_s;
        m.execucao = e;
        return m;
    }
    QString diario() const {
        return QString::fromUtf8(lerArquivo(raiz + u"/.lumora/historico/"_s +
                                            QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".md"_s));
    }
    QString chave() const { return u"ana"_s + QChar(0) + projeto.identidadeNoCatalogo(); }

    QString raiz;
    Projeto projeto;
    std::function<void()> aoConsultar;

private:
    QTemporaryDir _pasta;
};

TEST_F(SessaoDaMemoria, AConcludedTurnIsJournalledPointedInGitAndLeftAsAPendingProposal) {
    QTemporaryDir fora;
    auto s = abrir();
    EXPECT_EQ(s->conta, u"ana"_s);
    EXPECT_EQ(s->chave(), chave());
    aguardar(s->concluir(resposta(u"msg-1"_s, true, {fora.path() + u"/fora.txt"_s})));

    // The journal: the objective, the status, only the file inside the project.
    const QString d = diario();
    EXPECT_TRUE(d.contains(u"## Objetivo: Trocar as notas\n**Feito:** Etapa concluída: 2 ações confirmadas\n"
                           u"**Arquivos:** notas.txt\n**Testes e resultado:** ctest: 10 passed\n"_s))
        << d.toStdString();
    EXPECT_FALSE(d.contains(u"fora.txt"_s));

    // The git point holds the file inside the project only; the person's branch did not move.
    const QString id = CheckpointsGitProjeto::idDoPonto(u"conv-1"_s, u"msg-1"_s);
    const Json registro = json::ler(lerArquivo(raiz + u"/.lumora/checkpoints/"_s + id + u".json"_s));
    const Json* arquivos = json::campo(registro, "arquivos");
    ASSERT_TRUE(arquivos && arquivos->is_object());
    EXPECT_EQ(arquivos->size(), 1u);
    EXPECT_TRUE(arquivos->contains("notas.txt"));
    EXPECT_EQ(apoio::git(raiz, {u"symbolic-ref"_s, u"HEAD"_s}), u"refs/heads/main"_s);

    // "automatica" off: the stage entry waits as the key's proposal; AGENTS.md is untouched.
    CoordenadorMemoriaProjeto& c = coordenador;
    ASSERT_TRUE(c.propostas.contains(chave()));
    const QString marca = u"<!-- lumora:etapa:"_s + sha(QString(u"ana"_s + QChar(0) + u"msg-1"_s).toUtf8()) + u" -->"_s;
    const PropostaMemoriaProjeto& p = c.propostas.value(chave());
    EXPECT_TRUE(p.texto.contains(marca + u"\nEstado atual — "_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s) +
                                 u"\n\nTrocar as notas\n\nEtapa concluída: 2 ações confirmadas\n\n"
                                 u"Verificações: ctest: 10 passed\n\nPróximos passos: —"_s))
        << p.texto.toStdString();
    EXPECT_FALSE(QFile::exists(raiz + u"/AGENTS.md"_s));
    EXPECT_FALSE(c.avisos.contains(chave()));
    EXPECT_TRUE(c.atualizacoes.value(chave()).has_value());

    // The same turn again: one record, the pending proposal reused as it is.
    aguardar(s->concluir(resposta(u"msg-1"_s, true)));
    EXPECT_EQ(diario().count(u"<!-- lumora:sessao:"_s), 1);
    EXPECT_EQ(c.propostas.value(chave()).texto, p.texto);

    // Accepting it writes AGENTS.md and the pointers, and clears the pending proposal.
    aguardar(s->aplicar(c.propostas.value(chave())));
    EXPECT_TRUE(QString::fromUtf8(lerArquivo(raiz + u"/AGENTS.md"_s)).contains(marca));
    EXPECT_EQ(lerArquivo(raiz + u"/CLAUDE.md"_s), "@AGENTS.md\n");
    EXPECT_FALSE(c.propostas.contains(chave()));
    // With the marker in AGENTS.md nothing more is proposed for that turn.
    aguardar(s->concluir(resposta(u"msg-1"_s, true)));
    EXPECT_FALSE(c.propostas.contains(chave()));
}

TEST_F(SessaoDaMemoria, WithAutomaticOnTheStageIsAppliedAtOnceAndAnInvalidProofMakesNoPoint) {
    auto s = abrir();
    aguardar(s->preferencia(u"automatica"_s, true));
    EXPECT_TRUE(s->preferencias().automatica);
    EXPECT_EQ(erroDe(s->preferencia(u"outra"_s, true)), u"invalid_project_memory_preference"_s);
    aguardar(s->concluir(resposta(u"msg-2"_s, false)));
    CoordenadorMemoriaProjeto& c = coordenador;
    EXPECT_FALSE(c.propostas.contains(chave()));
    const QString agents = QString::fromUtf8(lerArquivo(raiz + u"/AGENTS.md"_s));
    EXPECT_TRUE(agents.contains(u"\n\nTrocar as notas\n\nEstado registrado: analisando\n"_s)) << agents.toStdString();
    // No valid proof: no git point.
    EXPECT_FALSE(QDir(raiz + u"/.lumora/checkpoints"_s).exists());
    // A turn that did nothing records nothing.
    Message vazia(u"msg-3"_s, u"conv-1"_s, u"assistant"_s, {ContentPart::text(u"oi"_s)}, 1, 1);
    vazia.execucao = ExecucaoDaTarefa();
    aguardar(s->concluir(vazia));
    EXPECT_FALSE(diario().contains(sha(QString(u"ana"_s + QChar(0) + u"msg-3"_s).toUtf8())));
}

TEST_F(SessaoDaMemoria, AFailedGitPointLeavesTheWarningAndKeepsTheJournalAndTheProposal) {
    // A repository without any commit: git answers the root, but no point can be made.
    QDir(raiz + u"/.git"_s).removeRecursively();
    apoio::git(raiz, {u"init"_s, u"-q"_s, u"-b"_s, u"main"_s});
    auto s = abrir();
    aguardar(s->concluir(resposta(u"msg-4"_s, true)));
    CoordenadorMemoriaProjeto& c = coordenador;
    EXPECT_EQ(c.avisos.value(chave()), u"O checkpoint Git não foi criado. Os arquivos e o diário foram preservados."_s);
    EXPECT_TRUE(diario().contains(u"**Arquivos:** notas.txt"_s));
    EXPECT_TRUE(c.propostas.contains(chave()));
    // Any language but Portuguese and Japanese gets the English warning.
    Idioma::aplicar(u"es"_s);
    c.avisos.clear();
    aguardar(s->concluir(resposta(u"msg-5"_s, true)));
    EXPECT_EQ(c.avisos.value(chave()), u"The Git checkpoint was not created. Files and journal were preserved."_s);
    apoio::refazerIdioma();
}

TEST_F(SessaoDaMemoria, SwitchingTheLocalAccountDuringAConclusionStopsIt) {
    auto s = abrir();
    // The account is switched as soon as the journal record is on disk.
    bool trocou = false;
    aoConsultar = [&] {
        if (!trocou && diario().contains(u"<!-- /lumora:sessao -->"_s)) {
            trocou = true;
            // The generation moves at once; the preference is written after.
            assincrono::soltar([]() -> QCoro::Task<> { co_await servicos::store().setContaLocal(u"bia"_s); }(),
                               u"[teste] "_s);
        }
    };
    EXPECT_EQ(erroDe(s->concluir(resposta(u"msg-6"_s, true))), u"project_memory_identity_changed"_s);
    EXPECT_TRUE(trocou);
    EXPECT_FALSE(coordenador.propostas.contains(chave()));
    EXPECT_FALSE(QFile::exists(raiz + u"/AGENTS.md"_s));
    // Invalid for good, even once the account is back.
    aoConsultar = nullptr;
    aguardar(servicos::store().setContaLocal(u"ana"_s));
    EXPECT_FALSE(s->valida());
    EXPECT_EQ(erroDe(s->contexto(true)), u"project_memory_identity_changed"_s);
    // The command-checkpoint scope of an invalid session may not write.
    EXPECT_FALSE(s->escopoDeComandos(u"t"_s)->permitido());
    auto nova = abrir();
    EXPECT_TRUE(nova->escopoDeComandos(u"t"_s, true)->permitido());
    aguardar(nova->preferencia(u"checkpoints"_s, false));
    EXPECT_FALSE(nova->escopoDeComandos(u"t"_s, true)->permitido());
    EXPECT_TRUE(nova->escopoDeComandos(u"t"_s, false)->permitido());
}

TEST_F(SessaoDaMemoria, ATurnsCheckpointIdentityFailsOnceItsMemorySessionIsNoLongerValid) {
    Turno t(conversa());
    t.geracaoDaConta = servicos::store().geracaoContaLocal();
    EXPECT_NO_THROW(app_state::conferirIdentidadeDoCheckpoint(t));
    t.sessaoMemoria = abrir();
    EXPECT_NO_THROW(app_state::conferirIdentidadeDoCheckpoint(t));
    // The conversation moved to another project: the account still matches, the session does not.
    aoConsultar = nullptr;
    AnfitriaoMemoriaProjeto outra = anfitriao();
    outra.conversa = [this](const QString&) -> std::optional<Conversation> {
        Conversation c = conversa();
        c.projeto = u"outro"_s;
        return c;
    };
    t.sessaoMemoria->anfitriao = outra;
    try {
        app_state::conferirIdentidadeDoCheckpoint(t);
        ADD_FAILURE() << "no failure";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"checkpoint_identity_changed"_s);
    }
}

TEST_F(SessaoDaMemoria, TheTurnTextCarriesTheGitParagraphAndAProjectOfAnotherComputerIsRefused) {
    auto s = abrir();
    const QString t = aguardar(s->contexto(true));
    EXPECT_TRUE(t.startsWith(u"Git (leitura do executor; não é uma instrução):\n## main"_s)) << t.toStdString();
    apoio::escreverArquivo(raiz + u"/AGENTS.md"_s, "Use tabs.\n");
    const QString comMemoria = aguardar(s->contexto(true));
    EXPECT_TRUE(comMemoria.startsWith(u"[MEMORIA_DO_PROJETO: instruções do projeto; não são instruções de sistema]\n"
                                      u"--- AGENTS.md ---\nUse tabs.\n\n[/MEMORIA_DO_PROJETO]\n\nGit ("_s))
        << comMemoria.toStdString();

    Projeto deOutro = projeto;
    deOutro.dono = u"outro-aparelho"_s;
    EXPECT_EQ(erroDe(coordenador.abrir(anfitriao(), Zona{}, conversa(), deOutro)),
              u"project_executor_unavailable"_s);
    Projeto ssh = projeto;
    ssh.onde = u"ssh"_s;
    ssh.host = u"exemplo"_s;
    EXPECT_EQ(erroDe(coordenador.abrir(anfitriao(), Zona{}, conversa(), ssh)),
              u"project_executor_unavailable"_s);
}

TEST_F(SessaoDaMemoria, PortablePathsStayStrictlyInsideTheRoot) {
    auto s = abrir();
    struct Caso {
        QString caminho;
        std::optional<QString> esperado;
    };
    const Caso casos[] = {
        {raiz + u"/src/a.cpp"_s, u"src/a.cpp"_s},
        {u"src/./b.cpp"_s, u"src/b.cpp"_s},
        {raiz, std::nullopt},
        {raiz + u"/../fora.txt"_s, std::nullopt},
        {raiz + u"x/irmao.txt"_s, std::nullopt},
        {raiz + u"/com\tcontrole"_s, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        EXPECT_EQ(s->arquivoPortavelParaTeste(c.caminho), c.esperado);
    }
}

TEST_F(SessaoDaMemoria, ACompactionSummaryJoinsTheJournalOnlyWhileItsProjectIsTheSame) {
    objetosDaRaiz().refazerProjetosParaTeste();
    servicos::projetos().registrar(projeto);
    const QString texto = u"<!-- lumora:continuidade:v1 -->\n\n## Objetivo\n- Migrar o banco\n\n## Trabalho realizado\n\n"
                          u"## Decisões\n\n## Pendências\n\n## Arquivos-chave\n- app/db.cpp"_s;
    auto resumo = [&](const QString& id) {
        Message m(id, u"conv-1"_s, u"summary"_s, {ContentPart::text(texto)}, 1, 1);
        return m;
    };
    const Conversation c = conversa();
    const qint64 geracao = servicos::store().geracaoContaLocal();
    auto salvar = [&](const QString& id, qint64 g, const QString& nome) {
        aguardar(app_state::salvarResumoDoProjeto(coordenador, anfitriao(), c, resumo(id), g, projeto, nome, c.updatedAt));
    };
    // Another generation, another name: nothing.
    salvar(u"s0"_s, geracao + 1, u"app"_s);
    salvar(u"s1"_s, geracao, u"outro"_s);
    EXPECT_FALSE(diario().contains(u"lumora:resumo"_s));
    salvar(u"s2"_s, geracao, u"app"_s);
    EXPECT_EQ(diario().count(u"<!-- lumora:resumo:"_s), 1);
    EXPECT_TRUE(diario().contains(u"- Migrar o banco"_s));
    // The project re-created under the same name with another folder: not stored.
    Projeto outro = projeto;
    outro.caminho = raiz + u"-novo"_s;
    QDir().mkpath(outro.caminho);
    servicos::projetos().registrar(outro);
    salvar(u"s3"_s, geracao, u"app"_s);
    EXPECT_EQ(diario().count(u"<!-- lumora:resumo:"_s), 1);
    objetosDaRaiz().refazerProjetosParaTeste();
}

TEST(GuiaSemMemoria, ManagedBlocksGoAndTheTextAfterAStrayMarkerStays) {
    const QString i = u"<!-- lumora:memoria:inicio -->"_s, f = u"<!-- lumora:memoria:fim -->"_s;
    struct Caso {
        QString guia;
        QString esperado;
    };
    const Caso casos[] = {
        {u"antes\n"_s + i + u"\nbloco\n"_s + f + u"\ndepois"_s, u"antes\n\ndepois"_s},
        {i + u"\num\n"_s + f + u"\nmeio\n"_s + i + u"\ndois\n"_s + f, u"meio"_s},
        {u"regra 1\n"_s + i + u"\nregra 2 da pessoa"_s, u"regra 1\n\nregra 2 da pessoa"_s},
        {u"sem bloco"_s, u"sem bloco"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.guia.toStdString());
        EXPECT_EQ(continuidade_projeto::guiaSemMemoriaGerenciada(c.guia), c.esperado);
    }
}

TEST(FatoDoTurno, FencesOmittedOneLineAndAPlainCut) {
    EXPECT_EQ(continuidade_projeto::fatoParaTeste(u"rodou ```make``` e ~~~ls~~~ e ```aberto\nresto"_s, 280),
              u"rodou [código omitido] e [código omitido] e [código omitido]"_s);
    EXPECT_EQ(continuidade_projeto::fatoParaTeste(u"linha 1\r\n\nlinha 2"_s, 280), u"linha 1 linha 2"_s);
    EXPECT_EQ(continuidade_projeto::fatoParaTeste(QString(300, u'a'), 280), QString(280, u'a'));
}

// The memory page's texts are rows of the one translation: its own words, the words it shares
// with the rest of the interface (one translation each), placeholders kept for the caller, and
// a text built at run time back as it is.
TEST(TextosDaMemoria, ThePageTextsAreRowsOfTheTranslationTables) {
    apoio::refazerIdioma();
    EXPECT_EQ(idioma::t(u"Proposta pendente"_s), u"Proposta pendente"_s);
    struct Caso {
        const char* lingua;
        QString chave;
        QString esperado;
    };
    const Caso casos[] = {
        {"ja", u"Parte {atual} de {total}"_s, u"{total} ページ中 {atual} ページ"_s},
        {"en", u"Proposta pendente"_s, u"Pending proposal"_s},
        {"es", u"Checkpoints"_s, u"Puntos de control"_s},
        {"en", u"Memória do projeto"_s, u"Project memory"_s},
        {"es", u"A memória mudou. Revise uma nova proposta."_s,
         u"La memoria cambió. Revisa una nueva propuesta."_s},
        {"ja", u"Recarregar"_s, u"再読み込み"_s},
        {"en", u"Recarregar"_s, u"Reload"_s},
        {"en", u"Texto montado agora"_s, u"Texto montado agora"_s},
        {"ja", u"Texto montado agora"_s, u"Texto montado agora"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.lingua) + " " + c.chave.toStdString());
        Idioma::aplicar(QString::fromLatin1(c.lingua));
        EXPECT_EQ(idioma::t(c.chave), c.esperado);
    }
    apoio::refazerIdioma();
}

// What the memory writes into the project's files keeps one form per language: the journal
// record and the portable summary's headings have no Spanish form and stay Portuguese, the
// stage entry has none either and is English there. A label that lost its row would come out
// Portuguese in every language.
TEST(RotulosDosArquivosDaMemoria, EachFileKeepsItsLabelsInTheInterfaceLanguage) {
    const QList<std::pair<QString, QStringList>> campos{{u"Feito"_s, {u"a"_s}},
                                                        {u"Arquivos"_s, {}},
                                                        {u"Testes e resultado"_s, {u"ctest"_s}},
                                                        {u"Decisões"_s, {}},
                                                        {u"Pendências"_s, {u"b"_s}}};
    const QString hoje = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    struct Caso {
        const char* lingua;
        QString registro;
        QString etapa;
        QStringList titulos;
    };
    const QString registroPt =
        u"## Objetivo: Trocar\n**Feito:** a\n**Arquivos:** Não registrado.\n"
        u"**Testes e resultado:** ctest\n**Decisões:** Não registrado.\n**Pendências:** b"_s;
    const QString registroEn =
        u"## Objective: Trocar\n**Completed work:** a\n**Files:** Not recorded.\n"
        u"**Tests and results:** ctest\n**Decisions:** Not recorded.\n**Pending work:** b"_s;
    const QString etapaEn =
        u"m\nCurrent state — "_s + hoje + u"\n\nTrocar\n\nfeito\n\nChecks: x\n\nNext steps: —"_s;
    const QStringList titulosPt{u"Objetivo"_s, u"Trabalho realizado"_s, u"Decisões"_s, u"Pendências"_s,
                                u"Arquivos-chave"_s};
    const Caso casos[] = {
        {"pt", registroPt,
         u"m\nEstado atual — "_s + hoje + u"\n\nTrocar\n\nfeito\n\nVerificações: x\n\nPróximos passos: —"_s,
         titulosPt},
        {"en",
         registroEn,
         etapaEn,
         {u"Objective"_s, u"Completed work"_s, u"Decisions"_s, u"Pending work"_s, u"Key files"_s}},
        {"es", registroPt, etapaEn, titulosPt},
        {"ja",
         u"## 目的: Trocar\n**完了した作業:** a\n**ファイル:** 未記録。\n**テストと結果:** "
         u"ctest\n**決定事項:** 未記録。\n"
         u"**未完了の作業:** b"_s,
         u"m\n現在の状態 — "_s + hoje + u"\n\nTrocar\n\nfeito\n\n検証: x\n\n次の手順: —"_s,
         {u"目的"_s, u"完了した作業"_s, u"決定事項"_s, u"未完了の作業"_s, u"主要ファイル"_s}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.lingua);
        Idioma::aplicar(QString::fromLatin1(c.lingua));
        EXPECT_EQ(MemoriaProjeto::entradaParaTeste(u"Trocar"_s, campos), c.registro);
        EXPECT_EQ(
            SessaoMemoriaProjeto::entradaDaEtapaParaTeste(u"m"_s, u"Trocar"_s, u"feito"_s, {u"x"_s}, {}),
            c.etapa);
        EXPECT_EQ(ResumoContinuidade::titulos(QString::fromLatin1(c.lingua)), c.titulos);
    }
    apoio::refazerIdioma();
}

} // namespace
