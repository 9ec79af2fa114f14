// The SSH connections of the workspaces centre against a real sshd on loopback: a connection's
// place with its server and the state of the terminal aimed at it, the test of its stored
// credentials, its terminal in a panel, the form filled with it, its removal after a
// question; and the settings' connections page, which shows the centre itself. Names and
// servers show as plain text.

#include "ui/ajustes/conexoes_page.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/conexoes/acoes_ssh.h"
#include "ui/conexoes/conexoes_detalhe.h"
#include "ui/conexoes/conexoes_page.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/telas_ssh.h"
#include "apoio/traducao.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/integracao_navegador/integracao_navegador.h"
#include "core/obsidian/cofre_obsidian.h"
#include "core/permissoes/permissoes.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/permissoes/permissoes_page.h"
#include "ui/terminal_view/formulario_ssh.h"
#include "ui/terminal_view/terminal_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio::girarAte;

namespace {

class ConexoesSshTeste : public apoio::TelasSsh {
protected:
    void SetUp() override {
        apoio::TelasSsh::SetUp();
        if (!sshdInstalado()) GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
        ASSERT_TRUE(ligarSshd());
        p = conexaoNoSshd(u"<b>web</b>"_s, u"/srv/<i>app</i>"_s);
    }
    void TearDown() override {
        pagina.reset();
        apoio::TelasSsh::TearDown();
    }
    ListaDeConexoes& abrir() {
        pagina = std::make_unique<ConexoesCentralPage>(false, ServicosDasConexoes::doSistema(), &janela);
        pagina->setGeometry(0, 0, 1200, 800);
        pagina->show();
        ListaDeConexoes& l = *pagina->lista();
        l.central()->selecionar(id());
        return l;
    }
    QString id() const { return u"projeto:"_s + p.identidadeNoCatalogo(); }
    LugarDeTrabalho lugar() const {
        for (const LugarDeTrabalho& l : pagina->lista()->reunidos().lugares)
            if (l.id == id()) return l;
        return {};
    }
    DetalheDoLugar* detalhe() const { return pagina->findChild<DetalheDoLugar*>(); }
    QPushButton* acao(const char* nome) const {
        DetalheDoLugar* d = detalhe();
        return d ? d->findChild<QPushButton*>(QString::fromLatin1(nome)) : nullptr;
    }
    QStringList fatos() const {
        QStringList r;
        if (DetalheDoLugar* d = detalhe())
            for (QLabel* l : d->findChildren<QLabel*>(u"fato"_s))
                r << l->text();
        return r;
    }
    Projeto p;
    std::unique_ptr<ConexoesCentralPage> pagina;
};

TEST_F(ConexoesSshTeste, AConnectionShowsItsStateTestsOpensItsTerminalAndIsRemovedAfterAQuestion) {
    ListaDeConexoes& l = abrir();
    ASSERT_TRUE(detalhe());
    auto* titulo = detalhe()->findChild<QLabel*>(u"detalhe-titulo"_s);
    EXPECT_EQ(titulo->text(), u"<b>web</b>"_s);
    EXPECT_EQ(titulo->textFormat(), Qt::PlainText);
    EXPECT_EQ(lugar().subtitulo, sshd.usuario() + u"@127.0.0.1:"_s + QString::number(sshd.porta()));
    EXPECT_EQ(lugar().estado, EstadoDoLugar::desconectado);
    ASSERT_TRUE(acao("acao-conectar"));
    EXPECT_EQ(acao("acao-conectar")->text(), u"Conectar"_s);
    EXPECT_FALSE(acao("acao-terminal")) << "no terminal to open yet";

    // The stored key passes the test; the connection stays closed.
    ASSERT_TRUE(acao("acao-testar"));
    QTest::mouseClick(acao("acao-testar"), Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return fatos().contains(u"✓ Conexão certa. Pode conectar."_s); }, 30'000))
        << fatos().join(u" | "_s).toStdString();
    EXPECT_EQ(lugar().estado, EstadoDoLugar::desconectado);
    EXPECT_FALSE(servicos::terminais().de()->conectado());

    // "Conectar" opens the form at the side filled with the server; cancelled, nothing connects.
    QTest::mouseClick(acao("acao-conectar"), Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return painel() && painel()->findChild<terminal_view::FormularioSsh*>(); }, 10'000));
    auto* f = painel()->findChild<terminal_view::FormularioSsh*>();
    EXPECT_EQ(f->campoServidor->text(), u"127.0.0.1"_s);
    EXPECT_EQ(f->campoUsuario->text(), sshd.usuario());
    EXPECT_EQ(f->campoPorta->text(), QString::number(sshd.porta()));
    QTest::mouseClick(f->botaoCancelar, Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return painel() == nullptr; }, 10'000));
    EXPECT_FALSE(servicos::terminais().de()->conectado());

    // A terminal aimed at it: the place is connected at the next rebuild, and its view opens.
    const std::shared_ptr<Terminal> t = servicos::terminais().de();
    aguardar(t->conectar(conexoes_ssh::servidorDe(p)));
    l.mudouParaTeste();
    ASSERT_EQ(lugar().estado, EstadoDoLugar::conectado);
    EXPECT_EQ(acao("acao-conectar")->text(), u"Desconectar"_s);
    ASSERT_TRUE(acao("acao-terminal"));
    QTest::mouseClick(acao("acao-terminal"), Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return painel() && painel()->findChild<terminal_view::TerminalView*>(); }, 10'000));
    EXPECT_EQ(painel()->findChild<terminal_view::TerminalView*>()->terminal(), t);
    painel()->fechar();
    ASSERT_TRUE(girarAte([&] { return painel() == nullptr; }, 10'000));
    // Dropped by a server that went away: the place is in error.
    sshd.parar();
    try {
        aguardar(t->conectar(conexoes_ssh::servidorDe(p)));
    } catch (...) {
    }
    ASSERT_FALSE(t->falha.isEmpty());
    l.mudouParaTeste();
    EXPECT_EQ(lugar().estado, EstadoDoLugar::erro);

    // Removing asks first; "Cancelar" keeps it, "Excluir" forgets the place and its credentials.
    for (const char* escolha : {"cancelar", "excluir"}) {
        auto removendo = l.agirParaTeste(lugar(), AcaoDoLugar::remover, &janela);
        ASSERT_TRUE(girarAte([&] { return painel() != nullptr; }, 10'000));
        auto* b = painel()->findChild<QPushButton*>(QString::fromLatin1(escolha));
        ASSERT_TRUE(b) << escolha;
        QTest::mouseClick(b, Qt::LeftButton);
        aguardar(std::move(removendo));
        if (QByteArray(escolha) == "cancelar") {
            EXPECT_TRUE(servicos::projetos().porNome(p.nome));
            EXPECT_TRUE(servicos::store().readSshKeyPath(p.host, p.porta, p.usuario));
        }
    }
    EXPECT_FALSE(servicos::projetos().porNome(p.nome));
    EXPECT_FALSE(servicos::store().readSshKeyPath(p.host, p.porta, p.usuario));
    EXPECT_TRUE(lugar().id.isEmpty()) << "the place is gone";
}

// "Conectar" on the place the open conversation works in connects that conversation's own
// terminal, with no form; a connection that fails leaves a notice with the terminal's reason
// (else the credential it did not find) and "Corrigir credencial", which opens the form.
TEST_F(ConexoesSshTeste,
       ThePlaceOfTheOpenConversationConnectsItsTerminalAndAFailureOffersToFixTheCredential) {
    // No key kept for this user: the connection fails.
    Projeto semChave;
    semChave.nome = u"sem-chave"_s;
    semChave.onde = u"ssh"_s;
    semChave.host = u"127.0.0.1"_s;
    semChave.usuario = u"ninguem-aqui"_s;
    semChave.porta = sshd.porta();
    semChave.caminho = u"/srv"_s;
    servicos::projetos().registrar(semChave);
    semChave = servicos::projetos().porNome(u"sem-chave"_s).value_or(semChave);
    const Conversation conversa = aguardar(servicos::conversaAberta().novaConversa(semChave.nome));
    ASSERT_TRUE(servicos::conversaAberta().atual());
    ASSERT_EQ(servicos::conversaAberta().atual()->projeto, semChave.nome);
    ListaDeConexoes& l = abrir();
    l.central()->selecionar(u"projeto:"_s + semChave.identidadeNoCatalogo());
    ASSERT_TRUE(girarAte([&] { return acao("acao-conectar") != nullptr; }, 10'000));
    AvisoNoTopo::esconderAvisos();
    QTest::mouseClick(acao("acao-conectar"), Qt::LeftButton);
    const std::shared_ptr<Terminal> t = servicos::terminais().de(conversa.id);
    ASSERT_TRUE(girarAte([&] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }, 60'000));
    EXPECT_FALSE(janela.findChild<terminal_view::FormularioSsh*>() &&
                 janela.findChild<terminal_view::FormularioSsh*>()->isVisible())
        << "the conversation's connection was used, not the form";
    EXPECT_FALSE(t->conectado());
    const QString esperado = t->falha.trimmed().isEmpty()
                                 ? u"Não encontrei uma credencial SSH configurada para esta conexão."_s
                                 : idioma::t(t->falha.trimmed());
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{esperado});
    girarAte([] { return false; }, 300);
    apoio::salvarCaptura(&janela, u"conexoes-corrigir-credencial-claro"_s);
    QPushButton* corrigir = nullptr;
    for (QPushButton* b : janela.window()->findChildren<QPushButton*>())
        if (b->text() == u"Corrigir credencial"_s && b->isVisible()) corrigir = b;
    ASSERT_TRUE(corrigir);
    QTest::mouseClick(corrigir, Qt::LeftButton);
    terminal_view::FormularioSsh* f = nullptr;
    ASSERT_TRUE(girarAte(
        [&] { return (f = janela.findChild<terminal_view::FormularioSsh*>()) && f->isVisible(); }, 10'000));
    EXPECT_EQ(f->campoUsuario->text(), u"ninguem-aqui"_s);
    QTest::mouseClick(f->botaoCancelar, Qt::LeftButton);
    AvisoNoTopo::esconderAvisos();
}

TEST_F(ConexoesSshTeste, ANewConnectionNeedsATestAndAsksBeforeReplacingTheStandaloneSession) {
    ListaDeConexoes& l = abrir();
    auto nova = l.adicionarParaTeste(AbaDeLugares::ssh, &janela);
    ASSERT_TRUE(girarAte([&] { return painel() && painel()->findChild<terminal_view::FormularioSsh*>(); }, 10'000));
    auto* f = painel()->findChild<terminal_view::FormularioSsh*>();
    EXPECT_TRUE(f->campoServidor->text().isEmpty());
    QTest::keyClicks(f->campoServidor, u"127.0.0.1"_s);
    QTest::keyClicks(f->campoUsuario, sshd.usuario());
    EXPECT_FALSE(f->botaoConectar->isEnabled()) << "a new connection is tested first";
    QTest::mouseClick(f->botaoCancelar, Qt::LeftButton);
    aguardar(std::move(nova));
    EXPECT_EQ(painel(), nullptr);

    // With the standalone terminal connected, the question comes first; "Cancelar" stops.
    aguardar(servicos::terminais().de()->conectar(conexoes_ssh::servidorDe(p)));
    ASSERT_TRUE(servicos::terminais().de()->conectado());
    auto editando = l.agirParaTeste(lugar(), AcaoDoLugar::editar, pagina.get());
    ASSERT_TRUE(girarAte([&] { return painel() != nullptr; }, 10'000));
    EXPECT_FALSE(painel()->findChild<terminal_view::FormularioSsh*>());
    QTest::mouseClick(painel()->findChild<QPushButton*>(u"cancelar"_s), Qt::LeftButton);
    aguardar(std::move(editando));
    EXPECT_TRUE(servicos::terminais().de()->conectado());
    // "Continuar" opens the form filled with the connection.
    editando = l.agirParaTeste(lugar(), AcaoDoLugar::editar, pagina.get());
    ASSERT_TRUE(girarAte([&] { return painel() != nullptr; }, 10'000));
    QTest::mouseClick(painel()->findChild<QPushButton*>(u"continuar"_s), Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return painel() && painel()->findChild<terminal_view::FormularioSsh*>(); }, 10'000));
    f = painel()->findChild<terminal_view::FormularioSsh*>();
    EXPECT_EQ(f->campoServidor->text(), u"127.0.0.1"_s);
    EXPECT_FALSE(f->botaoConectar->isEnabled());
    QTest::mouseClick(f->botaoCancelar, Qt::LeftButton);
    aguardar(std::move(editando));
}

// Ajustes → Conexões: the centre embedded under its heading, one list of places (no list of
// SSH servers of its own), the vault and the extension below; every text in English, Spanish
// and Japanese.
TEST_F(ConexoesSshTeste, TheSettingsShowTheCentreWithItsConnections) {
    refazerParteDaRaiz<CofreObsidian>();
    refazerParteDaRaiz<IntegracaoNavegador>();
    servicos::integracaoNavegador().porta = 0;
    Projeto outro = p;
    outro.nome = u"banco"_s;
    outro.porta = 1;
    servicos::projetos().registrar(outro);
    aguardar(servicos::terminais().de()->conectar(conexoes_ssh::servidorDe(p)));
    const auto construir = [this]() -> std::unique_ptr<QWidget> {
        auto pagina =
            std::make_unique<ConexoesPage>(servicos::cofreObsidian(), servicos::integracaoNavegador(),
                                           ServicosDasConexoes::doSistema(), &janela);
        pagina->setGeometry(0, 0, 1200, 800);
        pagina->show();
        girarAte([] { return false; }, 200);
        pagina->central()->lista()->central()->selecionar(id());
        return pagina;
    };
    {
        std::unique_ptr<QWidget> w = construir();
        auto* pagina = static_cast<ConexoesPage*>(w.get());
        ListaDeConexoes* lista = pagina->central()->lista();
        ASSERT_TRUE(lista);
        EXPECT_EQ(pagina->findChildren<ListaDeConexoes*>().size(), 1) << "one list";
        EXPECT_FALSE(pagina->findChild<QWidget*>(u"conexoes-ssh"_s)) << "no SSH list beside the centre";
        QStringList titulos;
        for (const LugarDeTrabalho& l : lista->reunidos().lugares)
            titulos << l.titulo;
        EXPECT_TRUE(titulos.contains(u"<b>web</b>"_s) && titulos.contains(u"banco"_s)) << titulos.join(u", "_s).toStdString();
        // Embedded: the heading, not a title bar with a back button.
        auto* cabeca = pagina->findChild<QLabel*>(u"conexoes-cabeca"_s);
        ASSERT_TRUE(cabeca);
        EXPECT_EQ(cabeca->text(), u"Conexões"_s);
        EXPECT_FALSE(pagina->findChild<QWidget*>(u"conexoes-voltar"_s));
        EXPECT_TRUE(lista->central()->emLayoutLargo());
        EXPECT_EQ(pagina->findChild<DetalheDoLugar*>()->idDoLugar(), id());
        EXPECT_TRUE(pagina->findChild<QPushButton*>(u"conexoes-escolher-cofre"_s)) << "the vault stays";
        EXPECT_TRUE(apoio::cortados(lista).isEmpty()) << apoio::cortados(lista).join(u", "_s).toStdString();
    }
    // Names, addresses, ages and the handshake's milliseconds stay as they are ("Sites" is
    // English too). Spanish shares many words with Portuguese: its captures are looked at.
    const QStringList nomes{u"<b>web</b>"_s, u"banco"_s, u"Obsidian"_s, u"SSH"_s, u"Sites"_s, u"<1m"_s,
                            p.caminho, outro.caminho,
                            sshd.usuario() + u"@127.0.0.1:"_s + QString::number(sshd.porta()),
                            sshd.usuario() + u"@127.0.0.1:1"_s};
    for (const QString codigo : {u"en"_s, u"ja"_s}) {
        QStringList faltando = apoio::naoTraduzidos(construir, codigo, nomes);
        faltando.removeIf([](const QString& s) { return QRegularExpression(u"^\\d+ ms$"_s).match(s).hasMatch(); });
        EXPECT_TRUE(faltando.isEmpty()) << codigo.toStdString() << ": " << faltando.join(u" | "_s).toStdString();
    }
    // What a person sees (with LUMORA_CAPTURAS set): the centre as the rail opens it at the
    // widths where its layout changes (the narrow one with the list and with the detail) and
    // the settings page, light and dark, in four languages.
    if (!qEnvironmentVariableIsEmpty("LUMORA_CAPTURAS")) {
        struct Forma {
            const char* nome;
            bool ajustes;
            int largura;
            bool lista;
        };
        const Forma formas[] = {{"centro_900", false, 900, false},  {"centro_2000", false, 2000, false},
                                {"centro_500_lista", false, 500, true}, {"centro_500_detalhe", false, 500, false},
                                {"ajustes_1200", true, 1200, false}, {"ajustes_899", true, 899, false}};
        for (const QString codigo : {u"pt"_s, u"en"_s, u"es"_s, u"ja"_s}) {
            Idioma::aplicar(codigo);
            for (const bool escuro : {false, true}) {
                tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
                for (const Forma& f : formas) {
                    std::unique_ptr<QWidget> w;
                    if (f.ajustes) {
                        w = construir();
                    } else {
                        auto c = std::make_unique<ConexoesCentralPage>(false, ServicosDasConexoes::doSistema(), &janela);
                        c->show();
                        c->lista()->central()->selecionar(id());
                        if (f.lista) c->lista()->central()->voltarALista();
                        w = std::move(c);
                    }
                    janela.resize(std::max(1200, f.largura), 800);
                    w->setGeometry(0, 0, f.largura, 800);
                    girarAte([] { return false; }, 200);
                    guardarParaVer(w.get(), u"x77"_s,
                                   QString::fromLatin1(f.nome) + u'_' + codigo + (escuro ? u"_escuro"_s : u"_claro"_s));
                }
            }
        }
        janela.resize(1200, 800);
    }
    Idioma::aplicar(u"pt"_s);
    aguardar(servicos::integracaoNavegador().parar());
    refazerParteDaRaiz<IntegracaoNavegador>();
    refazerParteDaRaiz<CofreObsidian>();
}

} // namespace

// The SSH terminal's panel, opened from the connection, shows its door blocked: "Abrir
// permissões" opens the permissions page in a panel above that one, where the person is
// looking (not in the layout behind it), and closing it goes back to the terminal.
TEST_F(ConexoesSshTeste, OpenPermissionsFromTheTerminalPanelOpensThePageAboveIt) {
    ListaDeConexoes& l = abrir();
    const std::shared_ptr<Terminal> t = servicos::terminais().de();
    aguardar(t->conectar(conexoes_ssh::servidorDe(p)));
    l.mudouParaTeste();
    ASSERT_TRUE(acao("acao-terminal"));
    apoio::refazerTelasNoLayout();
    servicos_ui::telasNoLayout().definirHospeda(true);
    for (const bool escuro : {false, true}) {
        SCOPED_TRACE(escuro ? "dark" : "light");
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalSsh, Permissao::perguntar));
        QTest::mouseClick(acao("acao-terminal"), Qt::LeftButton);
        ASSERT_TRUE(girarAte([&] { return painel() && painel()->findChild<terminal_view::TerminalView*>(); },
                             10'000));
        largura::Painel* doTerminal = painel();
        auto* vista = doTerminal->findChild<terminal_view::TerminalView*>();
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalSsh, Permissao::negar));
        t->avisarMudanca();
        auto* abrirPermissoes = vista->findChild<QPushButton*>(u"abrir-permissoes"_s);
        ASSERT_TRUE(girarAte([&] { return abrirPermissoes->isVisible(); }, 5'000));
        QTest::mouseClick(abrirPermissoes, Qt::LeftButton);
        ASSERT_TRUE(girarAte([&] { return painel() != doTerminal; }, 10'000));
        largura::Painel* acima = painel();
        auto* permissoes = acima->findChild<PermissoesPage*>();
        ASSERT_NE(permissoes, nullptr) << "the topmost panel holds the permissions page";
        EXPECT_TRUE(permissoes->isVisible());
        EXPECT_FALSE(servicos_ui::telasNoLayout().atual()) << "nothing opened behind the panel";
        // Stacked above the terminal's panel.
        const QObjectList irmaos = acima->parentWidget()->children();
        EXPECT_GT(irmaos.indexOf(acima), irmaos.indexOf(doTerminal));
        EXPECT_NE(permissoes->seletorDe(Capacidade::terminalSsh), nullptr);
        QCoreApplication::processEvents();
        apoio::salvarCaptura(&janela, escuro ? u"conexoes_ssh_permissoes_acima_escuro"_s
                                             : u"conexoes_ssh_permissoes_acima_claro"_s);
        QTest::mouseClick(acima->findChild<QToolButton*>(u"permissoes-fechar"_s), Qt::LeftButton);
        ASSERT_TRUE(girarAte([&] { return painel() == doTerminal; }, 10'000)) << "back to the terminal";
        doTerminal->fechar();
        ASSERT_TRUE(girarAte([&] { return painel() == nullptr; }, 10'000));
    }
    apoio::refazerTelasNoLayout();
    tema::aplicar(tema::Modo::claro, 1.0);
}
