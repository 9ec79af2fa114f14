// The project chooser's list: what each filter offers, the search that appears for long
// lists, the current project recognised by its place, rows whose folder is missing, and
// pointing a project at its moved folder ("Localizar…").

#include "ui/projeto/projeto_painel.h"

#include "apoio/captura.h"
#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio::girarAte;

namespace {

// Opens the project chooser as a dropdown over a real window, reads its rows and buttons by object
// name, and chooses by tapping a row or by closing the dropdown with a value. `abrir` starts the
// chooser and returns while it is still open; `fim` turns true when its coroutine ends, so a test
// closes the list and waits for `fim` before opening another. The recent projects, account, theme
// and language are global, and tests that change them rely on the fixture or on their own last
// lines to put them back. `ssh` only fills in a record, while `local` also creates the folder, so
// a local project exists on disk until a test removes it.
Projeto ssh(const QString& nome, const QString& usuario = u"ana"_s, int porta = 22) {
    Projeto p;
    p.nome = nome;
    p.onde = u"ssh"_s;
    p.host = u"srv.exemplo"_s;
    p.usuario = usuario;
    p.porta = porta;
    p.caminho = u"/srv/"_s + nome;
    return p;
}

// Holds the window that the dropdown opens in and the button it is anchored to. The window owns
// the button as its child, so the raw pointer needs no delete.
class ListaDoSeletor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        servicos::projetos().esquecerTudo();
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
        // Resolved once here, because paths built from it are later compared as text with those
        // the chooser stores.
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        janela.resize(1200, 800);
        ancora = new QPushButton(u"Projeto"_s, &janela);
        janela.show();
    }
    // An assertion may leave a test with its dropdown still open. It is closed with an empty
    // value, meaning no choice, and its end is awaited, since the coroutine writes to `fim`
    // through a pointer and that member dies with the fixture.
    void TearDown() override {
        if (largura::dropdownAberto(&janela)) largura::dropdownAberto(&janela)->fechar(QVariant());
        girarAte([&] { return fim; }, 5'000);
        // The replacement picker may refer to locals of the test that has just ended, so it must
        // not stay installed.
        projeto_painel::definirSeletorDePastaParaTeste({});
        servicos::projetos().esquecerTudo();
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // The owner is set to this device, matching what the chooser itself gives a new local project.
    Projeto local(const QString& nome) {
        EXPECT_TRUE(QDir(raiz).mkpath(nome));
        Projeto p;
        p.nome = nome;
        p.onde = u"local"_s;
        p.caminho = raiz + u'/' + nome;
        p.dono = Projetos::esteAparelho();
        return p;
    }
    largura::Dropdown*
    abrir(projeto_painel::FiltroDoSeletorProjeto filtro = projeto_painel::FiltroDoSeletorProjeto::todos) {
        // Reset before the start, so a true value can only come from this opening.
        fim = false;
        // Captures nothing and takes what it needs as parameters, which live in the coroutine's
        // frame after `rodar` itself is gone.
        auto rodar = [](QWidget* a, projeto_painel::FiltroDoSeletorProjeto f, bool* fim) -> QCoro::Task<> {
            co_await projeto_painel::escolherProjeto(a, f);
            *fim = true;
        };
        assincrono::soltar(rodar(ancora, filtro, &fim), u"[teste] "_s);
        EXPECT_TRUE(girarAte([&] { return largura::dropdownAberto(&janela) != nullptr; }, 10'000));
        return largura::dropdownAberto(&janela);
    }
    static QStringList acoes(largura::Dropdown* d) {
        // Lists the known action buttons that exist, in the fixed order of this array and not in
        // that of the screen. A new action stays unnoticed until its name is added here.
        QStringList r;
        for (const char* nome : {"alternar-arquivados", "pasta-deste-aparelho", "pasta-de-outro-aparelho",
                                 "nova-conexao-ssh", "nenhum-projeto"})
            if (d->findChild<QWidget*>(QString::fromLatin1(nome))) r << QString::fromLatin1(nome);
        return r;
    }
    static QStringList projetosVisiveis(largura::Dropdown* d) {
        // The prefix "projeto-" has 8 characters, so mid(8) turns "projeto-api" into "api". The
        // names are sorted, so the expected lists are alphabetical and say nothing about the order
        // of the rows.
        QStringList r;
        for (Tocavel* t : d->findChildren<Tocavel*>())
            if (t->objectName().startsWith(u"projeto-"_s) && !t->isHidden()) r << t->objectName().mid(8);
        r.sort();
        return r;
    }
    QTemporaryDir pasta;
    QString raiz;
    QWidget janela;
    QPushButton* ancora = nullptr;
    // Starts true so that TearDown doesn't wait for a chooser when a test never opened one.
    bool fim = true;
};

} // namespace

TEST_F(ListaDoSeletor, EachFilterOffersItsPlacesAndActions) {
    Projeto rede;
    rede.nome = u"compartilhada"_s;
    rede.onde = u"rede"_s;
    rede.caminho = u"/Docs"_s;
    // One project of each kind of place, so each filter has something to keep and something to
    // drop.
    servicos::projetos().substituirRecentes({local(u"site"_s), ssh(u"api"_s), rede});
    servicos::projetos().abrir(servicos::projetos().porNome(u"site"_s).value());

    largura::Dropdown* d = abrir();
    EXPECT_EQ(projetosVisiveis(d), (QStringList{u"api"_s, u"compartilhada"_s, u"site"_s}));
    // The switch for archived projects is missing from this list, as none of the three is
    // archived.
    EXPECT_EQ(acoes(d), (QStringList{u"pasta-deste-aparelho"_s, u"pasta-de-outro-aparelho"_s,
                                     u"nova-conexao-ssh"_s, u"nenhum-projeto"_s}));
    EXPECT_EQ(d->findChild<QLabel*>(u"titulo-do-seletor"_s)->text(), u"Selecionar projeto"_s);
    EXPECT_EQ(d->findChild<QLabel*>(u"contagem-do-seletor"_s)->text(), u"3"_s);
    EXPECT_FALSE(d->findChild<QLineEdit*>(u"busca-do-seletor"_s)) << "three projects need no search";
    d->fechar(QVariant());
    ASSERT_TRUE(girarAte([&] { return fim; }));

    d = abrir(projeto_painel::FiltroDoSeletorProjeto::local);
    // The local filter keeps the network folder as well; what it leaves out is the SSH project.
    EXPECT_EQ(projetosVisiveis(d), (QStringList{u"compartilhada"_s, u"site"_s}));
    EXPECT_EQ(acoes(d), QStringList{u"pasta-deste-aparelho"_s});
    d->fechar(QVariant());
    ASSERT_TRUE(girarAte([&] { return fim; }));

    d = abrir(projeto_painel::FiltroDoSeletorProjeto::remoto);
    // The remote filter is the exact complement: SSH only, with the new connection as its single
    // action and a title that speaks of connections.
    EXPECT_EQ(projetosVisiveis(d), QStringList{u"api"_s});
    EXPECT_EQ(acoes(d), QStringList{u"nova-conexao-ssh"_s});
    EXPECT_EQ(d->findChild<QLabel*>(u"titulo-do-seletor"_s)->text(), u"Selecionar conexão"_s);
    EXPECT_TRUE(apoio::cortados(d).isEmpty()) << apoio::cortados(d).join(u", "_s).toStdString();
}

TEST_F(ListaDoSeletor, SevenProjectsGetASearchThatAlsoReadsWhereEachLives) {
    // Six is the largest list here without a search field. The same variable gets a seventh entry
    // below, so both sides of the limit are checked.
    QList<Projeto> seis{local(u"um"_s),   local(u"dois"_s), local(u"tres"_s),
                        ssh(u"quatro"_s), ssh(u"cinco"_s),  local(u"seis"_s)};
    servicos::projetos().substituirRecentes(seis);
    largura::Dropdown* d = abrir();
    EXPECT_FALSE(d->findChild<QLineEdit*>(u"busca-do-seletor"_s));
    d->fechar(QVariant());
    ASSERT_TRUE(girarAte([&] { return fim; }));

    // `<<` appends to `seis` itself, so from here on it holds seven projects despite its name.
    servicos::projetos().substituirRecentes(seis << local(u"sete"_s));
    d = abrir();
    auto* busca = d->findChild<QLineEdit*>(u"busca-do-seletor"_s);
    ASSERT_TRUE(busca);
    EXPECT_EQ(busca->placeholderText(), u"Pesquisar projetos"_s);
    // The field takes the focus by itself when the list opens, so the user can type at once.
    ASSERT_TRUE(girarAte([&] { return busca->hasFocus(); }));
    // "ssh" is in the origin of every SSH project, not in their names.
    QTest::keyClicks(busca, u" SSH "_s);
    // Blanks around the words and their case are ignored: " SSH " finds the two SSH projects.
    EXPECT_EQ(projetosVisiveis(d), (QStringList{u"cinco"_s, u"quatro"_s}));
    EXPECT_EQ(d->findChild<QLabel*>(u"contagem-do-seletor"_s)->text(), u"2"_s);
    busca->setText(u"neste aparelho"_s);
    // The local ones are um, dois, tres, seis and sete.
    EXPECT_EQ(projetosVisiveis(d).size(), 5);
    busca->setText(u"zzz"_s);
    EXPECT_TRUE(projetosVisiveis(d).isEmpty());
    auto* vazio = d->findChild<QWidget*>(u"nenhum-recente"_s);
    ASSERT_TRUE(vazio);
    // The row exists as a widget of its own, so its hidden flag is what tells that the search
    // emptied the list.
    EXPECT_FALSE(vazio->isHidden());
    EXPECT_EQ(vazio->findChild<QLabel*>(u"titulo-da-linha"_s)->text(), u"Nada encontrado."_s);
    // The list is closed and opened again after each change of theme, so it is captured as built
    // in that theme, with the search empty again.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        d->fechar(QVariant());
        ASSERT_TRUE(girarAte([&] { return fim; }));
        d = abrir();
        girarAte([] { return false; }, 250);
        apoio::salvarCaptura(janela.window(), escuro ? u"seletor_lista_escuro"_s : u"seletor_lista_claro"_s);
    }
}

TEST_F(ListaDoSeletor, TheCurrentProjectIsRecognisedByItsPlaceAndAMissingFolderIsNotOpened) {
    // Two connections to one server path that differ only by user: only the current is marked.
    Projeto ana = ssh(u"app"_s, u"ana"_s);
    // Host, port and path are the same, so a comparison that forgets the user would mark both
    // rows.
    Projeto bia = ssh(u"app-bia"_s, u"bia"_s);
    bia.caminho = ana.caminho;
    Projeto sumida = local(u"sumida"_s);
    ASSERT_TRUE(QDir(sumida.caminho).removeRecursively());
    // The folder is recorded as gone for 1,000 ms, far less than the week of the archived project
    // in the last test, so the project keeps its row.
    sumida.pastaEstado = EstadoDaPasta{2000, 1000};
    servicos::projetos().substituirRecentes({ana, bia, sumida});
    servicos::projetos().abrir(ana);
    largura::Dropdown* d = abrir();
    EXPECT_TRUE(d->findChild<Tocavel*>(u"projeto-app"_s)->property("marcada").toBool());
    EXPECT_FALSE(d->findChild<Tocavel*>(u"projeto-app-bia"_s)->property("marcada").toBool());

    d->findChild<Tocavel*>(u"projeto-sumida"_s)->tocar();
    // That nothing happens can't be waited for as an event, so the loop simply turns for 200 ms to
    // give a wrong opening time to show.
    girarAte([] { return false; }, 200);
    EXPECT_FALSE(fim) << "a tap on a missing folder's row does nothing";
    EXPECT_EQ(servicos::projetos().atual()->nome, u"app"_s);

    // Its menu points it at the folder it moved to.
    const QString nova = raiz + u"/mudou-se"_s;
    ASSERT_TRUE(QDir().mkpath(nova));
    // Answers in place of the system's folder dialog, which would block the test. The path is
    // captured by value, so it doesn't depend on the local variable.
    projeto_painel::definirSeletorDePastaParaTeste([nova](QWidget*) { return nova; });
    // Closes the list with the value of the row's menu entry. The number is the position among the
    // recent projects, counted from 0: ana, bia, sumida.
    d->fechar(QVariant(u"localizar:2"_s));
    ASSERT_TRUE(girarAte([&] { return fim; }));
    // Found under its old name: moving the folder changes the path and leaves the name alone,
    // although the new folder is called "mudou-se".
    const std::optional<Projeto> movida = servicos::projetos().porNome(u"sumida"_s);
    ASSERT_TRUE(movida);
    EXPECT_EQ(movida->caminho, nova);
}

TEST_F(ListaDoSeletor, ANewLocalProjectIsNamedAfterItsLastFolder) {
    const struct {
        QString escolhida;
        // A slash at the end must not give an empty name, and the root, which has no last folder,
        // is named "/".
        QString nome;
    } casos[] = {{raiz + u"/site/"_s, u"site"_s}, {raiz + u"/site"_s, u"site"_s}, {u"/"_s, u"/"_s}};
    for (const auto& c : casos) {
        QDir().mkpath(c.escolhida);
        // Each case starts with no current project, so the one read below can't be left over from
        // the case before.
        servicos::projetos().esquecerTudo();
        projeto_painel::definirSeletorDePastaParaTeste([&c](QWidget*) { return c.escolhida; });
        aguardar(projeto_painel::abrirNovoProjetoLocal(ancora));
        const std::optional<Projeto> atual = servicos::projetos().atual();
        ASSERT_TRUE(atual) << c.escolhida.toStdString();
        EXPECT_EQ(atual->nome, c.nome);
        // A local project gets the usual SSH port as well, so the field holds a valid number even
        // where it isn't used.
        EXPECT_EQ(atual->porta, 22);
        EXPECT_EQ(atual->onde, u"local"_s);
        EXPECT_EQ(atual->dono, Projetos::esteAparelho());
        EXPECT_TRUE(servicos::projetos().porNome(c.nome)) << "found again by its name";
    }
}

TEST_F(ListaDoSeletor, AChoiceMadeAfterTheAccountChangedDoesNothing) {
    servicos::projetos().substituirRecentes({local(u"site"_s)});
    largura::Dropdown* d = abrir();
    // The account changes while the list is open, so the row tapped next belongs to the previous
    // one.
    aguardar(servicos::store().setContaLocal(u"outra-conta"_s));
    d->findChild<Tocavel*>(u"projeto-site"_s)->tocar();
    // The chooser still has to end; the tap is dropped without leaving the coroutine suspended.
    ASSERT_TRUE(girarAte([&] { return fim; }));
    EXPECT_FALSE(servicos::projetos().atual());
}

// The row that says the list is empty shows its whole text in every language, whether it opens
// empty or a search empties it: the text it gets after it is laid out is measured anew.
TEST_F(ListaDoSeletor, TheEmptyListsRowShowsItsWholeText) {
    struct Caso {
        const char* lingua;
        int projetos;
        QString busca;
        QString texto;
        bool escuro;
    };
    // Two ways to an empty list: opened with no project, or emptied by a search. The second needs
    // 7 projects because the search field isn't there with fewer. Each language is seen in both
    // themes across its two cases.
    const Caso casos[] = {
        {"pt", 0, {}, u"Nenhum projeto recente."_s, false},
        {"en", 0, {}, u"No recent project."_s, true},
        {"pt", 7, u"zzz"_s, u"Nada encontrado."_s, true},
        {"en", 7, u"zzz"_s, u"Nothing found."_s, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.lingua) + " " + std::to_string(c.projetos));
        // Applied before the list is opened, so that its texts are made in this language.
        Idioma::aplicar(QString::fromLatin1(c.lingua));
        tema::aplicar(c.escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QList<Projeto> projetos;
        for (int i = 0; i < c.projetos; ++i)
            projetos << local(u"p"_s + QString::number(i));
        servicos::projetos().substituirRecentes(projetos);
        largura::Dropdown* d = abrir();
        if (!c.busca.isEmpty()) {
            auto* busca = d->findChild<QLineEdit*>(u"busca-do-seletor"_s);
            ASSERT_TRUE(busca);
            busca->setText(c.busca);
        }
        // The row is waited for rather than a fixed spin (a loaded run once found it not shown
        // yet after 100 ms).
        QWidget* vazio = nullptr;
        // The row is looked up again on each turn, since it may not exist yet on the first one.
        // The result is checked by the assertions that follow.
        girarAte([&] {
            vazio = d->findChild<QWidget*>(u"nenhum-recente"_s);
            return vazio && vazio->isVisibleTo(d);
        });
        ASSERT_TRUE(vazio);
        ASSERT_TRUE(vazio->isVisibleTo(d));
        auto* rotulo = vazio->findChild<QLabel*>(u"titulo-da-linha"_s);
        ASSERT_TRUE(rotulo);
        // The first label in the row is the icon and the title is looked up by name, so adding a
        // label before the icon would break this check.
        EXPECT_FALSE(vazio->findChild<QLabel*>()->pixmap().isNull()) << "the row keeps its icon";
        EXPECT_EQ(rotulo->text(), c.texto);
        // text() returns the full string even when the label is too narrow to paint it, so the
        // width is compared with what the font needs.
        EXPECT_GE(rotulo->width(), rotulo->fontMetrics().horizontalAdvance(rotulo->text()))
            << rotulo->width() << " px for " << rotulo->text().toStdString();
        apoio::salvarCaptura(janela.window(), u"seletor_vazio_"_s + QString::fromLatin1(c.lingua) +
                                                  QString::number(c.projetos) +
                                                  (c.escuro ? u"_escuro"_s : u"_claro"_s));
        d->fechar(QVariant());
        ASSERT_TRUE(girarAte([&] { return fim; }));
    }
    // The fixture restores the theme but not the language, so this test has to put it back itself.
    Idioma::aplicar(u"pt"_s);
    tema::aplicar(tema::Modo::claro, 1.0);
}

// The switch to the archived projects says what it does next in its own text, whole, and keeps
// its icon, both ways.
TEST_F(ListaDoSeletor, TheArchivedSwitchShowsItsWholeTextBothWays) {
    const qint64 agora = relogio::agoraMs();
    // Its folder gone a week and no conversation uses it: archived.
    Projeto sumido = local(u"sumido"_s);
    ASSERT_TRUE(QDir(sumido.caminho).removeRecursively());
    // 604,800,000 ms is 7 × 24 × 3,600 × 1,000, one week. The second value is the moment since
    // when the folder has been gone.
    sumido.pastaEstado = EstadoDaPasta{agora, agora - 604'800'000};
    servicos::projetos().substituirRecentes({local(u"ativo"_s), sumido});
    // Whether a conversation uses the project is part of the rule, so the list of conversations
    // has to be loaded before the chooser is opened.
    aguardar(servicos::lista().recarregarConversas());
    largura::Dropdown* d = abrir();
    auto* alternar = d->findChild<Tocavel*>(u"alternar-arquivados"_s);
    ASSERT_TRUE(alternar);
    EXPECT_EQ(projetosVisiveis(d), QStringList{u"ativo"_s});
    // Each text is checked before the tap that follows it: "Arquivados" is read and tapped, which
    // shows the archived ones, then "Ocultar arquivados" is read and tapped, which hides them
    // again.
    for (const QString& texto : {u"Arquivados"_s, u"Ocultar arquivados"_s}) {
        // The text was changed by the previous tap, so the layout gets 50 ms to give the label its
        // new width before it is measured.
        girarAte([] { return false; }, 50);
        auto* rotulo = alternar->findChild<QLabel*>(u"titulo-da-linha"_s);
        ASSERT_TRUE(rotulo);
        EXPECT_EQ(rotulo->text(), texto);
        EXPECT_GE(rotulo->width(), rotulo->fontMetrics().horizontalAdvance(texto)) << texto.toStdString();
        EXPECT_FALSE(alternar->findChild<QLabel*>()->pixmap().isNull()) << "the switch keeps its icon";
        alternar->tocar();
    }
    EXPECT_EQ(projetosVisiveis(d), QStringList{u"ativo"_s}) << "tapped twice: hidden again";
}
