// The search screen and the sharing panel, driven on the offscreen platform against the real
// sharing server and client on loopback: this computer's own answer left out (by port and
// address), a cancelled prompt, a wrong code, a pairing that hands back the network-folder
// project, and the sharing panel's code and stop. Each screen is grabbed light and dark.

#include "ui/pasta_rede/pasta_rede_page.h"
#include "ui/selo/selo.h"

#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/pasta_rede/servidor_de_pasta.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// The list is taken by value and so belongs to the coroutine's frame: a test may change `achados`
// afterwards without touching an answer already given.
QCoro::Task<QList<AparelhoNaRede>> devolver(QList<AparelhoNaRede> lista) {
    co_return lista;
}
// Plays the code prompt. An empty optional is a cancelled prompt, which is not the same as an
// empty code.
QCoro::Task<std::optional<QString>> responder(std::optional<QString> codigo) {
    co_return codigo;
}

// Saves a grab of the screen on the theme's surface, light and dark.
template <typename Fazer> void fotografar(const QString& nome, QSize tamanho, Fazer fazer) {
    QDir().mkpath(u"/tmp/shots/v83"_s);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget fundo;
        fundo.setObjectName(u"fundo"_s);
        // The selector names the background widget, so the rule does not spill over to the screen
        // placed inside it.
        fundo.setStyleSheet(u"#fundo { background: %1; }"_s.arg(tema::css(tema::atual().cores().superficie)));
        auto* l = new QVBoxLayout(&fundo);
        l->setContentsMargins(0, 0, 0, 0);
        // Adding the screen to the layout makes it a child of `fundo`, which deletes it at the end
        // of each round.
        l->addWidget(fazer());
        fundo.resize(tamanho);
        fundo.show();
        // Lets the layout settle and the screen paint before it is grabbed.
        QCoreApplication::processEvents();
        fundo.grab().save(u"/tmp/shots/v83/%1-%2.png"_s.arg(nome, escuro ? u"escuro"_s : u"claro"_s));
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

// The server belongs to the process, not to the fixture. SetUp configures it and starts sharing
// `raiz`, and TearDown has to put back what was changed for the tests that follow.
class TelaDaPastaEmRede : public ::testing::Test {
protected:
    void SetUp() override {
        // The canonical path is used because a temporary directory can sit behind a symbolic link,
        // and a test compares this string with the path the server reports.
        raiz = QFileInfo(pasta.path()).canonicalFilePath() + u"/comp"_s;
        QDir().mkpath(raiz);
        ServidorDePasta::Opcoes o;
        // Both the sharing and the search stay on loopback, so the tests do not depend on the
        // network of the machine.
        o.enderecoHttp = QHostAddress::LocalHost;
        o.enderecoProcura = QHostAddress::LocalHost;
        o.portaDaProcura = 0;
        o.aparelho = u"mesa-da-sala"_s;
        // Options and task source are given before the server starts, and its port is read after
        // that.
        servidor().definirOpcoes(o);
        // No account here: no tasks to show.
        FonteDasTarefasDaPasta fonte;
        fonte.donoDasTarefas = [] { return QString(); };
        fonte.compartilharMetricas = [] { return false; };
        servidor().definirFonte(fonte);
        aguardar(servidor().ligar(raiz));
        // What this computer would answer to its own search. It is built after the start because
        // the port is not known before.
        proprio = AparelhoNaRede{u"mesa-da-sala"_s, u"comp"_s, u"127.0.0.1"_s, servidor().porta()};
        // The search is replaced by whatever `achados` holds at that moment, while pairing below
        // goes through the real client.
        servicos.procurar = [this] { return devolver(achados); };
        servicos.parear = [](QString codigo, QString endereco, int porta) {
            return ClienteDePasta::parear(std::move(codigo), std::move(endereco), porta);
        };
        // The port and the addresses together tell the screen which answer is its own.
        servicos.portaPropria = [] { return servidor().porta(); };
        servicos.enderecosProprios = [] { return QList<QHostAddress>{QHostAddress::LocalHost}; };
        servicos.esquecerCliente = [this](const QString& nome) { esquecidos << nome; };
        servicos.pedirCodigo = [this](QWidget*, AparelhoNaRede) { return responder(codigoDigitado); };
    }
    // The server stops while the shared directory still exists, and only then do its options and
    // source go back to the defaults.
    void TearDown() override {
        aguardar(servidor().desligar());
        servidor().definirOpcoes({});
        servidor().restaurarFontePadrao();
    }
    static ServidorDePasta& servidor() { return servicos::servidorDePasta(); }
    // Collects the labels that have text. Button captions are not included.
    static QStringList textos(const QWidget& w) {
        QStringList r;
        for (const QLabel* l : w.findChildren<QLabel*>())
            if (!l->text().isEmpty()) r << l->text();
        return r;
    }

    QTemporaryDir pasta;
    QString raiz;
    AparelhoNaRede proprio;
    QList<AparelhoNaRede> achados;
    pasta_rede_page::ServicosDaProcura servicos;
    QStringList esquecidos;
    // What the person types at the prompt. Empty means the prompt is cancelled.
    std::optional<QString> codigoDigitado;
};

} // namespace

TEST_F(TelaDaPastaEmRede, TheOwnShareIsLeftOutACancelledPromptKeepsTheListAndAWrongCodeShowsWhy) {
    // Another device on the same port but another address, and one on another port here.
    const AparelhoNaRede mesmaPorta{u"notebook"_s, u"fotos"_s, u"192.168.1.30"_s, servidor().porta()};
    // The markup in the name would show up as formatting if the label took it for rich text.
    const AparelhoNaRede outraPorta{u"<b>Tablet</b>"_s, QString(), u"127.0.0.1"_s, servidor().porta() + 1};
    achados = {proprio, mesmaPorta, outraPorta};
    pasta_rede_page::Procurando tela(servicos);
    tela.resize(460, 480);
    // A new screen counts as busy before the first search has run, so it does not pass for an
    // empty result.
    EXPECT_TRUE(tela.ocupado());
    aguardar(tela.procurar());
    EXPECT_FALSE(tela.ocupado());
    // An answer is dropped when both port and address are this computer's. The first one kept
    // shares the port alone and the second shares the address alone, so a check on either by
    // itself would lose a real device.
    EXPECT_EQ(tela.aparelhos(), (QList<AparelhoNaRede>{mesmaPorta, outraPorta}));
    const QStringList vistos = textos(tela);
    // A device name is plain text; one without a folder shows its address alone.
    EXPECT_TRUE(vistos.contains(u"<b>Tablet</b>"_s));
    EXPECT_TRUE(vistos.contains(u"127.0.0.1"_s));
    EXPECT_TRUE(vistos.contains(u"fotos · 192.168.1.30"_s));
    for (const QLabel* l : tela.findChildren<QLabel*>())
        if (l->text() == u"<b>Tablet</b>"_s) EXPECT_EQ(l->textFormat(), Qt::PlainText);

    codigoDigitado.reset();
    // `proprio` is not in the list, but entrar takes the device it is given, and this one leads to
    // the real server on loopback.
    aguardar(tela.entrar(proprio));
    EXPECT_FALSE(tela.ocupado());
    EXPECT_TRUE(tela.erro().isEmpty());
    EXPECT_EQ(tela.aparelhos().size(), 2);
    // A device's button is named after its address and port, which tells apart two devices that
    // share one of them.
    EXPECT_TRUE(tela.findChild<QPushButton*>(u"aparelho-192.168.1.30:%1"_s.arg(servidor().porta())));

    // A wrong code against the real server: its sentence, and the list back.
    codigoDigitado = servidor().codigo() == u"111111"_s ? u"222222"_s : u"111111"_s;
    // The guess was picked to differ from the code now on the server, so it is wrong whatever code
    // was drawn.
    aguardar(tela.entrar(proprio));
    EXPECT_EQ(tela.erro(), u"Código errado. Confira o que está na tela do outro aparelho."_s);
    EXPECT_FALSE(tela.ocupado());
    EXPECT_TRUE(textos(tela).contains(tela.erro()));
    EXPECT_TRUE(tela.findChild<QToolButton*>(u"procurar-de-novo"_s)->isEnabled());
    // Two more wrong codes replace the code and pause pairing: the screen says to wait.
    for (int i = 0; i < 2; ++i)
        aguardar(tela.entrar(proprio));
    // Read again because the wrong attempts replaced the code. This one is right and is still
    // refused, so the pause applies whatever is typed.
    codigoDigitado = servidor().codigo();
    aguardar(tela.entrar(proprio));
    const QString pausa = u"O outro aparelho recebeu códigos errados demais e está esperando um pouco. Tente de novo "
                          u"daqui a instantes, com o código que aparecer na tela dele."_s;
    EXPECT_EQ(tela.erro(), pausa);
    EXPECT_TRUE(textos(tela).contains(pausa));
    // Each theme builds a new screen and tries once more with the right code, so the pause has to
    // be still running on the server for this sentence to appear.
    fotografar(u"procurando-pausa"_s, {460, 480}, [&] {
        auto* t = new pasta_rede_page::Procurando(servicos);
        aguardar(t->procurar());
        aguardar(t->entrar(proprio));
        return t;
    });
    fotografar(u"procurando-lista"_s, {460, 480}, [&] {
        auto* t = new pasta_rede_page::Procurando(servicos);
        aguardar(t->procurar());
        return t;
    });
    // The search callback reads `achados` when called, so the screens built from here on find
    // nothing.
    achados.clear();
    fotografar(u"procurando-vazio"_s, {460, 480}, [&] {
        auto* t = new pasta_rede_page::Procurando(servicos);
        aguardar(t->procurar());
        return t;
    });
}

TEST_F(TelaDaPastaEmRede, TheRightCodeHandsBackTheNetworkFolderProject) {
    achados = {AparelhoNaRede{u"mesa-da-sala"_s, u"comp"_s, u"127.0.0.1"_s, servidor().porta()}};
    // With the fixture's port the only device found would be left out as this computer's own. Zero
    // matches no device, so the local server can play the other one.
    servicos.portaPropria = [] { return 0; };
    pasta_rede_page::Procurando tela(servicos);
    aguardar(tela.procurar());
    QList<Projeto> pareados;
    // Connected before the pairing, which emits the signal while it is being awaited.
    QObject::connect(&tela, &pasta_rede_page::Procurando::pareado, &tela,
                     [&pareados](const Projeto& p) { pareados << p; });
    codigoDigitado = servidor().codigo();
    aguardar(tela.entrar(achados.first()));
    // Stops the test here if nothing was paired, since the next line takes the first element.
    ASSERT_EQ(pareados.size(), 1);
    const Projeto p = pareados.first();
    EXPECT_EQ(p.nome, u"comp"_s);
    // The path is the one on the sharing device. Both are the same machine here, so it can be
    // compared with `raiz`.
    EXPECT_EQ(p.caminho, raiz);
    EXPECT_EQ(p.onde, u"rede"_s);
    EXPECT_EQ(p.host, u"127.0.0.1"_s);
    EXPECT_EQ(p.porta, servidor().porta());
    EXPECT_EQ(p.dono, u"mesa-da-sala"_s);
    EXPECT_EQ(p.ficha, servidor().chaveParaTeste());
    // The certificate the device proved at pairing is the one pinned.
    EXPECT_EQ(p.impressao.toLatin1(), servidor().impressao());
    EXPECT_TRUE(p.usuario.isEmpty());
    // A client kept under this name would hold the key of an earlier pairing, so the screen asks
    // for it to be dropped, once.
    EXPECT_EQ(esquecidos, QStringList{u"comp"_s});
    // The project's client reaches the folder with that key.
    std::shared_ptr<ClienteDePasta> cliente = servicos::pastasEmRede().de(p);
    ASSERT_TRUE(cliente);
    EXPECT_EQ(json::qs(aguardar(cliente->ola())["pasta"]), u"comp"_s);
    // The clients are kept outside the fixture. Closing this one leaves none pointing at a server
    // that TearDown is about to stop.
    servicos::pastasEmRede().fechar(p.nome);
}

TEST_F(TelaDaPastaEmRede, TheSharingPanelShowsTheCodeCopiesItAndStops) {
    // SetUp left the share on. It is stopped so that the panel has to start it by itself.
    aguardar(servidor().desligar());
    pasta_rede_page::Compartilhando painel(servidor(), raiz);
    painel.resize(420, 420);
    aguardar(painel.ligar());
    EXPECT_FALSE(painel.ocupado());
    EXPECT_TRUE(painel.erro().isEmpty());
    const QLabel* codigo = painel.findChild<QLabel*>(u"codigo-do-compartilhamento"_s);
    ASSERT_TRUE(codigo);
    EXPECT_EQ(codigo->text(), servidor().codigo());
    // Six digits, 100000 to 999999.
    bool numero = false;
    const int valor = servidor().codigo().toInt(&numero);
    // The range also rules out a leading zero: "012345" has six characters but reads as 12345,
    // below 100000.
    EXPECT_TRUE(numero && servidor().codigo().size() == 6 && valor >= 100'000 && valor <= 999'999)
        << servidor().codigo().toStdString();
    ASSERT_TRUE(painel.findChild<CaixaDeAviso*>(u"nota-do-compartilhamento"_s));
    EXPECT_EQ(painel.findChild<CaixaDeAviso*>(u"nota-do-compartilhamento"_s)->texto(),
              u"Os dois aparelhos precisam estar no mesmo wi-fi. Os arquivos vão direto de um para o outro: não passam "
              u"pelo nosso servidor e nada fica guardado lá. Enquanto esta tela estiver aberta ou o compartilhamento "
              u"ligado, o outro aparelho consegue ler e escrever nesta pasta."_s);
    EXPECT_EQ(painel.findChild<QLabel*>(u"onde-compartilha"_s)->text(),
              u"mesa-da-sala · porta "_s + QString::number(servidor().porta()));
    EXPECT_EQ(painel.findChild<QLabel*>(u"nome-da-pasta"_s)->text(), u"comp"_s);
    painel.findChild<QPushButton*>(u"copiar-codigo"_s)->click();
    EXPECT_EQ(QApplication::clipboard()->text(), servidor().codigo());
    EXPECT_EQ(painel.findChild<QLabel*>(u"validade-do-codigo"_s)->text(),
              u"O código vale por 5 minutos e serve para um aparelho; depois aparece outro."_s);
    // A code serves one pairing: the panel shows the next one at once.
    const QString usado = servidor().codigo();
    // Pairs without going through the panel, just to use up the code. The result is not needed.
    aguardar(ClienteDePasta::parear(usado, u"127.0.0.1"_s, servidor().porta()));
    ASSERT_NE(servidor().codigo(), usado);
    // The panel learns of the new code through the event loop. The label is looked up again on
    // each turn because the panel may have rebuilt it, which would leave the earlier pointer
    // dangling.
    ASSERT_TRUE(apoio::girarAte([&] {
        const QLabel* l = painel.findChild<QLabel*>(u"codigo-do-compartilhamento"_s);
        return l && l->text() == servidor().codigo();
    }));
    fotografar(u"compartilhando"_s, {440, 540}, [&] {
        auto* p = new pasta_rede_page::Compartilhando(servidor(), raiz);
        aguardar(p->ligar());
        return p;
    });

    // A second folder replaces the share and its code; a device paired with the first loses it.
    const QString outra = QFileInfo(pasta.path()).canonicalFilePath() + u"/outra"_s;
    ASSERT_TRUE(QDir().mkpath(outra));
    // Read after the pictures, since the panels built for them also act on this server.
    const QString codigoDaPrimeira = servidor().codigo();
    // This pairing has to happen before the second folder takes over, and its client is kept to
    // show below that the old key stops working.
    const PareamentoDePasta daPrimeira = aguardar(ClienteDePasta::parear(codigoDaPrimeira, u"127.0.0.1"_s, servidor().porta()));
    {
        // The inner scope destroys this panel at its end, so the check that follows it sees the
        // share with its page closed.
        pasta_rede_page::Compartilhando segunda(servidor(), outra);
        aguardar(segunda.ligar());
        EXPECT_TRUE(segunda.erro().isEmpty());
        EXPECT_EQ(segunda.findChild<QLabel*>(u"nome-da-pasta"_s)->text(), u"outra"_s);
        EXPECT_NE(servidor().codigo(), codigoDaPrimeira);
        EXPECT_EQ(segunda.findChild<QLabel*>(u"codigo-do-compartilhamento"_s)->text(), servidor().codigo());
        const PareamentoDePasta daSegunda =
            aguardar(ClienteDePasta::parear(servidor().codigo(), u"127.0.0.1"_s, servidor().porta()));
        EXPECT_EQ(daPrimeira.pasta, u"comp"_s);
        EXPECT_EQ(daSegunda.pasta, u"outra"_s);
        EXPECT_EQ(json::qs(aguardar(daSegunda.cliente->ola())["pasta"]), u"outra"_s);
        bool recusado = false;
        try {
            // A refusal arrives as an exception out of the awaited call, so it is turned into a
            // flag to be checked.
            aguardar(daPrimeira.cliente->ola());
        } catch (const std::exception&) {
            recusado = true;
        }
        EXPECT_TRUE(recusado) << "the first share's key opens nothing any more";
    }
    EXPECT_FALSE(servidor().codigo().isEmpty()) << "closing the page leaves the share on";
    // The first page follows the server: it shows the code of the share now running.
    ASSERT_TRUE(apoio::girarAte([&] {
        // The first panel was opened for another folder, yet it must show the code that now works,
        // not the one it started with.
        const QLabel* l = painel.findChild<QLabel*>(u"codigo-do-compartilhamento"_s);
        return l && l->text() == servidor().codigo();
    }));

    // Created before the click so that the signal cannot be missed.
    QSignalSpy concluiu(&painel, &pasta_rede_page::Compartilhando::concluiu);
    painel.findChild<QPushButton*>(u"parar-compartilhamento"_s)->click();
    // Stopping takes some turns of the event loop, so the signal is awaited before the server's
    // state is read.
    ASSERT_TRUE(apoio::girarAte([&] { return concluiu.size() == 1; }));
    // Port zero is how the server says it is not sharing.
    EXPECT_EQ(servidor().porta(), 0);
    EXPECT_TRUE(servidor().codigo().isEmpty()) << "Parar leaves no code to pair with";

    // A folder that is gone: its sentence, no code, no copy button.
    pasta_rede_page::Compartilhando sumida(servidor(), raiz + u"/nada"_s);
    // The folder was not created, so starting must end with a sentence on the screen and not with
    // an exception.
    aguardar(sumida.ligar());
    EXPECT_EQ(sumida.erro(), u"Essa pasta não existe mais aqui."_s);
    EXPECT_FALSE(sumida.findChild<QPushButton*>(u"copiar-codigo"_s));
    EXPECT_FALSE(sumida.findChild<QLabel*>(u"codigo-do-compartilhamento"_s));
    // There is no share to stop, so the way out is a close button with a name of its own.
    EXPECT_FALSE(sumida.findChild<QPushButton*>(u"parar-compartilhamento"_s));
    QSignalSpy fechou(&sumida, &pasta_rede_page::Compartilhando::concluiu);
    sumida.findChild<QPushButton*>(u"fechar-compartilhamento"_s)->click();
    // Closing has nothing to wait for: the signal is already there when the click returns, unlike
    // with the stop button above.
    EXPECT_EQ(fechou.size(), 1);
    fotografar(u"compartilhando-erro"_s, {440, 540}, [&] {
        auto* p = new pasta_rede_page::Compartilhando(servidor(), raiz + u"/nada"_s);
        aguardar(p->ligar());
        return p;
    });
}
