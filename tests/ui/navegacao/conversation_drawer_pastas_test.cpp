/*
 * Exercises what the conversation drawer can do with a folder: its menu, deleting, renaming,
 * opening, browsing files, reconnecting over SSH and reordering. A typical test seeds the shared
 * store, database and project list, opens the drawer, and starts one of its coroutines through a
 * ParaTeste entry. It then spins the event loop until a panel appears, reads labels and presses
 * buttons by object name, and checks the stored result or the notice at the top. The services
 * belong to the process and not to a test, so whatever a test replaces or leaves on screen has to
 * be put back.
 */
#include "core/app_state/servicos.h"
#include "ui/navegacao/conversation_drawer.h"

#include "apoio/abridor_de_teste.h"
#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/sshd_local.h"
#include "core/app_state/lista/organizacao_da_lista.h"
#include "core/terminal/terminal.h"
#include "apoio/movimento_de_teste.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/faixa_do_topo.h"
#include "ui/base/largura.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/navegacao/gaveta_apoio.h"
#include "ui/navegacao/linhas_da_gaveta.h"
#include "ui/terminal_view/formulario_ssh.h"
#include "core/app_state/servicos.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using namespace gaveta_teste;

// Reduces the entries to their identifiers, so one comparison covers both which entries exist and
// their order. Labels and details are checked separately on the full list.
QStringList valores(const QList<EntradaDaPasta>& entradas) {
    QStringList r;
    for (const EntradaDaPasta& e : entradas)
        r << e.valor;
    return r;
}

class GavetaPastas : public Gaveta {
public:
    void TearDown() override {
        // One test installs an opener that captures its own locals by reference, so it must not
        // stay in place after that test's body has ended. The top banners are shared as well, and
        // a leftover one would show up in the next test's avisos().
        apoio::abrirPeloDesktop();
        apoio::refazerFaixasDoTopo();
        Gaveta::TearDown();
    }
    // The panel open over the drawer's window now, or null.
    largura::Painel* painel() { return largura::painelAberto(gaveta.get()); }
    // The panel is opened by a coroutine, so the event loop has to turn before it exists. Returns
    // false when the limit passes, hence the ASSERT_TRUE around its uses: what follows
    // dereferences the panel.
    bool esperarPainel() {
        return apoio::girarAte([this] { return painel() != nullptr; }, 5'000);
    }
    // A missing panel or label reads as an empty string, so the caller's comparison fails with a
    // message instead of dereferencing null.
    QString textoDe(const QString& nome) {
        auto* l = painel() ? painel()->findChild<QLabel*>(nome) : nullptr;
        return l ? l->text() : QString();
    }
    // Needs an open panel: wait with esperarPainel() first. The ASSERT_NE inside leaves this
    // helper and not the calling test, which carries on to its own next check.
    void clicar(const QString& nome) {
        auto* b = painel()->findChild<QPushButton*>(nome);
        ASSERT_NE(b, nullptr) << nome.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static QStringList avisos() { return AvisoNoTopo::avisosVisiveis(); }
    // Reads the front of the banner list, or gives null when it is empty, so callers assert on it
    // before touching its action.
    static FaixaPtr ultimaFaixa() {
        const auto& f = servicos_ui::faixasDoTopo().faixas();
        return f.isEmpty() ? nullptr : f.first();
    }
};

TEST_F(GavetaPastas, MenuEntriesFollowThePlace) {
    // The second argument picks the form of the menu: true for the one at the pointer, false for
    // the dropdown compared at the end of this test.
    const auto ponteiro = [](SituacaoDaPasta s) { return valores(entradasDaPasta(s, true)); };
    // With every flag at its default there is no project behind the folder, so nothing about
    // opening, sharing or browsing files is offered.
    SituacaoDaPasta chat;
    EXPECT_EQ(ponteiro(chat),
              (QStringList{u"detalhes"_qs, u"renomear"_qs, u"sincronizar"_qs, u"excluir"_qs}));

    SituacaoDaPasta local{.temProjeto = true, .local = true, .daquiMesmo = true, .podeAbrir = true};
    EXPECT_EQ(ponteiro(local), (QStringList{u"detalhes"_qs, u"abrir-pasta"_qs, u"compartilhar"_qs,
                                            u"renomear"_qs, u"sincronizar"_qs, u"excluir"_qs}));

    // A connection is neither renamed nor deleted here.
    SituacaoDaPasta ssh{.temProjeto = true, .ssh = true, .podeReconectar = true, .autoLigada = true};
    // Kept as full entries because the label of entry 3, "auto-conexao", is checked too. Its
    // identifier stays the same while the label states what a click would do: with autoLigada on,
    // it offers to turn it off.
    const QList<EntradaDaPasta> deSsh = entradasDaPasta(ssh, true);
    EXPECT_EQ(valores(deSsh), (QStringList{u"detalhes"_qs, u"arquivos"_qs, u"reconectar"_qs,
                                           u"auto-conexao"_qs, u"sincronizar"_qs}));
    EXPECT_EQ(deSsh[3].rotulo, u"Não conectar ao abrir o Lumora");
    ssh.autoLigada = false;
    EXPECT_EQ(entradasDaPasta(ssh, true)[3].rotulo, u"Conectar automaticamente ao abrir o Lumora");

    // A missing folder: first at the pointer, just before "Excluir pasta" in the dropdown.
    SituacaoDaPasta ausente = local;
    // Starting from a copy of the local folder isolates the effect of these two flags:
    // "abrir-pasta" and "compartilhar" drop out, while "arquivos", "remover-lista" and "localizar"
    // come in.
    ausente.ausente = true;
    ausente.podeAbrir = false;
    EXPECT_EQ(ponteiro(ausente),
              (QStringList{u"remover-lista"_qs, u"localizar"_qs, u"detalhes"_qs, u"arquivos"_qs,
                           u"renomear"_qs, u"sincronizar"_qs, u"excluir"_qs}));
    const QList<EntradaDaPasta> dropdown = entradasDaPasta(ausente, false);
    EXPECT_EQ(valores(dropdown),
              (QStringList{u"detalhes"_qs, u"arquivos"_qs, u"renomear"_qs, u"sincronizar"_qs,
                           u"remover-lista"_qs, u"localizar"_qs, u"excluir"_qs}));
    EXPECT_EQ(dropdown.last().detalhe, u"Só quando estiver vazia");
    EXPECT_TRUE(dropdown.last().perigo);
    // Entry 3 of the dropdown is "sincronizar", after "detalhes", "arquivos" and "renomear". A
    // reordering of the menu moves this index.
    EXPECT_EQ(dropdown[3].detalhe, u"Puxa pastas e projetos da sua conta de novo");
}

TEST_F(GavetaPastas, DeletingAnEmptyFolderAsksOnceThenRemovesIt) {
    apoio::aguardar(e().lista().criarPasta(u"vazia"_qs));
    abrir();
    bool terminou = false;
    // The drawer and the flag are passed as parameters instead of captured: a coroutine keeps its
    // parameters in its own frame, while captures stay in the lambda object. The flag is still a
    // reference, so the variable behind it has to outlive the task.
    auto excluindo = [](ConversationDrawer* g, bool& fim) -> QCoro::Task<> {
        co_await g->excluirPastaParaTeste(u"vazia"_qs);
        fim = true;
    };
    // The call comes back while the question is still unanswered. The test then plays the user
    // from outside, and terminou turns true once the deletion has run to its end.
    auto tarefa = excluindo(gaveta.get(), terminou);
    ASSERT_TRUE(esperarPainel());
    EXPECT_EQ(textoDe(u"titulo"_qs), u"Excluir pasta?");
    EXPECT_EQ(textoDe(u"corpo"_qs), u"A pasta \"vazia\" está vazia e será removida.");
    clicar(u"excluir"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return terminou; }, 5'000));
    EXPECT_EQ(painel(), nullptr);
    EXPECT_FALSE(servicos::store().pastas().contains(u"vazia"_qs));
    // Created this very second: the deletion is stamped just after the creation.
    EXPECT_EQ(servicos::store().pastasEm().value(u"vazia"_qs), kAgora / 1000);
    EXPECT_EQ(servicos::store().pastasApagadas().value(u"vazia"_qs), kAgora / 1000 + 1);
}

TEST_F(GavetaPastas, AFolderWithConversationsOffersToEmptyItOrDeleteEverything) {
    // Each row names the button to press and the question expected for that many conversations.
    // The counts 3 and 1 cover both the plural and the singular wording.
    const struct {
        int quantas;
        const char* escolha;
        const char* pergunta;
    } casos[] = {
        {3, "tirar", "\"trabalho\" guarda 3 conversas. O que faço com elas?"},
        {1, "levar", "\"trabalho\" guarda 1 conversa. O que faço com elas?"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.escolha);
        QStringList ids;
        for (int i = 0; i < c.quantas; ++i) {
            // The choice is part of the id, giving t0tirar, t1tirar, t2tirar and then t0levar, so
            // the second round does not meet conversations that the first one left in the
            // database.
            ids << u"t"_qs + QString::number(i) + QString::fromLatin1(c.escolha);
            guardar(ids.last(), u"trabalho"_qs);
        }
        // Created again in each round, since the round before ended by deleting the folder.
        apoio::aguardar(e().lista().criarPasta(u"trabalho"_qs));
        abrir();
        bool terminou = false;
        auto excluindo = [](ConversationDrawer* g, bool& fim) -> QCoro::Task<> {
            co_await g->excluirPastaParaTeste(u"trabalho"_qs);
            fim = true;
        };
        auto tarefa = excluindo(gaveta.get(), terminou);
        ASSERT_TRUE(esperarPainel());
        EXPECT_EQ(textoDe(u"titulo"_qs), u"Esta pasta tem conversas dentro");
        EXPECT_EQ(textoDe(u"corpo"_qs), QString::fromUtf8(c.pergunta));
        ASSERT_NE(painel()->findChild<QPushButton*>(u"tirar"_qs), nullptr);
        EXPECT_EQ(painel()->findChild<QPushButton*>(u"tirar"_qs)->text(), u"Tirar da pasta e excluir");
        EXPECT_EQ(painel()->findChild<QPushButton*>(u"levar"_qs)->text(), u"Excluir tudo");
        clicar(QString::fromLatin1(c.escolha));
        ASSERT_TRUE(apoio::girarAte([&] { return terminou; }, 10'000));
        EXPECT_FALSE(servicos::store().pastas().contains(u"trabalho"_qs));
        for (const QString& id : ids) {
            const auto conversa = apoio::aguardar(servicos::db().getConversation(id));
            // "tirar" keeps the conversations and clears their folder, while "levar" takes them
            // out of the database together with it.
            if (QLatin1String(c.escolha) == u"tirar") {
                ASSERT_TRUE(conversa);
                EXPECT_EQ(conversa->projeto, QString());
            } else {
                EXPECT_FALSE(conversa);
            }
        }
        // Drops this round's drawer and lets the loop turn, so the next round's search for a panel
        // cannot find anything belonging to this one.
        gaveta.reset();
        girar();
    }
}

TEST_F(GavetaPastas, AnEmptyConnectionFolderCannotBeDeleted) {
    Projeto ssh;
    ssh.nome = u"servidor"_qs;
    // This value makes the folder a connection. No conversation is stored in it, so the refusal
    // can come only from its being a connection and not from its contents.
    ssh.onde = u"ssh"_qs;
    ssh.host = u"10.0.0.2"_qs;
    ssh.usuario = u"ana"_qs;
    servicos::projetos().substituirRecentes({ssh});
    abrir();
    auto tarefa = gaveta->excluirPastaParaTeste(u"servidor"_qs);
    ASSERT_TRUE(esperarPainel());
    EXPECT_EQ(textoDe(u"titulo"_qs), u"Não dá para excluir");
    // Compared with the shared text of the list's own rule, so a rewording there does not break
    // this test.
    EXPECT_EQ(textoDe(u"corpo"_qs), organizacao_da_lista::motivoConexao());
    EXPECT_NE(painel()->findChild<QPushButton*>(u"entendi"_qs), nullptr);
    // The refusal must offer no way to go ahead: "entendi" is there to close the panel, and the
    // delete button is absent.
    EXPECT_EQ(painel()->findChild<QPushButton*>(u"excluir"_qs), nullptr);
    clicar(u"entendi"_qs);
    EXPECT_TRUE(apoio::girarAte([this] { return painel() == nullptr; }, 5'000));
}

TEST_F(GavetaPastas, RenamingAskForTheNameAndMergesWithAnExistingFolder) {
    guardar(u"a"_qs, u"velha"_qs);
    guardar(u"b"_qs, u"nova"_qs);
    apoio::aguardar(e().lista().criarPasta(u"velha"_qs));
    apoio::aguardar(e().lista().criarPasta(u"nova"_qs));
    abrir();
    auto tarefa = gaveta->renomearPastaParaTeste(u"velha"_qs);
    ASSERT_TRUE(esperarPainel());
    auto* campo = painel()->findChild<QLineEdit*>(u"campo"_qs);
    ASSERT_NE(campo, nullptr);
    EXPECT_EQ(campo->text(), u"velha");
    // The surrounding spaces are deliberate. The typed name has to be trimmed to match the
    // existing "nova"; otherwise a third folder would appear instead of a merge.
    campo->setText(u"  nova "_qs);
    QTest::keyClick(campo, Qt::Key_Return);
    // The end of the renaming is observed in the database: conversation "a" has to move from
    // "velha" to "nova". The result is dereferenced directly because "a" was stored at the start.
    ASSERT_TRUE(apoio::girarAte(
        [] { return apoio::aguardar(servicos::db().getConversation(u"a"_qs))->projeto == u"nova"; }, 5'000));
    // After the merge one name is left: "velha" is gone and "nova" is not listed twice.
    EXPECT_EQ(servicos::store().pastas(), QStringList{u"nova"_qs});
}

TEST_F(GavetaPastas, OpeningAFolderInTheSystemHandsItsPathToTheDesktop) {
    QList<QUrl> abertos;
    bool aceita = true;
    // Stands in for the desktop. It records the address it is handed and answers with the current
    // value of aceita, so the same opener plays both a desktop that accepts and one that refuses.
    apoio::abrirCom([&](const QUrl& url) {
        abertos << url;
        return aceita;
    });
    abrir();
    Projeto p;
    p.nome = u"app"_qs;
    // The space, the semicolon and the $( ) would be split or interpreted if the path went through
    // a shell command line. It has to reach the opener unchanged as a local file address.
    p.caminho = pasta.path() + u"/com espaço; $(rm -rf)"_qs;
    ASSERT_TRUE(QDir().mkpath(p.caminho));
    gaveta->abrirPastaNoSistemaParaTeste(p);
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(abertos[0].toLocalFile(), p.caminho);
    EXPECT_TRUE(avisos().isEmpty());

    aceita = false;
    gaveta->abrirPastaNoSistemaParaTeste(p);
    EXPECT_EQ(avisos(), QStringList{u"Não consegui abrir a pasta"_qs});

    // This directory is not created, so the opener must not be called: the count stays at 2, from
    // the accepted and the refused attempts. The new notice also takes the place of the previous
    // one.
    p.caminho = pasta.path() + u"/sumiu"_qs;
    gaveta->abrirPastaNoSistemaParaTeste(p);
    EXPECT_EQ(abertos.size(), 2);
    EXPECT_EQ(avisos(), QStringList{u"Pasta não encontrada"_qs});
}

TEST_F(GavetaPastas, TheManageFilesDialogTakesTheWindowLessMarginsWithinLimits) {
    // The size is the window less 48 in each direction, held between 420x480 and 980x760. For
    // 1000x700 that gives 952x652; 400x400 would give 352x352 and is raised to the minimum;
    // 2000x1400 would give 1952x1352 and is cut to the maximum.
    const struct {
        QSize janela, esperado;
    } casos[] = {
        {{1000, 700}, {952, 652}},
        {{400, 400}, {420, 480}},
        {{2000, 1400}, {980, 760}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(tamanhoDoGerenciador(c.janela), c.esperado) << c.janela.width();

    QWidget janela;
    janela.resize(1000, 700);
    gaveta = std::make_unique<ConversationDrawer>(true, true, ServicosDaGaveta{}, &janela);
    gaveta->resize(300, 700);
    janela.show();
    girar();
    Projeto p;
    p.nome = u"app"_qs;
    p.caminho = pasta.path();
    QFile f(pasta.filePath(u"LEIA.md"_qs));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    auto tarefa = gaveta->gerenciarArquivosParaTeste(p);
    ASSERT_TRUE(esperarPainel());
    auto* conteudo = painel()->findChild<QWidget*>(u"projeto-painel"_qs);
    ASSERT_NE(conteudo, nullptr);
    // The same window size as the first case above, now measured on the real dialog, which shows
    // that it uses the calculated size.
    EXPECT_EQ(conteudo->size(), QSize(952, 652));
    auto* lista = conteudo->findChild<QListView*>(u"arquivos"_qs);
    ASSERT_NE(lista, nullptr);
    // The listing arrives after the dialog opens. Without this wait, index(0, 0) on an empty model
    // would be invalid and the search below would find nothing.
    ASSERT_TRUE(apoio::girarAte([&] { return lista->model()->rowCount() > 0; }, 5'000));
    EXPECT_FALSE(lista->model()
                     ->match(lista->model()->index(0, 0), Qt::DisplayRole, u"LEIA.md"_qs, 1, Qt::MatchExactly)
                     .isEmpty());
    // The theme changes while the dialog is open, so the second capture also shows it being
    // repainted in place.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        EXPECT_FALSE(apoio::salvarCaptura(&janela, escuro ? u"gerenciar_arquivos_escuro"_qs
                                                          : u"gerenciar_arquivos_claro"_qs)
                         .isEmpty());
    }
    QTest::mouseClick(conteudo->findChild<QToolButton*>(u"fechar"_qs), Qt::LeftButton);
    EXPECT_TRUE(apoio::girarAte([this] { return painel() == nullptr; }, 5'000));
    // The drawer is a child of the local window but is owned by the fixture's pointer. It has to
    // go first, or the window would delete it and the pointer would delete it a second time.
    gaveta.reset();
}

TEST_F(GavetaPastas, AFailedReconnectionOffersToRetryAndAlwaysLeavesTheSet) {
    // A place whose port refuses at once: a passing failure with the library's reason.
    Projeto ssh;
    ssh.nome = u"servidor"_qs;
    ssh.onde = u"ssh"_qs;
    ssh.host = u"127.0.0.1"_qs;
    ssh.usuario = u"ana"_qs;
    ssh.porta = 1;
    servicos::projetos().substituirRecentes({ssh});
    // This device holds a key for it, so the attempt reaches the port.
    const apoio::SshdLocal chaves;
    // The helper is used for its key file alone: its server is not started in this test.
    ASSERT_TRUE(apoio::aguardar(
        servicos::store().writeSshKeyPath(ssh.host, ssh.porta, ssh.usuario, chaves.chaveAutorizada())));
    // Gives the folder a conversation. The attempt runs on that conversation's terminal, which is
    // where the failure text is read from below.
    guardar(u"r1"_qs, u"servidor"_qs);
    abrir();
    bool terminou = false;
    auto reconectando = [](ConversationDrawer* g, Projeto p, bool& fim) -> QCoro::Task<> {
        co_await g->reconectarPastaParaTeste(p);
        fim = true;
    };
    auto tarefa = reconectando(gaveta.get(), ssh, terminou);
    // Accepts either state because a refusal can be quick: the attempt may already be over before
    // the loop gets to see the folder in the set.
    ASSERT_TRUE(
        apoio::girarAte([&] { return terminou || gaveta->reconectando().contains(u"servidor"_qs); }, 5'000));
    ASSERT_TRUE(apoio::girarAte([&] { return terminou; }, 30'000));
    EXPECT_FALSE(gaveta->reconectando().contains(u"servidor"_qs));
    const FaixaPtr faixa = ultimaFaixa();
    ASSERT_NE(faixa, nullptr);
    // The reason is taken from the terminal instead of written out here, since its wording comes
    // from the library. It must not be empty, or the notice would end after the colon.
    const QString falha = servicos::terminais().de(u"r1"_qs)->falha.trimmed();
    ASSERT_FALSE(falha.isEmpty());
    EXPECT_EQ(avisos(), QStringList{u"Não consegui reconectar: "_qs + falha});
    EXPECT_EQ(faixa->rotuloDaAcao, u"Tentar de novo");

    // A folder whose place is gone from the account says so.
    Projeto sumido = ssh;
    sumido.nome = u"sumido"_qs;
    // Both attempts share this flag. Left at true, the wait below would return at once, before the
    // second one had finished.
    terminou = false;
    auto outra = reconectando(gaveta.get(), sumido, terminou);
    ASSERT_TRUE(apoio::girarAte([&] { return terminou; }, 30'000));
    EXPECT_EQ(avisos(),
              QStringList{u"Não consegui reconectar: Não encontrei esta pasta na sua conta; ressincronize e "
                          u"tente de novo."_qs});
    EXPECT_TRUE(gaveta->reconectando().isEmpty());
}

TEST_F(GavetaPastas, ARefusedCredentialOffersToFixIt) {
    apoio::SshdLocal sshd;
    if (!sshd.iniciar()) GTEST_SKIP() << "sshd did not start: " << sshd.registro().toStdString();
    Projeto ssh;
    ssh.nome = u"servidor"_qs;
    ssh.onde = u"ssh"_qs;
    ssh.host = u"127.0.0.1"_qs;
    ssh.usuario = sshd.usuario();
    ssh.porta = sshd.porta();
    servicos::projetos().substituirRecentes({ssh});
    // The stored key is one the server does not accept. Unlike a refused port, the connection gets
    // as far as authentication, and that is what changes the offered action from retrying to
    // correcting the credential.
    ASSERT_TRUE(apoio::aguardar(
        servicos::store().writeSshKeyPath(ssh.host, ssh.porta, ssh.usuario, sshd.chaveDesconhecida())));
    abrir();
    bool terminou = false;
    auto reconectando = [](ConversationDrawer* g, Projeto p, bool& fim) -> QCoro::Task<> {
        co_await g->reconectarPastaParaTeste(p);
        fim = true;
    };
    auto tarefa = reconectando(gaveta.get(), ssh, terminou);
    ASSERT_TRUE(apoio::girarAte([&] { return terminou; }, 30'000));
    const FaixaPtr faixa = ultimaFaixa();
    ASSERT_NE(faixa, nullptr);
    EXPECT_EQ(faixa->rotuloDaAcao, u"Corrigir credencial");
    ASSERT_EQ(avisos().size(), 1);
    EXPECT_TRUE(avisos()[0].startsWith(u"Não consegui reconectar: "_qs)) << avisos()[0].toStdString();
    // The fix is the SSH form with the place's server filled in; the password is hidden as
    // it is typed.
    ASSERT_TRUE(faixa->aoAgir);
    // Runs the banner's action directly, in place of a click on its button.
    faixa->aoAgir();
    ASSERT_TRUE(esperarPainel());
    auto* formulario = painel()->findChild<terminal_view::FormularioSsh*>();
    ASSERT_NE(formulario, nullptr);
    EXPECT_EQ(formulario->campoServidor->text(), u"127.0.0.1"_qs);
    EXPECT_EQ(formulario->campoUsuario->text(), sshd.usuario());
    EXPECT_EQ(formulario->campoPorta->text(), QString::number(sshd.porta()));
    EXPECT_EQ(formulario->campoSenha->echoMode(), QLineEdit::Password);
    // Cancelling closes the form without using up the banner's action, which is run a second time
    // below.
    clicar(u"cancelar"_qs);
    EXPECT_TRUE(apoio::girarAte([this] { return painel() == nullptr; }, 5'000));

    // With the right key the form connects the folder's terminal.
    faixa->aoAgir();
    ASSERT_TRUE(esperarPainel());
    // Looked up again because the earlier pointer belongs to the panel that was just closed.
    formulario = painel()->findChild<terminal_view::FormularioSsh*>();
    ASSERT_NE(formulario, nullptr);
    HostSsh escolha;
    escolha.hostName = u"127.0.0.1"_qs;
    escolha.usuario = sshd.usuario();
    escolha.porta = sshd.porta();
    escolha.arquivoDeIdentidade = sshd.chaveAutorizada();
    formulario->preencher(escolha);
    clicar(u"conectar"_qs);
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            return servicos::terminais().conectadoEm(u"127.0.0.1"_qs, sshd.usuario(), sshd.porta()) !=
                   nullptr;
        },
        30'000));
    // The sessions are closed while the local server is still alive; it is destroyed when this
    // test's scope ends.
    apoio::aguardar(servicos::terminais().fecharTodos());
    // The sessions' own ends arrive from their reader threads (the refused first connection's
    // too): let them land before the server goes, so nothing of a session is left waiting
    // when the program ends.
    apoio::girarAte([] { return false; }, 300);
}

TEST_F(GavetaPastas, DroppingAFolderHeaderOnAnotherReordersAndItsOwnIsRefused) {
    for (const QString& nome : {u"a"_qs, u"b"_qs, u"c"_qs}) {
        apoio::aguardar(e().lista().criarPasta(nome));
        guardar(nome + u"1"_qs, nome);
    }
    abrir();
    // Headers are found by group key, which for a folder is its name after "p:", as in "p:a". The
    // dragged data, by contrast, carries the bare name.
    const auto cabecalho = [this](const QString& chave) -> CabecalhoDoGrupo* {
        for (auto* c : gaveta->findChildren<CabecalhoDoGrupo*>())
            if (c->dados().chave == chave) return c;
        return nullptr;
    };
    // Sends the two events Qt would deliver to the target, and stops after the first when it is
    // not accepted, since Qt gives no drop to a widget that refused the drag. The events hold a
    // pointer to dados, so it has to live through both.
    const auto soltar = [&](const QString& pasta, CabecalhoDoGrupo* alvo) {
        QMimeData dados;
        dados.setData(QString::fromLatin1(linhas_da_gaveta::tipoDoArrastoDePasta), pasta.toUtf8());
        const QPoint meio = alvo->rect().center();
        QDragEnterEvent entrada(meio, Qt::MoveAction, &dados, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(alvo, &entrada);
        if (!entrada.isAccepted()) return false;
        QDropEvent soltura(QPointF(meio), Qt::MoveAction, &dados, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(alvo, &soltura);
        return true;
    };
    ASSERT_NE(cabecalho(u"p:a"_qs), nullptr);
    EXPECT_FALSE(soltar(u"a"_qs, cabecalho(u"p:a"_qs)));
    // Dropping "c" on "a" puts it in front of that folder: a, b, c becomes c, a, b.
    EXPECT_TRUE(soltar(u"c"_qs, cabecalho(u"p:a"_qs)));
    // The new order is saved after the drop returns. Its stamp is zero until then, so a nonzero
    // value marks the end of the save.
    ASSERT_TRUE(apoio::girarAte([] { return servicos::store().ordemPastasEm() != 0; }, 5'000));
    EXPECT_EQ(servicos::store().ordemPastas(), (QStringList{u"c"_qs, u"a"_qs, u"b"_qs}));
    EXPECT_EQ(servicos::store().ordemPastasEm(), kAgora / 1000);
}

} // namespace

namespace {

TEST_F(GavetaPastas, Screenshots) {
    Projeto local;
    local.nome = u"lumora"_qs;
    local.caminho = pasta.path();
    servicos::projetos().substituirRecentes({local});
    guardar(u"a1"_qs, u"lumora"_qs);
    guardar(u"t1"_qs, u"trabalho"_qs);
    guardar(u"t2"_qs, u"trabalho"_qs);
    apoio::aguardar(e().lista().criarPasta(u"trabalho"_qs));
    // The menus are captured settled, without their entrance.
    servicos::movimentoReduzido().definir(true);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget janela;
        janela.resize(900, 700);
        gaveta = std::make_unique<ConversationDrawer>(true, true, ServicosDaGaveta{}, &janela);
        gaveta->setGeometry(0, 0, 300, 700);
        janela.show();
        // The drawer is built by hand here, so the stored conversations are loaded into the list
        // explicitly before any header is looked for.
        apoio::aguardar(e().lista().recarregarConversas());
        girar();
        CabecalhoDoGrupo* cabecalho = nullptr;
        for (auto* c : gaveta->findChildren<CabecalhoDoGrupo*>())
            if (c->dados().chave == u"p:lumora") cabecalho = c;
        ASSERT_NE(cabecalho, nullptr);
        // Emits the header's own signal instead of imitating a mouse press, so the capture does
        // not depend on where the header lies.
        Q_EMIT cabecalho->menu(QPoint());
        ASSERT_TRUE(apoio::girarAte([&] { return largura::dropdownAberto(&janela) != nullptr; }, 5'000));
        girar();
        const QString sufixo = escuro ? u"_escuro"_qs : u"_claro"_qs;
        EXPECT_FALSE(apoio::salvarCaptura(&janela, u"menu_da_pasta"_qs + sufixo).isEmpty());
        largura::dropdownAberto(&janela)->fechar();
        girar();
        auto tarefa = gaveta->excluirPastaParaTeste(u"trabalho"_qs);
        ASSERT_TRUE(esperarPainel());
        girar();
        EXPECT_FALSE(apoio::salvarCaptura(&janela, u"excluir_pasta_com_conversas"_qs + sufixo).isEmpty());
        // Answers the question so that the pending deletion can finish before its drawer is
        // destroyed. The folder stays for the second theme.
        clicar(u"cancelar"_qs);
        girar();
        gaveta.reset();
        girar();
    }
    // The setting is shared by the whole process, so it is put back for the tests that follow.
    apoio::refazerMovimentoReduzido();
}

} // namespace
